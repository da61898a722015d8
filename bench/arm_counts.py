#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Guest instructions per call on armhf and arm64, ours against GLib and the floor.

usage: bench/arm_counts.py [--arch armhf|arm64 ...] [--check] [--cpu MODEL ...]
                          [--builds DIR]

Each architecture is measured in its bench preset's build, build/<arch>-bench:
    cmake --preset armhf-bench && cmake --build --preset armhf-bench
    cmake --preset arm64-bench && cmake --build --preset arm64-bench
--builds DIR measures DIR/<arch>-bench instead, configured with the same
cache variables as the preset, and builds the plugin in DIR.

Every case runs under qemu-user with a counting plugin (insn_count_plugin.c,
built here for the host), once with a few calls and once with more; the
difference divided by the extra calls is the exact count of one call. The
harness's own cost per call (case "none") is taken off. Counts do not depend
on the machine or its load, so --check may hold them to the floors below.
"""
import argparse
import concurrent.futures
import os
import pathlib
import subprocess
import sys
import tempfile

import levels

ROOT = pathlib.Path(__file__).resolve().parent.parent
RUN = ROOT / "cmake" / "qemu-run"
# Per architecture: the cross triple, and the CPU models measured. On arm64
# NEON is always there and no choice is made at run time, so one model does.
ARCHES = {"armhf": ("arm-linux-gnueabihf", {"cortex-a7": "NEON", "cortex-r5f": "no NEON"}),
          "arm64": ("aarch64-linux-gnu", {"cortex-a53": "NEON, in order", "cortex-a72": "NEON"})}
CPUS = {cpu: (arch, name) for arch, (_, models) in ARCHES.items() for cpu, name in models.items()}
SHAPES = ["64B_8B_fields", "1MiB_8B_fields", "1MiB_64B_fields", "1MiB_8B_fields_set",
          "1MiB_8B_fields_space", "1MiB_8B_fields_set16"]
SHAPE_NAMES = {"64B_8B_fields": "64 B, 8-byte fields",
               "1MiB_8B_fields": "1 MiB, 8-byte fields",
               "1MiB_64B_fields": "1 MiB, 64-byte fields",
               "1MiB_8B_fields_set": "1 MiB, 8-byte fields, set \" ,\"",
               "1MiB_8B_fields_space": "1 MiB, 8-byte fields, six whitespace bytes",
               "1MiB_8B_fields_set16": "1 MiB, 8-byte fields, 16 separators"}
# A split on a set against the same split on one byte (";"), ours over ours:
# the most each set may cost. The 16-byte set is reported, not held.
SET_SHAPES = {"1MiB_8B_fields_set": 1.15, "1MiB_8B_fields_space": 1.3, "1MiB_8B_fields_set16": None}
MIB = 1 << 20
# The goals: GLib / ours for every split shape, instructions per byte of the
# counting and cutting passes over 1 MiB with one delimiter, and GLib / ours
# for trim and upper-casing. The report says which are met.
SPLIT_TARGET = {"cortex-a7": {shape: 2.0 for shape in SHAPES},
                "cortex-r5f": {shape: 1.5 for shape in SHAPES},
                "cortex-a53": {shape: 2.0 for shape in SHAPES},
                "cortex-a72": {shape: 2.0 for shape in SHAPES}}
# The short split, 64 bytes in 8 fields, on the NEON cores.
for cpu in ("cortex-a7", "cortex-a53", "cortex-a72"):
    SPLIT_TARGET[cpu]["64B_8B_fields"] = 1.9
PASS_TARGET = {"cortex-a7": 1.0, "cortex-r5f": 3.0, "cortex-a53": 0.5, "cortex-a72": 0.5}
# The C++ layer's split (kavo::split, the Fields freeing the block) against
# the C call it wraps, held by --check: the layer adds a few instructions a
# call, while the heap's layout moves the short split by about 0.5 %.
CXX_TARGET = 1.02
EDITOR_TARGET = {"cortex-a7": {"trim": 1.9, "upper": 4.1},
                 "cortex-r5f": {"trim": 1.9, "upper": 4.1},
                 "cortex-a53": {"upper": 4.0},
                 "cortex-a72": {"upper": 4.0}}
# What --check holds every commit to: 3 % under the GLib ratios of the
# commit that set them, so that a later change cannot lose what was won,
# while an update of glibc or GLib between machines does not fail the run.
# The pass targets are held as they are.
FLOORS = {
    "cortex-a7": {"64B_8B_fields": 1.71, "1MiB_8B_fields": 4.80, "1MiB_64B_fields": 2.71,
                  "1MiB_8B_fields_set": 4.63, "1MiB_8B_fields_space": 4.63,
                  "1MiB_8B_fields_set16": 4.11, "trim": 2.82, "upper": 19.3},
    "cortex-r5f": {"64B_8B_fields": 1.58, "1MiB_8B_fields": 3.63, "1MiB_64B_fields": 1.47,
                   "1MiB_8B_fields_set": 3.40, "1MiB_8B_fields_space": 3.40,
                   "1MiB_8B_fields_set16": 2.30, "trim": 1.59, "upper": 5.6},
}
# On arm64 the count does not depend on the model: both cores are held alike.
FLOORS["cortex-a53"] = FLOORS["cortex-a72"] = {
    "64B_8B_fields": 1.74, "1MiB_8B_fields": 4.84, "1MiB_64B_fields": 3.00,
    "1MiB_8B_fields_set": 4.72, "1MiB_8B_fields_space": 4.72, "1MiB_8B_fields_set16": 4.62,
    "trim": 1.33, "upper": 26.5}


def build_plugin(build):
    plugin = build / "insn_count_plugin.so"
    source = ROOT / "bench" / "insn_count_plugin.c"
    if not plugin.exists() or plugin.stat().st_mtime < source.stat().st_mtime:
        subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-shared", "-fPIC", str(source),
                        "-o", str(plugin)], check=True)
    return plugin


def triple(cpu):
    return ARCHES[CPUS[cpu][0]][0]


def count(plugin, run_triple, cpu, program, case, calls):
    with tempfile.NamedTemporaryFile(mode="r", suffix=".count") as out:
        env = dict(os.environ)
        if cpu:
            env["KAVO_QEMU_CPU"] = cpu
        subprocess.run([str(RUN), run_triple, "-plugin", f"{plugin},out={out.name}",
                        str(program), case, f"{calls:06d}"], check=True, env=env)
        return int(out.read())


def per_call_on(plugin, run_triple, cpu, program, case):
    """Instructions of one call of `case`; cpu None leaves the runner's default model."""
    long = "MiB_" in case or case.endswith("MiB") or case.startswith("engine/")
    few, more = (1, 3) if long else (10, 110)
    low = count(plugin, run_triple, cpu, program, case, few)
    high = count(plugin, run_triple, cpu, program, case, more)
    return (high - low) / (more - few)


