// SPDX-License-Identifier: MIT
// The scanning engines: the passes that take a string's length, count and
// cut the fields of a delimiter set, and upper-case a-z, each written once
// per instruction set in engine_<name>.h. Which engines are compiled in,
// which one a call uses, how it compares a delimiter set, and the one
// switch that reaches them are all here.
//
// Every engine is a struct of static functions with the same names:
//   count_fields(s, length, set)  field starts among s[0, length)
//   cut(s, length, set)           NUL over each member of the set there
//   upper_ascii(s, length)        a-z to A-Z there
//   length(str)                   strlen(str)
// where `set` is one of the forms of engine_bytes.h that the engine takes.
// The first three take `length` bytes that hold no NUL and touch nothing
// outside them; every engine gives exactly the answers of BytesEngine.
//
// Everything here has internal linkage (an unnamed namespace in each
// header): a pass that is not inlined, as the NEON passes chosen at run time
// on armhf are not, must not become a symbol that libkavo_string.a offers
// to the programs it is linked into.
#ifndef KAVO_ENGINE_H
#define KAVO_ENGINE_H

#include <stdint.h>

// The hot paths are written as small functions; these keep them one body
// at every level. GCC at -Os, and at -O2 for a function it thinks large,
// otherwise calls each helper out of line, each call with its frame, its
// probes and its arguments, and the per-call cost of a short string grows
// by a third. The passes themselves may stay out of line: a call per pass
// costs little beside it.
#define KAVO_INLINE inline __attribute__((always_inline))
#define KAVO_INLINE_LAMBDA __attribute__((always_inline))
// The passes that count and cut: at -Os each keeps a body of its own. GCC
// there inlines a pass that one place calls into that place, where its
// constants no longer fit in registers, and a split on a set of two runs
// cost 3 % more on a core without NEON.
#if defined(__OPTIMIZE_SIZE__)
#define KAVO_PASS __attribute__((noinline))
#else
#define KAVO_PASS
#endif

#include "engine_bytes.h"
#include "engine_words.h"

#if defined(__SSE2__)
#define KAVO_HAVE_SSE2 1
#include "engine_sse2.h"
#endif

#if defined(__ARM_NEON)
#define KAVO_HAVE_NEON 1
#elif defined(__arm__) && defined(__ARM_PCS_VFP)
// Debian's armhf baseline has no NEON, but most ARMv7-A cores do: the NEON
// passes are compiled for them alone and chosen per call when the CPU says
// so. Under the soft-float ABI (armel) the compiler offers no NEON at all.
#define KAVO_HAVE_NEON 1
#define KAVO_NEON_AT_RUN_TIME 1
#include <sys/auxv.h>
#endif
#if defined(KAVO_HAVE_NEON)
#include "engine_neon.h"
#endif

#if defined(__ARM_FEATURE_SIMD32) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define KAVO_HAVE_SIMD32 1
#include "engine_simd32.h"
#endif

