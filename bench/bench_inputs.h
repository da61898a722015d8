/* SPDX-License-Identifier: MIT */
// The inputs every benchmark and the peak-memory report share.
#ifndef KAVO_BENCH_INPUTS_H
#define KAVO_BENCH_INPUTS_H

#include <malloc.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace kavo_bench {

// Fixed allocator thresholds: by default glibc moves its mmap threshold as
// blocks come and go, so megabyte buffers are sometimes mapped afresh (and
// page-faulted) on every round, depending on which benchmarks ran before.
// Pinned, every contender's buffers come from the heap.
inline void pin_allocator()
{
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

struct SplitInput {
    const char *name;
    std::string text;
    const char *delimiters;
};

// Fields of `field_bytes` letters, each followed by a delimiter taken in turn
// from `delimiters`, up to exactly `total` bytes (the last field may be cut).
// The text repeats after lcm(26, delimiters) fields, so one period is written
// byte by byte and the rest copied from it: a program under qemu-user
// otherwise spends most of its run making its inputs.
inline std::string fields_text(size_t total, size_t field_bytes, const char *delimiters)
{
    std::string text;
    text.reserve(total + field_bytes + 1);
    const std::string set(delimiters);
    const size_t period_fields = 26 / std::gcd(size_t{26}, set.size()) * set.size();
    for (size_t field = 0; field < period_fields && text.size() < total; ++field) {
        for (size_t i = 0; i < field_bytes; ++i)
            text += static_cast<char>('a' + (field + i) % 26);
        text += set[field % set.size()];
    }
    // Whole periods so far: each copy starts at a multiple of the period.
    while (text.size() < total)
        text.append(text, 0, std::min(text.size(), total - text.size()));
    text.resize(total);
    return text;
}

// The six whitespace bytes of the C locale, and sixteen separators of
// common formats, in eleven runs of consecutive values.
constexpr const char kWhitespace[] = " \t\n\v\f\r";
constexpr const char kSixteenSeparators[] = " \t,;:|/\\=&?#!@*+";

inline std::vector<SplitInput> split_inputs()
{
    constexpr size_t MiB = 1u << 20;
    return {
        {"64B_8B_fields", fields_text(64, 8, ";"), ";"},
        {"1MiB_8B_fields", fields_text(MiB, 8, ";"), ";"},
        {"1MiB_64B_fields", fields_text(MiB, 64, ";"), ";"},
        {"1MiB_8B_fields_set", fields_text(MiB, 8, " ,"), " ,"},
        {"1MiB_8B_fields_space", fields_text(MiB, 8, kWhitespace), kWhitespace},
        {"1MiB_8B_fields_set16", fields_text(MiB, 8, kSixteenSeparators), kSixteenSeparators},
    };
}

// The input of the trims: text between 16 spaces and 16 tabs.
inline std::string padded(size_t body)
{
    return std::string(16, ' ') + kavo_bench::fields_text(body, 8, " ") + std::string(16, '\t');
}

// The least a split into one block can do: one memchr scan over a copy, no
// counting, the table sized for the worst case. Single delimiter only.
inline char **floor_split(const std::string &text, char delimiter, size_t &count)
{
    const size_t length = text.size();
    const size_t max_fields = length / 2 + 1;
    char *block = static_cast<char *>(malloc((max_fields + 1) * sizeof(char *) + length + 1));
    char **slots = reinterpret_cast<char **>(block);
    char *area = block + (max_fields + 1) * sizeof(char *);
    memcpy(area, text.c_str(), length + 1);
    char *end = area + length;
    size_t n = 0;
    for (char *p = area; p < end;) {
        char *q = static_cast<char *>(memchr(p, delimiter, static_cast<size_t>(end - p)));
        if (q == nullptr)
            q = end;
        if (q > p)
            slots[n++] = p;
        *q = '\0';
        p = q + 1;
    }
    slots[n] = nullptr;
    count = n;
    return slots;
}

}  // namespace kavo_bench

#endif
