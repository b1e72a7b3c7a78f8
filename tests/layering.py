#!/usr/bin/env python3
"""Fails when a folder's library calls up into a folder above it.

Arguments: the nm program, then the static libraries from the bottom layer up (NAME=PATH). A
symbol that a library needs and that only a library higher in the list defines is a call that
goes up; the layers' order is the one the top-level CMakeLists.txt states."""
import subprocess
import sys


def symbols(nm, path):
    out = subprocess.run([nm, "-C", path], check=True, capture_output=True, text=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 2 and parts[0] == "U":
            undefined.add(parts[1])
        elif len(parts) == 3 and parts[1] in "TDBRVWtdbr" and parts[1].isupper():
            defined.add(parts[2])
    return defined, undefined


def main():
    nm, layers = sys.argv[1], [a.split("=", 1) for a in sys.argv[2:]]
    tables = [(name, *symbols(nm, path)) for name, path in layers]
    faults = []
    for i, (name, _, undefined) in enumerate(tables):
        for upper_name, upper_defined, _ in tables[i + 1:]:
            for sym in sorted(undefined & upper_defined):
                faults.append(f"{name} calls up into {upper_name}: {sym}")
    for fault in faults:
        print(fault)
    print(f"{len(layers)} layers checked, {len(faults)} upward references")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
