#!/bin/bash
# SPDX-License-Identifier: MIT
# Compares a built shared object with its recorded ABI (abi/<arch>/*.abi,
# written by libabigail's abidw). Any change that abidiff reports fails: a
# changed type, argument or result, and a removed or added symbol. A change
# made on purpose records a new baseline with scripts/update_abi.sh.
# usage: check_abi.sh BASELINE OBJECT
set -u
baseline=$1 object=$2
report=$(abidiff "$baseline" "$object")
status=$?
if [ $status -ne 0 ]; then
  echo "$report"
  echo "FAIL $(basename "$object"): ABI differs from $baseline (abidiff status $status)"
  exit 1
fi
echo "ok $(basename "$object"): ABI as recorded"
