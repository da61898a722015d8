#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Instructions per call at the levels that ship, ours against GLib and the floor.

usage: bench/arm_counts.py [--level O2|Os|O3 ...] [--cpu MODEL ...] [--no-build]
                          [--check] [--write] [--raw FILE]

Each level's trees are built by bench/levels.py as Debian builds a package
(dpkg-buildflags; -Os and -O3 in place of its -O2), in build/levels, unless
--no-build. ARM cores are counted under qemu-user with a counting plugin
(insn_count_plugin.c, built here for the host); x86_64 by callgrind. Every
case runs once with a few calls and once with more; the difference divided
by the extra calls is the exact count of one call, and the harness's own
cost per call (case "none") is taken off. Counts do not depend on the load
of the machine.

The report is printed in blocks, each the text between the markers
"<!-- arm_counts.py: NAME -->" and "<!-- end arm_counts.py: NAME -->" of
bench/README.md (and of README.md for the headline):
  --write   puts the blocks into the pages;
  --check   fails if a ratio falls under its floor, a bounded answer costs
            more than its bound, or a page's block differs from the report
            (every level and model must then be measured).
"""
import argparse
import concurrent.futures
import difflib
import os
import pathlib
import re
import subprocess
import sys
import tempfile

import levels

ROOT = pathlib.Path(__file__).resolve().parent.parent
RUN = ROOT / "cmake" / "qemu-run"
PAGES = {"bench": ROOT / "bench" / "README.md", "readme": ROOT / "README.md"}
# Per model: its Debian architecture, the cross triple (None: the host, by
# callgrind) and a note. qemu counts instructions, not cycles, so one model
# per kind of core does: the Cortex-A72 counts exactly what the A53 does.
CPUS = {"cortex-a7": ("armhf", "arm-linux-gnueabihf", "NEON"),
        "cortex-r5f": ("armhf", "arm-linux-gnueabihf", "no NEON"),
        "cortex-a53": ("arm64", "aarch64-linux-gnu", "NEON"),
        "x86_64": ("amd64", None, "SSE2, callgrind")}
CPU_NAMES = {"cortex-a7": "Cortex-A7", "cortex-r5f": "Cortex-R5F", "cortex-a53": "Cortex-A53",
             "x86_64": "x86_64"}
LEVEL_NAMES = {"O2": "`-O2` (Debian's flags)", "Os": "`-Os`", "O3": "`-O3`"}
# The levels that ship: held by --check and reported in full.
SHIPPED = ("O2", "Os")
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
# Answers that cost no more than they read, ours against GLib: at most
# BOUND instructions for the prefix tests, at every level.
BOUNDED = {"prefix/{}/4MiB_blank_str": "prefix test, str 4 MiB of spaces then `x`, prefix `ab`",
           "prefix/{}/4MiB_prefix": "prefix test, str `ab`, prefix 4 MiB of `a`",
           "trim/{}/1MiB_nothing_to_trim": "trim, 1 MiB with nothing to trim"}
BOUND = 2000
# The goals, GLib / ours, per model and level; the report says which are
# met. "all" is every split shape.
GOALS = {("cortex-a7", "O2"): {"64B_8B_fields": 1.75}, ("cortex-a7", "Os"): {"64B_8B_fields": 1.65},
         ("cortex-a53", "O2"): {"64B_8B_fields": 1.75}, ("cortex-a53", "Os"): {"64B_8B_fields": 1.65},
         ("cortex-r5f", "O2"): {shape: 1.5 for shape in SHAPES},
         ("cortex-r5f", "Os"): {shape: 1.5 for shape in SHAPES},
         ("x86_64", "O2"): {"64B_8B_fields": 2.0}}
# Instructions per byte of the counting and cutting passes over 1 MiB with
# one delimiter.
PASS_TARGET = {"cortex-a7": 1.0, "cortex-r5f": 3.0, "cortex-a53": 0.5}
# The C++ layer's split (kavo::split, the Fields freeing the block) against
# the C call it wraps, held by --check: the layer adds a few instructions a
# call, while the heap's layout moves the short split by about 0.5 %.
CXX_TARGET = 1.02
# What --check holds the shipped levels to: 3 % under the GLib ratios of
# the commit that set them, so that a later change cannot lose what was
# won, while an update of glibc or GLib between machines does not fail the
# run on its own (the pages' blocks then differ, and say so).
FLOORS = {
    ("cortex-a7", "O2"): {"64B_8B_fields": 1.54, "1MiB_8B_fields": 4.08, "1MiB_64B_fields": 2.44,
                          "1MiB_8B_fields_set": 3.99, "1MiB_8B_fields_space": 3.99,
                          "1MiB_8B_fields_set16": 3.62, "trim": 2.82, "upper": 19.3},
    ("cortex-a7", "Os"): {"64B_8B_fields": 1.57, "1MiB_8B_fields": 4.25, "1MiB_64B_fields": 2.48,
                          "1MiB_8B_fields_set": 4.14, "1MiB_8B_fields_space": 4.14,
                          "1MiB_8B_fields_set16": 3.72, "trim": 2.82, "upper": 19.3},
    ("cortex-r5f", "O2"): {"64B_8B_fields": 1.41, "1MiB_8B_fields": 3.21, "1MiB_64B_fields": 1.38,
                           "1MiB_8B_fields_set": 3.00, "1MiB_8B_fields_space": 3.00,
                           "1MiB_8B_fields_set16": 2.12, "trim": 1.59, "upper": 5.6},
    ("cortex-r5f", "Os"): {"64B_8B_fields": 1.43, "1MiB_8B_fields": 3.30, "1MiB_64B_fields": 1.38,
                           "1MiB_8B_fields_set": 2.93, "1MiB_8B_fields_space": 2.93,
                           "1MiB_8B_fields_set16": 2.10, "trim": 1.59, "upper": 5.1},
    ("cortex-a53", "O2"): {"64B_8B_fields": 1.53, "1MiB_8B_fields": 4.05, "1MiB_64B_fields": 2.63,
                           "1MiB_8B_fields_set": 3.95, "1MiB_8B_fields_space": 3.95,
                           "1MiB_8B_fields_set16": 3.87, "trim": 1.33, "upper": 26.6},
    ("cortex-a53", "Os"): {"64B_8B_fields": 1.53, "1MiB_8B_fields": 4.11, "1MiB_64B_fields": 2.62,
                           "1MiB_8B_fields_set": 4.00, "1MiB_8B_fields_space": 4.00,
                           "1MiB_8B_fields_set16": 3.92, "trim": 1.33, "upper": 23.9},
}


def build_plugin(build):
    plugin = build / "insn_count_plugin.so"
    source = ROOT / "bench" / "insn_count_plugin.c"
    if not plugin.exists() or plugin.stat().st_mtime < source.stat().st_mtime:
        build.mkdir(parents=True, exist_ok=True)
        subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-shared", "-fPIC", str(source),
                        "-o", str(plugin)], check=True)
    return plugin


def triple(cpu):
    return CPUS[cpu][1]


def count(plugin, run_triple, cpu, program, case, calls):
    if run_triple is None:
        run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                              str(program), case, f"{calls:06d}"],
                             check=True, capture_output=True, text=True)
        return int(re.search(r"Collected : (\d+)", run.stderr).group(1))
    with tempfile.NamedTemporaryFile(mode="r", suffix=".count") as out:
        env = dict(os.environ)
        if cpu:
            env["KAVO_QEMU_CPU"] = cpu
        subprocess.run([str(RUN), run_triple, "-plugin", f"{plugin},out={out.name}",
                        str(program), case, f"{calls:06d}"], check=True, env=env)
        return int(out.read())


def per_call_on(plugin, run_triple, cpu, program, case):
    """Instructions of one call of `case`; cpu None leaves the runner's default model."""
    # A prefix test on 4 MiB reads a few bytes: it is called as often as a
    # short case, so that the harness's few instructions of variation
    # between runs are spread over many calls.
    long = ("MiB" in case and not case.startswith("prefix/")) or case.startswith("engine/")
    few, more = (1, 3) if long else (10, 110)
    low = count(plugin, run_triple, cpu, program, case, few)
    high = count(plugin, run_triple, cpu, program, case, more)
    return (high - low) / (more - few)


