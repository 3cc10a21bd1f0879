"""Runs klvupd flash as a user or a script would, and reads what it left:
its JSON lines, its text, the simulated controller's trace."""
import json
import os
import select
import subprocess
import sys
import tempfile
import time

BUILD = os.environ.get("KLV_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE = os.path.join(os.path.dirname(__file__), "..", "..")
# KLV_DEMO_KLVUPD / KLV_REAL_KLVUPD run the tests against another build of
# klvupd (e.g. an older one, to see a test fail without the mend).
DEMO_KLVUPD = os.environ.get("KLV_DEMO_KLVUPD", os.path.join(BUILD, "demo", "klvupd"))
REAL_KLVUPD = os.environ.get("KLV_REAL_KLVUPD", os.path.join(BUILD, "bin", "klvupd"))
SAMPLE = os.path.join(BUILD, "demo", "KLV-R4_UP.upd")
CHECK_TRACE = os.path.join(SOURCE, "tests", "gui", "check_trace.py")


class Run:
    def __init__(self, process, out, err):
        self.code = process.returncode
        self.out = out
        self.err = err

    def events(self):
        """Every line of standard output as a JSON object: fails on any other line."""
        return [json.loads(line) for line in self.out.splitlines()]

    def named(self, name):
        return [e for e in self.events() if e["event"] == name]


def sim_env(tmp, **settings):
    env = {k: v for k, v in os.environ.items() if not k.startswith("KLV_")}
    env["KLV_SIM_TRACE"] = os.path.join(tmp, "trace")
    env["KLV_SIM_RESTART_MS"] = "50"
    for key, value in settings.items():
        env["KLV_SIM_" + key.upper()] = str(value)
    return env


# The bus at hidapi's interface (tests/hidemu), under the real bridge.
EMULATOR = os.path.join(BUILD, "tests", "libklvhidemu.so")


def emulated_env(tmp, folder=None, **settings):
    """The simulated controllers' settings, on the emulated bus: its nodes in folder (tmp by default)."""
    env = sim_env(tmp, **settings)
    env["LD_PRELOAD"] = EMULATOR
    env["KLV_EMU_DIR"] = folder or tmp
    return env


def flash(args, env, tool=DEMO_KLVUPD, stdin=subprocess.DEVNULL, timeout=120):
    p = subprocess.run([tool, "flash"] + args, env=env, stdin=stdin, capture_output=True, text=True,
                       timeout=timeout)
    return Run(p, p.stdout, p.stderr)


def trace_reports(tmp):
    path = os.path.join(tmp, "trace")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [l for l in f.read().split("\n") if l.startswith("OUT ")]


def wait_for_reports(tmp, count, timeout=30):
    """Waits until the simulated controller has taken count reports; fails after timeout."""
    deadline = time.monotonic() + timeout
    while len(trace_reports(tmp)) < count:
        if time.monotonic() > deadline:
            raise AssertionError(f"fewer than {count} reports within {timeout} s: {len(trace_reports(tmp))}")
        time.sleep(0.02)
    return len(trace_reports(tmp))


def trace_lines(tmp):
    path = os.path.join(tmp, "trace")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().split("\n")


def check_trace(tmp, firmware=100, failed_after=None, upd=SAMPLE):
    args = [sys.executable, CHECK_TRACE, upd, os.path.join(tmp, "trace"), str(firmware)]
    if failed_after is not None:
        args += ["--failed-after", str(failed_after)]
    p = subprocess.run(args, capture_output=True, text=True)
    return p.returncode == 0, p.stdout + p.stderr


def temp_dir():
    return tempfile.TemporaryDirectory(prefix="klvflash")


def read_terminal(master, quiet, on_output=None):
    """What the program on a pseudo-terminal writes until it closes its side
    or is quiet for `quiet` seconds; on_output(screen) may answer it as the
    text comes."""
    screen = b""
    while select.select([master], [], [], quiet)[0]:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the program's side is closed
            break
        if not chunk:
            break
        screen += chunk
        if on_output:
            on_output(screen)
    return screen
