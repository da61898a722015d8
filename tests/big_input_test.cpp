// SPDX-License-Identifier: MIT
// Inputs of 16 MiB, which a pass quadratic in the length (or in the number
// of fields) would not finish within the test's time-out, and a string above
// the bounded functions' capacity limit.
#include <string>

#include "test_support.h"
#include "zodade.h"

namespace {

constexpr size_t kBig = 16u << 20;

TEST(BigInput, SplitsTwoMebiFields)
{
    // 2 Mi fields of seven bytes, each followed by ';': 16 MiB in all.
    const size_t fields = 2u << 20;
    std::string input;
    input.reserve(kBig);
    for (size_t i = 0; i < fields; ++i) {
        char field[9];
        snprintf(field, sizeof field, "%07zu;", i % 10000000);
        input += field;
    }
    ASSERT_EQ(input.size(), kBig);

    uint32_t counted = 0;
    ASSERT_EQ(RIZ_GetStringFieldCount(input.c_str(), ";", &counted), 0);
    EXPECT_EQ(counted, fields);
    char **array = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(RIZ_TransString2Array(input.c_str(), ";", &array, &count), 0);
    ASSERT_EQ(count, fields);
    const char *area = reinterpret_cast<const char *>(array + fields + 1);
    // Fields are packed at eight-byte steps: seven bytes and a NUL.
    for (size_t i = 0; i < fields; i += 4099) {
        char expected[8];
        snprintf(expected, sizeof expected, "%07zu", i % 10000000);
        ASSERT_EQ(array[i], area + 8 * i);
        ASSERT_STREQ(array[i], expected);
    }
    EXPECT_STREQ(array[fields - 1], "2097151");
    EXPECT_EQ(array[fields], nullptr);
    EXPECT_EQ(area[kBig], '\0');
    free(array);
}

TEST(BigInput, TrimsBlankPadding)
{
    std::string input(kBig, ' ');
    input[kBig / 2] = 'x';
    input[kBig / 2 + 1] = '\t';
    input[kBig / 2 + 2] = 'y';
    input[0] = '\t';
    input[kBig - 1] = '\n';
    ASSERT_EQ(RIZ_StringTrim(&input[0]), 0);
    EXPECT_STREQ(input.c_str(), "x\ty");

    std::string blank(kBig, ' ');
    ASSERT_EQ(RIZ_StringTrim(&blank[0]), 0);
    EXPECT_EQ(blank[0], '\0');
    EXPECT_EQ(blank[1], ' ');
}

}  // namespace

// A string longer than any capacity the bounded functions accept: its copy
// is refused, and a lost copy must fail the call rather than pass for an
// empty string. Needs a 64-bit address space and some 2 GiB of memory.
TEST(OverBoundedLimit, CopyCountAndSplitFail)
{
    if (sizeof(size_t) < 8)
        GTEST_SKIP() << "a string above the bounded functions' limit needs a 64-bit target";
    const size_t length = size_t{ZODADE_MAX_SIZE} + 1;
    char *input = static_cast<char *>(malloc(length + 1));
    ASSERT_NE(input, nullptr);
    for (size_t at = 0; at < length; at += 2) {
        input[at] = 'a';
        if (at + 1 < length)
            input[at + 1] = ';';
    }
    input[length] = '\0';

    EXPECT_EQ(RIZ_GetResourceBuffFromStr(input), nullptr);
    uint32_t count = 77;
    EXPECT_EQ(RIZ_GetStringFieldCount(input, ";", &count), -1);
    EXPECT_EQ(count, 77u);
    char **const untouched = reinterpret_cast<char **>(0x1234);
    char **array = untouched;
    EXPECT_EQ(RIZ_TransString2Array(input, ";", &array, &count), -1);
    EXPECT_EQ(array, untouched);
    EXPECT_EQ(count, 77u);
    free(input);
}
