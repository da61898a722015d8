#!/bin/bash
# SPDX-License-Identifier: MIT
# Static analysis of the shipped sources: cppcheck (kavo_string.cppcheck) and
# clang-tidy (.clang-tidy), both failing on any finding. Needs a configured
# host build for its compile_commands.json.
set -euo pipefail
cd "$(dirname "$0")/.."
sources=(src/zure_string/zure_string.cpp platform/zodade/zodade.c platform/kavo_log/kavo_log.c)
cppcheck --project=kavo_string.cppcheck --enable=warning,style,performance,portability \
         --std=c++17 --error-exitcode=1 --quiet
clang-tidy-14 --quiet -p build/host "${sources[@]}" 2>/dev/null
