#!/bin/sh
# SPDX-License-Identifier: MIT
# Compiles the test locales into $1 (used as LOCPATH by the locale tests).
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
localedef -c -i de_DE -f ISO-8859-1 "$out/de_DE.ISO-8859-1"
I18NPATH=/usr/share/i18n localedef -c -i "$here/locales/de_DE@nbsp" -f ISO-8859-1 \
    "$out/de_DE.ISO-8859-1@nbsp"
