// SPDX-License-Identifier: MIT
// Every scanning engine this CPU can run, called directly, against the
// byte-wise reference: every length from 0 to 300 at every start offset
// from 0 to 15, on strings that butt against unmapped pages, and which
// engine the library picks on this machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine.h"
#include "guarded_page.h"

namespace {

using kavo_scan::BytesEngine;
using kavo_scan::DelimiterBytes;
using kavo_scan::Engine;
using kavo_scan::engine_name;
using kavo_scan::SetMethod;
using kavo_scan::with_engine;
using kavo_scan::with_set;

std::vector<Engine> runnable_engines()
{
    std::vector<Engine> engines;
    for (const Engine engine : kavo_scan::kAllEngines)
        if (kavo_scan::engine_runs_here(engine))
            engines.push_back(engine);
    return engines;
}

// The delimiter sets the engines are checked on: one byte (printable, and
// negative as a signed char), and sets of 2, 3, 4, 5, 8, 16, 17 and 255
// distinct bytes that take each method: few and many runs of consecutive
// values, runs across 0x80 and across the words of DelimiterBytes' bitmap,
// runs of the longest length taken and one longer, members at and above
// 0x80, the empty set. And sets of 37 to 128 runs of one value each: a
// DelimiterBytes that wrote a run past the four it keeps would reach its
// table pointer only from the 37th run on, and the engines would answer
// from the wrong table or crash.
struct SetCase {
    const char *name;
    std::string delim;
};

std::string all_bytes_from(unsigned first, unsigned last)
{
    std::string bytes;
    for (unsigned byte = first; byte <= last; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

// 1, 3, 5, ...: `count` runs of one value, up to 128 (every odd byte).
std::string first_odd_bytes(unsigned count)
{
    std::string bytes;
    for (unsigned k = 0; k < count; ++k)
        bytes += static_cast<char>(2 * k + 1);
    return bytes;
}

const std::vector<SetCase> &set_cases()
{
    static const std::vector<SetCase> cases = {
        {"one byte ;", ";"},
        {"one byte 0xff", "\xff"},
        {"2: space comma", " ,"},
        {"3: high members", "\x80\xff;"},
        {"4: three runs", "\t\n\r "},
        {"5: four runs", ",;:|="},
        {"6: whitespace", " \t\n\v\f\r"},
        {"10: digits, one run", "0123456789"},
        {"4: one run across 0x80", "\x7e\x7f\x80\x81"},
        {"4: one run across bit 31 of a word", "\x1e\x1f !"},
        {"2: one run ending at 0xff", "\xfe\xff"},
        {"128: the longest run", all_bytes_from(0x01, 0x80)},
        {"129: a run too long", all_bytes_from(0x01, 0x81)},
        {"8: scattered", "\x01\x03\x05\x07\x80\x82\xfe\x7f"},
        {"16: punctuation and high", "!#%&*+-/:;<>?@\x9f\xe0"},
        {"17: scattered, high", "!#%&*+-/:;<>?@\x9f\xe0\xf1"},
        {"255: every byte", all_bytes_from(1, 255)},
        {"37 runs: odd bytes to 0x49", first_odd_bytes(37)},
        {"38 runs: odd bytes to 0x4b", first_odd_bytes(38)},
        {"40 runs: odd bytes to 0x4f", first_odd_bytes(40)},
        {"64 runs: odd bytes to 0x7f", first_odd_bytes(64)},
        {"127 runs: odd bytes to 0xfd", first_odd_bytes(127)},
        {"128 runs: every odd byte", first_odd_bytes(128)},
        {"0: empty", ""},
    };
    return cases;
}

// The set's members, the other bytes that may stand in a string, and the
// other bytes one bit away from a member.
struct SetBytes {
    std::vector<char> members;
    std::vector<char> others;
    std::vector<char> near_misses;
    unsigned char table[256] = {};

    explicit SetBytes(const std::string &delim)
    {
        for (const char byte : delim)
            table[static_cast<unsigned char>(byte)] = 1;
        for (unsigned byte = 1; byte < 256; ++byte)
            (table[byte] != 0 ? members : others).push_back(static_cast<char>(byte));
        for (const char member : members)
            for (unsigned bit = 0; bit < 8; ++bit) {
                const auto near = static_cast<unsigned char>(static_cast<unsigned char>(member) ^ (1u << bit));
                if (near != 0 && table[near] == 0)
                    near_misses.push_back(static_cast<char>(near));
            }
        if (near_misses.empty())
            near_misses = others.empty() ? members : others;
        if (members.empty())
            members = others;
        if (others.empty())
            others = members;
    }
};

// Contents of a string, by position.
enum class Contents { kAllDelimiters, kNoDelimiters, kAlternating, kHighBytes, kMixed };
constexpr Contents kAllContents[] = {Contents::kAllDelimiters, Contents::kNoDelimiters,
                                     Contents::kAlternating, Contents::kHighBytes,
                                     Contents::kMixed};

std::string make_text(Contents contents, size_t length, const SetBytes &set)
{
    std::string text(length, 'x');
    std::minstd_rand draws(7);  // the same mix on every run
    const auto pick = [](const std::vector<char> &from, size_t at) { return from[at % from.size()]; };
    for (size_t i = 0; i < length; ++i) {
        char &byte = text[i];
        switch (contents) {
        case Contents::kAllDelimiters:
            byte = pick(set.members, i);
            break;
        case Contents::kNoDelimiters:
            byte = pick(set.others, i * 7);
            break;
        case Contents::kAlternating:
            byte = i % 2 == 0 ? pick(set.others, i) : pick(set.members, i);
            break;
        case Contents::kHighBytes:
            byte = static_cast<char>(0x80 | ((i * 37) & 0x7f));
            break;
        case Contents::kMixed: {
            // Members, bytes one bit away from one, and the bytes around
            // the a-z range and both ends of the high half, in runs and alone.
            static constexpr char kPool[] = {'`', 'a', 'z', '{', 'A', '@', '\x80', '\xff', '\xe1', ';'};
            const auto draw = static_cast<size_t>(draws());
            switch (draw % 3) {
            case 0:
                byte = pick(set.members, draw / 3);
                break;
            case 1:
                byte = pick(set.near_misses, draw / 3);
                break;
            default:
                byte = kPool[(draw / 3) % sizeof kPool];
            }
            break;
        }
        }
    }
    return text;
}

std::string describe(Engine engine, const SetCase &set, Contents contents, size_t length, size_t offset)
{
    return std::string(engine_name(engine)) + ", set " + set.name + " (" +
           kavo_scan::set_method_name(kavo_scan::set_method(engine, DelimiterBytes(set.delim.c_str()))) +
           "): contents " + std::to_string(static_cast<int>(contents)) + ", length " +
           std::to_string(length) + ", offset " + std::to_string(offset);
}

struct Results {
    size_t fields;
    std::string cut;
};

// The count and the cut of `engine`, by the method it takes for `delim`,
// over `length` bytes at s, which come back as they were.
Results run_passes(Engine engine, const DelimiterBytes &members, char *s, size_t length)
{
    const SetMethod method = kavo_scan::set_method(engine, members);
    const std::string original(s, length);
    Results results;
    results.fields = with_set(engine, method, members,
                              [&](auto pass, const auto &set) { return pass.count_fields(s, length, set); });
    with_set(engine, method, members, [&](auto pass, const auto &set) { pass.cut(s, length, set); });
    results.cut.assign(s, length);
    memcpy(s, original.data(), length);
    return results;
}

Results run_passes(Engine engine, const std::string &delim, char *s, size_t length)
{
    return run_passes(engine, DelimiterBytes(delim.c_str()), s, length);
}

// The byte-wise passes with a table built here, apart from DelimiterBytes.
Results reference(const std::string &text, const SetBytes &set)
{
    std::string copy = text;
    const kavo_scan::Table table{set.table};
    Results results;
    results.fields = BytesEngine::count_fields(copy.data(), copy.size(), table);
    BytesEngine::cut(copy.data(), copy.size(), table);
    results.cut = copy;
    return results;
}

// `what` names the case for a failure's message. It is called only on a
// failure: building the name took most of the sweeps' time under qemu-user
// and valgrind.
template <typename Describe>
void expect_same(const Results &got, const Results &want, const Describe &what)
{
    if (got.fields == want.fields && got.cut == want.cut)
        return;
    const std::string name = what();
    EXPECT_EQ(got.fields, want.fields) << name;
    EXPECT_EQ(got.cut, want.cut) << name;
}

// The reference itself, on cases worked out by hand.
TEST(BytesEngine, HandWorkedCases)
{
    struct Case {
        const char *text;
        const char *delim;
        size_t fields;
        const char *cut;
    };
    const Case cases[] = {
        {"", ";", 0, ""},
        {";", ";", 0, "\0"},
        {"a", ";", 1, "a"},
        {";;a;b;;", ";", 2, "\0\0a\0b\0\0"},
        {"az`{;AZ", ";", 2, "az`{\0AZ"},
        {"a ,b, c", " ,", 3, "a\0\0b\0\0c"},
        {"a ,b, c", "", 1, "a ,b, c"},
    };
    for (const Case &c : cases) {
        const size_t length = strlen(c.text);
        const Results got = reference(std::string(c.text, length), SetBytes(c.delim));
        EXPECT_EQ(got.fields, c.fields) << c.text;
        EXPECT_EQ(got.cut, std::string(c.cut, length)) << c.text;
    }
    std::string text = "az`{;AZ\xe1";
    BytesEngine::upper_ascii(text.data(), text.size());
    EXPECT_EQ(text, "AZ`{;AZ\xe1");
}

// Each set takes the method meant for it, and a set of more runs than are
// kept counts as one more, however many it has. Checked before the engines
// run on such sets, which may crash if the runs were written past the four.
TEST(DelimiterBytes, RunCountAndMethod)
{
    struct Method {
        const char *delim;
        SetMethod method;
    };
    const Method methods[] = {{";", SetMethod::kOneByte}, {";;;", SetMethod::kOneByte},
                              {" ,", SetMethod::kTwoRuns}, {"0123456789", SetMethod::kTwoRuns},
                              {" \t\n\v\f\r", SetMethod::kTwoRuns}, {",;:|=", SetMethod::kFourRuns},
                              {"", SetMethod::kTable}};
    struct RunCount {
        std::string delim;
        size_t runs;
    };
    const RunCount run_counts[] = {
        {"", 0}, {";", 1}, {";;", 1}, {"0123456789", 1}, {" \t\n\v\f\r", 2}, {",;:|=", 4},
        {"\x1e\x1f !", 1}, {"\x7e\x7f\x80\x81", 1}, {"\xfe\xff\x01", 2},
        {all_bytes_from(0x01, 0x80), 1},
        // Past four runs, or a run past 128 values: more than are kept,
        // however many more.
        {",;:|=!", DelimiterBytes::kMaxRuns + 1}, {all_bytes_from(0x01, 0x81), DelimiterBytes::kMaxRuns + 1},
        {first_odd_bytes(6), DelimiterBytes::kMaxRuns + 1}, {first_odd_bytes(37), DelimiterBytes::kMaxRuns + 1},
        {first_odd_bytes(128), DelimiterBytes::kMaxRuns + 1}};
    for (const RunCount &r : run_counts)
        EXPECT_EQ(DelimiterBytes(r.delim.c_str()).run_count(), r.runs) << "\"" << r.delim << "\"";
    for (const Method &m : methods)
        for (const Engine engine : runnable_engines())
            EXPECT_EQ(kavo_scan::set_method(engine, DelimiterBytes(m.delim)), m.method)
                << engine_name(engine) << ", \"" << m.delim << "\"";
}

// How a delimiter string is read: the order of its bytes and bytes given
// twice change nothing.
TEST(DelimiterBytes, SameSetSameMembers)
{
    for (const SetCase &set : set_cases()) {
        std::string reversed(set.delim.rbegin(), set.delim.rend());
        std::string doubled = set.delim + reversed;
        const SetBytes bytes(set.delim);
        for (const Contents contents : {Contents::kMixed, Contents::kAlternating}) {
            std::string text = make_text(contents, 200, bytes);
            const Results want = reference(text, bytes);
            for (const Engine engine : runnable_engines())
                for (const std::string &delim : {reversed, doubled})
                    expect_same(run_passes(engine, delim, text.data(), text.size()), want, [&] {
                        return describe(engine, set, contents, 200, 0) + ", given as \"" + delim + "\"";
                    });
        }
    }
}

// The longest string of the sweeps: 300, or KAVO_ENGINE_SWEEP_LENGTH when
// set (at least 100). 100 bytes at every offset still take every path of
// every engine: the bytes before the first aligned block, several whole
// 16-byte blocks and 64-byte rounds, the bytes after the last; the longer
// strings only take more rounds of the same loops. valgrind runs the
// sweeps at 100, where the rest would take it minutes.
size_t sweep_length()
{
    const char *set = getenv("KAVO_ENGINE_SWEEP_LENGTH");
    if (set == nullptr)
        return 300;
    return std::max<size_t>(100, strtoul(set, nullptr, 10));
}

// The heavy cases run once per engine, each its own test, so that a run
// can be split across processes by engine (GTEST_TOTAL_SHARDS).
class EachEngine : public ::testing::TestWithParam<Engine> {};

std::string engine_param_name(const ::testing::TestParamInfo<Engine> &info)
{
    return engine_name(info.param);
}

// Every length up to sweep_length() at every start offset up to 15, inside
// a buffer whose bytes around the string must come out untouched.
TEST_P(EachEngine, AgreesWithTheBytesAtEveryLengthAndOffset)
{
    const Engine engine = GetParam();
    const size_t longest = sweep_length();
    constexpr size_t kMaxOffset = 15;
    constexpr char kGuard = '\x5a';
    std::vector<char> buffer(64 + kMaxOffset + longest + 64);
    // A start at a 64-byte boundary, whatever malloc gave.
    const size_t base = 64 - reinterpret_cast<uintptr_t>(buffer.data()) % 64;
    std::string expected(buffer.size(), kGuard);
    const std::vector<char> guards(buffer.size(), kGuard);
    const auto check_outside = [&](size_t offset, size_t length, const auto &what) {
        const size_t start = base + offset;
        const size_t end = start + length;
        if (memcmp(buffer.data(), guards.data(), start) == 0 &&
            memcmp(buffer.data() + end, guards.data(), buffer.size() - end) == 0)
            return;
        for (size_t i = 0; i < buffer.size(); ++i)
            if ((i < start || i >= end) && buffer[i] != kGuard) {
                ADD_FAILURE() << what() << ": byte " << i << " outside the string changed";
                return;
            }
    };
    for (const SetCase &set : set_cases()) {
        const SetBytes bytes(set.delim);
        const DelimiterBytes members(set.delim.c_str());
        for (const Contents contents : kAllContents) {
            for (size_t length = 0; length <= longest; ++length) {
                const std::string text = make_text(contents, length, bytes);
                const Results want = reference(text, bytes);
                for (size_t offset = 0; offset <= kMaxOffset; ++offset) {
                    std::fill(buffer.begin(), buffer.end(), kGuard);
                    char *s = buffer.data() + base + offset;
                    memcpy(s, text.data(), length);
                    const auto what = [&] { return describe(engine, set, contents, length, offset); };
                    expect_same(run_passes(engine, members, s, length), want, what);
                    check_outside(offset, length, what);
                    if (::testing::Test::HasFailure())
                        return;
                }
            }
        }
    }
}

TEST_P(EachEngine, UpperAgreesWithTheBytesAtEveryLengthAndOffset)
{
    const Engine engine = GetParam();
    const size_t longest = sweep_length();
    const SetBytes bytes(";");
    for (const Contents contents : kAllContents)
        for (size_t length = 0; length <= longest; ++length) {
            const std::string text = make_text(contents, length, bytes);
            std::string want = text;
            BytesEngine::upper_ascii(want.data(), want.size());
            for (size_t offset = 0; offset <= 15; ++offset) {
                std::vector<char> buffer(offset + length + 1, '\x5a');
                memcpy(buffer.data() + offset, text.data(), length);
                with_engine(engine, [&](auto pass) { pass.upper_ascii(buffer.data() + offset, length); });
                ASSERT_EQ(std::string(buffer.data() + offset, length), want)
                    << engine_name(engine) << ", length " << length << ", offset " << offset;
                ASSERT_EQ(buffer[offset + length], '\x5a') << engine_name(engine) << ", length " << length;
            }
        }
}

// Long strings with a field start at every second byte: the most any lane
// of an engine's counters can gather before it is summed.
TEST_P(EachEngine, LongStringsFillEveryCounter)
{
    const Engine engine = GetParam();
    for (const char *delim : {";", " ,", "!#%&*+-/:;<>?@\x9f\xe0"}) {
        const SetCase set{delim, delim};
        const SetBytes bytes(delim);
        for (const size_t length : {size_t{4095}, size_t{4096}, size_t{4097}, size_t{8200},
                                    size_t{65539}}) {
            for (const Contents contents : {Contents::kAlternating, Contents::kMixed}) {
                std::string text = make_text(contents, length, bytes);
                expect_same(run_passes(engine, delim, text.data(), length), reference(text, bytes),
                            [&] { return describe(engine, set, contents, length, 0); });
            }
        }
    }
}

// The passes on strings that end at, or start at, the edge of a mapped page.
class GuardedPage : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override { ASSERT_TRUE(pages_.ok()); }
    char *first_byte() const { return pages_.first_byte(); }
    char *end() const { return pages_.end(); }

    kavo_test::GuardedPage pages_;
};

TEST_P(GuardedPage, PassesStayInsideTheString)
{
    const Engine engine = GetParam();
    const size_t longest = sweep_length();
    for (const SetCase &set : set_cases()) {
        const SetBytes bytes(set.delim);
        const DelimiterBytes members(set.delim.c_str());
        for (const Contents contents : kAllContents) {
            for (size_t length = 0; length <= longest; ++length) {
                const std::string text = make_text(contents, length, bytes);
                const Results want = reference(text, bytes);
                // Last byte at the end of the page, then first byte at its start.
                for (char *s : {end() - length, first_byte()}) {
                    memcpy(s, text.data(), length);
                    expect_same(run_passes(engine, members, s, length), want, [&] {
                        return describe(engine, set, contents, length, 0) +
                               (s == first_byte() ? " at a page start" : " at a page end");
                    });
                    if (&set == &set_cases().front()) {
                        std::string want_upper = text;
                        BytesEngine::upper_ascii(want_upper.data(), length);
                        with_engine(engine, [&](auto pass) { pass.upper_ascii(s, length); });
                        EXPECT_EQ(std::string(s, length), want_upper) << engine_name(engine);
                    }
                }
                if (HasFailure())
                    return;
            }
        }
    }
}

TEST_P(GuardedPage, LengthStopsAtTheTerminator)
{
    const Engine engine = GetParam();
    const size_t longest = sweep_length();
    for (size_t length = 0; length <= longest; ++length) {
        // Terminator on the page's last byte, then a string from its first.
        for (char *s : {end() - length - 1, first_byte()}) {
            memset(s, 'x', length);
            s[length] = '\0';
            EXPECT_EQ(with_engine(engine, [s](auto pass) { return pass.length(s); }), length)
                << engine_name(engine) << ", length " << length;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runnable, EachEngine, ::testing::ValuesIn(runnable_engines()), engine_param_name);
INSTANTIATE_TEST_SUITE_P(Runnable, GuardedPage, ::testing::ValuesIn(runnable_engines()), engine_param_name);

TEST(Engines, DispatchReachesTheNamedEngine)
{
    for (const Engine engine : runnable_engines())
        EXPECT_EQ(with_engine(engine, [](auto pass) { return kavo_scan::kEngineOf<decltype(pass)>; }),
                  engine)
            << engine_name(engine);
}

// Which engine the library picks, and how it compares a larger set: SSE2 on x86-64 (and on 32-bit x86 built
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
    // A set of more than four runs of values: NEON looks its blocks up by
    // their nibbles, the others take the table.
    const SetMethod many = expected == Engine::kNeon ? SetMethod::kNibbles : SetMethod::kTable;
    EXPECT_STREQ(kavo_scan::set_method_name(kavo_scan::set_method(
                     kavo_scan::fastest_engine(), DelimiterBytes("!#%&*+-/:;<>?@\x9f\xe0"))),
                 kavo_scan::set_method_name(many));
}

}  // namespace