def per_call(plugin, cpu, program, case):
    return per_call_on(plugin, triple(cpu), cpu, program, case)


# What the headline, the shapes and the bounds read: all that is counted on
# x86_64 and at -O3; the tables of every stage, pass and engine are for the
# levels that ship, on ARM.
SUMMARY_CASE = re.compile(r"split/(ours|glib)/|prefix/|trim/(ours|glib)/1MiB_nothing_to_trim$|none$")


def in_full(cpu, level):
    return triple(cpu) is not None and level in SHIPPED


def programs_of(cpu, level):
    if not in_full(cpu, level):
        return ["insn_driver"]
    return ["insn_driver", "insn_stages", "insn_fields_checked", "insn_fields_unchecked"]


def wanted(cpu, level, case):
    return in_full(cpu, level) or SUMMARY_CASE.match(case) is not None


def list_cases(cpu, program):
    command = [str(program), "list"]
    env = dict(os.environ)
    if triple(cpu) is not None:
        command = [str(RUN), triple(cpu)] + command
        env["KAVO_QEMU_CPU"] = cpu
    return subprocess.run(command, check=True, capture_output=True, text=True, env=env).stdout.split()


def measure(cpus, root, level_list):
    """{(level, cpu, case): instructions per call}, the harness's cost taken off."""
    plugin = build_plugin(root)
    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for level in level_list:
            for cpu in cpus:
                build = levels.tree(root, level, CPUS[cpu][0])
                for program in (build / "bench" / name for name in programs_of(cpu, level)):
                    for case in filter(lambda case: wanted(cpu, level, case), list_cases(cpu, program)):
                        key = (level, cpu, program.name, case)
                        jobs[key] = pool.submit(per_call, plugin, cpu, program, case)
    counts = {key: job.result() for key, job in jobs.items()}
    result = {}
    for (level, cpu, program, case), value in counts.items():
        if case != "none":
            result[(level, cpu, case)] = value - counts[(level, cpu, program, "none")]
    return result


