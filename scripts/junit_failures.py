#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints the name and the output of every test that failed in CTest's
JUnit reports (ctest --output-junit FILE).

usage: scripts/junit_failures.py REPORT...
A report that is missing or cannot be read is named, not skipped silently.
"""
import sys
import xml.etree.ElementTree as ET


def main():
    for report in sys.argv[1:]:
        try:
            root = ET.parse(report).getroot()
        except (OSError, ET.ParseError) as error:
            print(f"{report}: no report ({error})")
            continue
        for case in root.iter("testcase"):
            if case.get("status") != "fail" and case.find("failure") is None:
                continue
            output = case.findtext("system-out") or ""
            print(f"----- {case.get('name')}: {case.get('status', 'fail')} "
                  f"({float(case.get('time', 0)):.0f} s)")
            print(output.rstrip())
            print(f"----- end of {case.get('name')}")


if __name__ == "__main__":
    main()
