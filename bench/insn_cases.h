// SPDX-License-Identifier: MIT
// The command line shared by the programs whose instructions
// bench/arm_counts.py counts: `PROGRAM list` names the cases, and
// `PROGRAM CASE CALLS` makes one warm-up call of CASE and then CALLS more.
#ifndef KAVO_BENCH_INSN_CASES_H
#define KAVO_BENCH_INSN_CASES_H

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kavo_bench {

// Defeats the optimiser without costing instructions in the measured loop.
template <typename T>
void keep(T const &value)
{
    asm volatile("" : : "r,m"(value) : "memory");
}

// Makes the compiler forget what it knows of a value, at no cost.
template <typename T>
void hide(T &value)
{
    asm volatile("" : "+r"(value));
}

struct Case {
    std::string name;
    std::function<void()> call;
    // Makes what only this case reads, once, before its warm-up call and
    // only in a run of this case: every run counts the whole program, and a
    // run that made every case's input would spend its time there.
    std::function<void()> prepare = {};
};

inline int run_case(const std::vector<Case> &cases, int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s CASE CALLS | list\n", argv[0]);
        return 2;
    }
    const std::string wanted = argv[1];
    if (wanted == "list") {
        for (const Case &c : cases)
            printf("%s\n", c.name.c_str());
        return 0;
    }
    if (argc != 3)
        return 2;
    const long calls = strtol(argv[2], nullptr, 10);
    for (const Case &c : cases) {
        if (c.name != wanted)
            continue;
        if (c.prepare)
            c.prepare();
        c.call();  // warm-up: the allocator's first growth happens here
        for (long i = 0; i < calls; ++i)
            c.call();
        return 0;
    }
    fprintf(stderr, "no case %s\n", argv[1]);
    return 2;
}

}  // namespace kavo_bench

#endif
