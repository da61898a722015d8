// SPDX-License-Identifier: MIT
// Sixteen bytes at a time in SSE2, which every x86-64 processor has.
// Included by engine.h, on processors compiled for SSE2 only.
#ifndef KAVO_ENGINE_SSE2_H
#define KAVO_ENGINE_SSE2_H

#include <emmintrin.h>
#include <stddef.h>
#include <string.h>

#include <type_traits>

#include "engine_bytes.h"

namespace kavo_scan {
namespace {

namespace sse2 {

using Bytes16 = unsigned char __attribute__((vector_size(16)));
constexpr size_t kWidth = sizeof(Bytes16);

KAVO_INLINE Bytes16 splat(unsigned char byte) noexcept
{
    Bytes16 bytes;
    memset(&bytes, byte, sizeof bytes);
    return bytes;
}

// The sum of the sixteen bytes of `counter`.
KAVO_INLINE size_t lane_sum(Bytes16 counter) noexcept
{
    // The sums of absolute differences from zero of each half's bytes.
    const __m128i halves = _mm_sad_epu8(reinterpret_cast<__m128i>(counter), _mm_setzero_si128());
    return static_cast<size_t>(_mm_cvtsi128_si32(halves)) +
           static_cast<size_t>(_mm_extract_epi16(halves, 4));
}

// The lanes of a block that hold members of a delimiter set, as 0xFF (0x00
// elsewhere), for each form of the set: made once per pass.
struct OneByteLanes {
    Bytes16 member;
    KAVO_INLINE Bytes16 operator()(Bytes16 block) const noexcept
    {
        return reinterpret_cast<Bytes16>(block == member);
    }
};

template <size_t N>
struct RunLanes {
    Bytes16 first[N];
    Bytes16 span[N];
    // A byte minus the run's first value wraps past the span exactly when
    // it is outside the run.
    KAVO_INLINE Bytes16 operator()(Bytes16 block) const noexcept
    {
        Bytes16 members = reinterpret_cast<Bytes16>(block - first[0] <= span[0]);
        for (size_t k = 1; k < N; ++k)
            members |= reinterpret_cast<Bytes16>(block - first[k] <= span[k]);
        return members;
    }
};

KAVO_INLINE OneByteLanes lanes(const OneByte &set) noexcept
{
    return {splat(static_cast<unsigned char>(set.member))};
}

template <size_t N>
KAVO_INLINE RunLanes<N> lanes(const Runs<N> &set) noexcept
{
    RunLanes<N> lanes;
    for (size_t k = 0; k < N; ++k) {
        lanes.first[k] = splat(set.first[k]);
        lanes.span[k] = splat(set.span[k]);
    }
    return lanes;
}

}  // namespace sse2

struct Sse2Engine {
    static constexpr bool kTakesNibbles = false;

