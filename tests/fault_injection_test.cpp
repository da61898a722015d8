// SPDX-License-Identifier: MIT
// Runs the library against this executable's own malloc/free, bounded
// functions and log functions. The executable comes first in the dynamic
// linker's lookup scope, so libkavo_string.so binds to the definitions below;
// unless told to fail they pass every call on to the real implementation.
//
// Built with KAVO_KEEP_ALLOCATOR (the sanitizer builds), malloc and free
// stay the sanitizer's: allocations neither fail nor are tracked, and only
// the WrongAnswers cases run, with the sanitizer watching every byte they
// touch and every leak.
#include <dlfcn.h>
#include <stdarg.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavo_log.h"
#include "test_support.h"
#include "zodade.h"
#include "zure_string.hpp"

extern "C" void *__libc_malloc(size_t size);
extern "C" void __libc_free(void *block);

namespace {

constexpr size_t kMaxRecords = 64;

struct Call {
    size_t dest_offset;  // from the start of the allocation that holds dest
    size_t dest_max;
    size_t count;
};

struct LogLine {
    int level;  // priority of RIZ_SysLog, channel of RIZ_LogWrite
    char format[96];
    char text[160];
};

// How a failing bounded copy leaves its destination: the stand-in writes an
// empty string where it can, while a copy that refuses its capacity outright
// writes nothing at all.
enum class Refusal { WritesNul, WritesNothing };

// Fresh blocks are filled with this, so that a byte nobody wrote is not zero.
[[maybe_unused]] constexpr unsigned char kPoison = 0xA5;

// What the interposers do and saw. Recording uses fixed arrays only: the
// recorders run inside malloc and must not allocate.
struct Recorder {
    bool armed = false;
    Refusal refusal = Refusal::WritesNul;
    uint64_t fail_allocations = 0;  // bit k: fail the (k + 1)-th armed call
    uint64_t fail_fills = 0;
    uint64_t fail_copies = 0;
    bool empty_copy_fails = false;  // answer -1 for a copy with maxCount 0
    // Bit k: the (k + 1)-th armed copy copies, then answers maxCount + 1,
    // more than it was allowed to write.
    uint64_t overstate_copies = 0;
    // Bit k: the (k + 1)-th armed copy copies `substitute` instead of its
    // source, and answers as for it.
    uint64_t substitute_copies = 0;
    const char *substitute = nullptr;

