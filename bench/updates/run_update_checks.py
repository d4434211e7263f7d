#!/usr/bin/env python3
"""Readers checking a published update list, as nginx sees them: for N = 1,000 and 10,000
checks, a loop of checks through TSimpleHTTP (bench_update_checks) against nginx on
loopback serving what korrix-bookmarks publish wrote, once asking for the list whole and
once with the validators each reader keeps. Prints, side by side, checks per second and
the bytes nginx sent (summed from its access log: headers and bodies), per check and in
all, with the answers' statuses; then what one check a day of 10,000 readers sends.

Usage: bench/updates/run_update_checks.py [build-folder] [folders-in-the-list]
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "journeys"))
from korrixdriver.servers import NGINX, Nginx  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
FOLDERS = int(sys.argv[2]) if len(sys.argv) > 2 else 20
TOOL = os.path.join(BUILD, "bin", "korrix-bookmarks")
CHECKS = os.path.join(BUILD, "bin", "bench_update_checks")
ROUNDS = (1000, 10000)
SECONDS = 300  # the bound of one run


def publish(work):
    """A publisher's folder of FOLDERS bookmark folders, as korrix-bookmarks writes it."""
    book, out = os.path.join(work, "book"), os.path.join(work, "out")
    os.makedirs(book)
    for i in range(FOLDERS):
        subprocess.run([TOOL, "add", book, "Carpeta %02d" % i, "--description", "Ejemplo %d" % i,
                        "--address", "http://www.example.com/%d" % i], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([TOOL, "publish", book, out], check=True, stdout=subprocess.DEVNULL)
    return out


def run(nginx, checks, mode):
    before = len(nginx.log())
    out = subprocess.run([CHECKS, nginx.base + "/dir/uploads.cfg", str(checks), str(SECONDS), mode],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=SECONDS + 60)
    if out.returncode != 0:
        sys.exit("bench_update_checks failed (%d): %s" % (out.returncode, out.stderr.decode(errors="replace")))
    fields = dict(f.split("=") for f in out.stdout.decode().split())
    # The first line is the reader's first check, which the loop does not count.
    entries = nginx.log()[before + 1:]
    sent = sum(e[3] for e in entries)
    statuses = {}
    for e in entries:
        statuses[e[0]] = statuses.get(e[0], 0) + 1
    return {"checks": int(fields["checks"]), "per_second": float(fields["per_second"]), "sent": sent,
            "per_check": sent / max(1, len(entries)), "statuses": statuses}


def main():
    if not NGINX:
        print("nginx is not installed (apt-get install nginx-light)")
        return 77
    with tempfile.TemporaryDirectory(prefix="korrix-bench-updates-") as work:
        out = publish(work)
        size = os.path.getsize(os.path.join(out, "uploads.cfg"))
        nginx = Nginx(out)
        try:
            print("uploads.cfg of %d folders: %d bytes; nginx %s on loopback, one check at a time" %
                  (FOLDERS, size, nginx.base))
            print("%-7s | %-34s | %-34s" % ("checks", "asked for whole (200)", "with validators (304)"))
            print("%-7s | %9s %12s %10s | %9s %12s %10s" % ("", "checks/s", "bytes sent", "per check",
                                                              "checks/s", "bytes sent", "per check"))
            results = {}
            for n in ROUNDS:
                plain, cond = run(nginx, n, "plain"), run(nginx, n, "conditional")
                results[n] = (plain, cond)
                print("%-7d | %9.0f %12d %10.0f | %9.0f %12d %10.0f" % (
                    n, plain["per_second"], plain["sent"], plain["per_check"],
                    cond["per_second"], cond["sent"], cond["per_check"]))
                print("%-7s | statuses %-25s | statuses %-25s" % ("", plain["statuses"], cond["statuses"]))
            plain, cond = results[ROUNDS[-1]]
            print("ratio of bytes sent, whole / with validators: %.2f" % (plain["sent"] / max(1, cond["sent"])))
            print("10,000 readers, one check a day: %.1f MB whole, %.1f MB with validators; 10,000 requests either way"
                  % (plain["per_check"] * 10000 / 1e6, cond["per_check"] * 10000 / 1e6))
        finally:
            nginx.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
