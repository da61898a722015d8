// SPDX-License-Identifier: MIT
// The stand-in platform libraries: bounds and answers of the bounded
// functions, the priority word each log call hands to syslog, and lines
// through the log library to the C library's syslog.
#include <gtest/gtest.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "kavo_log.h"
#include "zodade.h"

namespace {

// One line handed to syslog: the whole priority word (facility | level) as
// given, before the C library puts in the openlog facility for a word
// without one, and the formatted text.
struct SyslogLine {
    int priority;
    std::string text;
};

// The lines the log library hands to syslog, seen by the definitions of
// vsyslog and __vsyslog_chk below: the stand-in, a shared object or an
// archive, binds to this executable's before the C library's. They pass
// each line on to the C library unless pass_on is cleared.
struct SyslogRecorder {
    std::vector<SyslogLine> lines;
    bool pass_on = true;
};

SyslogRecorder &syslog_recorder()
{
    static SyslogRecorder recorder;
    return recorder;
}

__attribute__((format(printf, 2, 0))) void record_line(int priority, const char *format, va_list args)
{
    std::string text;
    if (format != nullptr) {
        va_list measure;
        va_copy(measure, args);
        const int length = vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        if (length > 0) {
            text.resize(static_cast<size_t>(length) + 1);
            vsnprintf(&text[0], text.size(), format, args);
            text.resize(static_cast<size_t>(length));
        }
    }
    SyslogRecorder &recorder = syslog_recorder();
    recorder.lines.push_back({priority, text});
    // syslog itself is not defined here, so this reaches the C library.
    if (recorder.pass_on)
        syslog(priority, "%s", text.c_str());
}

}  // namespace

// The plain form, and the one that _FORTIFY_SOURCE turns calls into. Named
// by their symbols: with _FORTIFY_SOURCE, <syslog.h> defines an inline
// vsyslog of its own, which a definition of that name would clash with.
extern "C" __attribute__((format(printf, 2, 0))) void recorded_vsyslog(int priority, const char *format,
                                                                        va_list args) __asm__("vsyslog");
extern "C" __attribute__((format(printf, 3, 0))) void recorded_vsyslog_chk(int priority, int flag,
                                                                            const char *format, va_list args)
    __asm__("__vsyslog_chk");

extern "C" void recorded_vsyslog(int priority, const char *format, va_list args)
{
    record_line(priority, format, args);
}

extern "C" void recorded_vsyslog_chk(int priority, int /*flag*/, const char *format, va_list args)
{
    record_line(priority, format, args);
}

