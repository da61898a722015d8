#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Reads a Buildroot configuration as Buildroot's kconfig reads it (Debian's
# python3-kconfiglib): TOP_CONFIG sources the BR2_EXTERNAL tree's Config.in
# by its BR2_EXTERNAL_KAVO_STRING_PATH. The symbols given are set to y, then
# BR2_PACKAGE_KAVO_STRING, as a user ticks them in menuconfig; prints the
# package symbols that are y, sorted, one per line. A warning (a select
# that overrides a dependency, say) goes to stderr and fails.
# usage: kconfig_values.py TOP_CONFIG EXTERNAL_TREE [SYMBOL...]
import os
import sys

import kconfiglib

top, tree, chosen = sys.argv[1], sys.argv[2], sys.argv[3:]
os.environ["BR2_EXTERNAL_KAVO_STRING_PATH"] = tree
kconf = kconfiglib.Kconfig(top, warn_to_stderr=False)
for name in chosen + ["BR2_PACKAGE_KAVO_STRING"]:
    kconf.syms[name].set_value(2)
for name in sorted(kconf.syms):
    if name.startswith("BR2_PACKAGE_") and kconf.syms[name].str_value == "y":
        print(name)
for warning in kconf.warnings:
    print(warning, file=sys.stderr)
sys.exit(1 if kconf.warnings else 0)
