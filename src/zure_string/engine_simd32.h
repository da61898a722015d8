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

// 0xFF in every byte of `word` that differs from the delimiter, else 0x00.
inline uint32_t others(uint32_t word, uint32_t delimiters) noexcept
{
    __uadd8(word ^ delimiters, 0xFFFFFFFFu);
    return __sel(0xFFFFFFFFu, 0u);
}

constexpr size_t kPair = 8;

// The passes read and write whole aligned pairs of words (ldrd/strd) from
// the first 8-byte boundary on; buffers from malloc start on one.

}  // namespace simd32

struct Simd32Engine {
    static size_t count_fields(const char *s, size_t length, char delimiter) noexcept
    {
        using namespace simd32;
        // Each pair adds at most 2 to a byte of the counter: 127 pairs fit.
        constexpr size_t kPairsPerBatch = 127;
        const uint32_t delimiters = 0x01010101u * static_cast<uint8_t>(delimiter);
        const size_t lead = bytes_to_boundary(s, length, kPair);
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
                const uint32_t low = others(words[0], delimiters);
                const uint32_t high = others(words[1], delimiters);
                // Subtracting 0xFF adds 1 to a byte, without carry to the next.
                batch = __usub8(batch, low & ~((low << 8) | before));
                batch = __usub8(batch, high & ~((high << 8) | (low >> 24)));
                before = high >> 24;
            }
            fields += __usada8(batch, 0u, 0u);  // the sum of its four bytes
        }
        return fields + count_starts_bytewise(s, static_cast<size_t>(at - s), length, delimiter);
    }

    static void cut(char *s, size_t length, char delimiter) noexcept
    {
        using namespace simd32;
        const uint32_t delimiters = 0x01010101u * static_cast<uint8_t>(delimiter);
        size_t i = bytes_to_boundary(s, length, kPair);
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

    static size_t length(const char *str) noexcept { return strlen(str); }
};

}  // namespace
}  // namespace kavo_scan

#endif
