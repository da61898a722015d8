// SPDX-License-Identifier: MIT
#include "zure_string.h"

#include <ctype.h>
#include <libgen.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__arm__)
#include <arm_acle.h>
#include <arm_neon.h>
#include <sys/auxv.h>
#endif

#include "kavo_log.h"
#include "zodade.h"

namespace {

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

// ---- One delimiter byte: counting the fields and cutting them apart ----
//
// A field starts at a byte that is not the delimiter and either starts the
// string or follows the delimiter. Every pass below works on the first
// `length` bytes of s, which hold no NUL, and reads nothing outside them.

// Field starts among bytes [from, length), a byte at a time; the byte before
// the string counts as a delimiter.
size_t count_starts_bytewise(const char *s, size_t from, size_t length, char delimiter) noexcept
{
    size_t fields = 0;
    if (from == 0 && length != 0) {
        fields = s[0] != delimiter ? 1 : 0;
        from = 1;
    }
    for (size_t i = from; i < length; ++i)
        fields += (s[i] != delimiter && s[i - 1] == delimiter) ? 1 : 0;
    return fields;
}

void cut_bytewise(char *s, size_t from, size_t length, char delimiter) noexcept
{
    for (size_t i = from; i < length; ++i)
        if (s[i] == delimiter)
            s[i] = '\0';
}

#if defined(__SSE2__)
// Sixteen bytes at a time in SSE2, which every x86-64 processor has.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

size_t count_fields_sse2(const char *s, size_t length, char delimiter) noexcept
{
    constexpr size_t kWidth = sizeof(Bytes16);
    // A batch adds at most 2 per step to each lane of its counter: 127 fit.
    constexpr int kStepsPerBatch = 127;
    Bytes16 delimiters;
    memset(&delimiters, static_cast<unsigned char>(delimiter), sizeof delimiters);
    // Lane k is 0xFF where byte `at + k` starts a field (at >= 1).
    const auto starts_at = [&](size_t at) {
        Bytes16 current;
        Bytes16 previous;
        memcpy(&current, s + at, kWidth);
        memcpy(&previous, s + at - 1, kWidth);
        return reinterpret_cast<Bytes16>((current != delimiters) & (previous == delimiters));
    };
    const auto lane_sum = [](Bytes16 counter) {
        // The sums of absolute differences from zero of each half's bytes.
        const __m128i halves = _mm_sad_epu8(reinterpret_cast<__m128i>(counter), _mm_setzero_si128());
        return static_cast<size_t>(_mm_cvtsi128_si32(halves)) +
               static_cast<size_t>(_mm_extract_epi16(halves, 4));
    };

    size_t fields = count_starts_bytewise(s, 0, 1, delimiter);
    size_t i = 1;
    while (length - i >= 2 * kWidth) {
        Bytes16 batch = {};
        for (int step = 0; step < kStepsPerBatch && length - i >= 2 * kWidth; ++step, i += 2 * kWidth)
            batch -= starts_at(i) + starts_at(i + kWidth);
        fields += lane_sum(batch);
    }
    if (length - i >= kWidth) {
        fields += lane_sum(-starts_at(i));
        i += kWidth;
    }
    if (i < length && length > kWidth) {
        // The last sixteen bytes, without the lanes before i counted above.
        const size_t last = length - kWidth;
        const Bytes16 lane_index = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        const Bytes16 fresh = reinterpret_cast<Bytes16>(lane_index >= static_cast<unsigned char>(i - last));
        fields += lane_sum(-(starts_at(last) & fresh));
        i = length;
    }
    return fields + count_starts_bytewise(s, i, length, delimiter);
}

void cut_sse2(char *s, size_t length, char delimiter) noexcept
{
    constexpr size_t kWidth = sizeof(Bytes16);
    Bytes16 delimiters;
    memset(&delimiters, static_cast<unsigned char>(delimiter), sizeof delimiters);
    size_t i = 0;
    for (; length - i >= kWidth; i += kWidth) {
        Bytes16 chunk;
        memcpy(&chunk, s + i, kWidth);
        chunk &= ~reinterpret_cast<Bytes16>(chunk == delimiters);
        memcpy(s + i, &chunk, kWidth);
    }
    cut_bytewise(s, i, length, delimiter);
}
#endif

#if defined(__arm__) && !defined(__ARM_NEON)
// Debian's armhf baseline has no NEON, but most ARMv7-A cores do: the NEON
// passes are compiled for it alone and chosen per call when the CPU says so.
#define KAVO_NEON_TARGET __attribute__((target("fpu=neon")))
#define KAVO_NEON_AT_RUN_TIME 1
#elif defined(__ARM_NEON)
#define KAVO_NEON_TARGET
#endif

#if defined(KAVO_NEON_TARGET)
// Lane k is 0xFF where byte `at + k` starts a field (at >= 1).
KAVO_NEON_TARGET inline uint8x16_t neon_starts_at(const uint8_t *bytes, size_t at,
                                                  uint8x16_t delimiters) noexcept
{
    const uint8x16_t current = vceqq_u8(vld1q_u8(bytes + at), delimiters);
    const uint8x16_t previous = vceqq_u8(vld1q_u8(bytes + at - 1), delimiters);
    return vbicq_u8(previous, current);
}

KAVO_NEON_TARGET inline size_t neon_lane_sum(uint8x16_t counter) noexcept
{
    const uint64x2_t pairs = vpaddlq_u32(vpaddlq_u16(vpaddlq_u8(counter)));
    return static_cast<size_t>(vgetq_lane_u64(pairs, 0) + vgetq_lane_u64(pairs, 1));
}

KAVO_NEON_TARGET size_t count_fields_neon(const char *s, size_t length, char delimiter) noexcept
{
    constexpr size_t kWidth = 16;
    // Each block adds at most 1 to a lane of the byte counter: 255 fit.
    constexpr size_t kBlocksPerBatch = 255;
    const auto *bytes = reinterpret_cast<const uint8_t *>(s);
    const uint8x16_t delimiters = vdupq_n_u8(static_cast<uint8_t>(delimiter));

    size_t fields = count_starts_bytewise(s, 0, 1, delimiter);
    size_t i = 1;
    size_t blocks = (length - 1) / kWidth;
    while (blocks != 0) {
        const size_t batch_blocks = blocks < kBlocksPerBatch ? blocks : kBlocksPerBatch;
        blocks -= batch_blocks;
        uint8x16_t batch = vdupq_n_u8(0);
        for (const size_t stop = i + batch_blocks * kWidth; i != stop; i += kWidth)
            batch = vsubq_u8(batch, neon_starts_at(bytes, i, delimiters));
        fields += neon_lane_sum(batch);
    }
    if (i < length && length > kWidth) {
        // The last sixteen bytes, without the lanes before i counted above.
        const size_t last = length - kWidth;
        constexpr uint8_t kLaneIndex[kWidth] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                8, 9, 10, 11, 12, 13, 14, 15};
        const uint8x16_t fresh =
            vcgeq_u8(vld1q_u8(kLaneIndex), vdupq_n_u8(static_cast<uint8_t>(i - last)));
        fields += neon_lane_sum(vshrq_n_u8(vandq_u8(neon_starts_at(bytes, last, delimiters), fresh), 7));
        i = length;
    }
    return fields + count_starts_bytewise(s, i, length, delimiter);
}

