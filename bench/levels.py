#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Configures and builds the benchmark trees at the levels that ship.

usage: bench/levels.py [--level O2|Os|O3 ...] [--arch amd64|armhf|arm64 ...] [--root DIR]

Each tree is built as Debian builds a package for that architecture: the
flags that `DEB_HOST_ARCH=<arch> dpkg-buildflags` prints, with build type
None, so that no flags of CMake's own come after them (debhelper's way).
O2 is those flags as they are; Os and O3 are the same flags with the level
replaced: Os is what a device image takes (Buildroot's BR2_OPTIMIZE_S,
OpenEmbedded's small images), O3 is built only for comparison.

The trees are ROOT/<level>/<arch> (ROOT: build/levels); the other bench
scripts find them there. Default: every level and every architecture.
"""
import argparse
import os
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LEVELS = ("O2", "Os", "O3")
# The level Debian's flags carry; the others replace it.
DEBIAN_LEVEL = "O2"
PRESETS = {"amd64": "bench", "armhf": "armhf-bench", "arm64": "arm64-bench"}


def tree(root, level, arch):
    return pathlib.Path(root) / level / arch


def debian_flags(arch, level):
    """The compiler and linker flags of a Debian package build for `arch` at `level`."""
    env = dict(os.environ, DEB_HOST_ARCH=arch)
    # The maintainer's and the user's own additions are not Debian's defaults.
    for name in ("DEB_BUILD_MAINT_OPTIONS", "DEB_CFLAGS_APPEND", "DEB_CXXFLAGS_APPEND",
                 "DEB_CPPFLAGS_APPEND", "DEB_LDFLAGS_APPEND", "DEB_BUILD_OPTIONS"):
        env.pop(name, None)
    flags = {}
    for name in ("CFLAGS", "CXXFLAGS", "CPPFLAGS", "LDFLAGS"):
        value = subprocess.run(["dpkg-buildflags", "--get", name], check=True, env=env,
                               capture_output=True, text=True).stdout.strip()
        if name != "LDFLAGS":
            value = re.sub(rf"(^| )-{DEBIAN_LEVEL}( |$)", rf"\1-{level}\2", value)
        flags[name] = value
    if f"-{level}" not in flags["CXXFLAGS"].split():
        sys.exit(f"levels.py: dpkg-buildflags for {arch} has no -{DEBIAN_LEVEL}: "
                 f"{flags['CXXFLAGS']}")
    return flags


def configure_and_build(root, level, arch, jobs=None):
    flags = debian_flags(arch, level)
    build = tree(root, level, arch)
    compile_c = f"{flags['CPPFLAGS']} {flags['CFLAGS']}"
    compile_cxx = f"{flags['CPPFLAGS']} {flags['CXXFLAGS']}"
    subprocess.run(["cmake", "--preset", PRESETS[arch], "-B", str(build), "-DCMAKE_BUILD_TYPE=None",
                    f"-DCMAKE_C_FLAGS={compile_c}", f"-DCMAKE_CXX_FLAGS={compile_cxx}",
                    f"-DCMAKE_EXE_LINKER_FLAGS={flags['LDFLAGS']}",
                    f"-DCMAKE_SHARED_LINKER_FLAGS={flags['LDFLAGS']}"],
                   cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    command = ["cmake", "--build", str(build)]
    if jobs:
        command += ["-j", str(jobs)]
    subprocess.run(command, cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    return build


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--level", action="append", choices=LEVELS)
    parser.add_argument("--arch", action="append", choices=sorted(PRESETS))
    parser.add_argument("--root", type=pathlib.Path, default=ROOT / "build" / "levels")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()
    for level in args.level or LEVELS:
        for arch in args.arch or sorted(PRESETS):
            print(f"{level} {arch}: {configure_and_build(args.root.resolve(), level, arch, args.jobs)}")


if __name__ == "__main__":
    main()
