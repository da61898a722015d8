// SPDX-License-Identifier: MIT
#include "zure_string.h"

#include <ctype.h>
#include <libgen.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "engine.h"
#include "kavo_log.h"
#include "zodade.h"

namespace {

using kavo_scan::ascii_upper;
using kavo_scan::DelimiterBytes;
using kavo_scan::Engine;
using kavo_scan::fastest_engine;
using kavo_scan::set_method;
using kavo_scan::SetMethod;
using kavo_scan::with_engine;
using kavo_scan::with_set;

// The line numbers in failure logs are fixed identifiers of the call sites,
// which log readers and tools match on; they must not follow the source.
constexpr int kLineCountFill = 193;
constexpr int kLineCountCopy = 194;
constexpr int kLineCopyFill = 222;
constexpr int kLineCopyCopy = 223;
constexpr int kLineSplitFill = 265;
constexpr int kLineUpperParam = 300;

constexpr int kLogErr = 3;
constexpr int kBootChannel = 0;

constexpr char kFillFailed[] = "memset failed: %s, line: %d";
constexpr char kCopyFailed[] = "snprintf failed: %s, line: %d";
constexpr char kParamError[] = "[BOOT][RIZ_COMMON][ERROR][%s:%d]: %s:param error";

// Predicates answer exactly 1 or 0.
constexpr int32_t answer(bool yes) { return yes ? 1 : 0; }

// <ctype.h> takes an unsigned char value (or EOF); a plain char may be negative.
inline bool is_space(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }
inline bool is_digit(char c) { return isdigit(static_cast<unsigned char>(c)) != 0; }

// The byte itself, or its upper-case mapping if it is a letter.
inline unsigned char upper_byte(unsigned char byte)
{
    // Both lookups are made, so that the choice compiles without a branch.
    const auto upper = static_cast<unsigned char>(toupper(byte));
    return isalpha(byte) != 0 ? upper : byte;
}

// From this many bytes on, a 256-entry table of upper_byte costs less than
// two locale lookups per byte.
constexpr uint32_t kUpperTableThreshold = 512;

// Every POSIX locale puts a-z, A-Z and 0-9 in the letter and digit classes,
// which exclude whitespace: for them the locale need not be asked.
inline bool is_ascii_alnum(char c)
{
    const unsigned char folded = static_cast<unsigned char>(c) | 0x20;
    return (folded >= 'a' && folded <= 'z') || (c >= '0' && c <= '9');
}

// The first byte at or after str that is not whitespace (possibly its NUL).
template <typename Char>
Char *skip_space(Char *str)
{
    // Most strings start with a letter or digit; the loop stays free of the
    // test, so that the locale's table is looked up once for the whole walk.
    if (is_ascii_alnum(*str))
        return str;
    while (is_space(*str))
        ++str;
    return str;
}

// The library's one definition of a blank string. Called directly inside
// the library, so that no other object's RIZ_IsSpaceString can change what
// the prefix and postfix tests answer.
inline bool is_blank(const char *str) noexcept
{
    return str == nullptr || *skip_space(str) == '\0';
}

struct FreeDeleter {
    void operator()(void *block) const noexcept { free(block); }
};
using HeapChars = std::unique_ptr<char, FreeDeleter>;

// The length of str, with the engine's fastest way.
inline size_t string_length(Engine engine, const char *str) noexcept
{
    return with_engine(engine, [str](auto pass) { return pass.length(str); });
}

// The delimiter set of one call, read once, and how the call's engine
// compares it. The fields of a string are the maximal runs of bytes outside
// the set, as strtok_r returns them.
class DelimiterSet {
public:
    DelimiterSet(const char *delim, Engine engine) noexcept
        : members_(delim), engine_(engine), method_(set_method(engine, members_))
    {
    }

    // The number of fields in the first `length` bytes of s, which hold no NUL.
    size_t fields_in(const char *s, size_t length) const noexcept
    {
        return with_set(engine_, method_, members_, [&](auto pass, const auto &set) {
            return pass.count_fields(s, length, set);
        });
    }

