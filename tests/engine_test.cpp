// SPDX-License-Identifier: MIT
// Every scanning engine this CPU can run, called directly, against the
// byte-wise reference: every length from 0 to 300 at every start offset
// from 0 to 15, on strings that butt against unmapped pages, and which
// engine the library picks on this machine.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine.h"

namespace {

using kavo_scan::BytesEngine;
using kavo_scan::Engine;
using kavo_scan::engine_name;
using kavo_scan::with_engine;

std::vector<Engine> runnable_engines()
{
    std::vector<Engine> engines;
    for (const Engine engine : kavo_scan::kAllEngines)
        if (kavo_scan::engine_runs_here(engine))
            engines.push_back(engine);
    return engines;
}

// Contents of a string of one delimiter byte, by position.
enum class Contents { kAllDelimiters, kNoDelimiters, kAlternating, kHighBytes, kMixed };
constexpr Contents kAllContents[] = {Contents::kAllDelimiters, Contents::kNoDelimiters,
                                     Contents::kAlternating, Contents::kHighBytes,
                                     Contents::kMixed};
// A printable delimiter, and one that is negative as a signed char.
constexpr char kDelimiters[] = {';', '\xff'};

std::string make_text(Contents contents, size_t length, char delimiter)
{
    std::string text(length, 'x');
    std::minstd_rand draws(7);  // the same mix on every run
    for (size_t i = 0; i < length; ++i) {
        char &byte = text[i];
        switch (contents) {
        case Contents::kAllDelimiters:
            byte = delimiter;
            break;
        case Contents::kNoDelimiters:
            byte = static_cast<char>('a' + i % 26);
            break;
        case Contents::kAlternating:
            byte = i % 2 == 0 ? 'x' : delimiter;
            break;
        case Contents::kHighBytes:
            byte = static_cast<char>(0x80 | ((i * 37) & 0x7f));
            break;
        case Contents::kMixed: {
            // The bytes around the a-z range, the delimiter and both ends
            // of the high half, in runs and alone.
            static constexpr char kPool[] = {'`', 'a', 'z', '{', 'A', '@', '\x80', '\xff', '\xe1', ';'};
            const auto draw = static_cast<size_t>(draws());
            byte = draw % 3 == 0 ? delimiter : kPool[(draw / 3) % sizeof kPool];
            break;
        }
        }
    }
    return text;
}

std::string describe(Engine engine, Contents contents, size_t length, size_t offset, char delimiter)
{
    return std::string(engine_name(engine)) + ": contents " +
           std::to_string(static_cast<int>(contents)) + ", length " + std::to_string(length) +
           ", offset " + std::to_string(offset) + ", delimiter 0x" +
           std::to_string(static_cast<unsigned char>(delimiter));
}

struct Results {
    size_t fields;
    std::string cut;
    std::string upper;
};

// The three passes of `engine` over `length` bytes at s, restoring s
// between them.
Results run_passes(Engine engine, char *s, size_t length, char delimiter)
{
    const std::string original(s, length);
    Results results;
    results.fields = with_engine(engine, [&](auto pass) { return pass.count_fields(s, length, delimiter); });
    with_engine(engine, [&](auto pass) { pass.cut(s, length, delimiter); });
    results.cut.assign(s, length);
    memcpy(s, original.data(), length);
    with_engine(engine, [&](auto pass) { pass.upper_ascii(s, length); });
    results.upper.assign(s, length);
    memcpy(s, original.data(), length);
    return results;
}

Results reference(const std::string &text, char delimiter)
{
    std::string copy = text;
    Results results;
    results.fields = BytesEngine::count_fields(copy.data(), copy.size(), delimiter);
    BytesEngine::cut(copy.data(), copy.size(), delimiter);
    results.cut = copy;
    copy = text;
    BytesEngine::upper_ascii(copy.data(), copy.size());
    results.upper = copy;
    return results;
}

void expect_same(const Results &got, const Results &want, const std::string &what)
{
    EXPECT_EQ(got.fields, want.fields) << what;
    EXPECT_EQ(got.cut, want.cut) << what;
    EXPECT_EQ(got.upper, want.upper) << what;
}

// The reference itself, on cases worked out by hand.
TEST(BytesEngine, HandWorkedCases)
{
    struct Case {
        const char *text;
        size_t fields;
        const char *cut;
        const char *upper;
    };
    const Case cases[] = {
        {"", 0, "", ""},
        {";", 0, "\0", ";"},
        {"a", 1, "a", "A"},
        {";;a;b;;", 2, "\0\0a\0b\0\0", ";;A;B;;"},
        {"az`{;AZ", 2, "az`{\0AZ", "AZ`{;AZ"},
    };
    for (const Case &c : cases) {
        const size_t length = strlen(c.text);
        std::string text(c.text, length);
        const Results got = reference(text, ';');
        EXPECT_EQ(got.fields, c.fields) << c.text;
        EXPECT_EQ(got.cut, std::string(c.cut, length)) << c.text;
        EXPECT_EQ(got.upper, std::string(c.upper, length)) << c.text;
    }
}

// Every length up to 300 at every start offset up to 15, inside a buffer
// whose bytes around the string must come out untouched.
TEST(Engines, AgreeWithTheBytesAtEveryLengthAndOffset)
{
    constexpr size_t kMaxLength = 300;
    constexpr size_t kMaxOffset = 15;
    constexpr char kGuard = '\x5a';
    std::vector<char> buffer(64 + kMaxOffset + kMaxLength + 64);
    // A start at a 64-byte boundary, whatever malloc gave.
    const size_t base = 64 - reinterpret_cast<uintptr_t>(buffer.data()) % 64;
    for (const Engine engine : runnable_engines()) {
        for (const char delimiter : kDelimiters) {
            for (const Contents contents : kAllContents) {
                for (size_t length = 0; length <= kMaxLength; ++length) {
                    const std::string text = make_text(contents, length, delimiter);
                    const Results want = reference(text, delimiter);
                    for (size_t offset = 0; offset <= kMaxOffset; ++offset) {
                        std::fill(buffer.begin(), buffer.end(), kGuard);
                        char *s = buffer.data() + base + offset;
                        memcpy(s, text.data(), length);
                        const std::string what = describe(engine, contents, length, offset, delimiter);
                        expect_same(run_passes(engine, s, length, delimiter), want, what);
                        const std::string after(buffer.begin(), buffer.end());
                        std::string expected(buffer.size(), kGuard);
                        expected.replace(base + offset, length, text);
                        ASSERT_EQ(after, expected) << what << ": bytes outside the string changed";
                        if (::testing::Test::HasFailure())
                            return;
                    }
                }
            }
        }
    }
}

// Long strings with a field start at every second byte: the most any lane
// of an engine's counters can gather before it is summed.
TEST(Engines, LongStringsFillEveryCounter)
{
    for (const Engine engine : runnable_engines()) {
        for (const size_t length : {size_t{4095}, size_t{4096}, size_t{4097}, size_t{8200},
                                    size_t{65539}}) {
            for (const Contents contents : {Contents::kAlternating, Contents::kMixed}) {
                std::string text = make_text(contents, length, ';');
                const Results want = reference(text, ';');
                expect_same(run_passes(engine, text.data(), length, ';'), want,
                            describe(engine, contents, length, 0, ';'));
            }
        }
    }
}

// Three pages: unmapped, mapped, unmapped. A read or write outside the
// middle page crashes the test.
class GuardedPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *map = mmap(nullptr, 3 * page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(map, MAP_FAILED);
        map_ = static_cast<char *>(map);
        ASSERT_EQ(mprotect(map_ + page_, page_, PROT_READ | PROT_WRITE), 0);
    }
    void TearDown() override
    {
        if (map_ != nullptr)
            munmap(map_, 3 * page_);
    }
    char *first_byte() const { return map_ + page_; }
    char *end() const { return map_ + 2 * page_; }

