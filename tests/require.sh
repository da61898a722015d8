# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Sourced by the script tests. require COMMAND:PACKAGE...: every COMMAND is
# on PATH; otherwise one line for each that is not, naming the Debian
# package it comes from, and the test fails before it starts.
require() {
  local pair missing=0
  for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null 2>&1 && continue
    echo "FAIL: $(basename "$0") needs ${pair%%:*}, from the Debian package ${pair#*:}," \
         "which scripts/deps.sh build test installs" >&2
    missing=1
  done
  [ $missing -eq 0 ] || exit 1
}
