// SPDX-License-Identifier: MIT
// Classification and case mapping follow the calling thread's locale. The
// locales come from tests/locales, compiled into the build tree (LOCPATH):
// de_DE.ISO-8859-1, and de_DE.ISO-8859-1@nbsp, which also counts NO-BREAK
// SPACE (0xA0) as whitespace.
#include <locale.h>

#include <string>
#include <thread>

#include "test_support.h"

using kavo_test::GuardedBuffer;

namespace {

// Loads a locale object by way of setlocale: glibc's newlocale leaks its
// copy of LOCPATH, which the leak checkers would report. Called while the
// process has one thread, and leaves the global locale at "C".
locale_t load_locale(const char *name)
{
    if (setlocale(LC_ALL, name) == nullptr)
        return nullptr;
    locale_t loaded = duplocale(LC_GLOBAL_LOCALE);
    setlocale(LC_ALL, "C");
    return loaded;
}

// Makes a loaded locale the calling thread's for the object's lifetime.
class ThreadLocale {
public:
    explicit ThreadLocale(locale_t locale) : locale_(locale)
    {
        if (locale_ != nullptr)
            previous_ = uselocale(locale_);
    }
    ~ThreadLocale()
    {
        if (locale_ != nullptr) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    bool ok() const { return locale_ != nullptr; }

private:
    locale_t locale_;
    locale_t previous_ = nullptr;
};

struct Answers {
    int32_t space, prefix, postfix;
    std::string trimmed;
};

Answers classify_nbsp()
{
    GuardedBuffer trimmed(std::string("\xa0x\xa0", 4));
    RIZ_StringTrim(trimmed.get());
    return {RIZ_IsSpaceString("\xa0 "), RIZ_IsPrefixString("\xa0x", "\xa0"),
            RIZ_IsPostfixString("x\xa0", "\xa0"), trimmed.data.substr(0, 2)};
}

// One thread switches to the locale with NO-BREAK SPACE, the other stays in
// "C": the same bytes are classified differently in each at the same time.
TEST(Locale, WhitespaceFollowsTheCallingThread)
{
    const locale_t nbsp_locale = load_locale("de_DE.ISO-8859-1@nbsp");
    Answers in_locale{}, in_c{};
    bool loaded = false;
    std::thread other([&] {
        ThreadLocale nbsp(nbsp_locale);
        loaded = nbsp.ok();
        if (loaded)
            in_locale = classify_nbsp();
    });
    other.join();
    in_c = classify_nbsp();
    ASSERT_TRUE(loaded) << "compiled test locales missing; is LOCPATH set?";

    EXPECT_EQ(in_locale.space, 1);
    EXPECT_EQ(in_locale.prefix, 0);  // a blank prefix never matches
    EXPECT_EQ(in_locale.postfix, 0);
    EXPECT_EQ(in_locale.trimmed, std::string("x\0", 2));
    EXPECT_EQ(in_c.space, 0);
    EXPECT_EQ(in_c.prefix, 1);
    EXPECT_EQ(in_c.postfix, 1);
    EXPECT_EQ(in_c.trimmed, "\xa0x");
}

TEST(Locale, UpperCasingFollowsTheCallingThread)
{
    const std::string latin1("\xe9t\xe9 \xff\xdf", 7);  // été ÿß
    GuardedBuffer in_c(latin1);
    ASSERT_EQ(RIZ_StringToUpper(in_c.get(), 6), 0);
    EXPECT_EQ(in_c.data, in_c.expected(std::string("\xe9T\xe9 \xff\xdf", 7)));

    ThreadLocale german(load_locale("de_DE.ISO-8859-1"));
    ASSERT_TRUE(german.ok()) << "compiled test locales missing; is LOCPATH set?";
    GuardedBuffer in_german(latin1);
    ASSERT_EQ(RIZ_StringToUpper(in_german.get(), 6), 0);
    // ÿ and ß have no upper-case form in Latin-1 and stay.
    EXPECT_EQ(in_german.data, in_german.expected(std::string("\xc9T\xc9 \xff\xdf", 7)));
}

// Long runs take another path (a table built per call, or whole blocks
// where the locale maps a-z alone); it must follow the thread's locale just
// the same, go on through NULs and convert the run's last byte.
TEST(Locale, LongRunsFollowTheCallingThread)
{
    const std::string unit("\xe9z\0\xff", 4);
    std::string run;
    std::string in_c_upper;
    std::string in_german_upper;
    for (int i = 0; i < 300; ++i) {
        run += unit;
        in_c_upper += std::string("\xe9Z\0\xff", 4);
        in_german_upper += std::string("\xc9Z\0\xff", 4);
    }
    // The last byte, ä, is a letter in German only.
    run += "z\xe4";
    in_c_upper += "Z\xe4";
    in_german_upper += "Z\xc4";

    GuardedBuffer in_c(run);
    ASSERT_EQ(RIZ_StringToUpper(in_c.get(), static_cast<uint32_t>(run.size())), 0);
    EXPECT_EQ(in_c.data, in_c.expected(in_c_upper));

    ThreadLocale german(load_locale("de_DE.ISO-8859-1"));
    ASSERT_TRUE(german.ok());
    GuardedBuffer in_german(run);
    ASSERT_EQ(RIZ_StringToUpper(in_german.get(), static_cast<uint32_t>(run.size())), 0);
    EXPECT_EQ(in_german.data, in_german.expected(in_german_upper));
}

}  // namespace
