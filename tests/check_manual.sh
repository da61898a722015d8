#!/bin/bash
# SPDX-License-Identifier: MIT
# The manual page renders without a single warning, through groff and man.
set -euo pipefail
page=$1
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
warnings+=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
MANWIDTH=80 man -l "$page" | grep -q 'RIZ_TransString2Array' || { echo "page renders empty"; exit 1; }
echo "manual page renders cleanly"
