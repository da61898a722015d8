#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Debian's python3-matplotlib is installed for /usr/bin/python3 only; a
# python3 found first on PATH (a virtualenv, pyenv) would not have it.
"""Draws one SVG chart per core of GLib's cost over ours, from the benchmark reports.

usage: bench/charts.py --out DIR [--counts FILE] [--ratios FILE]

--counts FILE   what bench/arm_counts.py printed: one chart per core, from
                its first heading ("#### armhf: qemu-arm -cpu cortex-a7
                (NEON): ...", the tables at -O2), named after the core,
                e.g. DIR/cortex-a7.svg
--ratios FILE   what bench/ratios.py printed: one chart of the wall times,
                named after this machine's architecture, e.g. DIR/x86_64.svg

FILE may be - for the standard input (for one of the two). Every row of every
table with a "GLib / ours" column becomes a bar, so that a shape added to
the benchmarks appears without a change here; a report with no such table
is an error, so that a change of its layout fails the run instead of
drawing nothing. The paths written are printed.

    bench/arm_counts.py --check | tee build/arm_counts.txt
    bench/charts.py --out build/charts --counts build/arm_counts.txt
"""
import argparse
import pathlib
import platform
import re
import sys

RATIO = "GLib / ours"
# The heading arm_counts.py prints above each core's tables; a README that
# pastes them may nest it deeper, hence any number of #.
CORE_HEADING = re.compile(r"^#+\s*(?P<arch>[\w.-]+):\s+(?P<qemu>\S+)\s+-cpu\s+(?P<cpu>[\w.-]+)"
                          r"\s+\((?P<note>[^)]*)\):\s*(?P<what>.*?)\s*$")


class ReportError(Exception):
    pass


def tables(lines):
    """Yields (line number, header cells, rows of cells) of each markdown table in
    lines, pairs of (line number, text)."""
    block, start = [], 0
    for number, line in list(lines) + [(0, "")]:
        if line.lstrip().startswith("|"):
            if not block:
                start = number
            block.append([cell.strip() for cell in line.strip().strip("|").split("|")])
            continue
        # Only a header over a |---| rule is a table.
        if len(block) >= 2 and all(re.fullmatch(r":?-+:?", cell) for cell in block[1]):
            yield start, block[0], block[2:]
        block = []


def bars(lines, where):
    """(label, GLib / ours) for every row of the tables in lines with that column;
    lines are pairs of (line number, text)."""
    found = []
    for number, header, rows in tables(lines):
        if RATIO not in header:
            continue
        column = header.index(RATIO)
        first = header[0]
        size = header.index("size") if "size" in header else None
        for row in rows:
            if len(row) != len(header):
                raise ReportError(f"{where}, table at line {number}: a row of {len(row)} cells "
                                  f"under {len(header)} headings: {' | '.join(row)}")
            try:
                value = float(row[column])
            except ValueError:
                raise ReportError(f"{where}, table at line {number}: {RATIO} of '{row[0]}' is "
                                  f"'{row[column]}', not a number") from None
            if value <= 0:
                raise ReportError(f"{where}, table at line {number}: {RATIO} of '{row[0]}' "
                                  f"is {value}")
            # "operation, 1 MiB" holds the size in the heading, "operation"
            # beside a "size" column in the row; any other first column is
            # a split input.
            if first.startswith("operation"):
                label = row[0]
                if size is not None:
                    label += " " + row[size]
                if "," in first:
                    label += " " + first.split(",", 1)[1].strip()
            else:
                label = "split: " + row[0]
            found.append((label, value))
    return found


def parse_counts(text, where):
    """[(core, title, bars)] of each core heading in arm_counts.py's report."""
    cores, current = [], None
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("#"):
            match = CORE_HEADING.match(line)
            current = None
            if match:
                current = (match, [])
                cores.append(current)
            continue
        if current:
            current[1].append((number, line))
    if not cores:
        raise ReportError(f"{where}: no core heading such as "
                          f"'### armhf: qemu-arm -cpu cortex-a7 (NEON): instructions per call'")
    charts, seen = [], set()
    for match, lines in cores:
        cpu = match["cpu"]
        # The report gives the level Debian ships (-O2) first, then -Os:
        # the charts are drawn from the first.
        if cpu in seen:
            continue
        seen.add(cpu)
        found = bars(lines, f"{where}, {cpu}")
        if not found:
            raise ReportError(f"{where}: no table with a '{RATIO}' column under {cpu}'s heading")
        title = (f"GLib ÷ ours on {match['arch']}, {cpu} ({match['note']})\n"
                 f"guest {match['what']} under {match['qemu']} -cpu {cpu}")
        charts.append((cpu, title, found))
    return charts


