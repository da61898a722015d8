// The inputs every benchmark and the peak-memory report share.
#ifndef KAVO_BENCH_INPUTS_H
#define KAVO_BENCH_INPUTS_H

#include <string>
#include <vector>

namespace kavo_bench {

struct SplitInput {
    const char *name;
    std::string text;
    const char *delimiters;
};

// Fields of `field_bytes` letters, each followed by a delimiter taken in turn
// from `delimiters`, up to exactly `total` bytes (the last field may be cut).
inline std::string fields_text(size_t total, size_t field_bytes, const char *delimiters)
{
    std::string text;
    text.reserve(total + field_bytes + 1);
    const std::string set(delimiters);
    for (size_t field = 0; text.size() < total; ++field) {
        for (size_t i = 0; i < field_bytes; ++i)
            text += static_cast<char>('a' + (field + i) % 26);
        text += set[field % set.size()];
    }
    text.resize(total);
    return text;
}

inline std::vector<SplitInput> split_inputs()
{
    constexpr size_t MiB = 1u << 20;
    return {
        {"64B_8B_fields", fields_text(64, 8, ";"), ";"},
        {"1MiB_8B_fields", fields_text(MiB, 8, ";"), ";"},
        {"1MiB_64B_fields", fields_text(MiB, 64, ";"), ";"},
        {"1MiB_8B_fields_set", fields_text(MiB, 8, " ,"), " ,"},
    };
}

}  // namespace kavo_bench

#endif
