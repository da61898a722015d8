// SPDX-License-Identifier: MIT
// kavo::split_all against what a C++ caller would write instead: a loop of
// std::string_view::find (one delimiter) or find_first_of (a set), and the C
// split, on the split inputs of bench_inputs.h. Every contender visits each
// field and sums the sizes, so that none can skip the fields it makes; the
// C split also builds its block, which is what it costs a caller.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench_inputs.h"
#include "zure_string.hpp"

namespace {

using kavo_bench::SplitInput;

void bytes_processed(benchmark::State &state, const SplitInput *input)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input->text.size()));
}

template <typename Delims>
void split_all(benchmark::State &state, const SplitInput *input, Delims delims)
{
    const std::string_view text = input->text;
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string_view field : kavo::split_all(text, delims))
            total += field.size();
        benchmark::DoNotOptimize(total);
    }
    bytes_processed(state, input);
}

// The loop a caller writes by hand: every field, empty ones too, as
// split_all gives them.
void find_loop(benchmark::State &state, const SplitInput *input)
{
    const std::string_view text = input->text;
    const std::string_view set = input->delimiters;
    for (auto _ : state) {
        std::size_t total = 0;
        for (std::size_t start = 0;;) {
            const std::size_t stop =
                set.size() == 1 ? text.find(set[0], start) : text.find_first_of(set, start);
            total += (stop == std::string_view::npos ? text.size() : stop) - start;
            if (stop == std::string_view::npos)
                break;
            start = stop + 1;
        }
        benchmark::DoNotOptimize(total);
    }
    bytes_processed(state, input);
}

void c_split(benchmark::State &state, const SplitInput *input)
{
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string_view field : kavo::split(input->text, input->delimiters))
            total += field.size();
        benchmark::DoNotOptimize(total);
    }
    bytes_processed(state, input);
}

}  // namespace

int main(int argc, char **argv)
{
    kavo_bench::pin_allocator();
    static const std::vector<SplitInput> inputs = kavo_bench::split_inputs();
    for (const auto &input : inputs) {
        const std::string name = input.name;
        // One delimiter both ways a caller writes it, ':' and ":".
        if (std::strlen(input.delimiters) == 1)
            benchmark::RegisterBenchmark(("split_all/ours_char/" + name).c_str(), split_all<char>,
                                         &input, input.delimiters[0]);
        benchmark::RegisterBenchmark(("split_all/ours/" + name).c_str(), split_all<const char *>,
                                     &input, input.delimiters);
        benchmark::RegisterBenchmark(("split_all/find_loop/" + name).c_str(), find_loop, &input);
        benchmark::RegisterBenchmark(("split_all/c_split/" + name).c_str(), c_split, &input);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
