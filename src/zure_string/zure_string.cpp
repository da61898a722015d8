// SPDX-License-Identifier: MIT
#include "zure_string.h"

#include <ctype.h>
#include <libgen.h>
#include <stdlib.h>
#include <string.h>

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

// The calling thread's locale's character classes and upper-case mapping,
// looked up once for a walk. glibc's <ctype.h> tables hold exactly what
// isspace, isdigit, isalpha and toupper answer; its own inline forms of
// those are compiled only when optimising for speed, so at -Os every byte
// would be a call. Elsewhere the functions themselves are asked.
// <ctype.h> takes an unsigned char value (or EOF); a plain char may be
// negative, so bytes are looked up as unsigned char values.
class CharClasses {
public:
#if defined(__GLIBC__)
    KAVO_INLINE CharClasses() noexcept : classes_(*__ctype_b_loc()), upper_(*__ctype_toupper_loc()) {}
    KAVO_INLINE bool space(char c) const noexcept { return has(c, _ISspace); }
    KAVO_INLINE bool digit(char c) const noexcept { return has(c, _ISdigit); }
    KAVO_INLINE bool letter(char c) const noexcept { return has(c, _ISalpha); }
    KAVO_INLINE unsigned char to_upper(unsigned char byte) const noexcept
    {
        return static_cast<unsigned char>(upper_[byte]);
    }
#else
    KAVO_INLINE bool space(char c) const noexcept { return isspace(static_cast<unsigned char>(c)) != 0; }
    KAVO_INLINE bool digit(char c) const noexcept { return isdigit(static_cast<unsigned char>(c)) != 0; }
    KAVO_INLINE bool letter(char c) const noexcept { return isalpha(static_cast<unsigned char>(c)) != 0; }
    KAVO_INLINE unsigned char to_upper(unsigned char byte) const noexcept
    {
        return static_cast<unsigned char>(toupper(byte));
    }
#endif

    // The byte itself, or its upper-case mapping if it is a letter.
    KAVO_INLINE unsigned char upper_byte(unsigned char byte) const noexcept
    {
        // Both lookups are made, so that the choice compiles without a branch.
        const unsigned char upper = to_upper(byte);
        return letter(static_cast<char>(byte)) ? upper : byte;
    }

#if defined(__GLIBC__)
private:
    KAVO_INLINE bool has(char c, int bit) const noexcept
    {
        return (classes_[static_cast<unsigned char>(c)] & bit) != 0;
    }
    const unsigned short *classes_;
    const int32_t *upper_;
#endif
};

// From this many bytes on, a 256-entry table of upper_byte costs less than
// two table lookups per byte.
constexpr uint32_t kUpperTableThreshold = 512;

// Every POSIX locale puts a-z, A-Z and 0-9 in the letter and digit classes,
// which exclude whitespace: for them the locale need not be asked.
KAVO_INLINE bool is_ascii_alnum(char c)
{
    const unsigned char folded = static_cast<unsigned char>(c) | 0x20;
    return (folded >= 'a' && folded <= 'z') || (c >= '0' && c <= '9');
}

// The first byte at or after str that is not whitespace (possibly its NUL).
template <typename Char>
KAVO_INLINE Char *skip_space(Char *str)
{
    // Most strings start with a letter or digit: they need no table.
    if (is_ascii_alnum(*str))
        return str;
    const CharClasses classes;
    while (classes.space(*str))
        ++str;
    return str;
}

// The library's one definition of a blank string. Called directly inside
// the library, so that no other object's RIZ_IsSpaceString can change what
// the prefix and postfix tests answer.
KAVO_INLINE bool is_blank(const char *str) noexcept
{
    return str == nullptr || *skip_space(str) == '\0';
}

// Whether str begins with prefix, read up to the first difference or the
// end of prefix.
KAVO_INLINE bool starts_with(const char *str, const char *prefix) noexcept
{
    while (*prefix != '\0' && *str == *prefix) {
        ++str;
        ++prefix;
    }
    return *prefix == '\0';
}

// A block from malloc, freed when it goes out of scope unless released: on
// every path out of a call. std::unique_ptr does the same, but GCC at -Os
// calls its destructor out of line at each of a split's exits.
class HeapChars {
public:
    KAVO_INLINE explicit HeapChars(char *block) noexcept : block_(block) {}
    HeapChars(const HeapChars &) = delete;
    HeapChars &operator=(const HeapChars &) = delete;
    KAVO_INLINE ~HeapChars()
    {
        // A released block needs no call.
        if (block_ != nullptr)
            free(block_);
    }

    KAVO_INLINE char *get() const noexcept { return block_; }
    KAVO_INLINE explicit operator bool() const noexcept { return block_ != nullptr; }
    KAVO_INLINE char *release() noexcept
    {
        char *const block = block_;
        block_ = nullptr;
        return block;
    }

private:
    char *block_;
};

