"""What every part of the driver shares: the bound of every wait, the build's folders, running a
command, and waiting for what a person would wait to see."""

import os
import subprocess
import time

__all__ = [
    "WAIT",
    "BUILD",
    "DEMO",
    "TOOLS",
    "SHOTS",
    "run",
    "wait_for",
]


WAIT = 30.0  # seconds: the bound of every wait below


BUILD = os.environ.get("KORRIX_BUILD_DIR", "")


DEMO = os.environ.get("KORRIX_DEMO_DIR", os.path.join(BUILD, "demo"))


TOOLS = os.environ.get("KORRIX_TOOLS_DIR", os.path.join(BUILD, "bin"))


SHOTS = os.environ.get("KORRIX_E2E_SHOTS", os.path.join(BUILD, "e2e-shots"))


def run(*cmd, check=True, timeout=WAIT):
    """Runs a command and returns its standard output as text."""
    out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if check and out.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(cmd), out.returncode, out.stderr.decode(errors="replace")))
    return out.stdout.decode(errors="replace")


def end_process(proc, grace=10):
    """Ends proc by SIGTERM, and by SIGKILL when it has not ended within grace seconds."""
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(grace)


def wait_for(what, probe, timeout=WAIT, interval=0.1):
    """Calls probe until it returns something true and returns that; fails after timeout."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("waited %.0f s in vain for %s" % (timeout, what))
        time.sleep(interval)
