// SPDX-License-Identifier: MIT
// The split's inner passes on their own, for counting guest instructions
// under qemu-arm (bench/arm_counts.py): the library's source is compiled
// into this program, so that its internal functions can be called.
//
// usage: insn_stages CASE CALLS        CASE as listed by: insn_stages list
#include "../src/zure_string/zure_string.cpp"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "insn_cases.h"

using kavo_bench::Case;
using kavo_bench::keep;

int main(int argc, char **argv)
{
    const std::vector<kavo_bench::SplitInput> inputs = kavo_bench::split_inputs();
    std::vector<char> scratch((1u << 20) + 1);
    std::vector<Case> cases;
    for (const auto &input : inputs) {
        const std::string suffix = std::string("/") + input.name;
        const char *text = input.text.c_str();
        const size_t length = input.text.size();
        const char *delim = input.delimiters;
        cases.push_back({"pass/length" + suffix, [=] { keep(string_length(fastest_engine(), text)); }});
        cases.push_back({"pass/set" + suffix, [=] {
                             const DelimiterSet set(delim, fastest_engine());
                             keep(&set);
                         }});
        cases.push_back({"pass/count" + suffix, [=] { keep(DelimiterSet(delim, fastest_engine()).fields_in(text, length)); }});
        // The cut works on a fresh copy; pass/memcpy is that copy alone.
        cases.push_back({"pass/memcpy" + suffix, [=, &scratch] {
                             memcpy(scratch.data(), text, length + 1);
                             keep(scratch.data());
                         }});
        cases.push_back({"pass/cut" + suffix, [=, &scratch] {
                             memcpy(scratch.data(), text, length + 1);
                             DelimiterSet(delim, fastest_engine()).cut(scratch.data(), length);
                             keep(scratch.data());
                         }});
    }
    // Each engine the CPU runs, on its own, over the 1 MiB of 8-byte
    // fields: the portable words against the bytes and the vector engines.
    const kavo_bench::SplitInput &long_input = inputs[1];
    const char *long_text = long_input.text.c_str();
    const size_t long_length = long_input.text.size();
    for (const Engine engine : kavo_scan::kAllEngines) {
        if (!kavo_scan::engine_runs_here(engine))
            continue;
        const std::string prefix = std::string("engine/") + kavo_scan::engine_name(engine);
        // The count with each set of the 1 MiB inputs of 8-byte fields, by
        // the method the engine takes for it.
        for (const auto &input : inputs) {
            if (strncmp(input.name, "1MiB_8B_fields", 14) != 0)
                continue;
            const auto members = std::make_shared<const kavo_scan::DelimiterBytes>(input.delimiters);
            const kavo_scan::SetMethod method = kavo_scan::set_method(engine, *members);
            const char *text = input.text.c_str();
            const size_t length = input.text.size();
            cases.push_back({prefix + "/count/" + input.name, [=] {
                                 keep(kavo_scan::with_set(engine, method, *members, [&](auto pass, const auto &set) {
                                     return pass.count_fields(text, length, set);
                                 }));
                             }});
        }
        cases.push_back({prefix + "/cut", [=, &scratch] {
                             memcpy(scratch.data(), long_text, long_length + 1);
                             with_engine(engine, [&](auto pass) {
                                 pass.cut(scratch.data(), long_length, kavo_scan::OneByte{';'});
                             });
                             keep(scratch.data());
                         }});
        cases.push_back({prefix + "/upper", [=, &scratch] {
                             memcpy(scratch.data(), long_text, long_length + 1);
                             with_engine(engine, [&](auto pass) { pass.upper_ascii(scratch.data(), long_length); });
                             keep(scratch.data());
                         }});
        cases.push_back({prefix + "/length", [=] {
                             keep(with_engine(engine, [&](auto pass) { return pass.length(long_text); }));
                         }});
    }
    cases.push_back({"pass/engine", [] { keep(fastest_engine()); }});
    cases.push_back({"none", [] {}});
    return kavo_bench::run_case(cases, argc, argv);
}
