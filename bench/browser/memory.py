#!/usr/bin/env python3
"""Memory of korrix beside its peers: PSS of each browser's whole process tree.

  one tab        korrix, the bare Qt WebEngine program drawing as korrix draws on a server
                 without direct rendering (QT_XCB_GL_INTEGRATION=none, QT_QUICK_BACKEND=
                 software, QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu) and Falkon (when
                 installed) each show the first document; PSS 5 s after its title is in a
                 window caption
  ten tabs       korrix and Falkon open the ten documents as local files, one site, the way
                 a person does (Ctrl+T, Ctrl+L, the address typed, Enter, waiting for each
                 title); PSS 20 s after start
  ten sites      the same with each document from its own site: a server on each of the
                 loopback addresses 127.0.0.2 ... 127.0.0.11
  ten sites, later
                 the ten sites, then MINUTES (default 10) with the first nine tabs out of
                 sight; PSS once the last tab has been open that long. korrix keeps its
                 default rest for tabs out of sight ([Korrix] Descartar, 10 minutes) unless
                 --minutes shortens the wait, which shortens Descartar to match. Run once
                 per run (--long-rounds), last; --no-long leaves it out

Runs under a private Xvfb with a window manager (keys need the focus), alternating the
programs round by round in one run; prints every figure, the medians in MB and korrix's
ratios to its peers beside their goals.
Usage: bench/browser/memory.py [BUILD_DIR] [ROUNDS] [--minutes M] [--long-rounds N] [--no-long]
       [--base BASE_BUILD_DIR]   (defaults: build, 3, 10, 1)
With --base (or KORRIX_BENCH_BEFORE=BASE_BUILD_DIR) the korrix of another build (an earlier
commit) runs beside this one as "korrix-base", in the same rounds: what a change costs.
"""
import os
import shutil
import argparse
import functools
import http.server
import signal
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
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


def one_tab(browser, addresses):
    browser.start(addresses[0])
    window_with(title_of(os.path.join(PAGES, os.path.basename(addresses[0]))), who=browser.name)
    time.sleep(5)
    mb = pss_mb(browser.proc.pid)
    browser.stop()
    return mb


def open_tabs(browser, addresses, titles):
    """Starts browser on the first address and opens the others in new tabs as a person does."""
    browser.start(addresses[0])
    window = window_with(titles[0], who=browser.name)
    run("xdotool", "windowactivate", "--sync", window)
    for address, title in zip(addresses[1:], titles[1:]):
        key("ctrl+t")
        # The new tab takes its focus before the address key is pressed.
        time.sleep(1.0)
        key("ctrl+l")
        type_text(address)
        key("Return")
        window_with(title, who=browser.name)


def ten_tabs(browser, addresses, titles):
    open_tabs(browser, addresses, titles)
    time.sleep(max(0.0, 20 - (time.time() - browser.started)))
    mb = pss_mb(browser.proc.pid)
    browser.stop()
    return mb


def ten_tabs_later(browser, addresses, titles, minutes):
    open_tabs(browser, addresses, titles)
    # The ninth tab left the screen when the tenth opened: all nine have been out of sight
    # for the whole wait once it is over; a little more for the rest to take effect.
    time.sleep(minutes * 60 + 15)
    mb = pss_mb(browser.proc.pid)
    browser.stop()
    return mb