    size_t allocations = 0, fills = 0, copies = 0, sys_logs = 0, log_writes = 0;
    size_t allocation_sizes[kMaxRecords];
    void *live[kMaxRecords];
    size_t live_count = 0;
    Call fill_calls[kMaxRecords];
    Call copy_calls[kMaxRecords];
    LogLine lines[kMaxRecords];
    size_t line_count = 0;
};

Recorder recorder;

// Blocks placed against a page without access, with their mappings. Kept apart
// from the recorder, which each test resets while such a block may still
// be waiting for its free.
struct GuardedBlock {
    void *block;
    void *map;
    size_t map_size;
};
GuardedBlock guarded_blocks[kMaxRecords];
size_t guarded_block_count = 0;

// The block ends as close to a page without access as malloc's alignment
// lets it, which the compiler may rely on: a block whose size is a multiple
// of the alignment ends on the page's last byte, and any read or write past
// it faults in any build. Null when there is no room to track it.
void *allocate_guarded(size_t size)
{
    if (guarded_block_count == kMaxRecords || size > SIZE_MAX / 2)
        return nullptr;
    constexpr size_t kAlignment = alignof(std::max_align_t);
    const size_t aligned_size = (size + kAlignment - 1) / kAlignment * kAlignment;
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t data_size = (aligned_size + page - 1) / page * page;
    void *map = mmap(nullptr, data_size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    if (map == MAP_FAILED)
        return nullptr;
    // Left mapped without access rather than unmapped, so that no later
    // mapping can take its place.
    char *const guard = static_cast<char *>(map) + data_size;
    if (mprotect(guard, page, PROT_NONE) != 0) {
        munmap(map, data_size + page);
        return nullptr;
    }
    void *const block = guard - aligned_size;
    guarded_blocks[guarded_block_count++] = {block, map, data_size + page};
    return block;
}

// Unmaps the block if it is one of allocate_guarded's.
bool free_guarded(void *block)
{
    for (size_t i = 0; i < guarded_block_count; ++i) {
        if (guarded_blocks[i].block == block) {
            munmap(guarded_blocks[i].map, guarded_blocks[i].map_size);
            guarded_blocks[i] = guarded_blocks[--guarded_block_count];
            return true;
        }
    }
    return false;
}

bool should_fail(uint64_t plan, size_t index)
{
    return index < 64 && ((plan >> index) & 1u);
}

Call describe(const void *dest, size_t dest_max, size_t count)
{
    size_t offset = SIZE_MAX;
    for (size_t i = 0; i < recorder.live_count; ++i) {
        const char *base = static_cast<const char *>(recorder.live[i]);
        const char *at = static_cast<const char *>(dest);
        if (at >= base && (offset == SIZE_MAX || size_t(at - base) < offset))
            offset = size_t(at - base);
    }
    return Call{offset, dest_max, count};
}

void record_line(int level, const char *format, va_list args)
{
    if (recorder.line_count == kMaxRecords)
        return;
    LogLine &line = recorder.lines[recorder.line_count++];
    line.level = level;
    snprintf(line.format, sizeof line.format, "%s", format ? format : "(null)");
    if (format)
        vsnprintf(line.text, sizeof line.text, format, args);
    else
        line.text[0] = '\0';
}

template <typename Function>
Function real(const char *name)
{
    void *symbol = dlsym(RTLD_NEXT, name);
    if (symbol == nullptr)
        abort();
    return reinterpret_cast<Function>(symbol);
}

// Resolved before main, so that no lookup allocates while a test is armed.
const auto next_memset_s = real<int (*)(void *, size_t, int, size_t)>("memset_s");
const auto next_snprintf_s = real<int (*)(char *, size_t, size_t, const char *, ...)>("snprintf_s");

}  // namespace

extern "C" {

#if !defined(KAVO_KEEP_ALLOCATOR)
void *malloc(size_t size)
{
    if (!recorder.armed)
        return __libc_malloc(size);
    size_t index = recorder.allocations++;
    if (index < kMaxRecords)
        recorder.allocation_sizes[index] = size;
    if (should_fail(recorder.fail_allocations, index))
        return nullptr;
    void *block = allocate_guarded(size);
    if (block == nullptr)
        block = __libc_malloc(size);
    if (block != nullptr)
        memset(block, kPoison, size);
    if (block != nullptr && recorder.live_count < kMaxRecords)
        recorder.live[recorder.live_count++] = block;
    return block;
}

void free(void *block)
{
    for (size_t i = 0; i < recorder.live_count; ++i) {
        if (recorder.live[i] == block) {
            recorder.live[i] = recorder.live[--recorder.live_count];
            break;
        }
    }
    if (!free_guarded(block))
        __libc_free(block);
}
#endif

int memset_s(void *dest, size_t destMax, int c, size_t count) noexcept
{
    if (recorder.armed) {
        size_t index = recorder.fills++;
        if (index < kMaxRecords)
            recorder.fill_calls[index] = describe(dest, destMax, count);
        if (should_fail(recorder.fail_fills, index))
            return ZODADE_ERANGE;
    }
    return next_memset_s(dest, destMax, c, count);
}

int snprintf_s(char *dest, size_t destMax, size_t maxCount, const char *format, ...) noexcept
{
    va_list args;
    va_start(args, format);
    // The library only ever copies with "%s".
    const char *source = va_arg(args, const char *);
    va_end(args);
    bool overstate = false;
    if (recorder.armed) {
        size_t index = recorder.copies++;
        overstate = should_fail(recorder.overstate_copies, index);
        if (index < kMaxRecords)
            recorder.copy_calls[index] = describe(dest, destMax, maxCount);
        if (should_fail(recorder.substitute_copies, index))
            source = recorder.substitute;
        if (should_fail(recorder.fail_copies, index) ||
            (maxCount == 0 && recorder.empty_copy_fails)) {
            if (recorder.refusal == Refusal::WritesNul)
                dest[0] = '\0';
            return -1;
        }
    }
    const int written = next_snprintf_s(dest, destMax, maxCount, format, source);
    return overstate && written >= 0 ? static_cast<int>(maxCount) + 1 : written;
}

int RIZ_SysLog(int priority, const char *format, ...) noexcept
{
    ++recorder.sys_logs;
    va_list args;
    va_start(args, format);
    record_line(priority, format, args);
    va_end(args);
    return 0;
}

int RIZ_LogWrite(int channel, const char *format, ...) noexcept
{
    ++recorder.log_writes;
    va_list args;
    va_start(args, format);
    record_line(channel, format, args);
    va_end(args);
    return 0;
}

}  // extern "C"

namespace {

using kavo_test::expect_block;

constexpr size_t W = sizeof(void *);

struct ExpectedLine {
    int level;
    std::string format;
    std::string text;
};

const char kFill[] = "memset failed: %s, line: %d";
const char kCopy[] = "snprintf failed: %s, line: %d";

class FaultInjection : public ::testing::Test {
protected:
    void SetUp() override { recorder = Recorder{}; }
    void TearDown() override { recorder.armed = false; }

