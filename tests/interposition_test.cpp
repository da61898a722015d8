// SPDX-License-Identifier: MIT
// This executable defines its own RIZ_IsSpaceString, which calls through the
// dynamic linker would reach before the library's. The library's own tests
// must keep the library's definition of a blank string.
#include "test_support.h"

extern "C" int32_t RIZ_IsSpaceString(const char *str) noexcept
{
    (void)str;
    return 0;  // nothing is blank
}

namespace {

TEST(Interposition, PrefixPostfixAndTrimKeepTheLibrarysBlankTest)
{
    ASSERT_EQ(RIZ_IsSpaceString("  "), 0);  // this executable's answer
    EXPECT_EQ(RIZ_IsPrefixString("  ab", "  "), 0);
    EXPECT_EQ(RIZ_IsPostfixString("ab  ", "  "), 0);
    EXPECT_EQ(RIZ_IsPrefixString("  ", "  "), 0);
    EXPECT_EQ(RIZ_IsPrefixString(nullptr, "a"), 0);
    EXPECT_EQ(RIZ_IsPrefixString("ab", "a"), 1);
    char blank[] = " \t ";
    EXPECT_EQ(RIZ_StringTrim(blank), 0);
    EXPECT_STREQ(blank, "");
}

}  // namespace
