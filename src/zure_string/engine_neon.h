// SPDX-License-Identifier: MIT
// Sixteen bytes at a time in NEON (Advanced SIMD): always on AArch64, and
// on 32-bit ARM either built in (-mfpu=neon) or compiled for these passes
// alone and chosen at run time (KAVO_NEON_AT_RUN_TIME, Debian's armhf,
// whose baseline has no NEON). Included by engine.h.
#ifndef KAVO_ENGINE_NEON_H
#define KAVO_ENGINE_NEON_H

#include <arm_neon.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "engine_bytes.h"

#if defined(KAVO_NEON_AT_RUN_TIME)
// The NEON unit that goes with the build's own floating-point unit: GCC
// inlines a helper into a pass only where the pass's FPU holds every
// feature of the helper's, and plain "neon" is VFPv3's. So a build for a
// VFPv4 or ARMv8 FPU without NEON (Buildroot's default for the Cortex-A7
// is vfpv4-d16) takes the NEON of that FPU. The compiler tells VFPv4 from
// ARMv8's FPU only by the architecture.
#if __ARM_ARCH >= 8 && defined(__ARM_FEATURE_FMA)
#define KAVO_NEON_TARGET __attribute__((target("fpu=neon-fp-armv8")))
#elif defined(__ARM_FEATURE_FMA)
#define KAVO_NEON_TARGET __attribute__((target("fpu=neon-vfpv4")))
#elif defined(__ARM_FP) && (__ARM_FP & 2)
#define KAVO_NEON_TARGET __attribute__((target("fpu=neon-fp16")))
#else
#define KAVO_NEON_TARGET __attribute__((target("fpu=neon")))
#endif
#else
#define KAVO_NEON_TARGET
#endif