namespace {

constexpr char kGuard = '\x5a';

struct Buffer {
    char bytes[40];
    Buffer() { memset(bytes, kGuard, sizeof bytes); }
    std::string str() const { return std::string(bytes, sizeof bytes); }
};

std::string guarded(const std::string &head)
{
    return head + std::string(sizeof(Buffer::bytes) - head.size(), kGuard);
}

struct FillCase {
    bool null_dest;
    size_t dest_max;
    size_t count;
    int result;
    std::string after;
};

TEST(MemsetS, BoundsAndCodes)
{
    const FillCase cases[] = {
        {false, 8, 8, ZODADE_EOK, guarded(std::string(8, 'x'))},
        {false, 8, 3, ZODADE_EOK, guarded("xxx")},
        {false, 8, 0, ZODADE_EOK, guarded("")},
        {false, 8, 9, ZODADE_ERANGE_AND_RESET, guarded(std::string(8, 'x'))},
        {false, 0, 0, ZODADE_ERANGE, guarded("")},
        // The largest capacity accepted; only `count` bytes are written.
        {false, ZODADE_MAX_SIZE, 4, ZODADE_EOK, guarded("xxxx")},
        {false, ZODADE_MAX_SIZE + 1, 4, ZODADE_ERANGE, guarded("")},
        {false, SIZE_MAX, 4, ZODADE_ERANGE, guarded("")},
        {true, 8, 8, ZODADE_EINVAL, guarded("")},
    };
    for (const auto &c : cases) {
        Buffer buffer;
        EXPECT_EQ(memset_s(c.null_dest ? nullptr : buffer.bytes, c.dest_max, 'x', c.count), c.result)
            << c.dest_max << '/' << c.count;
        EXPECT_EQ(buffer.str(), c.after) << c.dest_max << '/' << c.count;
    }
}

struct CopyCase {
    size_t dest_max;
    size_t max_count;
    const char *source;
    int result;
    const char *text;  // what dest holds afterwards; null: nothing may be written
};

// The "%s" fast path and the general path must answer alike, so every case
// runs through both. Neither may write past maxCount + 1 bytes or destMax.
TEST(SnprintfS, BoundsAndTruncation)
{
    const char *const alphabet = "abcdefghijklmnopqrstuvwxyz";
    const CopyCase cases[] = {
        {8, 7, "abc", 3, "abc"},
        {4, 3, "abc", 3, "abc"},
        {4, 3, "abcd", -1, ""},  // over destMax - 1
        {8, 2, "abc", -1, ""},   // over maxCount
        {8, 100, "abcdefg", 7, "abcdefg"},
        {8, 0, "", 0, ""},
        {8, 0, "a", -1, ""},
        {1, 0, "", 0, ""},
        {1, 5, "a", -1, ""},
        {0, 5, "a", -1, nullptr},
        {ZODADE_MAX_SIZE, 5, "a", 1, "a"},  // the largest capacity accepted
        {ZODADE_MAX_SIZE + 1, 5, "a", -1, nullptr},
        {40, 39, alphabet, 26, alphabet},
        {40, 16, "abcdefghijklmnop", 16, "abcdefghijklmnop"},
        {40, 16, "abcdefghijklmnopq", -1, ""},
        {17, 100, "abcdefghijklmnopq", -1, ""},
        {18, 100, "abcdefghijklmnopq", 17, "abcdefghijklmnopq"},
    };
    for (const auto &c : cases) {
        Buffer fast, general;
        EXPECT_EQ(snprintf_s(fast.bytes, c.dest_max, c.max_count, "%s", c.source), c.result)
            << c.source << ' ' << c.dest_max << '/' << c.max_count;
        EXPECT_EQ(snprintf_s(general.bytes, c.dest_max, c.max_count, "%s%s", c.source, ""),
                  c.result)
            << c.source << ' ' << c.dest_max << '/' << c.max_count;
        const size_t bound = c.text == nullptr ? 0
                                               : std::min({c.dest_max, c.max_count + 1, sizeof fast.bytes});
        for (const Buffer *buffer : {&fast, &general}) {
            if (c.text != nullptr) {
                EXPECT_STREQ(buffer->bytes, c.text) << c.dest_max << '/' << c.max_count;
            }
            EXPECT_EQ(buffer->str().substr(bound), std::string(sizeof buffer->bytes - bound, kGuard))
                << "written past the bounds: " << c.dest_max << '/' << c.max_count;
        }
    }
}

TEST(SnprintfS, FormatsAndRejectsNulls)
{
    Buffer buffer;
    EXPECT_EQ(snprintf_s(buffer.bytes, sizeof buffer.bytes, 15, "%s=%d", "x", 42), 4);
    EXPECT_STREQ(buffer.bytes, "x=42");
    EXPECT_EQ(snprintf_s(nullptr, 8, 7, "%s", "a"), -1);
    EXPECT_EQ(snprintf_s(buffer.bytes, 8, 7, nullptr), -1);
    EXPECT_EQ(buffer.bytes[0], '\0');
    Buffer null_source;
    const char *volatile no_string = nullptr;  // hidden from the format checker
    EXPECT_EQ(snprintf_s(null_source.bytes, 8, 7, "%s", no_string), -1);
    EXPECT_EQ(null_source.bytes[0], '\0');
}

// An unterminated source longer than the limit is refused without reading
// past limit + 1 bytes.
TEST(SnprintfS, ReadsNoFurtherThanTheLimitNeeds)
{
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    Buffer buffer;
    EXPECT_EQ(snprintf_s(buffer.bytes, 4, 3, "%s", unterminated), -1);
    EXPECT_EQ(buffer.bytes[0], '\0');
}

// The priority word of every call, facility and level together, by the
// documented mapping: RIZ_SysLog passes LOG_ALERT..LOG_DEBUG alone and
// anything else (LOG_EMERG, negative, above LOG_DEBUG, a facility given
// with a level) as LOG_ERR, leaving the facility to the program's openlog
// (LOG_USER without one); RIZ_LogWrite logs at LOG_ERR, with the facility
// LOG_LOCAL0 to LOG_LOCAL7 for channels 1..8 and the program's for channel
// 0 and any channel outside 1..8. The word is read before the C library
// puts in the openlog facility, so a facility the stand-in added where it
// must not, or dropped where the channel names one, shows here.
class SyslogWord : public ::testing::Test {
protected:
    // Nothing reaches the system log: a wrong word might be LOG_EMERG, which
    // daemons broadcast to every terminal.
    void SetUp() override { syslog_recorder().pass_on = false; }
    void TearDown() override { syslog_recorder().pass_on = true; }
};

// An argument of a log function and the word syslog must get for it.
struct Word {
    int argument;
    int priority;
};

std::string describe_word(int priority)
{
    return std::to_string(priority) + " (facility " + std::to_string(LOG_FAC(priority)) + ", level " +
           std::to_string(LOG_PRI(priority)) + ")";
}

void expect_word(const char *call, int (*log)(int, const char *, ...), const Word &word)
{
    const std::string what = std::string(call) + "(" + std::to_string(word.argument) + ")";
    std::vector<SyslogLine> &lines = syslog_recorder().lines;
    lines.clear();
    EXPECT_EQ(log(word.argument, "line %d", word.argument), 0) << what;
    ASSERT_EQ(lines.size(), 1u) << what << ": lines handed to vsyslog or __vsyslog_chk";
    EXPECT_EQ(describe_word(lines[0].priority), describe_word(word.priority)) << what;
    EXPECT_EQ(lines[0].text, "line " + std::to_string(word.argument)) << what;
}

TEST_F(SyslogWord, EveryLevel)
{
    const Word levels[] = {
        {LOG_ALERT, LOG_ALERT},
        {LOG_CRIT, LOG_CRIT},
        {LOG_ERR, LOG_ERR},
        {LOG_WARNING, LOG_WARNING},
        {LOG_NOTICE, LOG_NOTICE},
        {LOG_INFO, LOG_INFO},
        {LOG_DEBUG, LOG_DEBUG},
        // Not a level syslog may be given.
        {LOG_EMERG, LOG_ERR},
        {-1, LOG_ERR},
        {INT_MIN, LOG_ERR},
        {LOG_DEBUG + 1, LOG_ERR},
        {INT_MAX, LOG_ERR},
        {LOG_USER | LOG_INFO, LOG_ERR},
        {LOG_LOCAL0 | LOG_DEBUG, LOG_ERR},
        {LOG_LOCAL7 | LOG_ALERT, LOG_ERR},
    };
    for (const Word &word : levels)
        expect_word("RIZ_SysLog", RIZ_SysLog, word);
}

TEST_F(SyslogWord, EveryChannel)
{
    const Word channels[] = {
        {KAVO_LOG_CHANNEL_DEFAULT, LOG_ERR},
        {1, LOG_LOCAL0 | LOG_ERR},
        {2, LOG_LOCAL1 | LOG_ERR},
        {3, LOG_LOCAL2 | LOG_ERR},
        {4, LOG_LOCAL3 | LOG_ERR},
        {5, LOG_LOCAL4 | LOG_ERR},
        {6, LOG_LOCAL5 | LOG_ERR},
        {7, LOG_LOCAL6 | LOG_ERR},
        {8, LOG_LOCAL7 | LOG_ERR},
        // Any other channel is channel 0.
        {9, LOG_ERR},
        {-1, LOG_ERR},
        {INT_MIN, LOG_ERR},
        {INT_MAX, LOG_ERR},
        {LOG_LOCAL0, LOG_ERR},
    };
    for (const Word &word : channels)
        expect_word("RIZ_LogWrite", RIZ_LogWrite, word);
}

// Captures standard error while syslog also writes there (LOG_PERROR).
class LogCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        capture_ = tmpfile();
        ASSERT_NE(capture_, nullptr);
        dup2(fileno(capture_), STDERR_FILENO);
        openlog("kavo_test", LOG_PERROR, LOG_USER);
    }
    void TearDown() override
    {
        closelog();
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        fclose(capture_);
    }
    std::string captured()
    {
        fflush(stderr);
        std::string text;
        rewind(capture_);
        for (int c; (c = fgetc(capture_)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }

    int saved_ = -1;
    FILE *capture_ = nullptr;
};

TEST_F(LogCapture, WritesOneFormattedLine)
{
    EXPECT_EQ(RIZ_SysLog(LOG_ERR, "memset failed: %s, line: %d", "RIZ_Example", 42), 0);
    EXPECT_EQ(captured(), "kavo_test: memset failed: RIZ_Example, line: 42\n");
}

TEST_F(LogCapture, NullFormatWritesNothing)
{
    EXPECT_EQ(RIZ_SysLog(LOG_ERR, nullptr), -1);
    EXPECT_EQ(RIZ_LogWrite(0, nullptr), -1);
    EXPECT_EQ(captured(), "");
}

// With only LOG_ERR let through, the lines that arrive are exactly those
// logged at LOG_ERR: channel lines, and priorities that are not a level
// syslog may pass on (LOG_EMERG above all).
TEST_F(LogCapture, EmergencyAndBadPrioritiesAreLoggedAsErrors)
{
    const int saved_mask = setlogmask(LOG_MASK(LOG_ERR));
    EXPECT_EQ(RIZ_LogWrite(0, "[%s:%d]", "f.c", 1), 0);
    EXPECT_EQ(RIZ_LogWrite(99, "b"), 0);
    EXPECT_EQ(RIZ_SysLog(LOG_EMERG, "c"), 0);
    EXPECT_EQ(RIZ_SysLog(-5, "d"), 0);
    EXPECT_EQ(RIZ_SysLog(LOG_USER | LOG_INFO, "e"), 0);
    EXPECT_EQ(RIZ_SysLog(LOG_INFO, "not at LOG_ERR"), 0);
    EXPECT_EQ(RIZ_SysLog(LOG_ALERT, "not at LOG_ERR either"), 0);
    setlogmask(saved_mask);
    EXPECT_EQ(captured(),
              "kavo_test: [f.c:1]\nkavo_test: b\nkavo_test: c\nkavo_test: d\nkavo_test: e\n");
}

}  // namespace