    template <typename Members>
    KAVO_PASS static size_t count_fields(const char *s, size_t length, const Members &set) noexcept
    {
        using namespace sse2;
        if (length == 0)
            return 0;
        // A batch adds at most 2 per step to each lane of its counter: 127 fit.
        constexpr int kStepsPerBatch = 127;
        const auto is_member = lanes(set);
        // Lane k is 0xFF where byte `at + k` starts a field (at >= 1).
        const auto starts_at = [&](size_t at) {
            Bytes16 current;
            Bytes16 previous;
            memcpy(&current, s + at, kWidth);
            memcpy(&previous, s + at - 1, kWidth);
            return is_member(previous) & ~is_member(current);
        };

        size_t fields = count_starts_bytewise(s, 0, 1, set);
        size_t i = 1;
        if constexpr (std::is_same_v<Members, OneByte>) {
            // One comparison costs less than lining the lanes up.
            while (length - i >= 2 * kWidth) {
                Bytes16 batch = {};
                for (int step = 0; step < kStepsPerBatch && length - i >= 2 * kWidth;
                     ++step, i += 2 * kWidth)
                    batch -= starts_at(i) + starts_at(i + kWidth);
                fields += lane_sum(batch);
            }
        } else if (length - i >= 2 * kWidth) {
            // A set's comparisons are several: each block is compared once,
            // and the lanes of the byte before each byte are taken from it
            // and from the block before, shifted by one lane.
            const auto members_at = [&](size_t at) {
                Bytes16 block;
                memcpy(&block, s + at, kWidth);
                return reinterpret_cast<__m128i>(is_member(block));
            };
            const auto previous_of = [](__m128i members, __m128i before) {
                return reinterpret_cast<Bytes16>(
                    _mm_or_si128(_mm_slli_si128(members, 1), _mm_srli_si128(before, 15)));
            };
            __m128i before = members_at(i - 1);
            before = _mm_slli_si128(before, 15);  // lane 15: the byte before s[i]
            while (length - i >= 2 * kWidth) {
                Bytes16 batch = {};
                for (int step = 0; step < kStepsPerBatch && length - i >= 2 * kWidth;
                     ++step, i += 2 * kWidth) {
                    const __m128i low = members_at(i);
                    const __m128i high = members_at(i + kWidth);
                    batch -= (previous_of(low, before) & ~reinterpret_cast<Bytes16>(low)) +
                             (previous_of(high, low) & ~reinterpret_cast<Bytes16>(high));
                    before = high;
                }
                fields += lane_sum(batch);
            }
        }
        // The last block and the last sixteen bytes add at most 1 each to a
        // lane: one sum for both.
        Bytes16 tail = {};
        if (length - i >= kWidth) {
            tail -= starts_at(i);
            i += kWidth;
        }
        if (i < length && length > kWidth) {
            // The last sixteen bytes, without the lanes before i counted above.
            const size_t last = length - kWidth;
            const Bytes16 lane_index = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
            const Bytes16 fresh =
                reinterpret_cast<Bytes16>(lane_index >= static_cast<unsigned char>(i - last));
            tail -= starts_at(last) & fresh;
            i = length;
        }
        return fields + lane_sum(tail) + count_starts_bytewise(s, i, length, set);
    }

    template <typename Members>
    KAVO_PASS static void cut(char *s, size_t length, const Members &set) noexcept
    {
        using namespace sse2;
        const auto is_member = lanes(set);
        size_t i = 0;
        for (; length - i >= kWidth; i += kWidth) {
            Bytes16 chunk;
            memcpy(&chunk, s + i, kWidth);
            chunk &= ~is_member(chunk);
            memcpy(s + i, &chunk, kWidth);
        }
        cut_bytewise(s, i, length, set);
    }

    static void upper_ascii(char *s, size_t length) noexcept
    {
        using namespace sse2;
        using Signed16 = signed char __attribute__((vector_size(16)));
        // Adding 0x80 - 'a' moves a to z to the 26 smallest signed bytes,
        // which one signed comparison picks out.
        const Bytes16 shift = splat(0x80 - 'a');
        Signed16 past_z;
        memset(&past_z, -128 + ('z' - 'a' + 1), sizeof past_z);
        const Bytes16 case_bit = splat('a' - 'A');
        const auto upper = [&](Bytes16 block) {
            const auto is_lower = reinterpret_cast<Signed16>(block + shift) < past_z;
            return block ^ (reinterpret_cast<Bytes16>(is_lower) & case_bit);
        };
        size_t i = 0;
        for (; length - i >= 2 * kWidth; i += 2 * kWidth) {
            Bytes16 low;
            Bytes16 high;
            memcpy(&low, s + i, kWidth);
            memcpy(&high, s + i + kWidth, kWidth);
            low = upper(low);
            high = upper(high);
            memcpy(s + i, &low, kWidth);
            memcpy(s + i + kWidth, &high, kWidth);
        }
        if (length - i >= kWidth) {
            Bytes16 block;
            memcpy(&block, s + i, kWidth);
            block = upper(block);
            memcpy(s + i, &block, kWidth);
            i += kWidth;
        }
        upper_ascii_bytewise(s, i, length);
    }

    KAVO_INLINE static size_t length(const char *str) noexcept { return strlen(str); }
};

}  // namespace
}  // namespace kavo_scan

#endif
