// SPDX-License-Identifier: MIT
// libkavo_string against GLib on the same work, and the split against a
// one-pass floor. bench/ratios.py turns the results into a ratio table.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "zure_string.h"

namespace {

using kavo_bench::SplitInput;

// The library hands back the pointer array and the field text as one block, so a single free
// releases both. GLib's version needs a call that walks the vector.
void split_ours(benchmark::State &state, const SplitInput *input)
{
    for (auto _ : state) {
        // Reset every round, so that after a failed split, when the rest of the body still runs,
        // the free below gets a null pointer unless the call stored something.
        char **array = nullptr;
        uint32_t count = 0;
        if (RIZ_TransString2Array(input->text.c_str(), input->delimiters, &array, &count) != 0)
            state.SkipWithError("split failed");
        benchmark::DoNotOptimize(array);
        free(array);
    }
    // Set after the loop, when the iteration count is final. The casts keep the product in 64 bits
    // even where size_t has 32: 4096 rounds over 1 MiB already make 2^32 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input->text.size()));
}

// The split's two helpers on their own, to see where its time goes.
void copy_ours(benchmark::State &state, const SplitInput *input)
{
    for (auto _ : state) {
        char *copy = RIZ_GetResourceBuffFromStr(input->text.c_str());
        benchmark::DoNotOptimize(copy);
        free(copy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input->text.size()));
}

void count_ours(benchmark::State &state, const SplitInput *input)
{
    for (auto _ : state) {
        uint32_t count = 0;
        RIZ_GetStringFieldCount(input->text.c_str(), input->delimiters, &count);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input->text.size()));
}

void split_glib(benchmark::State &state, const SplitInput *input)
{
    for (auto _ : state) {
        // The -1 sets no limit on the number of pieces, so the whole text is split.
        gchar **fields = g_strsplit_set(input->text.c_str(), input->delimiters, -1);
        benchmark::DoNotOptimize(fields);
        // Each field is a separate allocation, so freeing the vector and all its strings is part
        // of the measured cost.
        g_strfreev(fields);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input->text.size()));
}

// Reads only the first delimiter, so it does the same work as the other splits only on inputs
// whose set is a single byte; main registers it for no others.
void split_floor(benchmark::State &state, const SplitInput *input)
{
    for (auto _ : state) {
        size_t count = 0;
        char **array = kavo_bench::floor_split(input->text, input->delimiters[0], count);
        benchmark::DoNotOptimize(array);
        free(array);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input->text.size()));
}

