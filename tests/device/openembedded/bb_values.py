#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The values of variables in a BitBake file (a recipe, an include, a
# layer.conf), read as BitBake's parser reads the statements these files
# use: "=", "?=", "??=", ":=", "+=", ".=", lines continued with a backslash,
# and "require"/"include" of a file beside the recipe; ${VAR} is expanded
# where VAR is known, inline Python (${@...}) and function bodies are left.
# PN is the recipe's name before any "_<version>", as BitBake takes it from
# the file name. BitBake itself is not packaged for Debian; the layer's
# real check is yocto-check-layer, run by hand (docs/device-builds.md).
# usage: bb_values.py FILE VARIABLE...   prints VARIABLE=value, one a line;
#        for VARIABLE[] the names of its flags (PACKAGECONFIG[] gives the
#        features), space-separated
import os
import re
import sys

ASSIGNMENT = re.compile(r'^([A-Za-z0-9_${}@:.+/-]+(?:\[[A-Za-z0-9_-]+\])?)\s*(\?\?=|\?=|:=|\+=|\.=|=)\s*"(.*)"\s*$')
DIRECTIVE = re.compile(r'^(require|include)\s+(\S+)\s*$')


def expand(value, values):
    return re.sub(r'\$\{([A-Za-z0-9_:-]+)\}',
                  lambda match: values.get(match.group(1), match.group(0)), value)


def logical_lines(path):
    line = ""
    with open(path, encoding="utf-8") as text:
        for raw in text:
            raw = raw.rstrip("\n")
            if raw.endswith("\\"):
                line += raw[:-1]
                continue
            yield line + raw
            line = ""
    if line:
        yield line


def read(path, values, weak):
    in_function = False
    for line in logical_lines(path):
        if in_function:
            # A python or shell function's body runs to its closing line.
            in_function = not (line.startswith("}") or (line and not line[0].isspace()))
            if in_function or line.startswith("}"):
                continue
        if re.match(r'^(python\s+\w*\s*\(|def |[\w-]+\s*\(\)\s*\{)', line):
            in_function = True
            continue
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        directive = DIRECTIVE.match(stripped)
        if directive:
            included = os.path.join(os.path.dirname(path), expand(directive.group(2), values))
            if os.path.exists(included):
                read(included, values, weak)
            elif directive.group(1) == "require":
                sys.exit(f"{path}: require {directive.group(2)}: no such file beside it")
            continue
        assignment = ASSIGNMENT.match(stripped)
        if not assignment:
            continue
        name, operator, value = assignment.groups()
        if operator == "??=":
            weak.setdefault(name, value)
        elif operator == "?=":
            values.setdefault(name, value)
        elif operator == ":=":
            values[name] = expand(value, values)
        elif operator == "+=":
            values[name] = (values.get(name, "") + " " + value).strip()
        elif operator == ".=":
            values[name] = values.get(name, "") + value
        else:
            values[name] = value


def main():
    path, names = sys.argv[1], sys.argv[2:]
    values, weak = {}, {}
    base = os.path.basename(path)
    if base.endswith(".bb"):
        values["PN"] = base[:-3].split("_")[0]
    read(path, values, weak)
    for name, value in weak.items():
        values.setdefault(name, value)
    for name in names:
        if name.endswith("[]"):
            flags = [key[len(name) - 1:-1] for key in values if key.startswith(name[:-1])]
            print(f"{name}={' '.join(flags)}")
        else:
            print(f"{name}={expand(values.get(name, ''), values)}")


main()