def parse_ratios(text, where, machine):
    found = bars(enumerate(text.splitlines(), 1), where)
    if not found:
        raise ReportError(f"{where}: no table with a '{RATIO}' column")
    return [(machine, f"GLib ÷ ours on {machine}\nwall time per call (bench/ratios.py)", found)]


def draw(pyplot, ticker, path, title, found):
    labels = [label for label, _ in found]
    values = [value for _, value in found]
    # Top to bottom in the order of the report.
    rows = list(range(len(found)))[::-1]
    figure, axes = pyplot.subplots(figsize=(8, 1.6 + 0.38 * len(found)))
    # The ratios run from about 1 to over 20: on a log axis a factor of two
    # is one length whichever way, and each bar grows from 1, where neither
    # is ahead.
    axes.set_xscale("log")
    axes.barh(rows, [value - 1 for value in values], left=1, height=0.6,
              color=["#3b75af" if value >= 1 else "#c44e52" for value in values])
    axes.axvline(1, color="black", linewidth=1)
    # Room for the value printed past the end of each bar, either side of 1.
    low, high = min(values + [1]), max(values + [1])
    axes.set_xlim(low / 1.6, high * 1.6)
    for row, value in zip(rows, values):
        axes.annotate(f"{value:.2f}", (value, row), xytext=(4 if value >= 1 else -4, 0),
                      textcoords="offset points", va="center",
                      ha="left" if value >= 1 else "right", fontsize=9)
    axes.set_yticks(rows, labels, fontsize=9)
    axes.xaxis.set_major_locator(ticker.LogLocator(base=10, subs=(1, 2, 5)))
    axes.xaxis.set_minor_locator(ticker.NullLocator())
    axes.xaxis.set_major_formatter(ticker.FuncFormatter(lambda x, _: f"{x:g}"))
    axes.set_xlabel("GLib's cost over ours (above 1: ours is faster)")
    axes.set_title(title, fontsize=10)
    axes.grid(axis="x", color="#dddddd", linewidth=0.6)
    axes.set_axisbelow(True)
    for side in ("top", "right"):
        axes.spines[side].set_visible(False)
    figure.tight_layout()
    figure.savefig(path, format="svg", metadata={"Date": None})
    pyplot.close(figure)


def read(name):
    if name == "-":
        return sys.stdin.read(), "standard input"
    try:
        return pathlib.Path(name).read_text(encoding="utf-8"), name
    except OSError as error:
        raise ReportError(f"{name}: {error.strerror}") from None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, type=pathlib.Path,
                        help="folder for the SVG files (made if missing)")
    parser.add_argument("--counts", metavar="FILE", help="bench/arm_counts.py's report")
    parser.add_argument("--ratios", metavar="FILE", help="bench/ratios.py's report")
    args = parser.parse_args()
    if not args.counts and not args.ratios:
        parser.error("give --counts FILE, --ratios FILE or both")
    if args.counts == args.ratios == "-":
        parser.error("only one of --counts and --ratios can read the standard input")

    try:
        charts = []
        if args.counts:
            text, where = read(args.counts)
            charts += parse_counts(text, where)
        if args.ratios:
            text, where = read(args.ratios)
            charts += parse_ratios(text, where, platform.machine() or "host")
    except ReportError as error:
        sys.exit(f"charts.py: {error}")
    names = [name for name, _, _ in charts]
    duplicated = sorted({name for name in names if names.count(name) > 1})
    if duplicated:
        sys.exit(f"charts.py: two charts named {', '.join(duplicated)}")

    try:
        import matplotlib
    except ImportError:
        sys.exit("charts.py: needs python3-matplotlib (scripts/deps.sh test installs it)")
    matplotlib.use("svg")
    # Fixed ids and text kept as text: the same report draws the same file,
    # which can then be committed and compared.
    matplotlib.rcParams["svg.hashsalt"] = "kavo_string bench charts"
    matplotlib.rcParams["svg.fonttype"] = "none"
    from matplotlib import pyplot, ticker

    args.out.mkdir(parents=True, exist_ok=True)
    for name, title, found in charts:
        path = args.out / (re.sub(r"[^\w.-]", "_", name) + ".svg")
        draw(pyplot, ticker, path, title, found)
        print(path)


if __name__ == "__main__":
    main()