namespace kavo_scan {
namespace {

enum class Engine { kSse2, kNeon, kSimd32, kWords, kBytes };

// Every engine, the widest first.
inline constexpr Engine kAllEngines[] = {Engine::kSse2, Engine::kNeon, Engine::kSimd32, Engine::kWords,
                                         Engine::kBytes};

constexpr const char *engine_name(Engine engine)
{
    switch (engine) {
    case Engine::kSse2:
        return "sse2";
    case Engine::kNeon:
        return "neon";
    case Engine::kSimd32:
        return "simd32";
    case Engine::kWords:
        return "words";
    case Engine::kBytes:
        break;
    }
    return "bytes";
}

#if defined(KAVO_NEON_AT_RUN_TIME)
KAVO_INLINE bool cpu_has_neon() noexcept
{
#if defined(HWCAP_ARM_NEON)
    constexpr unsigned long kNeon = HWCAP_ARM_NEON;
#else
    constexpr unsigned long kNeon = 1ul << 12;  // the kernel's HWCAP_NEON
#endif
    // Asked per call rather than cached: the library keeps no state, and
    // the answer is one load from the loader's copy of the aux vector.
    return (getauxval(AT_HWCAP) & kNeon) != 0;
}
#endif

#if defined(KAVO_HAVE_SSE2)
constexpr bool kHaveSse2 = true;
#else
constexpr bool kHaveSse2 = false;
#endif
#if defined(KAVO_HAVE_NEON)
constexpr bool kHaveNeon = true;
#else
constexpr bool kHaveNeon = false;
#endif
#if defined(KAVO_HAVE_SIMD32)
constexpr bool kHaveSimd32 = true;
#else
constexpr bool kHaveSimd32 = false;
#endif

// Whether this processor can run `engine`'s code as compiled here.
KAVO_INLINE bool engine_runs_here(Engine engine) noexcept
{
    switch (engine) {
    case Engine::kSse2:
        return kHaveSse2;
    case Engine::kNeon:
#if defined(KAVO_NEON_AT_RUN_TIME)
        return cpu_has_neon();
#else
        return kHaveNeon;
#endif
    case Engine::kSimd32:
        return kHaveSimd32;
    case Engine::kWords:
    case Engine::kBytes:
        break;
    }
    return true;
}

// The engine a call uses: the widest one the processor runs.
KAVO_INLINE Engine fastest_engine() noexcept
{
    if (engine_runs_here(Engine::kSse2))
        return Engine::kSse2;
    if (engine_runs_here(Engine::kNeon))
        return Engine::kNeon;
    if (engine_runs_here(Engine::kSimd32))
        return Engine::kSimd32;
    return Engine::kWords;
}

// The engine whose code the struct Pass holds.
template <typename Pass>
inline constexpr Engine kEngineOf = Engine::kBytes;
template <>
inline constexpr Engine kEngineOf<WordsEngine> = Engine::kWords;
#if defined(KAVO_HAVE_SSE2)
template <>
inline constexpr Engine kEngineOf<Sse2Engine> = Engine::kSse2;
#endif
#if defined(KAVO_HAVE_NEON)
template <>
inline constexpr Engine kEngineOf<NeonEngine> = Engine::kNeon;
#endif
#if defined(KAVO_HAVE_SIMD32)
template <>
inline constexpr Engine kEngineOf<Simd32Engine> = Engine::kSimd32;
#endif

// How the passes compare a delimiter set's members, from the cheapest:
// one byte; up to two or four runs of consecutive values, each one
// subtraction and one comparison per block; a lookup of each block's
// nibbles (NEON); one byte at a time through the table.
enum class SetMethod { kOneByte, kTwoRuns, kFourRuns, kNibbles, kTable };

constexpr const char *set_method_name(SetMethod method)
{
    switch (method) {
    case SetMethod::kOneByte:
        return "one byte";
    case SetMethod::kTwoRuns:
        return "two runs";
    case SetMethod::kFourRuns:
        return "four runs";
    case SetMethod::kNibbles:
        return "nibbles";
    case SetMethod::kTable:
        break;
    }
    return "table";
}

// The method `engine` uses for `set`, chosen by instruction counts.
KAVO_INLINE SetMethod set_method(Engine engine, const DelimiterBytes &set) noexcept
{
    if (set.one_byte())
        return SetMethod::kOneByte;
    const size_t runs = set.run_count();
    if (runs == 0)
        return SetMethod::kTable;
    if (runs <= 2)
        return SetMethod::kTwoRuns;
    if (runs <= DelimiterBytes::kMaxRuns)
        return SetMethod::kFourRuns;
    return engine == Engine::kNeon ? SetMethod::kNibbles : SetMethod::kTable;
}

// Calls visit(E{}) with E the struct of `engine`, which must run here, and
// returns its answer. The one place that maps engines to their code.
template <typename Visit>
KAVO_INLINE auto with_engine(Engine engine, Visit &&visit)
{
    switch (engine) {
#if defined(KAVO_HAVE_SSE2)
    case Engine::kSse2:
        return visit(Sse2Engine{});
#endif
#if defined(KAVO_HAVE_NEON)
    case Engine::kNeon:
        return visit(NeonEngine{});
#endif
#if defined(KAVO_HAVE_SIMD32)
    case Engine::kSimd32:
        return visit(Simd32Engine{});
#endif
    case Engine::kWords:
        return visit(WordsEngine{});
    default:
        break;
    }
    return visit(BytesEngine{});
}

// Calls visit(E{}, members) with E the struct of `engine` and `members` the
// form of `set` that `method` (from set_method) takes, and returns its
// answer. The table goes with BytesEngine.
template <typename Visit>
KAVO_INLINE auto with_set(Engine engine, SetMethod method, const DelimiterBytes &set, Visit &&visit)
{
    return with_engine(engine, [&](auto pass) KAVO_INLINE_LAMBDA {
        switch (method) {
        case SetMethod::kOneByte:
            return visit(pass, set.as_one_byte());
        case SetMethod::kTwoRuns:
            return visit(pass, set.as_runs<2>());
        case SetMethod::kFourRuns:
            return visit(pass, set.as_runs<DelimiterBytes::kMaxRuns>());
        case SetMethod::kNibbles:
            if constexpr (decltype(pass)::kTakesNibbles)
                return visit(pass, set.as_nibbles());
            break;
        case SetMethod::kTable:
            break;
        }
        return visit(BytesEngine{}, set.as_table());
    });
}

}  // namespace
}  // namespace kavo_scan

#endif
