// SPDX-License-Identifier: MIT
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

using kavo_test::expect_block;
using kavo_test::strtok_fields;

namespace {

// Tests counting, splitting and copying of strings in two ways. A fixed table of inputs with
// hand-written fields drives both the count test and the split test, so the two functions are held
// to the same answers. Random strings and strings of chosen lengths are then compared with the
// fields strtok_fields returns. Split results go through expect_block, which checks the memory
// layout as well as the text, and the test then releases the array with one free.
struct SplitCase {
    const char *str;
    const char *delim;
    std::vector<std::string> fields;
};

// Runs of delimiters count as one and yield no empty fields, so "a;b;;c" gives three fields and
// ";;" gives none. An empty delimiter set leaves a non-empty string whole. The literal "a\x80" "b"
// is in two pieces because b is a hex digit and would otherwise be read as part of the escape.
const SplitCase kSplitCases[] = {
    {"a;b;;c", ";", {"a", "b", "c"}},
    {"one", ";", {"one"}},
    {";;", ";", {}},
    {"", ";", {}},
    {"a b,c", " ,", {"a", "b", "c"}},
    {"   ", ";", {"   "}},
    {"ab;c;def", ";", {"ab", "c", "def"}},
    {"a;b;c", ";", {"a", "b", "c"}},
    {"a;;b", ";", {"a", "b"}},
    {";a;", ";", {"a"}},
    {";;;", ";", {}},
    {"abc", "", {"abc"}},
    {"", "", {}},
    {";,a,;b;,", ",;", {"a", "b"}},
    {"x\xff" "y\xff", "\xff", {"x", "y"}},
    {"a\x80" "b", ";", {"a\x80" "b"}},
    {"aaa", "a", {}},
};

TEST(GetStringFieldCount, Table)
{
    for (const auto &c : kSplitCases) {
        // Starts non-zero so that rows expecting zero fields fail if the count is never written.
        uint32_t count = 12345;
        EXPECT_EQ(RIZ_GetStringFieldCount(c.str, c.delim, &count), 0);
        EXPECT_EQ(count, c.fields.size()) << '\'' << c.str << "' by '" << c.delim << '\'';
    }
}

TEST(GetStringFieldCount, LeavesTheStringAlone)
{
    char str[] = "a;b;;c";
    uint32_t count = 0;
    ASSERT_EQ(RIZ_GetStringFieldCount(str, ";", &count), 0);
    // sizeof str is 7 here, so the terminator is compared too, and a delimiter overwritten with a
    // zero byte would show.
    EXPECT_EQ(0, memcmp(str, "a;b;;c", sizeof str));
}

TEST(GetStringFieldCount, NullArgumentsStoreNothing)
{
    uint32_t count = 77;
    EXPECT_EQ(RIZ_GetStringFieldCount(nullptr, ";", &count), -1);
    EXPECT_EQ(RIZ_GetStringFieldCount("a;b", nullptr, &count), -1);
    EXPECT_EQ(RIZ_GetStringFieldCount("a;b", ";", nullptr), -1);
    EXPECT_EQ(count, 77u);
}

TEST(GetResourceBuffFromStr, CopiesWithTerminator)
{
    // The empty string must still give a real one-byte copy, since null is the answer for a null
    // argument.
    for (const char *str : {"", "hello", "a;b\xff", "  "}) {
        char *copy = RIZ_GetResourceBuffFromStr(str);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, str);
        EXPECT_EQ(0, memcmp(copy, str, strlen(str) + 1));
        free(copy);
    }
    EXPECT_EQ(RIZ_GetResourceBuffFromStr(nullptr), nullptr);
}

TEST(TransString2Array, BlockTable)
{
    for (const auto &c : kSplitCases) {
        char **array = nullptr;
        uint32_t count = 999;
        ASSERT_EQ(RIZ_TransString2Array(c.str, c.delim, &array, &count), 0) << c.str;
        EXPECT_EQ(count, c.fields.size()) << '\'' << c.str << "' by '" << c.delim << '\'';
        // The string area is sized by the input, not by the fields: ";;;" has no fields, yet one
        // null slot and four zero bytes are expected.
        expect_block(array, strlen(c.str), c.fields);
        free(array);
    }
}

TEST(TransString2Array, NullArgumentsStoreNothing)
{
    // Only compared, never dereferenced. It is non-null so that a call storing nullptr on failure
    // would be noticed.
    char **const untouched = reinterpret_cast<char **>(0x1234);
    char **array = untouched;
    uint32_t count = 77;
    EXPECT_EQ(RIZ_TransString2Array(nullptr, ";", &array, &count), -1);
    EXPECT_EQ(RIZ_TransString2Array("a;b", nullptr, &array, &count), -1);
    EXPECT_EQ(RIZ_TransString2Array("a;b", ";", nullptr, &count), -1);
    EXPECT_EQ(RIZ_TransString2Array("a;b", ";", &array, nullptr), -1);
    EXPECT_EQ(array, untouched);
    EXPECT_EQ(count, 77u);
}

TEST(TransString2Array, WalkingTheSlotsToTheNullOne)
{
    char **array = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(RIZ_TransString2Array("k1=v1&k2=v2", "&", &array, &count), 0);
    std::vector<std::string> seen;
    // Ignores count on purpose: the walk ends only if the slot after the last field, array[2]
    // here, is null.
    for (char **slot = array; *slot != nullptr; ++slot)
        seen.emplace_back(*slot);
    EXPECT_EQ(seen, (std::vector<std::string>{"k1=v1", "k2=v2"}));
    free(array);
}