KAVO_NEON_TARGET void cut_neon(char *s, size_t length, char delimiter) noexcept
{
    constexpr size_t kWidth = 16;
    auto *bytes = reinterpret_cast<uint8_t *>(s);
    const uint8x16_t delimiters = vdupq_n_u8(static_cast<uint8_t>(delimiter));
    size_t i = 0;
    for (; length - i >= kWidth; i += kWidth) {
        const uint8x16_t chunk = vld1q_u8(bytes + i);
        vst1q_u8(bytes + i, vbicq_u8(chunk, vceqq_u8(chunk, delimiters)));
    }
    cut_bytewise(s, i, length, delimiter);
}
#endif

#if defined(__ARM_FEATURE_SIMD32) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Four bytes at a time in a core register, with the byte-wise SIMD
// instructions of ARMv6 and later, for cores without NEON. Byte k of a word
// is s[at + k]. __uadd8 of x and 0xFF.. sets the GE flag of every byte of x
// that is not zero; __sel then takes its first operand's byte there.
#define KAVO_SIMD32 1

// 0xFF in every byte of `word` that differs from the delimiter, else 0x00.
inline uint32_t simd32_others(uint32_t word, uint32_t delimiters) noexcept
{
    __uadd8(word ^ delimiters, 0xFFFFFFFFu);
    return __sel(0xFFFFFFFFu, 0u);
}