    // Writes NUL over every delimiter among the first `length` bytes of s,
    // which hold no NUL: the fields are left as the strings between NULs.
    void cut(char *s, size_t length) const noexcept
    {
        with_set(engine_, method_, members_, [&](auto pass, const auto &set) { pass.cut(s, length, set); });
    }

private:
    DelimiterBytes members_;
    Engine engine_;
    SetMethod method_;
};

// Fills a fresh buffer of length + 1 bytes with zeros and then with the
// `length` bytes of `source`, logging a failed step under `function`. A
// failed fill is only logged: the copy writes the whole string and its
// terminator. A failed copy of a non-empty string has lost it, so the call
// fails; the empty string needs no copy, as its terminator is set here.
// On success stores the length of the string the buffer holds.
bool fill_copy(char *buffer, size_t length, const char *source, const char *function,
               int fill_line, int copy_line, size_t &held) noexcept
{
    const size_t size = length + 1;
    if (memset_s(buffer, size, 0, size) != 0)
        RIZ_SysLog(kLogErr, kFillFailed, function, fill_line);
    const int copied = snprintf_s(buffer, size, length, "%s", source);
    // A copy answers the characters it wrote before its terminator; any
    // other answer means that nothing can be trusted to have been written.
    if (copied < 0 || static_cast<size_t>(copied) > length) {
        RIZ_SysLog(kLogErr, kCopyFailed, function, copy_line);
        if (length != 0)
            return false;
        buffer[0] = '\0';
        held = 0;
        return true;
    }
    held = static_cast<size_t>(copied);
    return true;
}

// The copy made by RIZ_GetResourceBuffFromStr, of a string whose length the
// caller knows already; stores the length of the string the copy holds.
// Logs under that function's name, as it does its work.
char *duplicate(const char *str, size_t length, size_t &held) noexcept
{
    HeapChars copy(static_cast<char *>(malloc(length + 1)));
    if (!copy || !fill_copy(copy.get(), length, str, "RIZ_GetResourceBuffFromStr", kLineCopyFill,
                            kLineCopyCopy, held))
        return nullptr;
    return copy.release();
}

// The count of RIZ_GetStringFieldCount, of a string whose length the caller
// knows already, made on a private copy. Logs under that function's name, as
// it does its work. False if the copy cannot be made or the count does not
// fit in 32 bits.
bool count_on_private_copy(const char *str, size_t length, const DelimiterSet &delimiters,
                           uint32_t &count) noexcept
{
    const HeapChars copy(static_cast<char *>(malloc(length + 1)));
    size_t held;
    if (!copy || !fill_copy(copy.get(), length, str, "RIZ_GetStringFieldCount", kLineCountFill,
                            kLineCountCopy, held))
        return false;
    const size_t fields = delimiters.fields_in(copy.get(), held);
    if (fields > UINT32_MAX)
        return false;
    count = static_cast<uint32_t>(fields);
    return true;
}

// Size of a split block: the string area (length + 1) after `fields` + 1
// pointer slots. False if it does not fit in size_t.
bool split_block_size(size_t length, size_t fields, size_t &size) noexcept
{
    size_t slots;
    return !__builtin_add_overflow(fields, 1, &slots) &&
           !__builtin_mul_overflow(slots, sizeof(char *), &slots) &&
           !__builtin_add_overflow(slots, length, &size) && !__builtin_add_overflow(size, 1, &size);
}

}  // namespace

