#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Holds the log lines a booted guest's journal stored to what the library
writes: each of device_log_probe's cases, run with the program's own
openlog (ident kavo-probe, LOG_LOCAL3) and without, must have left exactly
one entry, with the library's text, at LOG_ERR, under the facility and
identity the program chose (LOG_USER and the program's name without an
openlog, as syslog(3) has it).

usage: device_journal_check.py JOB_DIR
JOB_DIR holds journal/CASE-IDENTITY.json, `journalctl -o json` of the
probe's process (tests/device_guest.sh). Prints a line per entry and a
closing count; exits 1 when one differs."""
import json
import pathlib
import sys

# The lines log readers match on: text, with the call sites' fixed
# numbers, as the library formats them.
CASES = [
    ("upper_param", "[BOOT][RIZ_COMMON][ERROR][zure_string.cpp:300]: RIZ_StringToUpper:param error"),
    ("fill", "memset failed: RIZ_GetResourceBuffFromStr, line: 222"),
    ("copy", "snprintf failed: RIZ_GetStringFieldCount, line: 194"),
]
# identity: SYSLOG_IDENTIFIER, SYSLOG_FACILITY (LOG_USER is 1, LOG_LOCAL3 19)
IDENTITIES = {
    "default": ("device_log_probe", "1"),
    "local3": ("kavo-probe", "19"),
}
LOG_ERR = "3"


def differences(entries, message, identifier, facility):
    if len(entries) != 1:
        return [f"{len(entries)} entries, not 1"]
    entry = entries[0]
    wanted = {"MESSAGE": message, "PRIORITY": LOG_ERR, "SYSLOG_FACILITY": facility,
              "SYSLOG_IDENTIFIER": identifier}
    return [f"{field} {entry.get(field)!r}, not {value!r}" for field, value in wanted.items()
            if entry.get(field) != value]


def main():
    job = pathlib.Path(sys.argv[1])
    failed = 0
    checked = 0
    for case, message in CASES:
        for identity, (identifier, facility) in IDENTITIES.items():
            checked += 1
            path = job / "journal" / f"{case}-{identity}.json"
            try:
                entries = [json.loads(line) for line in path.read_text().splitlines() if line.strip()]
            except (OSError, ValueError) as error:
                problems = [f"unreadable: {error}"]
            else:
                problems = differences(entries, message, identifier, facility)
            if problems:
                failed += 1
                print(f"FAIL {case} ({identity}): " + "; ".join(problems))
            else:
                print(f"ok {case} ({identity}): {message!r}")
    print(f"log lines in the journal: {checked - failed} of {checked} as the library writes them")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
