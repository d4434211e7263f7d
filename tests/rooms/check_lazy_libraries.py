#!/usr/bin/env python3
"""Fails when a program carries a DT_NEEDED entry on a library the seams load only when they
use it (libcurl, libmspack): such an entry loads it, and all it needs, with every start.

Usage: check_lazy_libraries.py PROGRAM...

Reads each program's dynamic section with `readelf -d`. A program whose section shows no
libc.so.6 fails as well: the check could not read it and would otherwise pass blind."""
import re
import subprocess
import sys

# The libraries the internet and cabinet seams open with dlopen.
LAZY = re.compile(r"^(libcurl(-gnutls|-nss)?\.so|libmspack\.so)")


def needed(program):
    """The DT_NEEDED names of program, in their order; empty when readelf cannot read it."""
    run = subprocess.run(["readelf", "-d", "-W", program], capture_output=True, text=True)
    if run.returncode != 0:
        return []
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run.stdout)


def problems(programs):
    """One line per program that needs a lazy library or whose section could not be read."""
    found = []
    for program in programs:
        names = needed(program)
        if "libc.so.6" not in names:
            found.append("%s: no libc.so.6 among its needed libraries %s: the check cannot read it" % (program, names))
        linked = [n for n in names if LAZY.match(n)]
        if linked:
            found.append("%s: needs %s at start (link only their headers; the seam loads them)" %
                         (program, ", ".join(linked)))
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = problems(argv[1:])
    for line in found:
        print(line, file=sys.stderr)
    if not found:
        print("%d programs, none needs libcurl or libmspack at start" % (len(argv) - 1))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