    size_t page_ = 0;
    char *map_ = nullptr;
};

TEST_F(GuardedPage, PassesStayInsideTheString)
{
    for (const Engine engine : runnable_engines()) {
        for (const Contents contents : kAllContents) {
            for (size_t length = 0; length <= 300; ++length) {
                const std::string text = make_text(contents, length, ';');
                const Results want = reference(text, ';');
                // Last byte at the end of the page, then first byte at its start.
                for (char *s : {end() - length, first_byte()}) {
                    memcpy(s, text.data(), length);
                    expect_same(run_passes(engine, s, length, ';'), want,
                                describe(engine, contents, length, 0, ';') +
                                    (s == first_byte() ? " at a page start" : " at a page end"));
                }
                if (HasFailure())
                    return;
            }
        }
    }
}

TEST_F(GuardedPage, LengthStopsAtTheTerminator)
{
    for (const Engine engine : runnable_engines()) {
        for (size_t length = 0; length <= 300; ++length) {
            // Terminator on the page's last byte, then a string from its first.
            for (char *s : {end() - length - 1, first_byte()}) {
                memset(s, 'x', length);
                s[length] = '\0';
                EXPECT_EQ(with_engine(engine, [s](auto pass) { return pass.length(s); }), length)
                    << engine_name(engine) << ", length " << length;
            }
        }
    }
}

TEST(Engines, DispatchReachesTheNamedEngine)
{
    for (const Engine engine : runnable_engines())
        EXPECT_EQ(with_engine(engine, [](auto pass) { return kavo_scan::kEngineOf<decltype(pass)>; }),
                  engine)
            << engine_name(engine);
}

// Which engine the library picks: SSE2 on x86-64 (and on 32-bit x86 built
// for it; Debian's i386 baseline is not), NEON on AArch64 and on
// 32-bit ARM cores with NEON, SIMD32 on ARM cores without it, and the
// portable words everywhere else. Under qemu the CPU model is the one the
// runner was given (KAVO_QEMU_CPU).
TEST(Engines, PickedForThisMachine)
{
    Engine expected = Engine::kWords;
#if defined(__x86_64__) || defined(__SSE2__)
    expected = Engine::kSse2;
#elif defined(__aarch64__)
    expected = Engine::kNeon;
#elif defined(__arm__) && defined(__ARM_PCS_VFP)
    const char *cpu = getenv("KAVO_QEMU_CPU");
    if (cpu == nullptr)
        GTEST_SKIP() << "armhf CPU model unknown: set KAVO_QEMU_CPU";
    struct Model {
        const char *name;
        Engine engine;
    };
    constexpr Model kModels[] = {{"cortex-a7", Engine::kNeon},   {"cortex-a8", Engine::kNeon},
                                 {"cortex-a9", Engine::kNeon},   {"cortex-a15", Engine::kNeon},
                                 {"cortex-r5f", Engine::kSimd32}};
    bool known = false;
    for (const Model &model : kModels)
        if (strcmp(model.name, cpu) == 0) {
            expected = model.engine;
            known = true;
        }
    if (!known)
        GTEST_SKIP() << "no expectation for CPU model " << cpu;
#endif
    EXPECT_STREQ(engine_name(kavo_scan::fastest_engine()), engine_name(expected));
}

}  // namespace