// Bytes before the first 8-byte boundary at or after s, at most `length`.
// Buffers from malloc start on one; the passes below read and write whole
// aligned pairs of words from there (ldrd/strd).
inline size_t bytes_to_pair_boundary(const char *s, size_t length) noexcept
{
    const size_t misalignment = reinterpret_cast<uintptr_t>(s) % 8;
    const size_t lead = misalignment == 0 ? 0 : 8 - misalignment;
    return lead < length ? lead : length;
}

size_t count_fields_simd32(const char *s, size_t length, char delimiter) noexcept
{
    constexpr size_t kPair = 8;
    // Each pair adds at most 2 to a byte of the counter: 127 pairs fit.
    constexpr size_t kPairsPerBatch = 127;
    const uint32_t delimiters = 0x01010101u * static_cast<uint8_t>(delimiter);
    const size_t lead = bytes_to_pair_boundary(s, length);
    size_t fields = count_starts_bytewise(s, 0, lead, delimiter);
    // Byte 0 is 0xFF if the byte before the current word is not the
    // delimiter; the string starts as if after one.
    uint32_t before = lead != 0 && s[lead - 1] != delimiter ? 0xFFu : 0u;
    size_t pairs = (length - lead) / kPair;
    const char *at = s + lead;
    while (pairs != 0) {
        const size_t batch_pairs = pairs < kPairsPerBatch ? pairs : kPairsPerBatch;
        pairs -= batch_pairs;
        uint32_t batch = 0;
        for (const char *stop = at + batch_pairs * kPair; at != stop; at += kPair) {
            uint32_t words[2];
            memcpy(words, __builtin_assume_aligned(at, kPair), sizeof words);
            const uint32_t low = simd32_others(words[0], delimiters);
            const uint32_t high = simd32_others(words[1], delimiters);
            // Subtracting 0xFF adds 1 to a byte, without carry to the next.
            batch = __usub8(batch, low & ~((low << 8) | before));
            batch = __usub8(batch, high & ~((high << 8) | (low >> 24)));
            before = high >> 24;
        }
        fields += __usada8(batch, 0u, 0u);  // the sum of its four bytes
    }
    return fields + count_starts_bytewise(s, static_cast<size_t>(at - s), length, delimiter);
}

void cut_simd32(char *s, size_t length, char delimiter) noexcept
{
    constexpr size_t kPair = 8;
    const uint32_t delimiters = 0x01010101u * static_cast<uint8_t>(delimiter);
    size_t i = bytes_to_pair_boundary(s, length);
    cut_bytewise(s, 0, i, delimiter);
    for (; length - i >= kPair; i += kPair) {
        uint32_t words[2];
        void *const pair = __builtin_assume_aligned(s + i, kPair);
        memcpy(words, pair, sizeof words);
        for (uint32_t &word : words) {
            __uadd8(word ^ delimiters, 0xFFFFFFFFu);
            word = __sel(word, 0u);
        }
        memcpy(pair, words, sizeof words);
    }
    cut_bytewise(s, i, length, delimiter);
}
#endif

// Which of the passes above the processor runs.
enum class Engine { kSse2, kNeon, kWords, kBytes };

Engine fastest_engine() noexcept
{
#if defined(__SSE2__)
    return Engine::kSse2;
#elif defined(KAVO_NEON_AT_RUN_TIME)
    // Asked per call rather than cached: the library keeps no state, and
    // the answer is one load from the loader's copy of the aux vector.
#if defined(HWCAP_ARM_NEON)
    constexpr unsigned long kNeon = HWCAP_ARM_NEON;
#else
    constexpr unsigned long kNeon = 1ul << 12;  // the kernel's HWCAP_NEON
#endif
    if ((getauxval(AT_HWCAP) & kNeon) != 0)
        return Engine::kNeon;
#if defined(KAVO_SIMD32)
    return Engine::kWords;
#else
    return Engine::kBytes;
#endif
#elif defined(KAVO_NEON_TARGET)
    return Engine::kNeon;
#elif defined(KAVO_SIMD32)
    return Engine::kWords;
#else
    return Engine::kBytes;
#endif
}

