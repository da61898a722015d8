// SPDX-License-Identifier: MIT
// Four bytes at a time in a core register, with the byte-wise SIMD
// instructions of ARMv6 and later (little-endian), for ARM cores without
// NEON. Included by engine.h where the compiler's baseline has them.
//
// Byte k of a word is s[at + k]. __uadd8 of x and 0xFF.. sets the GE flag
// of every byte of x that is not zero; __sel then takes its first
// operand's byte there.
#ifndef KAVO_ENGINE_SIMD32_H
#define KAVO_ENGINE_SIMD32_H

#include <arm_acle.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "engine_bytes.h"

namespace kavo_scan {
namespace {

namespace simd32 {

// A delimiter set in the form each pass takes it, made once per pass:
// keep_others(word, kept) is `kept` with the bytes where `word` holds a
// member set to 0x00.
struct OneByteWords {
    uint32_t member;  // in every byte
    KAVO_INLINE uint32_t keep_others(uint32_t word, uint32_t kept) const noexcept
    {
        __uadd8(word ^ member, 0xFFFFFFFFu);
        return __sel(kept, 0u);
    }
};

template <size_t N>
struct RunWords {
    uint32_t first[N];  // each in every byte
    uint32_t span[N];
    KAVO_INLINE uint32_t keep_others(uint32_t word, uint32_t kept) const noexcept
    {
        for (size_t k = 0; k < N; ++k) {
            // The difference wraps past the span exactly outside the run;
            // GE marks the bytes it does not pass.
            __usub8(span[k], __usub8(word, first[k]));
            kept = __sel(0u, kept);
        }
        return kept;
    }
};

KAVO_INLINE OneByteWords words_of(const OneByte &set) noexcept
{
    return {0x01010101u * static_cast<uint8_t>(set.member)};
}

template <size_t N>
KAVO_INLINE RunWords<N> words_of(const Runs<N> &set) noexcept
{
    RunWords<N> words;
    for (size_t k = 0; k < N; ++k) {
        words.first[k] = 0x01010101u * set.first[k];
        words.span[k] = 0x01010101u * set.span[k];
    }
    return words;
}

constexpr size_t kPair = 8;

// The passes read and write whole aligned pairs of words (ldrd/strd) from
// the first 8-byte boundary on; buffers from malloc start on one.

}  // namespace simd32

struct Simd32Engine {
    static constexpr bool kTakesNibbles = false;

    template <typename Members>
    KAVO_PASS static size_t count_fields(const char *s, size_t length, const Members &set) noexcept
    {
        using namespace simd32;
        // Each pair adds at most 2 to a byte of the counter: 127 pairs fit.
        constexpr size_t kPairsPerBatch = 127;
        const auto members = words_of(set);
        const size_t lead = bytes_to_boundary(s, length, kPair);
        size_t fields = count_starts_bytewise(s, 0, lead, set);
        // Byte 0 is 0xFF if the byte before the current word is not a
        // member; the string starts as if after one.
        uint32_t before = lead != 0 && !set(s[lead - 1]) ? 0xFFu : 0u;
        size_t pairs = (length - lead) / kPair;
        const char *at = s + lead;
        while (pairs != 0) {
            const size_t batch_pairs = pairs < kPairsPerBatch ? pairs : kPairsPerBatch;
            pairs -= batch_pairs;
            uint32_t batch = 0;
            for (const char *stop = at + batch_pairs * kPair; at != stop; at += kPair) {
                uint32_t words[2];
                memcpy(words, __builtin_assume_aligned(at, kPair), sizeof words);
                const uint32_t low = members.keep_others(words[0], 0xFFFFFFFFu);
                const uint32_t high = members.keep_others(words[1], 0xFFFFFFFFu);
                // Subtracting 0xFF adds 1 to a byte, without carry to the next.
                batch = __usub8(batch, low & ~((low << 8) | before));
                batch = __usub8(batch, high & ~((high << 8) | (low >> 24)));
                before = high >> 24;
            }
            fields += __usada8(batch, 0u, 0u);  // the sum of its four bytes
        }
        return fields + count_starts_bytewise(s, static_cast<size_t>(at - s), length, set);
    }

    template <typename Members>
    KAVO_PASS static void cut(char *s, size_t length, const Members &set) noexcept
    {
        using namespace simd32;
        const auto members = words_of(set);
        size_t i = bytes_to_boundary(s, length, kPair);
        cut_bytewise(s, 0, i, set);
        for (; length - i >= kPair; i += kPair) {
            uint32_t words[2];
            void *const pair = __builtin_assume_aligned(s + i, kPair);
            memcpy(words, pair, sizeof words);
            for (uint32_t &word : words)
                word = members.keep_others(word, word);
            memcpy(pair, words, sizeof words);
        }
        cut_bytewise(s, i, length, set);
    }

    static void upper_ascii(char *s, size_t length) noexcept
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

    KAVO_INLINE static size_t length(const char *str) noexcept { return strlen(str); }
};

}  // namespace
}  // namespace kavo_scan

#endif
