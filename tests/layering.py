#!/usr/bin/env python3
"""Fails when a library calls into one it may not use.

Arguments: the nm program, then one NAME=PATH:USES per static library, USES naming (comma
separated) the libraries whose symbols it may use. A symbol that a library needs, does not define
itself, and that only libraries outside its USES define, is a call it may not make. The
top-level CMakeLists.txt states the folders' order and tests/CMakeLists.txt turns it into USES:
each folder uses those below it and the platform seam; the platform backends use pc_common only;
sim uses pc_common and the seam."""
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
    return defined, undefined - defined


def main():
    nm = sys.argv[1]
    libraries = []
    for arg in sys.argv[2:]:
        name, path_uses = arg.split("=", 1)
        path, _, uses = path_uses.rpartition(":")
        libraries.append((name, path, set(u for u in uses.split(",") if u)))
    defined = {}
    needed = {}
    for name, path, _ in libraries:
        defined[name], needed[name] = symbols(nm, path)
    names = set(defined)
    faults = []
    for name, _, uses in libraries:
        unknown = uses - names
        if unknown:
            faults.append("%s may use %s, which is not checked" % (name, ", ".join(sorted(unknown))))
        allowed = set().union(*(defined[u] for u in uses & names))
        for other in sorted(names - uses - {name}):
            for sym in sorted((needed[name] & defined[other]) - allowed):
                faults.append("%s calls into %s: %s" % (name, other, sym))
    for fault in faults:
        print(fault)
    print("%d libraries checked, %d calls they may not make" % (len(libraries), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