def text_sizes(root, level_list):
    """{(arch, level): bytes of libkavo_string.so's .text}."""
    tools = {"armhf": "arm-linux-gnueabihf-size", "arm64": "aarch64-linux-gnu-size", "amd64": "size"}
    sizes = {}
    for level in level_list:
        for arch, tool in tools.items():
            library = levels.tree(root, level, arch) / "lib" / "libkavo_string.so"
            listing = subprocess.run([tool, "-A", str(library)], check=True, capture_output=True,
                                     text=True).stdout
            sizes[(arch, level)] = int(re.search(r"^\.text\s+(\d+)", listing, re.M).group(1))
    return sizes


def fmt(value):
    if value >= 10e6:
        return f"{value / 1e6:.1f} M"
    if value >= 1e5:
        return f"{value / 1e6:.2f} M"
    return f"{value:,.0f}"


class Report:
    """The blocks of the report, and what --check found."""

    def __init__(self, counts, cpus, level_list):
        self.counts, self.cpus, self.levels = counts, cpus, level_list
        self.blocks = {}
        self.missed, self.failures = [], []

    def c(self, level, cpu, case):
        return self.counts[(level, cpu, case)]

    def ratio(self, level, cpu, shape):
        return self.c(level, cpu, f"split/glib/{shape}") / self.c(level, cpu, f"split/ours/{shape}")

    def headline(self):
        lines = ["| 64-byte split (8-byte fields), GLib ÷ ours | " +
                 " | ".join(LEVEL_NAMES[level] for level in self.levels) + " |",
                 "|---|" + "---|" * len(self.levels)]
        for cpu in self.cpus:
            lines.append(f"| {CPU_NAMES[cpu]} ({CPUS[cpu][2]}) | " +
                         " | ".join(f"{self.ratio(level, cpu, '64B_8B_fields'):.2f}"
                                    for level in self.levels) + " |")
        return "\n".join(lines)

    def shapes(self):
        out = []
        for level in self.levels:
            out.append(f"At {LEVEL_NAMES[level]}, GLib ÷ ours:\n")
            out.append("| split input (one `;` unless noted) | " +
                       " | ".join(CPU_NAMES[cpu] for cpu in self.cpus) + " |")
            out.append("|---|" + "---|" * len(self.cpus))
            for shape in SHAPES:
                out.append(f"| {SHAPE_NAMES[shape]} | " +
                           " | ".join(f"{self.ratio(level, cpu, shape):.2f}" for cpu in self.cpus) + " |")
            out.append("")
        return "\n".join(out).rstrip()

    def bounds(self):
        out = ["| answer | core | " + " | ".join(f"{LEVEL_NAMES[level]}: ours | GLib"
                                                 for level in self.levels) + " |",
               "|---|---|" + "---|---|" * len(self.levels)]
        for pattern, name in BOUNDED.items():
            for cpu in self.cpus:
                cells = []
                for level in self.levels:
                    ours = self.c(level, cpu, pattern.format("ours"))
                    cells += [fmt(ours), fmt(self.c(level, cpu, pattern.format("glib")))]
                    if pattern.startswith("prefix") and ours > BOUND:
                        message = (f"{cpu} at -{level}: {name}: {ours:,.0f} instructions "
                                   f"> {BOUND}")
                        self.missed.append(message)
                        self.failures.append(message)
                out.append(f"| {name} | {CPU_NAMES[cpu]} | " + " | ".join(cells) + " |")
        return "\n".join(out)

    def goals(self):
        out = ["| goal | figure | |", "|---|---|---|"]
        for (cpu, level), goals in GOALS.items():
            if cpu not in self.cpus or level not in self.levels:
                continue
            for shape, goal in goals.items():
                ratio = self.ratio(level, cpu, shape)
                met = ratio >= goal
                out.append(f"| {CPU_NAMES[cpu]}, {LEVEL_NAMES[level]}, split {SHAPE_NAMES[shape]}: "
                           f"GLib ÷ ours ≥ {goal} | {ratio:.2f} | {'met' if met else 'missed'} |")
                if not met:
                    self.missed.append(f"{cpu} at -{level}: split {shape}: GLib / ours "
                                       f"{ratio:.2f} < {goal}")
        return "\n".join(out)

    def floors(self):
        for (cpu, level), floors in FLOORS.items():
            if cpu not in self.cpus or level not in self.levels:
                continue
            for name, floor in floors.items():
                if name in ("trim", "upper"):
                    ratio = self.c(level, cpu, f"{name}/glib/1MiB") / self.c(level, cpu, f"{name}/ours/1MiB")
                else:
                    ratio = self.ratio(level, cpu, name)
                if ratio < floor:
                    self.failures.append(f"{cpu} at -{level}: {name}: GLib / ours {ratio:.2f} "
                                         f"< {floor}")

    def text(self, sizes):
        arches = ("armhf", "arm64", "amd64")
        out = ["| `.text` of `libkavo_string.so`, bytes | " +
               " | ".join(LEVEL_NAMES[level] for level in self.levels) + " |",
               "|---|" + "---|" * len(self.levels)]
        for arch in arches:
            out.append(f"| {arch} | " + " | ".join(f"{sizes[(arch, level)]:,}" for level in self.levels)
                       + " |")
        return "\n".join(out)

    def detail(self, level):
        """Every table of one level, for the ARM cores."""
        out = []
        p = lambda line="": out.append(line)
        for cpu in self.cpus:
            if triple(cpu) is None:
                continue
            c = lambda case: self.c(level, cpu, case)
            arch = CPUS[cpu][0]
            qemu = "qemu-aarch64" if arch == "arm64" else "qemu-arm"
            p(f"#### {arch}: {qemu} -cpu {cpu} ({CPUS[cpu][2]}): instructions per call")
            p()
            p("| input (one `;` unless noted) | ours | GLib | floor | GLib / ours | ours / floor |")
            p("|---|---|---|---|---|---|")
            for shape in SHAPES:
                ours, glib = c(f"split/ours/{shape}"), c(f"split/glib/{shape}")
                floor = self.counts.get((level, cpu, f"split/floor/{shape}"))
                p(f"| {SHAPE_NAMES[shape]} | {fmt(ours)} | {fmt(glib)} | "
                  f"{fmt(floor) if floor else '-'} | {glib / ours:.2f} | "
                  f"{f'{ours / floor:.2f}' if floor else '-'} |")
            p()
            p(f"A split on a set against the same split on `;` ({cpu}): ours over ours")
            p()
            p("| input | ours | ours on `;` | set / one byte | at most |")
            p("|---|---|---|---|---|")
            one_byte = c("split/ours/1MiB_8B_fields")
            for shape, most in SET_SHAPES.items():
                ours = c(f"split/ours/{shape}")
                p(f"| {SHAPE_NAMES[shape]} | {fmt(ours)} | {fmt(one_byte)} | {ours / one_byte:.3f} | "
                  f"{most if most else '-'} |")
                if most and ours / one_byte > most:
                    message = (f"{cpu} at -{level}: split {shape}: {ours / one_byte:.3f} times "
                               f"the split on ';' > {most}")
                    self.missed.append(message)
                    self.failures.append(message)
            p()
            p(f"The C++ layer ({cpu}): kavo::split against the C call it wraps")
            p()
            p("| input | C | C++ | C++ / C |")
            p("|---|---|---|---|")
            for shape in SHAPES:
                ours, cxx = c(f"split/ours/{shape}"), c(f"split/cxx/{shape}")
                p(f"| {SHAPE_NAMES[shape]} | {fmt(ours)} | {fmt(cxx)} | {cxx / ours:.3f} |")
                if cxx / ours > CXX_TARGET:
                    self.failures.append(f"{cpu} at -{level}: split {shape}: C++ / C "
                                         f"{cxx / ours:.4f} > {CXX_TARGET}")
            p()
            p(f"The checks of the C++ layer's accessors ({cpu}): every field of a split into "
              f"64 fields read, in a program built with the checks (the default) and with "
              f"KAVO_ASSERTIONS=0")
            p()
            p("| read | checked | unchecked | checked - unchecked, per field |")
            p("|---|---|---|---|")
            for read, name in (("range_for", "range-for (iterators)"),
                               ("indexed", "indexed loop to size() (operator[])"),
                               ("indexed_to_n", "indexed loop to a count of its own")):
                checked = c(f"fields/checked/{read}/64")
                unchecked = c(f"fields/unchecked/{read}/64")
                p(f"| {name} | {fmt(checked)} | {fmt(unchecked)} | {(checked - unchecked) / 64:+.1f} |")
            p()
            p("| operation, 1 MiB | ours | GLib | GLib / ours |")
            p("|---|---|---|---|")
            for editor in ("trim", "upper"):
                ours, glib = c(f"{editor}/ours/1MiB"), c(f"{editor}/glib/1MiB")
                p(f"| {editor} | {fmt(ours)} | {fmt(glib)} | {glib / ours:.2f} |")
            p()
            p(f"Where the split's instructions go ({cpu}), per call; per byte in brackets:")
            p()
            p("| input | length | working copy | count's copy | count pass | block fill | "
              "cut pass | field copies and the rest | split |")
            p("|---|---|---|---|---|---|---|---|---|")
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
                p(f"| {SHAPE_NAMES[shape]} | {length} | {cell(copy)} | {cell(count_copy)} | "
                  f"{cell(count_pass)} | {cell(fill)} | {cell(cut)} | {cell(rest)} | "
                  f"{cell(split)} |")
                if length == MIB and shape not in SET_SHAPES:
                    for name, value in (("count pass", count_pass), ("cut pass", cut)):
                        if value / length > PASS_TARGET.get(cpu, float("inf")):
                            message = (f"{cpu} at -{level}: {name} {shape}: {value / length:.2f} "
                                       f"instructions per byte > {PASS_TARGET[cpu]}")
                            self.missed.append(message)
                            self.failures.append(message)
            p()
            p("(The string's length, taken once per split, is not in the stage columns; "
              "the working copy and the count's copy each include their malloc, "
              "zero fill, bounded copy and free.)")
            p()
            p(f"The split against the calls it must make ({cpu}): two copies allocated, "
              f"zero-filled and filled, one freed; the block allocated and zero-filled; "
              f"one bounded copy per field; the working copy freed. Beyond them: the "
              f"length, the engine's choice, the set, the count and cut passes and the "
              f"field loop with its checks.")
            p()
            p("| input | split | required calls | beyond them | engine choice | set | length "
              "| count pass | cut pass | field loop and the rest | split / required |")
            p("|---|---|---|---|---|---|---|---|---|---|---|")
            engine = c("pass/engine")
            for shape in SHAPES:
                split, required = c(f"split/ours/{shape}"), c(f"stage/required/{shape}")
                # Each pass case builds its own set with the engine's choice.
                built = c(f"pass/set/{shape}")
                parts = [engine, built - engine, c(f"pass/length/{shape}") - engine,
                         c(f"pass/count/{shape}") - built,
                         c(f"pass/cut/{shape}") - c(f"pass/memcpy/{shape}") - built]
                rest = split - required - sum(parts)
                p(f"| {SHAPE_NAMES[shape]} | {fmt(split)} | {fmt(required)} | "
                  f"{fmt(split - required)} | " + " | ".join(fmt(v) for v in parts + [rest]) +
                  f" | {split / required:.3f} |")
            p()
            p(f"Each engine on its own over 1 MiB of 8-byte fields ({cpu}), "
              f"instructions per byte; the counts by the set method each engine takes:")
            p()
            count_shapes = ["1MiB_8B_fields"] + list(SET_SHAPES)
            p("| engine | count `;` | count `\" ,\"` | count whitespace | count 16 separators "
              "| cut `;` | upper | length |")
            p("|---|---|---|---|---|---|---|---|")
            copy = c("pass/memcpy/1MiB_8B_fields")
            for engine_name in ("sse2", "neon", "simd32", "words", "bytes"):
                if (level, cpu, f"engine/{engine_name}/cut") not in self.counts:
                    continue
                cells = [c(f"engine/{engine_name}/count/{shape}") for shape in count_shapes]
                cells += [c(f"engine/{engine_name}/cut") - copy, c(f"engine/{engine_name}/upper") - copy,
                          c(f"engine/{engine_name}/length")]
                p(f"| {engine_name} | " + " | ".join(f"{v / MIB:.2f}" for v in cells) + " |")
            p()
        return "\n".join(out).rstrip()

    def make(self, sizes):
        self.blocks["headline"] = self.headline()
        self.blocks["shapes"] = self.shapes()
        self.blocks["bounds"] = self.bounds()
        self.blocks["goals"] = self.goals()
        self.blocks["text"] = self.text(sizes)
        for level in self.levels:
            if level in SHIPPED:
                self.blocks[f"detail-{level}"] = self.detail(level)
        self.floors()

    def print(self):
        for name, block in self.blocks.items():
            print(f"<!-- arm_counts.py: {name} -->\n{block}\n<!-- end arm_counts.py: {name} -->\n")
        print("targets: " + ("all met" if not self.missed else "missed:\n  " + "\n  ".join(self.missed)))


