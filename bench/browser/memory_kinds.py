#!/usr/bin/env python3
"""Where the memory of ten sites goes: PSS of each process of korrix's and Falkon's trees by kind.

Opens the ten documents of bench/browser/pages, each from its own site (127.0.0.2 ...
127.0.0.11), in korrix and in Falkon the way bench/browser/memory.py does, and 20 s after
the start reads /proc/PID/smaps_rollup of every process of each tree. A process's kind is
its command line's --type=... (with --utility-sub-type=... for utility processes); the
program's own process is "browser". Prints, side by side, the PSS of each kind (count and
MB; renderers also one by one) and the anonymous / file / shared parts of the whole tree.
Usage: bench/browser/memory_kinds.py [BUILD_DIR] [ROUNDS]   (defaults: build, 1)
With KORRIX_BENCH_FLAGS="..." korrix gets those Chromium switches in
QTWEBENGINE_CHROMIUM_FLAGS (to weigh a switch before building it in); with
KORRIX_BENCH_WRAP="heaptrack -o FILE" korrix runs under that program (the tree's
root is then the wrapper), KORRIX_BENCH_ONLY=korrix leaves Falkon out, KORRIX_BENCH_TABS=N opens only N sites; with
KORRIX_BENCH_SMAPS=DIR every process's /proc/PID/smaps and status of the last round go to DIR.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import memory  # noqa: E402


def argv_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().decode(errors="replace").split("\0")
    except OSError:
        return []


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except OSError:
        return 0


def kind_of(pid, root):
    """The process's kind. A zygote's fork keeps the zygote's command line: a fork of the
    sandboxed zygote is a renderer, one of the unsandboxed zygote a utility or GPU process."""
    if pid == root:
        return "browser"
    argv = argv_of(pid)
    kind, sub = "other:" + os.path.basename(argv[0] if argv else "?"), ""
    for a in argv:
        if a.startswith("--type="):
            kind = a[len("--type="):]
        elif a.startswith("--utility-sub-type="):
            sub = a[len("--utility-sub-type="):]
    parent = parent_of(pid)
    if kind == "zygote" and parent != root and "--type=zygote" in argv_of(parent):
        kind = "utility or gpu (unsandboxed zygote's fork)" if "--no-zygote-sandbox" in argv_of(parent) else "renderer"
    elif kind == "zygote":
        kind = "zygote (unsandboxed)" if "--no-zygote-sandbox" in argv else "zygote"
    return kind + (":" + sub if sub else "")


def rollup(pid):
    out = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                    out[parts[0][:-1]] = int(parts[1])
    except OSError:
        pass
    return out


def snapshot(root):
    """{kind: [PSS MB of each process]}, {part: MB over the tree}."""
    kinds, parts = {}, {}
    for p in memory.descendants(root):
        r = rollup(p)
        if not r:
            continue
        kind = kind_of(p, root)
        kinds.setdefault(kind, []).append(r.get("Pss", 0) / 1024.0)
        kinds.setdefault(kind + " (anon)", []).append(r.get("Pss_Anon", 0) / 1024.0)
        for part in ("Pss", "Pss_Anon", "Pss_File", "Pss_Shmem"):
            parts[part] = parts.get(part, 0) + r.get(part, 0) / 1024.0
    return kinds, parts


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    if os.environ.get("KORRIX_BENCH_INNER") != "1":
        env = dict(os.environ, KORRIX_BENCH_INNER="1")
        with_xvfb = os.path.join(HERE, "..", "..", "tests", "e2e", "with-xvfb")
        sys.exit(subprocess.call([with_xvfb, "1024x768x24", sys.executable, __file__] + sys.argv[1:], env=env))

    work = tempfile.mkdtemp()
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sites = memory.Sites()
    try:
        inst = os.path.join(work, "inst")
        shutil.copytree(os.path.join(build, "demo"), inst)
        with open(os.path.join(inst, "Prefs.ini"), "w", newline="") as f:
            f.write(f"[Korrix]\r\nPath={inst}\r\nSkin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\n")
        env = dict(os.environ, KORRIX_REGISTRY=os.path.join(work, "registry.reg"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"), HOME=os.path.join(work, "home"))
        os.makedirs(env["HOME"], exist_ok=True)
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        kenv = dict(env)
        if os.environ.get("KORRIX_BENCH_FLAGS"):
            kenv["QTWEBENGINE_CHROMIUM_FLAGS"] = os.environ["KORRIX_BENCH_FLAGS"]
        pages = sorted(os.path.join(memory.PAGES, p) for p in os.listdir(memory.PAGES) if p.endswith(".html"))
        titles = [memory.title_of(p) for p in pages]
        remote = [sites.address(i, p) for i, p in enumerate(pages)]
        # KORRIX_BENCH_TABS=N opens only the first N sites.
        count = int(os.environ.get("KORRIX_BENCH_TABS", "10"))
        remote, titles = remote[:count], titles[:count]
        wrap = os.environ.get("KORRIX_BENCH_WRAP", "").split()
        browsers = [memory.Browser("korrix", wrap + [os.path.join(inst, "korrix")], kenv)]
        falkon = shutil.which("falkon")
        if falkon and os.environ.get("KORRIX_BENCH_ONLY") != "korrix":
            browsers.append(memory.Browser("falkon", [falkon, "--private-browsing", "--no-extensions"], env))
        files = ["file://" + p for p in pages]
        for b in browsers:  # the first start makes the profiles
            memory.one_tab(b, files)
        seen = {}
        for r in range(rounds):
            for b in browsers:
                memory.open_tabs(b, remote, titles)
                time.sleep(max(0.0, 20 - (time.time() - b.started)))
                if os.environ.get("KORRIX_BENCH_TRIM") and b.name == "korrix":
                    before = rollup(b.proc.pid).get("Pss_Anon", 0) / 1024.0
                    subprocess.run(["gdb", "-p", str(b.proc.pid), "-batch", "-ex", "call (int)malloc_trim(0)"],
                                   capture_output=True)
                    print(f"browser anon {before:.1f} MB, after malloc_trim {rollup(b.proc.pid).get('Pss_Anon', 0) / 1024.0:.1f} MB")
                seen.setdefault(b.name, []).append(snapshot(b.proc.pid))
                if os.environ.get("KORRIX_BENCH_SMAPS"):
                    for p in memory.descendants(b.proc.pid):
                        kind = kind_of(p, b.proc.pid).split(" ")[0]
                        try:
                            shutil.copy(f"/proc/{p}/smaps", os.path.join(os.environ["KORRIX_BENCH_SMAPS"], f"{b.name}.{kind}.{p}.smaps"))
                            shutil.copy(f"/proc/{p}/status", os.path.join(os.environ["KORRIX_BENCH_SMAPS"], f"{b.name}.{kind}.{p}.status"))
                        except OSError:
                            pass
                # A wrapper that records (heaptrack) gets time to write what it saw.
                time.sleep(float(os.environ.get("KORRIX_BENCH_LINGER", "0")))
                b.stop()

        names = [b.name for b in browsers]
        kinds = sorted({k for n in names for kinds, _ in seen[n] for k in kinds})
        print(f"PSS by kind of process, ten sites, median of {rounds} round(s), MB")
        print(f"  {'kind':44s}" + "".join(f"{n:>18s}" for n in names))

        def cell(n, pick):
            values = [pick(s) for s in seen[n]]
            return statistics.median(values) if values else 0.0

        for k in kinds:
            row = f"  {k:44s}"
            for n in names:
                count = statistics.median([len(s[0].get(k, [])) for s in seen[n]])
                mb = cell(n, lambda s: sum(s[0].get(k, [])))
                row += f"{count:5.0f} x {mb:8.1f}   "
            print(row)
        for part in ("Pss", "Pss_Anon", "Pss_File", "Pss_Shmem"):
            print(f"  {'whole tree ' + part:44s}" + "".join(f"{cell(n, lambda s: s[1].get(part, 0)):18.1f}" for n in names))
        for n in names:
            last = seen[n][-1][0]
            print(f"  {n} renderers, last round: " + " ".join(f"{v:.0f}" for v in sorted(last.get("renderer", []))))
    finally:
        sites.close()
        wm.terminate()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