    void arm() { recorder.armed = true; }
    void disarm() { recorder.armed = false; }

    // A fresh recorder that fails the fills and copies the plans name
    // (bit k: the (k + 1)-th call), refusing copies in the given way.
    static void plan(Refusal refusal, uint64_t fills, uint64_t copies)
    {
        recorder = Recorder{};
        recorder.refusal = refusal;
        recorder.fail_fills = fills;
        recorder.fail_copies = copies;
    }

    std::vector<ExpectedLine> lines() const
    {
        std::vector<ExpectedLine> seen;
        for (size_t i = 0; i < recorder.line_count; ++i)
            seen.push_back({recorder.lines[i].level, recorder.lines[i].format, recorder.lines[i].text});
        return seen;
    }
    std::vector<size_t> allocation_sizes() const
    {
        return {recorder.allocation_sizes, recorder.allocation_sizes + recorder.allocations};
    }
};

bool operator==(const ExpectedLine &a, const ExpectedLine &b)
{
    return a.level == b.level && a.format == b.format && a.text == b.text;
}

bool operator==(const Call &a, const Call &b)
{
    return a.dest_offset == b.dest_offset && a.dest_max == b.dest_max && a.count == b.count;
}

std::ostream &operator<<(std::ostream &out, const ExpectedLine &line)
{
    return out << '[' << line.level << "] " << line.text;
}

std::ostream &operator<<(std::ostream &out, const Call &call)
{
    return out << "{+" << call.dest_offset << ", " << call.dest_max << ", " << call.count << '}';
}

ExpectedLine line(const char *format, const char *function, int number)
{
    char text[160];
    snprintf(text, sizeof text, format, function, number);
    return {3, format, text};
}

// The three allocations, the fills and the copies of a split, with the
// capacities every call gets.
TEST_F(FaultInjection, SplitMakesItsCallsWithExactCapacities)
{
    char **array = nullptr;
    uint32_t count = 0;
    arm();
    const int32_t result = RIZ_TransString2Array("a;b;;c", ";", &array, &count);
    disarm();
    ASSERT_EQ(result, 0);
    const size_t size = 6 + 4 * W + 1;
    if (W == 4) {
        EXPECT_EQ(size, 23u);
    }
    EXPECT_EQ(allocation_sizes(), (std::vector<size_t>{7, 7, size}));
    const std::vector<Call> fills(recorder.fill_calls, recorder.fill_calls + recorder.fills);
    EXPECT_EQ(fills, (std::vector<Call>{{0, 7, 7}, {0, 7, 7}, {0, size, size}}));
    const size_t area = 4 * W;
    const std::vector<Call> copies(recorder.copy_calls, recorder.copy_calls + recorder.copies);
    EXPECT_EQ(copies, (std::vector<Call>{{0, 7, 6},
                                         {0, 7, 6},
                                         {area, size - area, size - area - 1},
                                         {area + 2, size - area - 2, size - area - 3},
                                         {area + 4, size - area - 4, size - area - 5}}));
    EXPECT_EQ(count, 3u);
    expect_block(array, 6, {"a", "b", "c"});
    EXPECT_EQ(recorder.live_count, 1u);  // the block, now the caller's
    EXPECT_EQ(recorder.line_count, 0u);
    free(array);
    EXPECT_EQ(recorder.live_count, 0u);
}

// Blocks end where access ends, as far as malloc's alignment lets them, so
// that the plain suite sees a read past a working copy as a crash.
TEST_F(FaultInjection, BlocksEndAtAPageWithoutAccess)
{
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    constexpr uintptr_t kAlignment = alignof(std::max_align_t);
    const std::string exact_fit(kAlignment - 1, 'x');  // a copy of kAlignment bytes
    const struct {
        const char *text;
        uintptr_t slack;  // bytes between the copy's end and the page's
    } cases[] = {{exact_fit.c_str(), 0}, {"abc", kAlignment - 4}};
    for (const auto &c : cases) {
        arm();
        char *copy = RIZ_GetResourceBuffFromStr(c.text);
        disarm();
        ASSERT_NE(copy, nullptr) << c.text;
        const auto address = reinterpret_cast<uintptr_t>(copy);
        EXPECT_EQ(address % kAlignment, 0u) << c.text;
        EXPECT_EQ((address + strlen(c.text) + 1 + c.slack) % page, 0u) << c.text;
        free(copy);
    }
    EXPECT_EQ(recorder.live_count, 0u);
}

TEST_F(FaultInjection, BlockSizeAndOffsetsFollowThePointerWidth)
{
    char **array = nullptr;
    uint32_t count = 0;
    arm();
    const int32_t result = RIZ_TransString2Array("ab;c;def", ";", &array, &count);
    disarm();
    ASSERT_EQ(result, 0);
    const size_t size = 8 + 4 * W + 1;
    if (W == 4) {
        EXPECT_EQ(size, 25u);
    }
    // The block is the split's last allocation.
    const std::vector<size_t> sizes = allocation_sizes();
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), size);
    const char *base = reinterpret_cast<const char *>(array);
    EXPECT_EQ(array[0] - base, ptrdiff_t(4 * W));
    EXPECT_EQ(array[1] - base, ptrdiff_t(4 * W + 3));
    EXPECT_EQ(array[2] - base, ptrdiff_t(4 * W + 5));
    // The string area is exactly full: the last field's NUL is the last byte.
    EXPECT_EQ(array[2] + 4, base + size);
    expect_block(array, 8, {"ab", "c", "def"});
    free(array);
}