def block_pattern(tool, name):
    """A block's markers and what lies between them (group "text", with the
    newline before the end marker); an empty block has none."""
    return re.compile(rf"(?P<start><!-- {re.escape(tool)}: (?P<name>{name}) -->\n)(?P<text>.*?)"
                      rf"(?P<end><!-- end {re.escape(tool)}: (?P=name) -->)", re.S)


def page_blocks(text, tool="arm_counts.py"):
    """{name: text} of the blocks that `tool` writes in a page."""
    return {m["name"]: m["text"].removesuffix("\n")
            for m in block_pattern(tool, r"[\w-]+").finditer(text)}


def write_pages(blocks, tool="arm_counts.py", pages=PAGES.values()):
    """Puts each block of `blocks` where a page has its markers."""
    for page in pages:
        text = page.read_text()
        for name in page_blocks(text, tool):
            if name not in blocks:
                sys.exit(f"{tool}: {page} has a block '{name}' that the report lacks")
            text = block_pattern(tool, re.escape(name)).sub(
                lambda m: m["start"] + blocks[name] + "\n" + m["end"], text)
        page.write_text(text)
        print(f"wrote {os.path.relpath(page, ROOT)}", file=sys.stderr)


NUMBER = re.compile(r"-?\d[\d,]*(?:\.\d+)?")


