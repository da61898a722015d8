// SPDX-License-Identifier: MIT
// The portable engine: one machine word at a time in plain C++, for every
// processor without a vector engine of ours. Correct for 4- and 8-byte
// words and either byte order. Included by engine.h.
//
// Only whole words that lie inside the string are loaded, from aligned
// addresses (so that strict-alignment processors need no special loads);
// the bytes before the first aligned word and after the last go a byte at
// a time.
#ifndef KAVO_ENGINE_WORDS_H
#define KAVO_ENGINE_WORDS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "engine_bytes.h"

namespace kavo_scan {
namespace {

namespace words {

// unsigned long is the register width on every Linux ABI (ILP32 and LP64).
using Word = unsigned long;
constexpr size_t kWordBytes = sizeof(Word);
constexpr unsigned kWordBits = 8 * kWordBytes;
constexpr Word kOnes = ~Word{0} / 0xFF;  // 0x01 in every byte
constexpr Word kLows = kOnes * 0x7F;
constexpr Word kHighs = kOnes * 0x80;

// Flags below are words with 0x80 or 0x00 in every byte, and nothing else.

// 0x80 in exactly the bytes of `word` that are zero: adding 0x7F to a
// byte's low seven bits cannot carry into the next byte.
constexpr Word zero_bytes(Word word) { return ~(((word & kLows) + kLows) | word | kLows); }

// Each byte's flag moved to the byte that follows it in memory, and the
// flag `before` (of the byte before the word, 0x80 or 0) into the first.
constexpr Word flags_of_previous_bytes(Word flags, Word before)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return (flags << 8) | before;
#else
    return (flags >> 8) | (before << (kWordBits - 8));
#endif
}

// The flag of the word's last byte in memory, as 0x80 or 0.
constexpr Word flag_of_last_byte(Word flags)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return flags >> (kWordBits - 8);
#else
    return flags & 0xFF;
#endif
}

// The sum of the bytes of `counter`, each at most 255.
constexpr size_t byte_sum(Word counter)
{
    constexpr Word kEvenBytes = ~Word{0} / 0xFFFF * 0xFF;  // 0x00FF in every half-word
    // Half-word sums are at most 510, and all of them together at most
    // 255 * 8: nothing carries out of the top half-word of the product.
    const Word pairs = (counter & kEvenBytes) + ((counter >> 8) & kEvenBytes);
    return static_cast<size_t>((pairs * (~Word{0} / 0xFFFF)) >> (kWordBits - 16));
}

// A delimiter set in the form the passes take it, made once per pass: the
// flags of the bytes of a word that hold members.
struct OneByteFlags {
    Word member;  // in every byte
    KAVO_INLINE Word operator()(Word word) const noexcept { return zero_bytes(word ^ member); }
};

template <size_t N>
struct RunFlags {
    Word first_lows[N];            // the run's first value, bit 7 clear, in every byte
    Word first_highs_inverted[N];  // bit 7 of its complement, in every byte
    Word bound[N];                 // 0x80 - (span + 1) in every byte; span < 128
    KAVO_INLINE Word operator()(Word word) const noexcept
    {
        Word flags = 0;
        for (size_t k = 0; k < N; ++k) {
            // Each byte minus the run's first value, modulo 256: bit 7 is
            // set in every byte before the subtraction, so no borrow
            // crosses into the next byte, and then put right.
            const Word offset = ((word | kHighs) - first_lows[k]) ^ (word & kHighs) ^ first_highs_inverted[k];
            // Inside the run: bit 7 clear, and the low seven bits plus
            // 0x80 - (span + 1) not reaching it; that sum cannot carry.
            flags |= ~(offset | ((offset & kLows) + bound[k])) & kHighs;
        }
        return flags;
    }
};

KAVO_INLINE OneByteFlags flags_of(const OneByte &set) noexcept
{
    return {kOnes * static_cast<unsigned char>(set.member)};
}

template <size_t N>
KAVO_INLINE RunFlags<N> flags_of(const Runs<N> &set) noexcept
{
    RunFlags<N> flags;
    for (size_t k = 0; k < N; ++k) {
        flags.first_lows[k] = kOnes * (set.first[k] & 0x7Fu);
        flags.first_highs_inverted[k] = kOnes * (~set.first[k] & 0x80u);
        flags.bound[k] = kOnes * (0x80u - (set.span[k] + 1u));
    }
    return flags;
}

KAVO_INLINE Word load(const char *at) noexcept
{
    Word word;
    memcpy(&word, __builtin_assume_aligned(at, kWordBytes), kWordBytes);
    return word;
}

KAVO_INLINE void store(char *at, Word word) noexcept
{
    memcpy(__builtin_assume_aligned(at, kWordBytes), &word, kWordBytes);
}

}  // namespace words

