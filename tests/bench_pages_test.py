#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The bench's pages: bench/arm_counts.py writes its blocks between their
markers and nowhere else, writes the same page twice alike, and --check
takes a rounded figure that a run's few instructions moved by one unit
for the same, but not a figure or a word that differs.

usage: bench_pages_test.py SOURCE_DIR
"""
import pathlib
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(sys.argv[1]) / "bench"))
import arm_counts  # noqa: E402

failures = []


def expect(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


PAGE = """# Title

<!-- arm_counts.py: headline -->
<!-- end arm_counts.py: headline -->

Between.

<!-- arm_counts.py: text -->
| old | 1 |
<!-- end arm_counts.py: text -->

<!-- ratios.py: x86_64 -->
| other tool | 2 |
<!-- end ratios.py: x86_64 -->
"""
blocks = {"headline": "| a | 1.59 | 4,567 |\n| b | 21.3 M |", "text": "| new | 14,008 |"}

with tempfile.TemporaryDirectory() as scratch:
    page = pathlib.Path(scratch) / "README.md"
    page.write_text(PAGE)
    arm_counts.write_pages(blocks, pages=[page])
    written = page.read_text()
    expect("blocks read back", arm_counts.page_blocks(written), blocks)
    expect("text outside the blocks", written.replace(blocks["headline"] + "\n", "")
           .replace(blocks["text"], "| old | 1 |"), PAGE)
    expect("another tool's block", arm_counts.page_blocks(written, "ratios.py"),
           {"x86_64": "| other tool | 2 |"})
    arm_counts.write_pages(blocks, pages=[page])
    expect("a second write", page.read_text(), written)

measured = blocks["headline"]
for shown, same in (("| a | 1.59 | 4,567 |\n| b | 21.3 M |", True),
                    ("| a | 1.60 | 4,568 |\n| b | 21.4 M |", True),   # one unit in the last place
                    ("| a | 1.61 | 4,567 |\n| b | 21.3 M |", False),  # two units
                    ("| a | 1.59 | 4,600 |\n| b | 21.3 M |", False),  # 0.7 %
                    ("| a | 1.59 | 4,567 |\n| c | 21.3 M |", False),  # a word
                    ("| a | 1.59 | 4,567 |", False),                   # a row
                    ("| a | 1.59 | 4,567 |\n| b | 21.3 M | 90 |", False)):  # a cell
    expect(f"same figures: {shown!r}", arm_counts.same_figures(shown, measured), same)
# A short call's count, which moves with where its strings lie.
for shown, same in (("| prefix | 84 |", True), ("| prefix | 68 |", True), ("| prefix | 67 |", False),
                    ("| prefix | 4,567 |", False)):
    measured = "| prefix | 84 |" if "4,567" not in shown else "| prefix | 4,600 |"
    expect(f"same figures: {shown!r}", arm_counts.same_figures(shown, measured), same)

for failure in failures:
    print(f"FAIL: {failure}")
sys.exit(1 if failures else 0)