# A call's instructions that vary with where its strings lie in memory: a
# short call's count may move by this many between environments.
SHORT_CALL = 1000
SHORT_CALL_SPREAD = 16


def same_figures(page, measured):
    """Whether two texts of a block agree: the same words, and every figure
    within one unit of its last place or 0.5 % of the page's. A run's count
    varies by a few instructions a hundred calls (where qemu and the loader
    place the guest's memory), which moves a rounded figure by one at most.
    A count under SHORT_CALL instructions, a few string calls, may move by
    SHORT_CALL_SPREAD: glibc's string functions take their paths by where
    a string lies in its page."""
    if NUMBER.sub("#", page) != NUMBER.sub("#", measured):
        return False
    for shown, found in zip(NUMBER.findall(page), NUMBER.findall(measured)):
        a, b = float(shown.replace(",", "")), float(found.replace(",", ""))
        unit = 10.0 ** -len(shown.split(".")[1]) if "." in shown else 1.0
        spread = max(unit, 0.005 * abs(a))
        if "." not in shown and abs(a) < SHORT_CALL:
            spread = max(spread, SHORT_CALL_SPREAD)
        if abs(a - b) > spread + 1e-9:
            return False
    return True


def compare_pages(blocks):
    """A message for each page block that differs from the report."""
    differences = []
    for page in PAGES.values():
        found = page_blocks(page.read_text())
        if not found:
            differences.append(f"{page.relative_to(ROOT)}: no arm_counts.py block")
        for name, text in found.items():
            if name in blocks and same_figures(text, blocks[name]):
                continue
            diff = "\n".join(difflib.unified_diff(text.splitlines(), blocks.get(name, "").splitlines(),
                                                  f"{page.relative_to(ROOT)} ({name})", "measured",
                                                  lineterm=""))
            differences.append(diff)
    return differences


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--level", action="append", choices=levels.LEVELS,
                        help="optimisation level (default: all)")
    parser.add_argument("--cpu", action="append", choices=list(CPUS),
                        help="CPU model (default: every model)")
    parser.add_argument("--no-build", action="store_true",
                        help="measure the trees as they are, without building them first")
    parser.add_argument("--check", action="store_true",
                        help="fail if a ratio falls under its floor, a bound is exceeded, "
                             "or a page's block differs from the report")
    parser.add_argument("--write", action="store_true", help="put the report's blocks into the pages")
    parser.add_argument("--builds", type=pathlib.Path, default=ROOT / "build" / "levels",
                        help="folder of bench/levels.py's trees (default: build/levels)")
    parser.add_argument("--raw", type=pathlib.Path,
                        help="also write every count, unrounded, to this file: level, CPU, "
                             "case and instructions per call, tab-separated")
    args = parser.parse_args()
    level_list = args.level or list(levels.LEVELS)
    cpus = args.cpu or list(CPUS)
    root = args.builds.resolve()
    if not args.no_build:
        for level in level_list:
            for arch in sorted({CPUS[cpu][0] for cpu in cpus} | {"armhf", "arm64", "amd64"}):
                levels.configure_and_build(root, level, arch)
    counts = measure(cpus, root, level_list)
    if args.raw:
        with open(args.raw, "w") as raw:
            for (level, cpu, case), value in sorted(counts.items()):
                raw.write(f"{level}\t{cpu}\t{case}\t{value:.1f}\n")
    report = Report(counts, cpus, level_list)
    report.make(text_sizes(root, level_list))
    report.print()
    if args.write:
        write_pages(report.blocks)
    status = 0
    if args.check:
        if report.failures:
            print("check against the floors and bounds: FAILED:\n  " + "\n  ".join(report.failures))
            status = 1
        else:
            print("check against the floors and bounds: passed")
        differences = compare_pages(report.blocks)
        if differences:
            print("the pages' figures differ from the bench's (bench/arm_counts.py --write "
                  "updates them):\n" + "\n".join(differences))
            status = 1
        else:
            print("the pages' figures: as measured")
    sys.exit(status)


if __name__ == "__main__":
    main()
