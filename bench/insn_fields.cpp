// SPDX-License-Identifier: MIT
// What the checks of the Fields accessors cost, for counting guest
// instructions under qemu-user (bench/arm_counts.py): every field of a split
// into 64 fields of 7 bytes read by a range-for, through the iterators, which
// are never checked, and by an indexed loop, through operator[], which is
// checked unless KAVO_ASSERTIONS is 0: once bounded by size(), where the
// compiler may prove the check true, and once by a count of its own.
// Built with and without the checks, at the level of the bench tree it is
// in; the case names say which build (KAVO_BENCH_BUILD, "checked" or
// "unchecked"), so that the programs' counts can stand side by side.
//
// usage: insn_fields_<build> CASE CALLS   CASE as listed by: insn_fields_<build> list
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_inputs.h"
#include "insn_cases.h"
#include "zure_string.hpp"

#ifndef KAVO_BENCH_BUILD
#error "KAVO_BENCH_BUILD names the build: checked or unchecked"
#endif

using kavo_bench::Case;
using kavo_bench::keep;

int main(int argc, char **argv)
{
    // Made by the cases' prepare, in the run of one of them only.
    const auto fields = std::make_shared<kavo::Fields>();
    const auto split_once = [fields] {
        *fields = kavo::split(kavo_bench::fields_text(64 * 8, 7, ";"), ';');
        if (!*fields || fields->size() != 64)
            abort();
    };
    const std::string prefix = std::string("fields/") + KAVO_BENCH_BUILD;
    const std::vector<Case> cases = {
        {prefix + "/range_for/64", [fields] {
             const kavo::Fields &read = *fields;
             std::size_t total = 0;
             for (std::string_view field : read)
                 total += field.size();
             keep(total);
         },
         split_once},
        {prefix + "/indexed/64", [fields] {
             const kavo::Fields &read = *fields;
             std::size_t total = 0;
             for (std::size_t i = 0; i < read.size(); ++i)
                 total += read[i].size();
             keep(total);
         },
         split_once},
        // The bound a number the compiler cannot tie to size(), as when
        // the count comes from elsewhere: every read's check stays.
        {prefix + "/indexed_to_n/64", [fields] {
             const kavo::Fields &read = *fields;
             std::size_t n = 64;
             kavo_bench::hide(n);
             std::size_t total = 0;
             for (std::size_t i = 0; i < n; ++i)
                 total += read[i].size();
             keep(total);
         },
         split_once},
        {"none", [] {}},
    };
    return kavo_bench::run_case(cases, argc, argv);
}