// The length of str. glibc's strlen for ARM takes a word at a time, while
// its memchr takes sixteen bytes on a NEON core and finds the terminator
// three times faster. memchr reads no further than the byte it finds
// (C11 7.24.5.1), so it may be given all the room up to the address limit.
// Without NEON, glibc's memchr is the slower of the two.
inline size_t string_length(Engine engine, const char *str) noexcept
{
#if defined(__arm__)
    if (engine == Engine::kNeon) {
        const size_t room = UINTPTR_MAX - reinterpret_cast<uintptr_t>(str);
        return static_cast<size_t>(static_cast<const char *>(memchr(str, '\0', room)) - str);
    }
#endif
    (void)engine;
    return strlen(str);
}

size_t count_single_delimiter_fields(Engine engine, const char *s, size_t length,
                                     char delimiter) noexcept
{
    if (length == 0)
        return 0;
    switch (engine) {
#if defined(__SSE2__)
    case Engine::kSse2:
        return count_fields_sse2(s, length, delimiter);
#endif
#if defined(KAVO_NEON_TARGET)
    case Engine::kNeon:
        return count_fields_neon(s, length, delimiter);
#endif
#if defined(KAVO_SIMD32)
    case Engine::kWords:
        return count_fields_simd32(s, length, delimiter);
#endif
    default:
        return count_starts_bytewise(s, 0, length, delimiter);
    }
}

void cut_single_delimiter(Engine engine, char *s, size_t length, char delimiter) noexcept
{
    switch (engine) {
#if defined(__SSE2__)
    case Engine::kSse2:
        return cut_sse2(s, length, delimiter);
#endif
#if defined(KAVO_NEON_TARGET)
    case Engine::kNeon:
        return cut_neon(s, length, delimiter);
#endif
#if defined(KAVO_SIMD32)
    case Engine::kWords:
        return cut_simd32(s, length, delimiter);
#endif
    default:
        return cut_bytewise(s, 0, length, delimiter);
    }
}

// ---- Upper-casing a run where the locale maps a-z and nothing else ----