// Every allocation of every function, failed one at a time: the call fails,
// stores nothing, logs nothing and leaves nothing allocated.
TEST_F(FaultInjection, FailedAllocationsLeakNothingAndStoreNothing)
{
    for (size_t k = 0; k < 3; ++k) {
        recorder = Recorder{};
        recorder.fail_allocations = uint64_t{1} << k;
        char **array = reinterpret_cast<char **>(0x1234);
        uint32_t count = 77;
        arm();
        const int32_t result = RIZ_TransString2Array("a;b;;c", ";", &array, &count);
        disarm();
        EXPECT_EQ(result, -1) << k;
        EXPECT_EQ(recorder.allocations, k + 1);
        EXPECT_EQ(array, reinterpret_cast<char **>(0x1234));
        EXPECT_EQ(count, 77u);
        EXPECT_EQ(recorder.live_count, 0u) << "leak after failing allocation " << k;
        EXPECT_EQ(recorder.line_count, 0u);
    }

    recorder = Recorder{};
    recorder.fail_allocations = 3;
    uint32_t count = 77;
    arm();
    const int32_t counted = RIZ_GetStringFieldCount("a;b", ";", &count);
    const char *copy = RIZ_GetResourceBuffFromStr("a;b");
    disarm();
    EXPECT_EQ(counted, -1);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(recorder.live_count, 0u);
    EXPECT_EQ(recorder.line_count, 0u);
}

// The cases that need no failing or tracked allocation: they also run in
// the sanitizer builds (KAVO_KEEP_ALLOCATOR).
class WrongAnswers : public FaultInjection {};

struct Disagreement {
    const char *what;
    const char *input;
    uint64_t copies;  // bit k: the (k + 1)-th copy holds `substitute`
    const char *substitute;
    int32_t result;
    std::vector<std::string> fields;
};

// A bounded copy that answers success for other bytes than its source makes
// the split's copies disagree. Calls in order: copies 0 working copy, 1 count
// copy, 2 on the fields. The split writes nothing outside its block, returns
// only fields of its working copy, and otherwise fails with nothing stored.
TEST_F(WrongAnswers, SplitSurvivesCopiesThatDisagree)
{
    const Disagreement cases[] = {
        {"count copy holds no field", "a;b;;c", 1u << 1, "", -1, {}},
        {"count copy holds fewer fields", "a;b;;c", 1u << 1, "a", -1, {}},
        // The last field would take the null slot's place.
        {"count copy holds one field fewer", "a;b;;c", 1u << 1, "a;b", -1, {}},
        // The copy of "b" answers 4 where the working copy has 1 byte left
        // (the block's string area has room for it): the answer must not be
        // followed past the working copy's end. Sixteen bytes with the NUL,
        // the working copy ends on the last byte before a page without
        // access, so that following it crashes in the plain build too.
        {"field copy runs past the working copy", "a;;;;;;;;;;;;;b", 1u << 3, "bcde", -1, {}},
        // The block has a slot to spare; the table ends after the real fields.
        {"count copy holds more fields", "ab;cd", 1u << 1, "a;b;c", 0, {"ab", "cd"}},
        {"field copy longer than the field", "a;b;;c", 1u << 2, "ab", -1, {}},
        {"field copy shorter than the field", "ab;c", 1u << 2, "a", -1, {}},
    };
    for (const auto &c : cases) {
        recorder = Recorder{};
        recorder.substitute_copies = c.copies;
        recorder.substitute = c.substitute;
        char **const untouched = reinterpret_cast<char **>(0x1234);
        char **array = untouched;
        uint32_t count = 77;
        arm();
        const int32_t result = RIZ_TransString2Array(c.input, ";", &array, &count);
        disarm();
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(recorder.line_count, 0u) << c.what;
        if (result == 0) {
            ASSERT_EQ(count, c.fields.size()) << c.what;
            for (size_t k = 0; k < count; ++k)
                EXPECT_STREQ(array[k], c.fields[k].c_str()) << c.what;
            EXPECT_EQ(array[count], nullptr) << c.what;
            free(array);
        } else {
            EXPECT_EQ(array, untouched) << c.what;
            EXPECT_EQ(count, 77u) << c.what;
        }
        EXPECT_EQ(recorder.live_count, 0u) << "leak: " << c.what;
    }
}