struct WordsEngine {
    static constexpr bool kTakesNibbles = false;

    template <typename Members>
    KAVO_PASS static size_t count_fields(const char *s, size_t length, const Members &set) noexcept
    {
        using namespace words;
        // A batch adds at most 1 per word to each byte of its counter.
        constexpr size_t kWordsPerBatch = 255;
        const auto member_flags = flags_of(set);
        const size_t lead = bytes_to_boundary(s, length, kWordBytes);
        size_t fields = count_starts_bytewise(s, 0, lead, set);
        // The string starts as if after a member.
        Word before = lead == 0 || set(s[lead - 1]) ? 0x80 : 0;
        size_t remaining = (length - lead) / kWordBytes;
        const char *at = s + lead;
        while (remaining != 0) {
            const size_t batch_words = remaining < kWordsPerBatch ? remaining : kWordsPerBatch;
            remaining -= batch_words;
            Word batch = 0;
            for (const char *stop = at + batch_words * kWordBytes; at != stop; at += kWordBytes) {
                const Word members = member_flags(load(at));
                const Word starts = flags_of_previous_bytes(members, before) & ~members;
                batch += starts >> 7;
                before = flag_of_last_byte(members);
            }
            fields += byte_sum(batch);
        }
        return fields + count_starts_bytewise(s, static_cast<size_t>(at - s), length, set);
    }

    template <typename Members>
    KAVO_PASS static void cut(char *s, size_t length, const Members &set) noexcept
    {
        using namespace words;
        const auto member_flags = flags_of(set);
        size_t i = bytes_to_boundary(s, length, kWordBytes);
        cut_bytewise(s, 0, i, set);
        for (; length - i >= kWordBytes; i += kWordBytes) {
            const Word word = load(s + i);
            const Word member_bytes = (member_flags(word) >> 7) * 0xFF;
            store(s + i, word & ~member_bytes);
        }
        cut_bytewise(s, i, length, set);
    }

    static void upper_ascii(char *s, size_t length) noexcept
    {
        using namespace words;
        size_t i = bytes_to_boundary(s, length, kWordBytes);
        upper_ascii_bytewise(s, 0, i);
        for (; length - i >= kWordBytes; i += kWordBytes) {
            const Word word = load(s + i);
            // Bit 7 of a byte's low seven bits plus 0x80 - 'a' is set from
            // 'a' on, plus 0x7F - 'z' from past 'z' on; neither sum carries.
            const Word low = word & kLows;
            const Word from_a = low + kOnes * (0x80 - 'a');
            const Word past_z = low + kOnes * (0x7F - 'z');
            const Word letters = from_a & ~past_z & ~word & kHighs;
            // 0x20 off the bytes from 'a' to 'z' only: no borrow crosses a byte.
            store(s + i, word - (letters >> 2));
        }
        upper_ascii_bytewise(s, i, length);
    }

    KAVO_INLINE static size_t length(const char *str) noexcept { return strlen(str); }
};

}  // namespace
}  // namespace kavo_scan

#endif