extern "C" {

int32_t RIZ_IsStringEqual(const char *s1, const char *s2) noexcept
{
    // strcmp stops at the first difference or the shorter terminator, which
    // answers the same as comparing lengths first without scanning both.
    return answer(s1 != nullptr && s2 != nullptr && strcmp(s1, s2) == 0);
}

int32_t RIZ_IsSpaceString(const char *str) noexcept
{
    return answer(is_blank(str));
}

int32_t RIZ_IsDigitString(const char *str) noexcept
{
    if (str == nullptr || *str == '\0')
        return 0;
    for (; *str != '\0'; ++str)
        if (!is_digit(*str))
            return 0;
    return 1;
}

int32_t RIZ_IsPostfixString(const char *str, const char *postfix) noexcept
{
    if (is_blank(str) || is_blank(postfix))
        return 0;
    const size_t length = strlen(str);
    const size_t postfix_length = strlen(postfix);
    return answer(length >= postfix_length &&
                  memcmp(str + length - postfix_length, postfix, postfix_length) == 0);
}

int32_t RIZ_IsPrefixString(const char *str, const char *prefix) noexcept
{
    if (is_blank(str) || is_blank(prefix))
        return 0;
    // A prefix longer than str differs from it at str's terminator at the
    // latest, so the comparison never reads past either string.
    return answer(strncmp(str, prefix, strlen(prefix)) == 0);
}

int32_t RIZ_StringTrim(char *str) noexcept
{
    if (str == nullptr)
        return -1;
    // The walk that tells a blank string also finds where a trimmed one starts.
    char *first = skip_space(str);
    if (*first == '\0') {
        str[0] = '\0';
        return 0;
    }
    // Not blank: there is a last non-whitespace byte, at or after `first`.
    const char *last = first + string_length(fastest_engine(), first) - 1;
    while (is_space(*last))
        --last;
    const size_t kept = static_cast<size_t>(last - first) + 1;
    memmove(str, first, kept);
    str[kept] = '\0';
    return 0;
}

int32_t RIZ_StringToUpper(char *str, uint32_t len) noexcept
{
    if (str == nullptr || len == 0) {
        // basename may write to its argument, so it gets a copy of the path.
        char source_path[] = __FILE__;
        RIZ_LogWrite(kBootChannel, kParamError, basename(source_path), kLineUpperParam,
                     "RIZ_StringToUpper");
        return -1;
    }
    if (len < kUpperTableThreshold) {
        for (uint32_t i = 0; i < len; ++i)
            str[i] = static_cast<char>(upper_byte(static_cast<unsigned char>(str[i])));
        return 0;
    }
    // Long runs: ask the locale once per byte value instead of once per byte.
    unsigned char upper[256];
    bool ascii_only = true;
    for (int byte = 0; byte < 256; ++byte) {
        upper[byte] = upper_byte(static_cast<unsigned char>(byte));
        ascii_only &= upper[byte] == ascii_upper(static_cast<unsigned char>(byte));
    }
    // Most locales ("C", UTF-8 ones) map a-z alone, which needs no table.
    if (ascii_only) {
        with_engine(fastest_engine(), [&](auto pass) { pass.upper_ascii(str, len); });
        return 0;
    }
    for (uint32_t i = 0; i < len; ++i)
        str[i] = static_cast<char>(upper[static_cast<unsigned char>(str[i])]);
    return 0;
}

void RIZ_RemoveLastRn(char *str) noexcept
{
    if (str == nullptr)
        return;
    const size_t length = strlen(str);
    if (length < 2)
        return;
    char *last = str + length - 1;
    // Two-byte strings look at their last byte only: "\r\n" keeps its CR.
    if (length > 2 && last[-1] == '\r' && last[0] == '\n') {
        last[-1] = '\0';
        last[0] = '\0';
    } else if (*last == '\n' || *last == '\r') {
        *last = '\0';
    }
}

char *RIZ_GetResourceBuffFromStr(const char *str) noexcept
{
    if (str == nullptr)
        return nullptr;
    size_t copied;
    return duplicate(str, string_length(fastest_engine(), str), copied);
}

int32_t RIZ_GetStringFieldCount(const char *str, const char *delim, uint32_t *count) noexcept
{
    if (str == nullptr || delim == nullptr || count == nullptr)
        return -1;
    uint32_t fields;
    const Engine engine = fastest_engine();
    if (!count_on_private_copy(str, string_length(engine, str), DelimiterSet(delim, engine), fields))
        return -1;
    *count = fields;
    return 0;
}

int32_t RIZ_TransString2Array(const char *str, const char *delim, char ***array,
                              uint32_t *count) noexcept
{
    if (str == nullptr || delim == nullptr || array == nullptr || count == nullptr)
        return -1;
    const Engine engine = fastest_engine();
    const size_t length = string_length(engine, str);
    size_t work_length;
    const HeapChars work(duplicate(str, length, work_length));
    if (!work)
        return -1;
    const DelimiterSet delimiters(delim, engine);
    uint32_t counted;
    if (!count_on_private_copy(str, length, delimiters, counted))
        return -1;
    size_t size;
    if (!split_block_size(length, counted, size))
        return -1;
    HeapChars block(static_cast<char *>(malloc(size)));
    if (!block)
        return -1;
    if (memset_s(block.get(), size, 0, size) != 0)
        RIZ_SysLog(kLogErr, kFillFailed, "RIZ_TransString2Array", kLineSplitFill);

    // Invariants: slot <= last_slot, so the null slot always has its place,
    // and dest <= block_end. Every slot and string byte written lies inside
    // the block even if the working copy yields other fields than counted.
    char **const slots = reinterpret_cast<char **>(block.get());
    char **slot = slots;
    char **const last_slot = slots + counted;
    char *dest = reinterpret_cast<char *>(last_slot + 1);
    const char *const block_end = block.get() + size;
    // Every delimiter is cut at once: the fields are then the runs between
    // NULs, the same that strtok_r would cut one at a time. The terminator
    // at `limit` ends the walk.
    char *const limit = work.get() + work_length;
    *limit = '\0';
    delimiters.cut(work.get(), work_length);
    for (char *cursor = work.get();;) {
        if (*cursor == '\0') {
            if (cursor == limit)
                break;
            ++cursor;
            continue;
        }
        if (slot == last_slot || dest == block_end)
            return -1;
        const auto room = static_cast<size_t>(block_end - dest);
        const int written = snprintf_s(dest, room, room - 1, "%s", cursor);
        if (written <= 0)
            return -1;
        // The copy's length also tells where the field ends; it must agree
        // with the working copy and the room left in the block.
        const auto field_length = static_cast<size_t>(written);
        if (field_length >= room || field_length > static_cast<size_t>(limit - cursor) ||
            cursor[field_length] != '\0')
            return -1;
        *slot++ = dest;
        dest += field_length + 1;
        cursor += field_length;
    }
    *slot = nullptr;
    *array = reinterpret_cast<char **>(block.release());
    *count = static_cast<uint32_t>(slot - slots);
    return 0;
}

}  // extern "C"