constexpr unsigned char ascii_upper(unsigned char byte)
{
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

void upper_ascii_bytewise(char *s, size_t from, size_t length) noexcept
{
    for (size_t i = from; i < length; ++i)
        s[i] = static_cast<char>(ascii_upper(static_cast<unsigned char>(s[i])));
}

#if defined(__SSE2__)
void upper_ascii_sse2(char *s, size_t length) noexcept
{
    constexpr size_t kWidth = sizeof(Bytes16);
    Bytes16 lower_a, lower_z, case_bit;
    memset(&lower_a, 'a', kWidth);
    memset(&lower_z, 'z', kWidth);
    memset(&case_bit, 'a' - 'A', kWidth);
    size_t i = 0;
    for (; length - i >= kWidth; i += kWidth) {
        Bytes16 chunk;
        memcpy(&chunk, s + i, kWidth);
        chunk -= reinterpret_cast<Bytes16>((chunk >= lower_a) & (chunk <= lower_z)) & case_bit;
        memcpy(s + i, &chunk, kWidth);
    }
    upper_ascii_bytewise(s, i, length);
}
#endif

#if defined(KAVO_NEON_TARGET)
KAVO_NEON_TARGET void upper_ascii_neon(char *s, size_t length) noexcept
{
    constexpr size_t kWidth = 16;
    auto *bytes = reinterpret_cast<uint8_t *>(s);
    const uint8x16_t lower_a = vdupq_n_u8('a');
    const uint8x16_t lower_z = vdupq_n_u8('z');
    const uint8x16_t case_bit = vdupq_n_u8('a' - 'A');
    size_t i = 0;
    for (; length - i >= kWidth; i += kWidth) {
        const uint8x16_t chunk = vld1q_u8(bytes + i);
        const uint8x16_t letters = vandq_u8(vcgeq_u8(chunk, lower_a), vcleq_u8(chunk, lower_z));
        vst1q_u8(bytes + i, vsubq_u8(chunk, vandq_u8(letters, case_bit)));
    }
    upper_ascii_bytewise(s, i, length);
}
#endif

#if defined(KAVO_SIMD32)
void upper_ascii_simd32(char *s, size_t length) noexcept
{
    constexpr size_t kWidth = 4;
    size_t i = 0;
    for (; length - i >= kWidth; i += kWidth) {
        uint32_t word;
        memcpy(&word, s + i, sizeof word);
        __usub8(word, 0x61616161u);  // GE where a byte is 'a' or above
        const uint32_t from_a = __sel(0x20202020u, 0u);
        __usub8(0x7A7A7A7Au, word);  // GE where a byte is 'z' or below
        // Only bytes of 'a' or above lose 0x20: no borrow crosses a byte.
        word -= __sel(from_a, 0u);
        memcpy(s + i, &word, sizeof word);
    }
    upper_ascii_bytewise(s, i, length);
}
#endif

void upper_ascii(Engine engine, char *s, size_t length) noexcept
{
    switch (engine) {
#if defined(__SSE2__)
    case Engine::kSse2:
        return upper_ascii_sse2(s, length);
#endif
#if defined(KAVO_NEON_TARGET)
    case Engine::kNeon:
        return upper_ascii_neon(s, length);
#endif
#if defined(KAVO_SIMD32)
    case Engine::kWords:
        return upper_ascii_simd32(s, length);
#endif
    default:
        return upper_ascii_bytewise(s, 0, length);
    }
}

// The set of delimiter bytes of one call, built once. The fields of a string
// are the maximal runs of bytes outside the set, as strtok_r returns them.
class DelimiterSet {
public:
    DelimiterSet(const char *delim, Engine engine) noexcept
        : only_member_(delim[0] != '\0' && delim[1] == '\0' ? delim[0] : '\0'),
          engine_(only_member_ != '\0' ? engine : Engine::kBytes)
    {
        // A one-byte set is compared a vector or a word at a time; the
        // table serves every other set.
        if (only_member_ != '\0')
            return;
        memset(member_, 0, sizeof member_);
        for (const unsigned char *p = reinterpret_cast<const unsigned char *>(delim); *p != 0; ++p)
            member_[*p] = 1;
    }

    // The number of fields in the first `length` bytes of s, which hold no NUL.
    size_t fields_in(const char *s, size_t length) const noexcept
    {
        if (only_member_ != '\0')
            return count_single_delimiter_fields(engine_, s, length, only_member_);
        // A field starts at a byte outside the set that follows a member or
        // starts the string.
        size_t fields = 0;
        unsigned char after_member = 1;
        for (size_t i = 0; i < length; ++i) {
            const unsigned char member = member_[static_cast<unsigned char>(s[i])];
            fields += after_member & (member ^ 1u);
            after_member = member;
        }
        return fields;
    }

    // Writes NUL over every delimiter among the first `length` bytes of s,
    // which hold no NUL: the fields are left as the strings between NULs.
    void cut(char *s, size_t length) const noexcept
    {
        if (only_member_ != '\0') {
            cut_single_delimiter(engine_, s, length, only_member_);
            return;
        }
        for (size_t i = 0; i < length; ++i)
            if (member_[static_cast<unsigned char>(s[i])] != 0)
                s[i] = '\0';
    }

private:
    char only_member_;           // the member of a one-byte set, else NUL
    Engine engine_;              // how a one-byte set is scanned
    unsigned char member_[256];  // other sets: 1 for the bytes of the set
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
    HeapChars copy(static_cast<char *>(malloc(length + 1)));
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
    size_t length = strlen(str);
    size_t postfix_length = strlen(postfix);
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
    char *last = first + string_length(fastest_engine(), first) - 1;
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
        upper_ascii(fastest_engine(), str, len);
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
    size_t length = strlen(str);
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
    HeapChars work(duplicate(str, length, work_length));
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
    char *const block_end = block.get() + size;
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
