#!/usr/bin/env python3
"""The graphic grid of a new tab beside its peer, in one run under a private Xvfb:

  time     Ctrl+T to the grid painted (the tab's web view made, the grid over it) beside a
           new web view of the same engine loading a plain local HTML page of the same
           pictures read from disk, until it has finished; folders of 50 and 500 bookmarks
           with pictures; alternating, medians and the ratio (bench_graphic_grid time)
  memory   PSS of the whole process tree of a window whose first tab shows a picture and
           whose second tab shows the grid, a blank tab (the new tab without the grid), or
           the plain page; 3 s after it is painted, alternating

Usage: bench/browser/grid.py [BUILD_DIR] [ROUNDS]      (defaults: build, 7)
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from memory import pss_mb  # noqa: E402


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    if not os.environ.get("KORRIX_BENCH_INNER"):
        env = dict(os.environ, KORRIX_BENCH_INNER="1")
        with_xvfb = os.path.join(HERE, "..", "..", "tests", "e2e", "with-xvfb")
        sys.exit(subprocess.call([with_xvfb, "1024x768x24", sys.executable, __file__, build, str(rounds)], env=env))
    program = os.path.join(build, "bin", "bench_graphic_grid")
    if os.getuid() == 0:
        os.environ["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    for n in (50, 500):
        out = subprocess.run([program, "time", str(n), str(rounds)], capture_output=True, text=True, timeout=600)
        lines = [l for l in out.stdout.splitlines() if l.startswith(("round", "median"))]
        print(f"--- Ctrl+T to painted, {n} bookmarks with pictures")
        print("\n".join(lines))
    memory = {"grid": [], "blank": [], "page": []}
    for _ in range(max(3, rounds // 2)):
        for what in memory:
            p = subprocess.Popen([program, "show", what, "50"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 text=True)
            if p.stdout.readline().strip() != "listo":
                p.kill()
                raise SystemExit(f"{what}: never shown")
            time.sleep(3)
            memory[what].append(pss_mb(p.pid))
            p.kill()
            p.wait()
            time.sleep(0.5)
    print("--- memory with a second tab of each (PSS of the process tree, MB; folder of 50)")
    for what, values in memory.items():
        print(f"{what:6s} " + " ".join(f"{v:.1f}" for v in values) + f"   median {statistics.median(values):.1f}")
    print(f"grid - blank: {statistics.median(memory['grid']) - statistics.median(memory['blank']):+.1f} MB, "
          f"page - blank: {statistics.median(memory['page']) - statistics.median(memory['blank']):+.1f} MB")


if __name__ == "__main__":
    main()