enum class Function { kCopy, kCount, kSplit };

struct WrongAnswer {
    const char *what;
    Function function;
    const char *input;
    uint64_t overstate;   // bit k: the (k + 1)-th copy answers maxCount + 1
    uint64_t substitute;  // bit k: the (k + 1)-th copy holds `substitute_with`
    const char *substitute_with;
    int32_t result;
    uint32_t fields;  // the count, on success
    std::vector<ExpectedLine> lines;
};

// Copies that answer more than they were allowed to write are failed
// copies; a count follows what its copy holds, not the caller's string.
// Calls in order, for the split: copies 0 working copy, 1 count copy, 2 on
// the fields.
TEST_F(WrongAnswers, CopyAnswersAreCheckedAgainstTheirLimits)
{
    const WrongAnswer cases[] = {
        {"copy answers one more than allowed", Function::kCopy, "hello", 1u << 0, 0, nullptr, -1, 0,
         {line(kCopy, "RIZ_GetResourceBuffFromStr", 223)}},
        {"count copy answers one more than allowed", Function::kCount, "a;b;;c", 1u << 0, 0,
         nullptr, -1, 0, {line(kCopy, "RIZ_GetStringFieldCount", 194)}},
        {"split: working copy answers one more", Function::kSplit, "a;b;;c", 1u << 0, 0, nullptr,
         -1, 0, {line(kCopy, "RIZ_GetResourceBuffFromStr", 223)}},
        {"split: count copy answers one more", Function::kSplit, "a;b;;c", 1u << 1, 0, nullptr, -1,
         0, {line(kCopy, "RIZ_GetStringFieldCount", 194)}},
        {"split: field copy answers one more", Function::kSplit, "a;b;;c", 1u << 2, 0, nullptr, -1,
         0, {}},
        // Read over the caller's length, the zero-filled rest of the copy
        // would make a second field after the ';'.
        {"count copy holds less than the string", Function::kCount, "a;b;c", 0, 1u << 0, "a;", 0,
         1, {}},
    };
    for (const auto &c : cases) {
        recorder = Recorder{};
        recorder.overstate_copies = c.overstate;
        recorder.substitute_copies = c.substitute;
        recorder.substitute = c.substitute_with;
        uint32_t count = 77;
        int32_t result = 0;
        arm();
        switch (c.function) {
        case Function::kCopy: {
            char *copy = RIZ_GetResourceBuffFromStr(c.input);
            result = copy != nullptr ? 0 : -1;
            disarm();
            if (copy != nullptr) {
                EXPECT_STREQ(copy, c.input) << c.what;
            }
            free(copy);
            break;
        }
        case Function::kCount:
            result = RIZ_GetStringFieldCount(c.input, ";", &count);
            break;
        case Function::kSplit: {
            char **array = reinterpret_cast<char **>(0x1234);
            result = RIZ_TransString2Array(c.input, ";", &array, &count);
            disarm();
            if (result == 0)
                free(array);
            else
                EXPECT_EQ(array, reinterpret_cast<char **>(0x1234)) << c.what;
            break;
        }
        }
        disarm();
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(count, result == 0 ? c.fields : 77u) << c.what;
        EXPECT_EQ(lines(), c.lines) << c.what;
        EXPECT_EQ(recorder.live_count, 0u) << "leak: " << c.what;
    }
}

const Refusal kRefusals[] = {Refusal::WritesNul, Refusal::WritesNothing};

const char *describe(Refusal refusal)
{
    return refusal == Refusal::WritesNul ? " (refusal writes NUL)" : " (refusal writes nothing)";
}

struct BoundedFailure {
    const char *what;
    uint64_t fills;
    uint64_t copies;
    int32_t result;
    std::vector<std::string> fields;  // on success
    std::vector<ExpectedLine> lines;
};