// In-place editors work on a fresh copy each round; both sides pay the copy.
void trim_ours(benchmark::State &state, size_t body)
{
    // Made before the loop and so not timed. The padding comes on top of `body`: 64 gives a text
    // of 64 + 32 = 96 bytes.
    const std::string text = kavo_bench::padded(body);
    std::vector<char> buffer(text.size() + 1);
    for (auto _ : state) {
        // The previous round left the buffer trimmed; without this copy every later round would
        // find nothing to trim. The extra byte brings the NUL along.
        memcpy(buffer.data(), text.c_str(), text.size() + 1);
        RIZ_StringTrim(buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
}

void trim_glib(benchmark::State &state, size_t body)
{
    const std::string text = kavo_bench::padded(body);
    std::vector<char> buffer(text.size() + 1);
    for (auto _ : state) {
        memcpy(buffer.data(), text.c_str(), text.size() + 1);
        benchmark::DoNotOptimize(g_strstrip(buffer.data()));
    }
}

// GLib's upper-casing returns a new string; ours works in place on a copy.
void upper_ours(benchmark::State &state, size_t length)
{
    const std::string text = kavo_bench::fields_text(length, 8, " ");
    std::vector<char> buffer(length + 1);
    for (auto _ : state) {
        memcpy(buffer.data(), text.c_str(), length + 1);
        RIZ_StringToUpper(buffer.data(), static_cast<uint32_t>(length));
        benchmark::DoNotOptimize(buffer.data());
    }
}

void upper_glib(benchmark::State &state, size_t length)
{
    const std::string text = kavo_bench::fields_text(length, 8, " ");
    for (auto _ : state) {
        // The source is only read, so no round has to restore it.
        gchar *upper = g_ascii_strup(text.c_str(), static_cast<gssize>(length));
        benchmark::DoNotOptimize(upper);
        g_free(upper);
    }
}

// Equal to the first field that fields_text makes, so the prefix tests succeed at every length
// used here.
const char kPrefix[] = "abcdefgh";
const char kPostfix[] = "defghi;";

void prefix_ours(benchmark::State &state, size_t length)
{
    const std::string text = kavo_bench::fields_text(length, 8, ";");
    for (auto _ : state)
        benchmark::DoNotOptimize(RIZ_IsPrefixString(text.c_str(), kPrefix));
}

void prefix_glib(benchmark::State &state, size_t length)
{
    const std::string text = kavo_bench::fields_text(length, 8, ";");
    for (auto _ : state)
        benchmark::DoNotOptimize(g_str_has_prefix(text.c_str(), kPrefix));
}

// The call gets a pointer and no length, so the end of the text must be found before the last
// bytes can be compared; a prefix test needs only the first few.
void postfix_ours(benchmark::State &state, size_t length)
{
    const std::string text = kavo_bench::fields_text(length, 8, ";");
    for (auto _ : state)
        benchmark::DoNotOptimize(RIZ_IsPostfixString(text.c_str(), kPostfix));
}

void postfix_glib(benchmark::State &state, size_t length)
{
    const std::string text = kavo_bench::fields_text(length, 8, ";");
    for (auto _ : state)
        benchmark::DoNotOptimize(g_str_has_suffix(text.c_str(), kPostfix));
}

}  // namespace

int main(int argc, char **argv)
{
    kavo_bench::pin_allocator();
    // The registered benchmarks keep pointers to these elements and run only at the end of main,
    // so the vector must not be changed or resized after the loop below.
    static const std::vector<SplitInput> inputs = kavo_bench::split_inputs();
    for (const auto &input : inputs) {
        const std::string name = input.name;
        benchmark::RegisterBenchmark(("split/ours/" + name).c_str(), split_ours, &input);
        benchmark::RegisterBenchmark(("split/glib/" + name).c_str(), split_glib, &input);
        // True for three of the six inputs, those split at ';' alone.
        if (strlen(input.delimiters) == 1)
            benchmark::RegisterBenchmark(("split/floor/" + name).c_str(), split_floor, &input);
        benchmark::RegisterBenchmark(("copy/ours/" + name).c_str(), copy_ours, &input);
        benchmark::RegisterBenchmark(("count/ours/" + name).c_str(), count_ours, &input);
    }
    struct Sized {
        const char *name;
        void (*ours)(benchmark::State &, size_t);
        void (*glib)(benchmark::State &, size_t);
    };
    const Sized sized[] = {{"trim", trim_ours, trim_glib},
                           {"upper", upper_ours, upper_glib},
                           {"prefix", prefix_ours, prefix_glib},
                           {"postfix", postfix_ours, postfix_glib}};
    // The length is the whole text for upper, prefix and postfix, but only the part between the
    // padding for trim.
    const struct {
        const char *name;
        size_t length;
    } lengths[] = {{"64B", 64}, {"4MiB", 4u << 20}};
    // Four operations at two lengths on two sides make 16 benchmarks, in pairs whose names differ
    // only in the side, such as trim/ours/64B and trim/glib/64B.
    for (const auto &operation : sized) {
        for (const auto &length : lengths) {
            const std::string suffix = std::string("/") + length.name;
            benchmark::RegisterBenchmark((std::string(operation.name) + "/ours" + suffix).c_str(),
                                         operation.ours, length.length);
            benchmark::RegisterBenchmark((std::string(operation.name) + "/glib" + suffix).c_str(),
                                         operation.glib, length.length);
        }
    }
    // Initialize removes the flags it knows from argv, so whatever is left for the next check is a
    // mistyped or unknown argument and ends the run with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