namespace kavo_scan {
namespace {

namespace neon {

constexpr size_t kWidth = 16;

// The lanes of a block that hold members of a delimiter set, as 0xFF (0x00
// elsewhere), for each form of the set: made once per pass, so that its
// constants stay in registers.
struct OneByteLanes {
    uint8x16_t member;
    KAVO_NEON_TARGET KAVO_INLINE uint8x16_t operator()(uint8x16_t block) const noexcept
    {
        return vceqq_u8(block, member);
    }
};

template <size_t N>
struct RunLanes {
    uint8x16_t first[N];
    uint8x16_t span[N];
    // A byte minus the run's first value wraps past the span exactly when
    // it is outside the run.
    KAVO_NEON_TARGET KAVO_INLINE uint8x16_t operator()(uint8x16_t block) const noexcept
    {
        uint8x16_t members = vcleq_u8(vsubq_u8(block, first[0]), span[0]);
        for (size_t k = 1; k < N; ++k)
            members = vorrq_u8(members, vcleq_u8(vsubq_u8(block, first[k]), span[k]));
        return members;
    }
};

// Lane k of the answer is table[index[k]], or 0 where index[k] > 15.
KAVO_NEON_TARGET KAVO_INLINE uint8x16_t look_up(uint8x16_t table, uint8x16_t index) noexcept
{
#if defined(__aarch64__)
    return vqtbl1q_u8(table, index);
#else
    const uint8x8x2_t halves = {{vget_low_u8(table), vget_high_u8(table)}};
    return vcombine_u8(vtbl2_u8(halves, vget_low_u8(index)), vtbl2_u8(halves, vget_high_u8(index)));
#endif
}

struct NibbleLanes {
    uint8x16_t bits[2];
    uint8x16_t bit_of_high_nibble;  // entry h: 1 << (h % 8)
    KAVO_NEON_TARGET KAVO_INLINE uint8x16_t operator()(uint8x16_t block) const noexcept
    {
        // Bit 7 kept in the index sends each byte to the table of its own
        // half: the other half's lookup is out of range and answers 0.
        const uint8x16_t low_half = vandq_u8(block, vdupq_n_u8(0x8F));
        const uint8x16_t high_half = veorq_u8(low_half, vdupq_n_u8(0x80));
        const uint8x16_t row = vorrq_u8(look_up(bits[0], low_half), look_up(bits[1], high_half));
        return vtstq_u8(row, look_up(bit_of_high_nibble, vshrq_n_u8(block, 4)));
    }
};

KAVO_NEON_TARGET KAVO_INLINE OneByteLanes lanes(const OneByte &set) noexcept
{
    return {vdupq_n_u8(static_cast<uint8_t>(set.member))};
}

template <size_t N>
KAVO_NEON_TARGET KAVO_INLINE RunLanes<N> lanes(const Runs<N> &set) noexcept
{
    RunLanes<N> lanes;
    for (size_t k = 0; k < N; ++k) {
        lanes.first[k] = vdupq_n_u8(set.first[k]);
        lanes.span[k] = vdupq_n_u8(set.span[k]);
    }
    return lanes;
}

KAVO_NEON_TARGET KAVO_INLINE NibbleLanes lanes(const Nibbles &set) noexcept
{
    const uint8x8_t bit_of_nibble = vcreate_u8(0x8040201008040201ull);
    return {{vld1q_u8(set.bits[0]), vld1q_u8(set.bits[1])}, vcombine_u8(bit_of_nibble, bit_of_nibble)};
}

// Lane k is 0xFF where byte `at + k` starts a field (at >= 1).
template <typename Lanes>
KAVO_NEON_TARGET KAVO_INLINE uint8x16_t starts_at(const uint8_t *bytes, size_t at,
                                             const Lanes &is_member) noexcept
{
    const uint8x16_t current = is_member(vld1q_u8(bytes + at));
    const uint8x16_t previous = is_member(vld1q_u8(bytes + at - 1));
    return vbicq_u8(previous, current);
}

// The block with a-z made upper case: a byte minus 'a' wraps to below 26
// exactly for a to z.
KAVO_NEON_TARGET KAVO_INLINE uint8x16_t upper(uint8x16_t block) noexcept
{
    const uint8x16_t is_lower = vcltq_u8(vsubq_u8(block, vdupq_n_u8('a')), vdupq_n_u8('z' - 'a' + 1));
    return veorq_u8(block, vandq_u8(is_lower, vdupq_n_u8('a' - 'A')));
}

// The sum of the sixteen lanes of `counter`.
KAVO_NEON_TARGET KAVO_INLINE size_t lane_sum(uint8x16_t counter) noexcept
{
#if defined(__aarch64__)
    return vaddlvq_u8(counter);
#else
    // At most 16 * 255: the pairwise sums stay in 32-bit lanes and out of
    // memory.
    const uint32x4_t quads = vpaddlq_u16(vpaddlq_u8(counter));
    const uint32x2_t pairs = vpadd_u32(vget_low_u32(quads), vget_high_u32(quads));
    return vget_lane_u32(vpadd_u32(pairs, pairs), 0);
#endif
}

// Lane k holds k. Built in registers: a table in the function's frame
// would take a copy and the stack guard with it.
KAVO_NEON_TARGET KAVO_INLINE uint8x16_t lane_indices() noexcept
{
    return vcombine_u8(vcreate_u8(0x0706050403020100ull), vcreate_u8(0x0F0E0D0C0B0A0908ull));
}

}  // namespace neon

struct NeonEngine {
    static constexpr bool kTakesNibbles = true;

