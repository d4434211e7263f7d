#!/usr/bin/env python3
"""Memory of korrix beside its peers: PSS of each browser's whole process tree.

  one tab    korrix, the bare Qt WebEngine program and Falkon (when installed) each show
             the first document; PSS 5 s after its title is in a window caption
  ten tabs   korrix and Falkon open the ten documents the way a person does (Ctrl+T,
             Ctrl+L, the address typed, Enter, waiting for each title); PSS 20 s after start

Runs under a private Xvfb with a window manager (keys need the focus), alternating the
programs round by round; prints every figure and the medians in MB.
Usage: bench/browser/memory.py [BUILD_DIR] [ROUNDS]      (defaults: build, 3)
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages")


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def descendants(pid):
    """pid and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(parent, []).append(int(entry))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def pss_mb(pid):
    total = 0
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024.0


def window_with(title, timeout=30.0, who=""):
    end = time.time() + timeout
    while time.time() < end:
        r = run("xdotool", "search", "--name", title)
        if r.returncode == 0 and r.stdout.strip():
            return r.stdout.split()[0]
        time.sleep(0.05)
    raise TimeoutError(f"{who}: no window titled {title!r}")


def key(*keys):
    run("xdotool", "key", "--clearmodifiers", *keys)


def type_text(text):
    run("xdotool", "type", "--delay", "8", text)


class Browser:
    def __init__(self, name, argv, env):
        self.name, self.argv, self.env = name, argv, env

    def start(self, address):
        self.proc = subprocess.Popen(self.argv + [address], env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        self.started = time.time()

    def stop(self):
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        time.sleep(1.0)


def title_of(page):
    with open(page, encoding="utf-8") as f:
        text = f.read()
    return text.split("<title>", 1)[1].split("</title>", 1)[0]


def one_tab(browser, pages):
    browser.start("file://" + pages[0])
    window_with(title_of(pages[0]), who=browser.name)
    time.sleep(5)
    mb = pss_mb(browser.proc.pid)
    browser.stop()
    return mb


def ten_tabs(browser, pages):
    browser.start("file://" + pages[0])
    window = window_with(title_of(pages[0]), who=browser.name)
    run("xdotool", "windowactivate", "--sync", window)
    for page in pages[1:]:
        key("ctrl+t")
        # The new tab takes its focus before the address key is pressed.
        time.sleep(1.0)
        key("ctrl+l")
        type_text("file://" + page)
        key("Return")
        window_with(title_of(page), who=browser.name)
    time.sleep(max(0.0, 20 - (time.time() - browser.started)))
    mb = pss_mb(browser.proc.pid)
    browser.stop()
    return mb


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    if os.environ.get("KORRIX_BENCH_INNER") != "1":
        env = dict(os.environ, KORRIX_BENCH_INNER="1")
        with_xvfb = os.path.join(HERE, "..", "..", "tests", "e2e", "with-xvfb")
        sys.exit(subprocess.call([with_xvfb, "1024x768x24", sys.executable, __file__, build, str(rounds)], env=env))

    work = tempfile.mkdtemp()
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        inst = os.path.join(work, "inst")
        shutil.copytree(os.path.join(build, "demo"), inst)
        with open(os.path.join(inst, "Prefs.ini"), "w", newline="") as f:
            f.write(f"[Korrix]\r\nPath={inst}\r\nSkin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\n")
        env = dict(os.environ, KORRIX_REGISTRY=os.path.join(work, "registry.reg"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"), HOME=os.path.join(work, "home"))
        os.makedirs(env["HOME"], exist_ok=True)
        # The engines refuse to run as root with their sandbox on (CI runs as root).
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        pages = sorted(os.path.join(PAGES, p) for p in os.listdir(PAGES) if p.endswith(".html"))
        browsers = [Browser("korrix", [os.path.join(inst, "korrix")], env),
                    Browser("bare", [os.path.join(build, "bin", "bare_webengine_page")], env)]
        falkon = shutil.which("falkon")
        if falkon:
            browsers.append(Browser("falkon", [falkon, "--private-browsing", "--no-extensions"], env))
        else:
            print("falkon is not installed (apt-get install falkon): measured without it")

        results = {}
        # A warm-up each: the first start makes the profiles and fills the disk cache.
        for b in browsers:
            one_tab(b, pages)
        for r in range(rounds):
            for b in browsers:
                mb = one_tab(b, pages)
                results.setdefault(("one tab", b.name), []).append(mb)
                print(f"round {r + 1}: {b.name} one tab {mb:.0f} MB", flush=True)
            for b in browsers:
                if b.name == "bare":
                    continue
                mb = ten_tabs(b, pages)
                results.setdefault(("ten tabs", b.name), []).append(mb)
                print(f"round {r + 1}: {b.name} ten tabs {mb:.0f} MB", flush=True)
        print("medians (PSS of the process tree, MB):")
        for (what, name), values in sorted(results.items()):
            print(f"  {what:8s} {name:7s} {statistics.median(values):7.0f}")
        for what, goal in (("one tab", 1.0), ("ten tabs", 0.7)):
            k, f = results.get((what, "korrix")), results.get((what, "falkon"))
            if k and f:
                ratio = statistics.median(k) / statistics.median(f)
                print(f"  {what}: korrix / falkon {ratio:.2f}x (goal: at most {goal:.1f}x)")
    finally:
        wm.terminate()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