// The length of str, with the engine's fastest way.
KAVO_INLINE size_t string_length(Engine engine, const char *str) noexcept
{
    return with_engine(engine, [str](auto pass) KAVO_INLINE_LAMBDA { return pass.length(str); });
}

// The delimiter set of one call, read once, and how the call's engine
// compares it. The fields of a string are the maximal runs of bytes outside
// the set, as strtok_r returns them.
class DelimiterSet {
public:
    KAVO_INLINE DelimiterSet(const char *delim, Engine engine) noexcept
        : members_(delim), engine_(engine), method_(set_method(engine, members_))
    {
    }

    // The number of fields in the first `length` bytes of s, which hold no NUL.
    KAVO_INLINE size_t fields_in(const char *s, size_t length) const noexcept
    {
        return with_set(engine_, method_, members_, [&](auto pass, const auto &set) KAVO_INLINE_LAMBDA {
            return pass.count_fields(s, length, set);
        });
    }

    // Writes NUL over every delimiter among the first `length` bytes of s,
    // which hold no NUL: the fields are left as the strings between NULs.
    KAVO_INLINE void cut(char *s, size_t length) const noexcept
    {
        with_set(engine_, method_, members_,
                 [&](auto pass, const auto &set) KAVO_INLINE_LAMBDA { pass.cut(s, length, set); });
    }

