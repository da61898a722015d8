#!/bin/sh
# SPDX-License-Identifier: MIT
# Compiles the test locales into OUT (used as LOCPATH by the locale tests).
# glibc reads compiled locales in its own byte order only, so the files are
# written in the target's: little (the default) or big.
# usage: compile_locales.sh OUT [little|big]
set -eu
out=$1 byte_order=${2:-little}
case $byte_order in
  little|big) ;;
  *) echo "compile_locales.sh: byte order '$byte_order' is neither little nor big" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
localedef --"$byte_order"-endian -c -i de_DE -f ISO-8859-1 "$out/de_DE.ISO-8859-1"
I18NPATH=/usr/share/i18n localedef --"$byte_order"-endian -c -i "$here/locales/de_DE@nbsp" \
    -f ISO-8859-1 "$out/de_DE.ISO-8859-1@nbsp"
