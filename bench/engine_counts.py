#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Instructions per byte of each scanning engine, on any architecture with a preset.

usage: bench/engine_counts.py [--write] PRESET ...     e.g. armel riscv64 armhf arm64

--write also puts the table into bench/README.md, between the markers
"<!-- engine_counts.py: engines -->" and "<!-- end engine_counts.py: engines -->".

Builds insn_stages for each preset in build/<preset>-engines and counts, under
qemu-user with the counting plugin, the passes of every engine the emulated
CPU runs over 1 MiB of 8-byte fields (the cut and upper-casing without the
copy they work on). Shows what the portable words gain over the bytes where
no vector engine exists, and what the vector engines gain over both.
"""
import pathlib
import re
import subprocess
import sys

import arm_counts

ROOT = arm_counts.ROOT
MIB = 1 << 20
ENGINES = ("sse2", "neon", "simd32", "words", "bytes")


def build(preset):
    build_dir = ROOT / "build" / f"{preset}-engines"
    subprocess.run(["cmake", "--preset", preset, "-B", str(build_dir), "-DKAVO_BUILD_BENCH=ON",
                    "-DKAVO_BUILD_TESTS=OFF", "-DKAVO_BUILD_EXAMPLES=OFF"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(build_dir), "--target", "insn_stages", "-j2"],
                   check=True, stdout=subprocess.DEVNULL)
    cache = (build_dir / "CMakeCache.txt").read_text()
    toolchain = re.search(r"^CMAKE_TOOLCHAIN_FILE:\w+=(.*)$", cache, re.M).group(1)
    triple = re.search(r"set\(KAVO_TARGET_TRIPLE (\S+)\)", pathlib.Path(toolchain).read_text()).group(1)
    return build_dir / "bench" / "insn_stages", triple


def main():
    presets = sys.argv[1:]
    write = bool(presets) and presets[0] == "--write"
    if write:
        presets = presets[1:]
    if not presets:
        sys.exit(__doc__)
    lines = table(presets)
    print("\n".join(lines))
    if write:
        arm_counts.write_pages({"engines": "\n".join(lines)}, "engine_counts.py",
                               [arm_counts.PAGES["bench"]])


def table(presets):
    plugin = arm_counts.build_plugin(ROOT / "build")
    lines = ["| architecture | engine | count | cut | upper | length |", "|---|---|---|---|---|---|"]
    for preset in presets:
        program, triple = build(preset)
        run = lambda case: arm_counts.per_call_on(plugin, triple, None, program, case)
        listed = subprocess.run([str(arm_counts.RUN), triple, str(program), "list"], check=True,
                                capture_output=True, text=True).stdout.split()
        none = run("none")
        copy = run("pass/memcpy/1MiB_8B_fields") - none
        for engine in ENGINES:
            if f"engine/{engine}/count/1MiB_8B_fields" not in listed:
                continue
            value = lambda pass_: run(f"engine/{engine}/{pass_}") - none
            cells = [value("count/1MiB_8B_fields"), value("cut") - copy, value("upper") - copy, value("length")]
            lines.append(f"| {preset} | {engine} | " + " | ".join(f"{v / MIB:.2f}" for v in cells) + " |")
    return lines


if __name__ == "__main__":
    main()