// Fills and copies of 'a;b;;c' by ';', failed alone and together. Calls in
// order: fills 0 working copy, 1 count copy, 2 block; copies 0 working copy,
// 1 count copy, 2-4 the fields. A failed copy of the string loses it, so the
// split fails at the first one.
TEST_F(FaultInjection, FailedFillsAndCopiesAreLoggedAndAnswered)
{
    const BoundedFailure cases[] = {
        {"working copy fill", 1u << 0, 0, 0, {"a", "b", "c"},
         {line(kFill, "RIZ_GetResourceBuffFromStr", 222)}},
        {"count copy fill", 1u << 1, 0, 0, {"a", "b", "c"},
         {line(kFill, "RIZ_GetStringFieldCount", 193)}},
        // The slots, the strings and the null slot after them are written
        // over the poisoned block all the same.
        {"block fill", 1u << 2, 0, 0, {"a", "b", "c"},
         {line(kFill, "RIZ_TransString2Array", 265)}},
        {"all fills", 7, 0, 0, {"a", "b", "c"},
         {line(kFill, "RIZ_GetResourceBuffFromStr", 222),
          line(kFill, "RIZ_GetStringFieldCount", 193), line(kFill, "RIZ_TransString2Array", 265)}},
        {"working copy copy", 0, 1u << 0, -1, {}, {line(kCopy, "RIZ_GetResourceBuffFromStr", 223)}},
        {"count copy", 0, 1u << 1, -1, {}, {line(kCopy, "RIZ_GetStringFieldCount", 194)}},
        {"both copies", 0, 3, -1, {}, {line(kCopy, "RIZ_GetResourceBuffFromStr", 223)}},
        {"working copy fill and copy", 1u << 0, 1u << 0, -1, {},
         {line(kFill, "RIZ_GetResourceBuffFromStr", 222),
          line(kCopy, "RIZ_GetResourceBuffFromStr", 223)}},
        {"count copy fill and copy", 1u << 1, 1u << 1, -1, {},
         {line(kFill, "RIZ_GetStringFieldCount", 193), line(kCopy, "RIZ_GetStringFieldCount", 194)}},
        {"first field copy", 0, 1u << 2, -1, {}, {}},
        {"last field copy", 0, 1u << 4, -1, {}, {}},
    };
    for (Refusal refusal : kRefusals) {
        for (const auto &c : cases) {
            const std::string what = c.what + std::string(describe(refusal));
            plan(refusal, c.fills, c.copies);
            char **const untouched = reinterpret_cast<char **>(0x1234);
            char **array = untouched;
            uint32_t count = 77;
            arm();
            const int32_t result = RIZ_TransString2Array("a;b;;c", ";", &array, &count);
            disarm();
            EXPECT_EQ(result, c.result) << what;
            EXPECT_EQ(lines(), c.lines) << what;
            if (result == 0) {
                ASSERT_EQ(count, c.fields.size()) << what;
                for (size_t k = 0; k < count; ++k)
                    EXPECT_STREQ(array[k], c.fields[k].c_str()) << what;
                EXPECT_EQ(array[count], nullptr) << what;
                EXPECT_EQ(recorder.live_count, 1u) << what;
                free(array);
            } else {
                EXPECT_EQ(array, untouched) << what;
                EXPECT_EQ(count, 77u) << what;
            }
            EXPECT_EQ(recorder.live_count, 0u) << "leak: " << what;
        }
    }
}

