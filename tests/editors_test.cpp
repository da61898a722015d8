// SPDX-License-Identifier: MIT
#include <string>

#include "test_support.h"

using kavo_test::GuardedBuffer;

namespace {

// The literal's bytes with its terminator: "ab"_z is 'a', 'b', NUL.
std::string operator""_z(const char *bytes, size_t length)
{
    return std::string(bytes, length + 1);
}

struct EditCase {
    std::string before;  // whole buffer, terminator included
    std::string after;   // the same bytes after the edit
};

TEST(StringTrim, WholeBufferTable)
{
    const EditCase cases[] = {
        {""_z, ""_z},
        {"   "_z, "\0  \0"_z.substr(0, 4)},
        {"abc"_z, "abc"_z},
        {"  abc"_z, "abc\0c"_z},
        {"abc  "_z, "abc\0 "_z},
        {"  a b  "_z, "a b\0b  "_z},
        {"\t a\tb \n"_z, "a\tb\0b \n"_z},
        {"\t\nx\r\n"_z, "x\0x\r\n"_z},
        {"x"_z, "x"_z},
        {"  ab  "_z, "ab\0b  "_z},
        {" \xff "_z, "\xff\0 "_z},
        {"\xa0 x \xa0"_z, "\xa0 x \xa0"_z},
    };
    for (const auto &c : cases) {
        GuardedBuffer buffer(c.before);
        EXPECT_EQ(RIZ_StringTrim(buffer.get()), 0);
        EXPECT_EQ(buffer.data, buffer.expected(c.after)) << '\'' << c.before.c_str() << '\'';
    }
    EXPECT_EQ(RIZ_StringTrim(nullptr), -1);
}

// Six bytes of the old buffer then its terminator, as a reader of the raw
// memory sees them after the trim.
TEST(StringTrim, LeavesBytesBeyondTheNewTerminator)
{
    char buffer[] = "  ab  ";
    ASSERT_EQ(RIZ_StringTrim(buffer), 0);
    const char expected[] = {'a', 'b', '\0', 'b', ' ', ' ', '\0'};
    EXPECT_EQ(0, memcmp(buffer, expected, sizeof expected));
}

struct UpperCase {
    std::string before;
    uint32_t len;
    std::string after;
};

TEST(StringToUpper, VisitsExactlyLenBytes)
{
    const UpperCase cases[] = {
        {"abc"_z, 3, "ABC"_z},
        {"aBc1-z"_z, 6, "ABC1-Z"_z},
        {"abc"_z, 2, "ABc"_z},
        {std::string("ab\0cd", 5), 5, std::string("AB\0CD", 5)},
        {"\xe9\xff"_z, 2, "\xe9\xff"_z},
        {"z{@["_z, 4, "Z{@["_z},
    };
    for (const auto &c : cases) {
        GuardedBuffer buffer(c.before);
        EXPECT_EQ(RIZ_StringToUpper(buffer.get(), c.len), 0);
        EXPECT_EQ(buffer.data, buffer.expected(c.after));
    }
}

// Runs of every length around the per-call table's threshold (512) and the
// widths bytes are taken in, NUL bytes and high bytes inside. Each run ends
// with a letter and is followed by lower-case letters that must stay as
// they are: the first and last byte of the run are both changed.
TEST(StringToUpper, LongRunsVisitExactlyLenBytes)
{
    const std::string pattern("a\0Z-\xe9m{`", 8);
    for (size_t length : {15u, 16u, 17u, 31u, 32u, 33u, 511u, 512u, 513u, 1023u, 1500u, 4097u}) {
        std::string run, upper;
        for (size_t i = 0; run.size() < length - 1; ++i) {
            const char c = pattern[i % pattern.size()];
            run += c;
            upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        run += 'q';
        upper += 'Q';
        GuardedBuffer buffer(run + "tail");
        EXPECT_EQ(RIZ_StringToUpper(buffer.get(), static_cast<uint32_t>(length)), 0);
        EXPECT_EQ(buffer.data, buffer.expected(upper + "tail")) << "length " << length;
    }
}

TEST(StringToUpper, RejectsEmptyRunAndNullUntouched)
{
    GuardedBuffer buffer("abc"_z);
    EXPECT_EQ(RIZ_StringToUpper(buffer.get(), 0), -1);
    EXPECT_EQ(buffer.data, buffer.expected("abc"_z));
    EXPECT_EQ(RIZ_StringToUpper(nullptr, 3), -1);
}

TEST(RemoveLastRn, WholeBufferTable)
{
    const EditCase cases[] = {
        {""_z, ""_z},
        {"\n"_z, "\n"_z},
        {"\r"_z, "\r"_z},
        {"abc"_z, "abc"_z},
        {"a\n"_z, std::string("a\0\0", 3)},
        {"\r\n"_z, std::string("\r\0\0", 3)},
        {"\n\n"_z, std::string("\n\0\0", 3)},
        {"\n\r"_z, std::string("\n\0\0", 3)},
        {"x\r\n"_z, std::string("x\0\0\0", 4)},
        {"\n\r\n"_z, std::string("\n\0\0\0", 4)},
        {"ab\r\n"_z, std::string("ab\0\0\0", 5)},
        {"ab\n"_z, std::string("ab\0\0", 4)},
        {"ab\r"_z, std::string("ab\0\0", 4)},
        {"abc\n\n"_z, std::string("abc\n\0\0", 6)},
        {"ab\n\r"_z, std::string("ab\n\0\0", 5)},
        {"ab\r\r"_z, std::string("ab\r\0\0", 5)},
    };
    for (const auto &c : cases) {
        GuardedBuffer buffer(c.before);
        RIZ_RemoveLastRn(buffer.get());
        EXPECT_EQ(buffer.data, buffer.expected(c.after));
    }
    RIZ_RemoveLastRn(nullptr);
}

TEST(Editors, HighBytesAreNeitherSpaceNorLetterInTheCLocale)
{
    for (int byte = 0x80; byte <= 0xff; ++byte) {
        const char c = static_cast<char>(byte);
        GuardedBuffer trimmed(std::string{' ', c, '\t', '\0'});
        EXPECT_EQ(RIZ_StringTrim(trimmed.get()), 0);
        EXPECT_EQ(trimmed.data, trimmed.expected(std::string{c, '\0', '\t', '\0'})) << byte;

        GuardedBuffer upper(std::string{c, 'a', '\0'});
        EXPECT_EQ(RIZ_StringToUpper(upper.get(), 2), 0);
        EXPECT_EQ(upper.data, upper.expected(std::string{c, 'A', '\0'})) << byte;
    }
}

}  // namespace