// Random strings over a small alphabet rich in delimiters, split by random
// sets (empty, one byte, several, repeated, high bytes): the fields must be
// exactly strtok_r's.
TEST(TransString2Array, AgreesWithStrtokR)
{
    // Holds no zero byte, because c_str() would then end early and str.size() would no longer
    // match the length the library sees. The semicolon is listed twice, so it is drawn two times
    // in ten.
    const char alphabet[] = {'a', 'b', ';', ',', ' ', '\t', '\x80', '\xff', 'Z', ';'};
    std::mt19937 rng(20261212);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<size_t> length(0, 80);
    std::uniform_int_distribution<size_t> set_size(0, 4);
    for (int round = 0; round < 5000; ++round) {
        std::string str, delim;
        for (size_t i = length(rng); i > 0; --i)
            str += alphabet[pick(rng)];
        for (size_t i = set_size(rng); i > 0; --i)
            delim += alphabet[pick(rng)];
        const auto expected = strtok_fields(str, delim.c_str());

        uint32_t counted = 0;
        ASSERT_EQ(RIZ_GetStringFieldCount(str.c_str(), delim.c_str(), &counted), 0);
        ASSERT_EQ(counted, expected.size());
        char **array = nullptr;
        uint32_t count = 0;
        ASSERT_EQ(RIZ_TransString2Array(str.c_str(), delim.c_str(), &array, &count), 0);
        // Must stop the test on a mismatch, as expect_block reads expected.size() + 1 slots and
        // could run past a shorter table.
        ASSERT_EQ(count, expected.size());
        expect_block(array, str.size(), expected);
        free(array);
        // A fatal assertion inside expect_block returns only from that helper, so the failure is
        // picked up here and the test ends at the first bad input, printing it.
        if (HasFailure())
            FAIL() << "input '" << str << "' delimiters '" << delim << '\'';
    }
}

// The passes that count and cut one delimiter take 4, 8 or 16 bytes at a
// time, in batches of up to some 4 KiB, with the bytes left over taken one
// at a time. Around every such boundary, with the delimiter first, last,
// doubled or absent, and with a set of two: exactly strtok_r's fields.
TEST(TransString2Array, AgreesWithStrtokRAroundBlockBoundaries)
{
    std::vector<size_t> lengths;
    // Each size adds four lengths; 16 gives 15, 16, 17 and 18.
    for (size_t block : {4u, 8u, 16u, 32u, 64u, 128u, 256u, 1016u, 1024u, 2032u, 4064u, 4080u, 4096u,
                         8160u, 8192u})
        for (size_t near : {block - 1, block, block + 1, block + 2})
            lengths.push_back(near);
    lengths.push_back(1);
    lengths.push_back(2);
    lengths.push_back(3);

    // Each shape gives the byte at position i of a string of length n.
    struct Shape {
        const char *name;
        char (*byte)(size_t i, size_t n);
    };
    // No length is zero, so n - 1 cannot wrap.
    const Shape shapes[] = {
        {"one long field", [](size_t, size_t) { return 'x'; }},
        {"delimiters only", [](size_t, size_t) { return ';'; }},
        {"delimiter first and last",
         [](size_t i, size_t n) { return i == 0 || i == n - 1 ? ';' : 'x'; }},
        {"delimiter last", [](size_t i, size_t n) { return i == n - 1 ? ';' : 'x'; }},
        {"one-byte fields", [](size_t i, size_t) { return i % 2 ? ';' : 'x'; }},
        {"doubled delimiters", [](size_t i, size_t) { return i % 3 == 0 ? 'x' : ';'; }},
        {"fields of 7", [](size_t i, size_t) { return i % 8 == 7 ? ';' : char('a' + i % 8); }},
        {"fields of 15 and 17", [](size_t i, size_t) { return i % 16 == 15 || i % 34 == 0 ? ';' : 'y'; }},
        {"high bytes", [](size_t i, size_t) { return i % 5 == 4 ? ';' : '\xff'; }},
    };
    std::mt19937 rng(4096);
    for (const Shape &shape : shapes) {
        for (size_t n : lengths) {
            std::string str(n, '\0');
            for (size_t i = 0; i < n; ++i)
                str[i] = shape.byte(i, n);
            // Fields of random length too: one delimiter in 2 to 40 bytes.
            std::string random_str(n, 'r');
            // The divisor runs from 2 at i = 0 to 40 at i = 38, then returns to 2, so dense and
            // sparse stretches alternate within one string.
            for (size_t i = 0; i < n; ++i)
                if (rng() % (2 + i % 39) == 0)
                    random_str[i] = ';';
            for (const std::string &input : {str, random_str}) {
                // Where the input has no \xff byte, both sets must give the same fields. For the
                // high bytes shape they differ: ";" leaves fields of up to four bytes, while
                // ";\xff" matches every byte and leaves none.
                for (const char *delim : {";", ";\xff"}) {
                    const auto expected = strtok_fields(input, delim);
                    uint32_t counted = 0;
                    ASSERT_EQ(RIZ_GetStringFieldCount(input.c_str(), delim, &counted), 0);
                    char **array = nullptr;
                    uint32_t count = 0;
                    ASSERT_EQ(RIZ_TransString2Array(input.c_str(), delim, &array, &count), 0);
                    // Non-fatal, so that a mismatch still reaches the free and the message naming
                    // shape, length and delimiters.
                    EXPECT_EQ(counted, expected.size());
                    EXPECT_EQ(count, expected.size());
                    if (count == expected.size())
                        expect_block(array, input.size(), expected);
                    free(array);
                    if (HasFailure())
                        FAIL() << shape.name << ", length " << n << ", delimiters '" << delim << "'";
                }
            }
        }
    }
}

}  // namespace