def per_call(plugin, cpu, program, case):
    return per_call_on(plugin, triple(cpu), cpu, program, case)


def measure(cpus, root, level):
    plugin = build_plugin(root)
    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for cpu in cpus:
            build = levels.tree(root, level, CPUS[cpu][0])
            programs = ["insn_driver", "insn_stages", "insn_fields_checked", "insn_fields_unchecked"]
            for program in (build / "bench" / name for name in programs):
                env = dict(os.environ, KAVO_QEMU_CPU=cpu)
                listed = subprocess.run([str(RUN), triple(cpu), str(program), "list"], check=True,
                                        capture_output=True, text=True, env=env).stdout.split()
                for case in listed:
                    key = (cpu, program.name, case)
                    jobs[key] = pool.submit(per_call, plugin, cpu, program, case)
    counts = {}
    for (cpu, program, case), job in jobs.items():
        counts[(cpu, program, case)] = job.result()
    # The harness's own cost of one call, per program.
    result = {}
    for (cpu, program, case), value in counts.items():
        if case != "none":
            result[(cpu, case)] = value - counts[(cpu, program, "none")]
    return result


def fmt(value):
    if value >= 10e6:
        return f"{value / 1e6:.1f} M"
    if value >= 1e5:
        return f"{value / 1e6:.2f} M"
    return f"{value:,.0f}"