// The copy and the count on their own: a failed fill is only logged, a failed
// copy of a non-empty string fails the call after its log line.
TEST_F(FaultInjection, CopyAndCountAnswerTheirOwnFailures)
{
    struct Failure {
        const char *what;
        bool fill_fails;
        bool copy_fails;
    };
    const Failure failures[] = {{"fill", true, false}, {"copy", false, true}, {"both", true, true}};
    // The lines one function writes for a failure, in order.
    const auto expected = [](const Failure &f, const char *function, int fill_line) {
        std::vector<ExpectedLine> lines;
        if (f.fill_fails)
            lines.push_back(line(kFill, function, fill_line));
        if (f.copy_fails)
            lines.push_back(line(kCopy, function, fill_line + 1));
        return lines;
    };
    // A one-byte string is the shortest whose failed copy has lost it.
    struct Input {
        const char *str;
        uint32_t fields;  // by ' '
    };
    const Input inputs[] = {{"hello", 1}, {"a b", 2}, {"x", 1}};
    for (Refusal refusal : kRefusals) {
        for (const Failure &f : failures) {
            for (const Input &input : inputs) {
                const std::string what =
                    f.what + std::string(describe(refusal)) + " '" + input.str + "'";
                plan(refusal, f.fill_fails, f.copy_fails);
                arm();
                char *copy = RIZ_GetResourceBuffFromStr(input.str);
                disarm();
                if (f.copy_fails) {
                    EXPECT_EQ(copy, nullptr) << "copy: " << what;
                } else {
                    ASSERT_NE(copy, nullptr) << "copy: " << what;
                    EXPECT_EQ(0, memcmp(copy, input.str, strlen(input.str) + 1)) << "copy: " << what;
                }
                free(copy);
                EXPECT_EQ(lines(), expected(f, "RIZ_GetResourceBuffFromStr", 222)) << "copy: " << what;
                EXPECT_EQ(recorder.live_count, 0u) << "leak, copy: " << what;

                plan(refusal, f.fill_fails, f.copy_fails);
                uint32_t count = 77;
                arm();
                const int32_t result = RIZ_GetStringFieldCount(input.str, " ", &count);
                disarm();
                EXPECT_EQ(result, f.copy_fails ? -1 : 0) << "count: " << what;
                EXPECT_EQ(count, f.copy_fails ? 77u : input.fields) << "count: " << what;
                EXPECT_EQ(lines(), expected(f, "RIZ_GetStringFieldCount", 193)) << "count: " << what;
                EXPECT_EQ(recorder.live_count, 0u) << "leak, count: " << what;
            }
        }
    }
}

// Empty input copies with maxCount 0. A bounded copy that refuses that is
// logged, and the empty string still comes out whole: nothing was lost. That
// holds even when the fill failed too and the buffers hold only poison.
TEST_F(FaultInjection, EmptyInputWhenZeroLengthCopiesFail)
{
    for (Refusal refusal : kRefusals) {
        for (uint64_t fills : {uint64_t{0}, ~uint64_t{0}}) {
            const std::string what = std::string(fills ? "fills fail" : "fills pass") + describe(refusal);
            std::vector<ExpectedLine> expected;
            const auto expect_line = [&](const char *format, const char *function, int number) {
                if (format == kCopy || fills != 0)
                    expected.push_back(line(format, function, number));
            };
            plan(refusal, fills, 0);
            recorder.empty_copy_fails = true;
            char **array = nullptr;
            uint32_t count = 77;
            uint32_t counted = 77;
            arm();
            char *copy = RIZ_GetResourceBuffFromStr("");
            const int32_t count_result = RIZ_GetStringFieldCount("", ";", &counted);
            const int32_t result = RIZ_TransString2Array("", ";", &array, &count);
            disarm();
            expect_line(kFill, "RIZ_GetResourceBuffFromStr", 222);
            expect_line(kCopy, "RIZ_GetResourceBuffFromStr", 223);
            expect_line(kFill, "RIZ_GetStringFieldCount", 193);
            expect_line(kCopy, "RIZ_GetStringFieldCount", 194);
            expect_line(kFill, "RIZ_GetResourceBuffFromStr", 222);
            expect_line(kCopy, "RIZ_GetResourceBuffFromStr", 223);
            expect_line(kFill, "RIZ_GetStringFieldCount", 193);
            expect_line(kCopy, "RIZ_GetStringFieldCount", 194);
            expect_line(kFill, "RIZ_TransString2Array", 265);
            EXPECT_EQ(lines(), expected) << what;

            ASSERT_NE(copy, nullptr) << what;
            EXPECT_EQ(copy[0], '\0') << what;
            free(copy);
            EXPECT_EQ(count_result, 0) << what;
            EXPECT_EQ(counted, 0u) << what;
            ASSERT_EQ(result, 0) << what;
            EXPECT_EQ(count, 0u) << what;
            EXPECT_EQ(array[0], nullptr) << what;
            if (fills == 0)
                expect_block(array, 0, {});
            free(array);
            EXPECT_EQ(recorder.live_count, 0u) << "leak: " << what;
        }
    }
}

TEST_F(FaultInjection, ToUpperLogsItsParameterErrorOnce)
{
    char buffer[] = "abc";
    uint32_t count;
    arm();
    const int32_t results[] = {RIZ_StringToUpper(buffer, 0), RIZ_StringToUpper(nullptr, 3),
                               RIZ_StringTrim(nullptr), RIZ_GetStringFieldCount(nullptr, ";", &count)};
    RIZ_RemoveLastRn(nullptr);
    disarm();
    for (int32_t result : results)
        EXPECT_EQ(result, -1);
    EXPECT_STREQ(buffer, "abc");
    const ExpectedLine expected{0, "[BOOT][RIZ_COMMON][ERROR][%s:%d]: %s:param error",
                                "[BOOT][RIZ_COMMON][ERROR][zure_string.cpp:300]: "
                                "RIZ_StringToUpper:param error"};
    EXPECT_EQ(lines(), (std::vector<ExpectedLine>{expected, expected}));
    EXPECT_EQ(recorder.log_writes, 2u);
    EXPECT_EQ(recorder.sys_logs, 0u);
}