class Sites:
    """One HTTP server on each loopback address 127.0.0.2 ... 127.0.0.11 serving the pages."""

    def __init__(self, count=10):
        handler = functools.partial(QuietHandler, directory=PAGES)
        self.servers = []
        for i in range(count):
            server = socketserver.ThreadingTCPServer(("127.0.0.%d" % (2 + i), 0), handler)
            server.daemon_threads = True
            threading.Thread(target=server.serve_forever, daemon=True).start()
            self.servers.append(server)

    def address(self, i, page):
        host, port = self.servers[i].server_address
        return "http://%s:%d/%s" % (host, port, os.path.basename(page))

    def close(self):
        for s in self.servers:
            s.shutdown()
            s.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description="PSS of korrix beside its peers")
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("rounds", nargs="?", type=int, default=3)
    parser.add_argument("--minutes", type=int, default=10, help="the wait of the later measure (whole minutes)")
    parser.add_argument("--long-rounds", type=int, default=1)
    parser.add_argument("--no-long", action="store_true")
    parser.add_argument("--base", default=os.environ.get("KORRIX_BENCH_BEFORE"), help="another build's folder")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if os.environ.get("KORRIX_BENCH_INNER") != "1":
        env = dict(os.environ, KORRIX_BENCH_INNER="1")
        with_xvfb = os.path.join(HERE, "..", "..", "tests", "e2e", "with-xvfb")
        sys.exit(subprocess.call([with_xvfb, "1024x768x24", sys.executable, __file__] + sys.argv[1:], env=env))

    work = tempfile.mkdtemp()
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sites = Sites()
    try:
        def installation(name, source):
            """A private copy of source's demo installation; its Prefs.ini text."""
            inst = os.path.join(work, name)
            shutil.copytree(os.path.join(source, "demo"), inst)
            prefs = f"[Korrix]\r\nPath={inst}\r\nSkin=belvane\r\nComprobar=NO\r\nActualizar=NO\r\n"
            with open(os.path.join(inst, "Prefs.ini"), "w", newline="") as f:
                f.write(prefs)
            return inst, prefs

        inst, prefs = installation("inst", build)
        installations = [(inst, prefs)]
        env = dict(os.environ, KORRIX_REGISTRY=os.path.join(work, "registry.reg"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"), HOME=os.path.join(work, "home"))
        os.makedirs(env["HOME"], exist_ok=True)
        # The engines refuse to run as root with their sandbox on (CI runs as root).
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        software = dict(env, QT_XCB_GL_INTEGRATION="none", QT_QUICK_BACKEND="software",
                        QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu")
        pages = sorted(os.path.join(PAGES, p) for p in os.listdir(PAGES) if p.endswith(".html"))
        titles = [title_of(p) for p in pages]
        files = ["file://" + p for p in pages]
        remote = [sites.address(i, p) for i, p in enumerate(pages)]
        korrix = Browser("korrix", [os.path.join(inst, "korrix")], env)
        browsers = [korrix, Browser("bare-sw", [os.path.join(build, "bin", "bare_webengine_page")], software)]
        if args.base:
            base_inst, base_prefs = installation("inst-base", os.path.abspath(args.base))
            installations.append((base_inst, base_prefs))
            browsers.insert(1, Browser("korrix-base", [os.path.join(base_inst, "korrix")], env))
        falkon = shutil.which("falkon")
        if falkon:
            browsers.append(Browser("falkon", [falkon, "--private-browsing", "--no-extensions"], env))
        else:
            print("falkon is not installed (apt-get install falkon): measured without it")
        tabbed = [b for b in browsers if b.name != "bare-sw"]

        results = {}

        def note(what, name, mb, r):
            results.setdefault((what, name), []).append(mb)
            print(f"round {r + 1}: {name} {what} {mb:.0f} MB", flush=True)

        # A warm-up each: the first start makes the profiles and fills the disk cache.
        for b in browsers:
            one_tab(b, files)
        for r in range(args.rounds):
            for b in browsers:
                note("one tab", b.name, one_tab(b, files), r)
            for b in tabbed:
                note("ten tabs", b.name, ten_tabs(b, files, titles), r)
            for b in tabbed:
                note("ten sites", b.name, ten_tabs(b, remote, titles), r)
        later = f"ten sites, {args.minutes} min later"
        if not args.no_long:
            if args.minutes != 10:
                for where, text in installations:
                    with open(os.path.join(where, "Prefs.ini"), "w", newline="") as f:
                        f.write(text + f"Descartar={args.minutes}\r\n")
            for r in range(args.long_rounds):
                for b in tabbed:
                    note(later, b.name, ten_tabs_later(b, remote, titles, args.minutes), r)
        print("medians (PSS of the process tree, MB):")
        for (what, name), values in sorted(results.items()):
            print(f"  {what:24s} {name:11s} {statistics.median(values):7.0f}")

        def ratio(what, peer, goal):
            k, p = results.get((what, "korrix")), results.get((what, peer))
            if k and p:
                value = statistics.median(k) / statistics.median(p)
                print(f"  {what}: korrix / {peer} {value:.2f}x" + (f" (goal: at most {goal:.2f}x)" if goal else ""))

        ratio("one tab", "bare-sw", 1.05)
        ratio("one tab", "falkon", None)
        ratio("ten tabs", "falkon", None)
        ratio("ten sites", "falkon", 0.6)
        ratio(later, "falkon", 0.4)
    finally:
        sites.close()
        wm.terminate()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