def report(counts, cpus, check):
    missed, failures = [], []
    for cpu in cpus:
        c = lambda case: counts[(cpu, case)]
        qemu = "qemu-aarch64" if CPUS[cpu][0] == "arm64" else "qemu-arm"
        print(f"\n### {CPUS[cpu][0]}: {qemu} -cpu {cpu} ({CPUS[cpu][1]}): instructions per call\n")
        print("| input (one `;` unless noted) | ours | GLib | floor | GLib / ours | ours / floor |")
        print("|---|---|---|---|---|---|")
        for shape in SHAPES:
            ours, glib = c(f"split/ours/{shape}"), c(f"split/glib/{shape}")
            floor = counts.get((cpu, f"split/floor/{shape}"))
            ratio = glib / ours
            print(f"| {SHAPE_NAMES[shape]} | {fmt(ours)} | {fmt(glib)} | "
                  f"{fmt(floor) if floor else '-'} | {ratio:.2f} | "
                  f"{f'{ours / floor:.2f}' if floor else '-'} |")
            if ratio < SPLIT_TARGET[cpu][shape]:
                missed.append(f"{cpu}: split {shape}: GLib / ours {ratio:.2f} "
                              f"< {SPLIT_TARGET[cpu][shape]}")
            if ratio < FLOORS.get(cpu, {}).get(shape, 0):
                failures.append(f"{cpu}: split {shape}: GLib / ours {ratio:.2f} "
                                f"< {FLOORS[cpu][shape]}")
        print(f"\nA split on a set against the same split on `;` ({cpu}): ours over ours\n")
        print("| input | ours | ours on `;` | set / one byte | at most |")
        print("|---|---|---|---|---|")
        one_byte = c("split/ours/1MiB_8B_fields")
        for shape, most in SET_SHAPES.items():
            ours = c(f"split/ours/{shape}")
            print(f"| {SHAPE_NAMES[shape]} | {fmt(ours)} | {fmt(one_byte)} | {ours / one_byte:.3f} | "
                  f"{most if most else '-'} |")
            if most and ours / one_byte > most:
                message = f"{cpu}: split {shape}: {ours / one_byte:.3f} times the split on ';' > {most}"
                missed.append(message)
                failures.append(message)
        if all((cpu, f"split/cxx/{shape}") in counts for shape in SHAPES):
            print(f"\nThe C++ layer ({cpu}): kavo::split against the C call it wraps\n")
            print("| input | C | C++ | C++ - C | C++ / C |")
            print("|---|---|---|---|---|")
            for shape in SHAPES:
                ours, cxx = c(f"split/ours/{shape}"), c(f"split/cxx/{shape}")
                print(f"| {SHAPE_NAMES[shape]} | {fmt(ours)} | {fmt(cxx)} | {cxx - ours:+,.0f} | "
                      f"{cxx / ours:.4f} |")
                if cxx / ours > CXX_TARGET:
                    failures.append(f"{cpu}: split {shape}: C++ / C {cxx / ours:.4f} > {CXX_TARGET}")
        print(f"\nThe checks of the C++ layer's accessors ({cpu}): every field of a split into "
              f"64 fields read, in a program built with the checks (the default) and with "
              f"KAVO_ASSERTIONS=0\n")
        print("| read | checked | unchecked | checked - unchecked | per field |")
        print("|---|---|---|---|---|")
        for read, name in (("range_for", "range-for (iterators)"),
                           ("indexed", "indexed loop to size() (operator[])"),
                           ("indexed_to_n", "indexed loop to a count of its own")):
            checked = c(f"fields/checked/{read}/64")
            unchecked = c(f"fields/unchecked/{read}/64")
            print(f"| {name} | {fmt(checked)} | {fmt(unchecked)} | "
                  f"{checked - unchecked:+,.0f} | {(checked - unchecked) / 64:+.2f} |")
        print()
        print("| operation, 1 MiB | ours | GLib | GLib / ours |")
        print("|---|---|---|---|")
        for editor in ("trim", "upper"):
            ours, glib = c(f"{editor}/ours/1MiB"), c(f"{editor}/glib/1MiB")
            print(f"| {editor} | {fmt(ours)} | {fmt(glib)} | {glib / ours:.2f} |")
            if glib / ours < EDITOR_TARGET[cpu].get(editor, 0):
                missed.append(f"{cpu}: {editor}: GLib / ours {glib / ours:.2f} "
                              f"< {EDITOR_TARGET[cpu][editor]}")
            if glib / ours < FLOORS.get(cpu, {}).get(editor, 0):
                failures.append(f"{cpu}: {editor}: GLib / ours {glib / ours:.2f} "
                                f"< {FLOORS[cpu][editor]}")

        print(f"\nWhere the split's instructions go ({cpu}), per call; per byte in brackets:\n")
        print("| input | length | working copy | count's copy | count pass | block fill | "
              "cut pass | field copies and the rest | split |")
        print("|---|---|---|---|---|---|---|---|---|")
        for shape in SHAPES:
            length = 64 if shape.startswith("64B") else MIB
            strlen = c(f"pass/length/{shape}")
            copy = c(f"stage/copy/{shape}") - strlen
            count_pass = c(f"pass/count/{shape}")
            count_copy = c(f"stage/count/{shape}") - strlen - count_pass
            fill = c(f"stage/fill/{shape}")
            cut = c(f"pass/cut/{shape}") - c(f"pass/memcpy/{shape}")
            split = c(f"split/ours/{shape}")
            rest = split - strlen - copy - count_copy - count_pass - fill - cut
            cell = lambda v: f"{fmt(v)} ({v / length:.2f})"
            print(f"| {SHAPE_NAMES[shape]} | {length} | {cell(copy)} | {cell(count_copy)} | "
                  f"{cell(count_pass)} | {cell(fill)} | {cell(cut)} | {cell(rest)} | "
                  f"{cell(split)} |")
            if length == MIB and shape not in SET_SHAPES:
                for name, value in (("count pass", count_pass), ("cut pass", cut)):
                    if value / length > PASS_TARGET.get(cpu, float("inf")):
                        message = (f"{cpu}: {name} {shape}: {value / length:.2f} "
                                   f"instructions per byte > {PASS_TARGET[cpu]}")
                        missed.append(message)
                        failures.append(message)
        print(f"\n(The string's length, taken once per split, is not in the stage columns; "
              f"the working copy and the count's copy each include their malloc, "
              f"zero fill, bounded copy and free.)")
        print(f"\nThe split against the calls it must make ({cpu}): two copies allocated, "
              f"zero-filled and filled, one freed; the block allocated and zero-filled; "
              f"one bounded copy per field; the working copy freed. Beyond them: the "
              f"length, the engine's choice, the set, the count and cut passes and the "
              f"field loop with its checks.\n")
        print("| input | split | required calls | beyond them | engine choice | set | length "
              "| count pass | cut pass | field loop and the rest | split / required |")
        print("|---|---|---|---|---|---|---|---|---|---|---|")
        engine = c("pass/engine")
        for shape in SHAPES:
            split, required = c(f"split/ours/{shape}"), c(f"stage/required/{shape}")
            # Each pass case builds its own set with the engine's choice.
            built = c(f"pass/set/{shape}")
            parts = [engine, built - engine, c(f"pass/length/{shape}") - engine,
                     c(f"pass/count/{shape}") - built,
                     c(f"pass/cut/{shape}") - c(f"pass/memcpy/{shape}") - built]
            rest = split - required - sum(parts)
            print(f"| {SHAPE_NAMES[shape]} | {fmt(split)} | {fmt(required)} | "
                  f"{fmt(split - required)} | " + " | ".join(fmt(v) for v in parts + [rest]) +
                  f" | {split / required:.3f} |")

        print(f"\nEach engine on its own over 1 MiB of 8-byte fields ({cpu}), "
              f"instructions per byte; the counts by the set method each engine takes:\n")
        count_shapes = ["1MiB_8B_fields"] + list(SET_SHAPES)
        print("| engine | count `;` | count `\" ,\"` | count whitespace | count 16 separators "
              "| cut `;` | upper | length |")
        print("|---|---|---|---|---|---|---|---|")
        copy = c("pass/memcpy/1MiB_8B_fields")
        for engine in ("sse2", "neon", "simd32", "words", "bytes"):
            if (cpu, f"engine/{engine}/cut") not in counts:
                continue
            cells = [c(f"engine/{engine}/count/{shape}") for shape in count_shapes]
            cells += [c(f"engine/{engine}/cut") - copy, c(f"engine/{engine}/upper") - copy,
                      c(f"engine/{engine}/length")]
            print(f"| {engine} | " + " | ".join(f"{v / MIB:.2f}" for v in cells) + " |")
    print("\ntargets: " + ("all met" if not missed else "missed:\n  " + "\n  ".join(missed)))
    if check:
        print("check against the floors: " +
              ("passed" if not failures else "FAILED:\n  " + "\n  ".join(failures)))
    return 1 if check and failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--arch", action="append", choices=sorted(ARCHES),
                        help="architecture (default: all)")
    parser.add_argument("--check", action="store_true",
                        help="fail if a ratio falls under its floor or a pass misses its target")
    parser.add_argument("--cpu", action="append", choices=sorted(CPUS),
                        help="CPU model (default: every model of the architectures)")
    parser.add_argument("--level", choices=levels.LEVELS, default=levels.DEBIAN_LEVEL,
                        help="the level of the trees measured (default: O2)")
    parser.add_argument("--builds", type=pathlib.Path, default=ROOT / "build" / "levels",
                        help="folder holding bench/levels.py's trees (default: build/levels)")
    parser.add_argument("--raw", type=pathlib.Path,
                        help="also write every count, unrounded, to this file: "
                             "CPU, case and instructions per call, tab-separated, "
                             "for comparing two builds")
    args = parser.parse_args()
    arches = args.arch or list(ARCHES)
    cpus = args.cpu or [cpu for cpu in CPUS if CPUS[cpu][0] in arches]
    counts = measure(cpus, args.builds.resolve(), args.level)
    if args.raw:
        with open(args.raw, "w") as raw:
            for (cpu, case), value in sorted(counts.items()):
                raw.write(f"{cpu}\t{case}\t{value:.1f}\n")
    sys.exit(report(counts, cpus, args.check))


if __name__ == "__main__":
    main()