struct LayerFailure {
    const char *what;
    uint64_t allocations;  // bit k: fail the (k + 1)-th allocation
    uint64_t copies;       // bit k: fail the (k + 1)-th bounded copy
};

// A fresh recorder that will fail what `failure` names once armed.
void plan_failure(const LayerFailure &failure)
{
    recorder = Recorder{};
    recorder.fail_allocations = failure.allocations;
    recorder.fail_copies = failure.copies;
}

// The C++ layer over the C functions' failures: a failed split is a Fields
// that owns no block, with nothing left allocated, a failed copy a null
// pointer and a failed count no count. For the split, allocations 0 working
// copy, 1 count copy, 2 block; copies 0 working copy, 1 count copy, 2 the
// first field.
TEST_F(FaultInjection, CxxLayerAnswersFailuresAndLeaksNothing)
{
    const LayerFailure split_failures[] = {
        {"working copy allocation", 1u << 0, 0}, {"count copy allocation", 1u << 1, 0},
        {"block allocation", 1u << 2, 0},        {"working copy", 0, 1u << 0},
        {"count copy", 0, 1u << 1},              {"field copy", 0, 1u << 2},
    };
    const std::string str = "a;b;;c";
    const std::string delim = ";";
    for (const LayerFailure &f : split_failures) {
        plan_failure(f);
        arm();
        const kavo::Fields fields = kavo::split(str, delim);
        disarm();
        EXPECT_FALSE(fields) << f.what;
        EXPECT_EQ(fields.data(), nullptr) << f.what;
        EXPECT_EQ(recorder.live_count, 0u) << "leak: " << f.what;
    }

    // The copy and the count: their one allocation, or their one copy.
    const LayerFailure own_failures[] = {{"allocation", 1u << 0, 0}, {"copy", 0, 1u << 0}};
    for (const LayerFailure &f : own_failures) {
        plan_failure(f);
        arm();
        const std::unique_ptr<char, kavo::free_deleter> copy = kavo::copy(str);
        disarm();
        EXPECT_EQ(copy, nullptr) << f.what;
        EXPECT_EQ(recorder.live_count, 0u) << "leak, copy: " << f.what;

        plan_failure(f);
        arm();
        const std::optional<uint32_t> count = kavo::field_count(str, delim);
        disarm();
        EXPECT_EQ(count, std::nullopt) << f.what;
        EXPECT_EQ(recorder.live_count, 0u) << "leak, count: " << f.what;
    }
}

// Each block is freed once, by the Fields that owns it last or by the
// caller it was released to: counted here block by block.
TEST_F(FaultInjection, CxxFieldsFreeEachBlockOnce)
{
    arm();
    std::optional<kavo::Fields> first = kavo::split("a;b", ";");
    std::optional<kavo::Fields> second = kavo::split("c d", " ");
    std::optional<kavo::Fields> third = kavo::split(";;", ";");
    std::unique_ptr<char, kavo::free_deleter> copy = kavo::copy("copied");
    disarm();
    ASSERT_TRUE(first && second && third && copy);
    EXPECT_EQ(recorder.live_count, 4u);

    *first = std::move(*second);  // first's old block goes
    EXPECT_EQ(recorder.live_count, 3u);
    second.reset();  // moved from: frees nothing
    EXPECT_EQ(recorder.live_count, 3u);
    {
        const kavo::Fields last_owner(std::move(*first));
        EXPECT_EQ(recorder.live_count, 3u);
    }
    EXPECT_EQ(recorder.live_count, 2u);

    char **released = third->release();
    third.reset();
    EXPECT_EQ(recorder.live_count, 2u);
    free(released);
    EXPECT_EQ(recorder.live_count, 1u);
    copy.reset();
    EXPECT_EQ(recorder.live_count, 0u);
}

// An empty std::string has nothing to upper-case: no call, so no error line,
// where the C function logs a zero length.
TEST_F(FaultInjection, CxxUpperCaseOfEmptyStringLogsNothing)
{
    std::string empty;
    kavo::to_upper(empty);
    EXPECT_EQ(recorder.log_writes, 0u);
    char buffer[] = "abc";
    EXPECT_FALSE(kavo::to_upper(buffer, 0));
    EXPECT_EQ(recorder.log_writes, 1u);
}

}  // namespace