    // fields_in(counted, counted_length), then writes NUL over every
    // delimiter among the first `cut_length` bytes of `cut`, which hold no
    // NUL: its fields are left as the strings between NULs. One choice of
    // the passes for both.
    KAVO_INLINE size_t fields_in_then_cut(const char *counted, size_t counted_length, char *cut,
                                          size_t cut_length) const noexcept
    {
        return with_set(engine_, method_, members_, [&](auto pass, const auto &set) KAVO_INLINE_LAMBDA {
            const size_t fields = pass.count_fields(counted, counted_length, set);
            pass.cut(cut, cut_length, set);
            return fields;
        });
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
KAVO_INLINE bool fill_copy(char *buffer, size_t length, const char *source, const char *function,
               int fill_line, int copy_line, size_t &held) noexcept
{
    const size_t size = length + 1;
    if (memset_s(buffer, size, 0, size) != 0)
        RIZ_SysLog(kLogErr, kFillFailed, function, fill_line);
    const int copied = snprintf_s(buffer, size, length, "%s", source);
    // A copy answers the characters it wrote before its terminator; any
    // other answer means that nothing can be trusted to have been written.
    // A negative answer is, as a size, larger than any length.
    if (static_cast<size_t>(copied) > length) {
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
KAVO_INLINE char *duplicate(const char *str, size_t length, size_t &held) noexcept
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
// fit in 32 bits. A split hands its working copy of `work_length` bytes
// too, which is cut in the same stroke.
KAVO_INLINE bool count_on_private_copy(const char *str, size_t length, const DelimiterSet &delimiters,
                                       uint32_t &count, char *work = nullptr,
                                       size_t work_length = 0) noexcept
{
    const HeapChars copy(static_cast<char *>(malloc(length + 1)));
    size_t held = 0;
    if (!copy || !fill_copy(copy.get(), length, str, "RIZ_GetStringFieldCount", kLineCountFill,
                            kLineCountCopy, held))
        return false;
    const size_t fields = work == nullptr ? delimiters.fields_in(copy.get(), held)
                                          : delimiters.fields_in_then_cut(copy.get(), held, work, work_length);
    if (fields > UINT32_MAX)
        return false;
    count = static_cast<uint32_t>(fields);
    return true;
}

// Size of a split block: the string area (length + 1) after `fields` + 1
// pointer slots. False if it does not fit in size_t.
KAVO_INLINE bool split_block_size(size_t length, size_t fields, size_t &size) noexcept
{
    size_t slots;
    return !__builtin_add_overflow(fields, 1, &slots) &&
           !__builtin_mul_overflow(slots, sizeof(char *), &slots) &&
           !__builtin_add_overflow(slots, length, &size) && !__builtin_add_overflow(size, 1, &size);
}

// What copy_fields answers when a field's copy fails or the fields do not
// fit: no count of fields can be this large.
constexpr size_t kFieldsFailed = SIZE_MAX;

// Copies the fields of a cut working copy, the runs of bytes between NULs
// among its first `length` bytes (its byte at `length` is NUL), into the
// string area of a split block that starts after slots[capacity], and
// points slots 0, 1, ... at them. Answers how many, or kFieldsFailed.
//
// Invariants: a slot is written only below slots + capacity, so the null
// slot always has its place, and every string byte lies before block_end,
// even if the working copy yields other fields than were counted.
//
// At -Os it keeps a frame of its own: inlined into the split, its values
// no longer fit in registers and the walk reloads them for every field.
#if defined(__OPTIMIZE_SIZE__)
__attribute__((noinline))
#endif
size_t copy_fields(const char *work, size_t length, char **slots, size_t capacity,
                   const char *block_end) noexcept
{
    char **slot = slots;
    char **const last_slot = slots + capacity;
    char *dest = reinterpret_cast<char *>(last_slot + 1);
    const char *const limit = work + length;
    for (const char *cursor = work;; ++cursor) {
        while (*cursor == '\0') {
            if (cursor == limit)
                return static_cast<size_t>(slot - slots);
            ++cursor;
        }
        if (slot == last_slot || dest == block_end)
            return kFieldsFailed;
        const auto room = static_cast<size_t>(block_end - dest);
        const int written = snprintf_s(dest, room, room - 1, "%s", cursor);
        // A field is at least one byte and its copy fits the room with its
        // terminator: 1 to room - 1, one comparison that a failed copy
        // (0 or less, as a size a wrapped one) fails too. Its length also
        // tells where the field ends, which must agree with the working copy.
        const auto field_length = static_cast<size_t>(written);
        if (field_length - 1 >= room - 1 || field_length > static_cast<size_t>(limit - cursor) ||
            cursor[field_length] != '\0')
            return kFieldsFailed;
        *slot++ = dest;
        dest += field_length + 1;
        // On the NUL that ends the field: the last one, or a cut delimiter.
        cursor += field_length;
        if (cursor == limit)
            return static_cast<size_t>(slot - slots);
    }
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
    const CharClasses classes;
    for (; *str != '\0'; ++str)
        if (!classes.digit(*str))
            return 0;
    return 1;
}

// A string that ends with (or begins with) a postfix (a prefix) that is not
// blank holds that postfix's non-whitespace byte, so it is not blank
// either: the two tests need only the short argument's blank test, which
// stops at its first non-whitespace byte, and never walk str's whitespace.

int32_t RIZ_IsPostfixString(const char *str, const char *postfix) noexcept
{
    if (str == nullptr || is_blank(postfix))
        return 0;
    const size_t length = strlen(str);
    const size_t postfix_length = strlen(postfix);
    return answer(length >= postfix_length &&
                  memcmp(str + length - postfix_length, postfix, postfix_length) == 0);
}

int32_t RIZ_IsPrefixString(const char *str, const char *prefix) noexcept
{
    if (str == nullptr || is_blank(prefix))
        return 0;
    return answer(starts_with(str, prefix));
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
    const CharClasses classes;
    while (classes.space(*last))
        --last;
    const size_t kept = static_cast<size_t>(last - first) + 1;
    // Nothing to trim at the start: the kept bytes are where they belong.
    if (first != str)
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
    const CharClasses classes;
    if (len < kUpperTableThreshold) {
        for (uint32_t i = 0; i < len; ++i)
            str[i] = static_cast<char>(classes.upper_byte(static_cast<unsigned char>(str[i])));
        return 0;
    }
    // Long runs: ask the locale once per byte value instead of once per byte.
    unsigned char upper[256];
    bool ascii_only = true;
    for (int byte = 0; byte < 256; ++byte) {
        upper[byte] = classes.upper_byte(static_cast<unsigned char>(byte));
        ascii_only &= upper[byte] == ascii_upper(static_cast<unsigned char>(byte));
    }
    // Most locales ("C", UTF-8 ones) map a-z alone, which needs no table.
    if (ascii_only) {
        with_engine(fastest_engine(), [&](auto pass) KAVO_INLINE_LAMBDA { pass.upper_ascii(str, len); });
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
    size_t copied = 0;
    return duplicate(str, string_length(fastest_engine(), str), copied);
}

int32_t RIZ_GetStringFieldCount(const char *str, const char *delim, uint32_t *count) noexcept
{
    if (str == nullptr || delim == nullptr || count == nullptr)
        return -1;
    uint32_t fields = 0;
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
    size_t work_length = 0;
    const HeapChars work(duplicate(str, length, work_length));
    if (!work)
        return -1;
    const DelimiterSet delimiters(delim, engine);
    // Every delimiter of the working copy is cut once its private copy is
    // counted: the fields are then the runs between NULs, the same that
    // strtok_r would cut one at a time. The terminator at work_length ends
    // the walk.
    work.get()[work_length] = '\0';
    uint32_t counted = 0;
    if (!count_on_private_copy(str, length, delimiters, counted, work.get(), work_length))
        return -1;
    size_t size = 0;
    if (!split_block_size(length, counted, size))
        return -1;
    HeapChars block(static_cast<char *>(malloc(size)));
    if (!block)
        return -1;
    if (memset_s(block.get(), size, 0, size) != 0)
        RIZ_SysLog(kLogErr, kFillFailed, "RIZ_TransString2Array", kLineSplitFill);

    char **const slots = reinterpret_cast<char **>(block.get());
    const size_t fields = copy_fields(work.get(), work_length, slots, counted, block.get() + size);
    if (fields == kFieldsFailed)
        return -1;
    slots[fields] = nullptr;
    *array = reinterpret_cast<char **>(block.release());
    *count = static_cast<uint32_t>(fields);
    return 0;
}

}  // extern "C"
