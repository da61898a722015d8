#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the benchmarks and prints the ratio table.

usage: bench/ratios.py [--write] BUILD_DIR [extra google-benchmark flags...]

BUILD_DIR is a tree of bench/levels.py, such as build/levels/O2/amd64.
--write also puts the tables into bench/README.md, between the markers
"<!-- ratios.py: x86_64 -->" and "<!-- end ratios.py: x86_64 -->".

Times are the fastest of 9 repetitions, run in random order: the machine's
other tenants slow some repetitions down, never speed one up. For each split input:
GLib's time over ours (above 1: ours is faster) and ours over the one-pass
floor; the peak heap bytes of one split come from split_peak_bytes. The
other operations show GLib's time over ours.
"""
import contextlib
import io
import json
import subprocess
import sys

import arm_counts


def run(build, extra):
    command = [f"{build}/bench/string_bench", "--benchmark_format=json",
               "--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
               "--benchmark_min_time=0.1"] + extra
    report = json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
    times = {}
    for entry in report["benchmarks"]:
        if entry.get("run_type", "iteration") != "iteration":
            continue
        name = entry.get("run_name", entry["name"])
        ns = entry["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[entry["time_unit"]]
        times[name] = min(ns, times.get(name, ns))
    peaks = json.loads(subprocess.run([f"{build}/bench/split_peak_bytes"], check=True,
                                      capture_output=True, text=True).stdout)
    return times, peaks


def nice(ns):
    for unit, scale in (("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def main():
    arguments = sys.argv[1:]
    write = bool(arguments) and arguments[0] == "--write"
    if write:
        arguments = arguments[1:]
    if not arguments:
        sys.exit(__doc__)
    build, extra = arguments[0], arguments[1:]
    if write:
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            report(build, extra)
        sys.stdout.write(printed.getvalue())
        arm_counts.write_pages({"x86_64": printed.getvalue().strip()}, "ratios.py",
                               [arm_counts.PAGES["bench"]])
    else:
        report(build, extra)


def report(build, extra):
    times, peaks = run(build, extra)
    failures = []

    print("| split input | ours | GLib | floor | GLib / ours | ours / floor | peak bytes ours | peak bytes GLib |")
    print("|---|---|---|---|---|---|---|---|")
    for name, peak in peaks.items():
        ours, glib = times[f"split/ours/{name}"], times[f"split/glib/{name}"]
        floor = times.get(f"split/floor/{name}")
        speedup = glib / ours
        if speedup < 1.5:
            failures.append(f"split {name}: {speedup:.2f}x GLib, wanted >= 1.5x")
        floor_ratio = "n/a (set)"
        if floor is not None:
            floor_ratio = f"{ours / floor:.2f}"
            if ours / floor > 3:
                failures.append(f"split {name}: {ours / floor:.2f}x the floor, wanted <= 3x")
        print(f"| {name} | {nice(ours)} | {nice(glib)} | {nice(floor) if floor else '-'} | "
              f"{speedup:.2f} | {floor_ratio} | {peak['ours']} | {peak['glib']} |")

    # A split on a set against the same split on one byte, ours over ours.
    print()
    print("| split input | ours | ours on `;` | set / one byte | at most |")
    print("|---|---|---|---|---|")
    one_byte = times["split/ours/1MiB_8B_fields"]
    for name, most in (("1MiB_8B_fields_set", 1.15), ("1MiB_8B_fields_space", 1.3),
                       ("1MiB_8B_fields_set16", None)):
        ours = times[f"split/ours/{name}"]
        print(f"| {name} | {nice(ours)} | {nice(one_byte)} | {ours / one_byte:.3f} | "
              f"{most if most else '-'} |")
        if most and ours / one_byte > most:
            failures.append(f"split {name}: {ours / one_byte:.2f}x the split on ';', wanted <= {most}x")

    print()
    print("| operation | size | ours | GLib | GLib / ours |")
    print("|---|---|---|---|---|")
    for operation in ("trim", "upper", "prefix", "postfix"):
        for size in ("64B", "4MiB"):
            ours, glib = times[f"{operation}/ours/{size}"], times[f"{operation}/glib/{size}"]
            print(f"| {operation} | {size} | {nice(ours)} | {nice(glib)} | {glib / ours:.2f} |")
    prefix_growth = times["prefix/ours/4MiB"] / times["prefix/ours/64B"]
    print(f"\nprefix check, 4 MiB over 64 B: {prefix_growth:.2f}")
    if prefix_growth > 2:
        failures.append(f"prefix: 4 MiB takes {prefix_growth:.2f}x 64 B, wanted <= 2x")

    print()
    print("targets: " + ("all met" if not failures else "MISSED: " + "; ".join(failures)))


if __name__ == "__main__":
    main()
