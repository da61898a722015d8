// SPDX-License-Identifier: MIT
#include <string>

#include "guarded_page.h"
#include "test_support.h"

namespace {

// For the prefix and postfix tables, a is the whole string and b the part looked for in it. Either
// may be null.
struct PairCase {
    const char *a;
    const char *b;
    int32_t expected;
};

struct SingleCase {
    const char *str;
    int32_t expected;
};

// Two empty strings are equal, but a null equals nothing, not even another null. The pair 0xFF and
// 0x7F differs only in the top bit, so a comparison that dropped that bit would fail here.
TEST(IsStringEqual, Table)
{
    const PairCase cases[] = {
        {nullptr, "a", 0},  {"a", nullptr, 0},   {nullptr, nullptr, 0}, {"", "", 1},
        {"abc", "abc", 1},  {"abc", "abd", 0},   {"abc", "ab", 0},      {"ab", "abc", 0},
        {"abc", "ABC", 0},  {"", "a", 0},        {"\xff", "\xff", 1},   {"\xff", "\x7f", 0},
        {"a\xe9", "a\xe9", 1},
    };
    // Streaming a null char pointer is not allowed, so the failure message substitutes a word for
    // it.
    for (const auto &c : cases)
        EXPECT_EQ(RIZ_IsStringEqual(c.a, c.b), c.expected)
            << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
}

// Null and empty count as blank, and a single other byte anywhere makes the answer 0.
TEST(IsSpaceString, Table)
{
    const SingleCase cases[] = {
        {nullptr, 1}, {"", 1},    {" ", 1},      {" \t\r\n\v\f", 1}, {" a ", 0},
        {"x", 0},     {"\xa0", 0}, {"  \x85", 0}, {"\xff", 0},        {"   x", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RIZ_IsSpaceString(c.str), c.expected) << (c.str ? c.str : "(null)");
}

// Null and empty give 0 here, the reverse of the blank test.
TEST(IsDigitString, Table)
{
    const SingleCase cases[] = {
        {nullptr, 0}, {"", 0},    {"0", 1},    {"0123456789", 1}, {"007", 1},  {"12a", 0},
        {" 12", 0},   {"12 ", 0}, {"-1", 0},   {"1.5", 0},        {"\xb2", 0}, {"1\xb9", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RIZ_IsDigitString(c.str), c.expected) << (c.str ? c.str : "(null)");
}

TEST(IsPostfixString, Table)
{
    const PairCase cases[] = {
        {"file.txt", ".txt", 1}, {"file.txt", "file.txt", 1}, {".txt", "file.txt", 0},
        {"file.txt", " ", 0},    {"  ", "  ", 0},             {"a.txt ", "txt ", 1},
        {nullptr, "a", 0},       {"a", nullptr, 0},           {"abc", "", 0},
        {"", "abc", 0},          {"abc", "b", 0},             {"abcabc", "abc", 1},
        {"a\t", "\t", 0},        {"x\xff", "\xff", 1},
        // A blank str has no postfix, even one that is whitespace and more.
        {"   ", " a", 0},        {" \t", "\t", 0},          {"  a", "a", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RIZ_IsPostfixString(c.a, c.b), c.expected)
            << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
}

TEST(IsPrefixString, Table)
{
    const PairCase cases[] = {
        {"abcdef", "abc", 1}, {"abc", "abc", 1},  {"xabc", "abc", 0}, {"ab", "abc", 0},
        {"abc", " ", 0},      {" abc", " a", 1},  {"aXa", "a", 1},    {nullptr, "a", 0},
        {"a", nullptr, 0},    {"abc", "", 0},     {"", "a", 0},       {"  ", " ", 0},
        {"abc", "abd", 0},    {"\xff" "a", "\xff", 1},
        // A blank str has no prefix, even one that is whitespace and more.
        {"   ", " a", 0},     {"  ", "  x", 0},   {"\t\t", "\t", 0}, {"  a", "  a", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RIZ_IsPrefixString(c.a, c.b), c.expected)
            << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
}

// Bytes 0x80-0xFF are in no class in the C locale, whether plain char is
// signed (x86) or unsigned (ARM); 0xFF must not be taken for EOF.
TEST(Predicates, HighBytesAreInNoClassInTheCLocale)
{
    // An int counter can pass 0xff and end the loop, where an unsigned char would wrap to 0.
    for (int byte = 0x80; byte <= 0xff; ++byte) {
        const char one[] = {static_cast<char>(byte), '\0'};
        const char padded[] = {' ', static_cast<char>(byte), ' ', '\0'};
        EXPECT_EQ(RIZ_IsSpaceString(one), 0) << byte;
        EXPECT_EQ(RIZ_IsDigitString(one), 0) << byte;
        EXPECT_EQ(RIZ_IsPrefixString(one, one), 1) << byte;
        // The postfix is the byte and a space, so it would be refused as blank if the byte counted
        // as whitespace.
        EXPECT_EQ(RIZ_IsPostfixString(padded, padded + 1), 1) << byte;
        EXPECT_EQ(RIZ_IsStringEqual(one, one), 1) << byte;
    }
}

// The prefix test reads no further than the first difference: a string
// that runs into an unmapped page past that point crashes any test that
// takes its length or walks its whitespace first.
TEST(IsPrefixString, StopsAtTheFirstDifference)
{
    const kavo_test::GuardedPage pages;
    ASSERT_TRUE(pages.ok());
    const std::string blank(pages.size() / 2, ' ');
    // The prefix differs from str at its second byte.
    EXPECT_EQ(RIZ_IsPrefixString("ab", pages.at_end("ax")), 0);
    // str is all whitespace up to the page's end; the prefix differs at byte 0.
    EXPECT_EQ(RIZ_IsPrefixString(pages.at_end(blank), "ab"), 0);
    // ... and at byte 3, after a match of its own leading whitespace.
    EXPECT_EQ(RIZ_IsPrefixString(pages.at_end(blank), "   x"), 0);
}

}  // namespace