    template <typename Members>
    KAVO_NEON_TARGET KAVO_PASS static size_t count_fields(const char *s, size_t length,
                                                const Members &set) noexcept
    {
        using namespace neon;
        // Each pair of blocks adds at most 2 to a lane of the byte counter.
        constexpr size_t kPairsPerBatch = 127;
        const auto *bytes = reinterpret_cast<const uint8_t *>(s);
        const auto is_member = lanes(set);
        // Lane 15 tells whether the byte before the next block is a member;
        // the string starts as if after one.
        uint8x16_t before = vsetq_lane_u8(0xFF, vdupq_n_u8(0), 15);
        size_t fields = 0;
        size_t i = 0;
        size_t pairs = length / (2 * kWidth);
        while (pairs != 0) {
            const size_t batch_pairs = pairs < kPairsPerBatch ? pairs : kPairsPerBatch;
            pairs -= batch_pairs;
            uint8x16_t batch = vdupq_n_u8(0);
            for (const size_t stop = i + batch_pairs * 2 * kWidth; i != stop; i += 2 * kWidth) {
                const uint8x16_t low = is_member(vld1q_u8(bytes + i));
                const uint8x16_t high = is_member(vld1q_u8(bytes + i + kWidth));
                // vext lines each lane up with the lane of the byte before it.
                batch = vsubq_u8(batch, vbicq_u8(vextq_u8(before, low, 15), low));
                batch = vsubq_u8(batch, vbicq_u8(vextq_u8(low, high, 15), high));
                before = high;
            }
            fields += lane_sum(batch);
        }
        if (length - i >= kWidth) {
            const uint8x16_t block = is_member(vld1q_u8(bytes + i));
            fields += lane_sum(vshrq_n_u8(vbicq_u8(vextq_u8(before, block, 15), block), 7));
            i += kWidth;
        }
        if (i < length && length > kWidth) {
            // The last sixteen bytes, without the lanes before i counted above.
            const size_t last = length - kWidth;
            const uint8x16_t fresh = vcgeq_u8(lane_indices(), vdupq_n_u8(static_cast<uint8_t>(i - last)));
            fields += lane_sum(vshrq_n_u8(vandq_u8(starts_at(bytes, last, is_member), fresh), 7));
            i = length;
        }
        return fields + count_starts_bytewise(s, i, length, set);
    }

    template <typename Members>
    KAVO_NEON_TARGET KAVO_PASS static void cut(char *s, size_t length, const Members &set) noexcept
    {
        using namespace neon;
        auto *bytes = reinterpret_cast<uint8_t *>(s);
        const auto is_member = lanes(set);
        size_t i = 0;
        for (; length - i >= 2 * kWidth; i += 2 * kWidth) {
            const uint8x16_t low = vld1q_u8(bytes + i);
            const uint8x16_t high = vld1q_u8(bytes + i + kWidth);
            vst1q_u8(bytes + i, vbicq_u8(low, is_member(low)));
            vst1q_u8(bytes + i + kWidth, vbicq_u8(high, is_member(high)));
        }
        if (length - i >= kWidth) {
            const uint8x16_t block = vld1q_u8(bytes + i);
            vst1q_u8(bytes + i, vbicq_u8(block, is_member(block)));
            i += kWidth;
        }
        cut_bytewise(s, i, length, set);
    }

    KAVO_NEON_TARGET static void upper_ascii(char *s, size_t length) noexcept
    {
        using namespace neon;
        auto *bytes = reinterpret_cast<uint8_t *>(s);
        size_t i = 0;
        for (; length - i >= 2 * kWidth; i += 2 * kWidth) {
            const uint8x16_t low = vld1q_u8(bytes + i);
            const uint8x16_t high = vld1q_u8(bytes + i + kWidth);
            vst1q_u8(bytes + i, upper(low));
            vst1q_u8(bytes + i + kWidth, upper(high));
        }
        if (length - i >= kWidth) {
            vst1q_u8(bytes + i, upper(vld1q_u8(bytes + i)));
            i += kWidth;
        }
        upper_ascii_bytewise(s, i, length);
    }

    KAVO_INLINE static size_t length(const char *str) noexcept
    {
#if defined(__arm__)
        // glibc's strlen for 32-bit ARM takes a word at a time, while its
        // memchr takes sixteen bytes on a NEON core and finds the
        // terminator three times faster. memchr reads no further than the
        // byte it finds (C11 7.24.5.1), so it may be given all the room up
        // to the address limit.
        const size_t room = UINTPTR_MAX - reinterpret_cast<uintptr_t>(str);
        return static_cast<size_t>(static_cast<const char *>(memchr(str, '\0', room)) - str);
#else
        // On AArch64 glibc's strlen is the faster: 0.19 instructions per
        // byte against 0.38 for memchr, and fewer on short strings.
        return strlen(str);
#endif
    }
};

}  // namespace
}  // namespace kavo_scan

#endif
