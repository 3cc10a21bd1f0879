#!/usr/bin/env python3
"""klvupd flash --watch as a bench uses it, through the real bridge over the
emulated HID bus: controllers plugged in one after another and some at once,
one already current, one newer, one that fails mid-way and is then replugged,
one that drops off mid-update and comes back by itself, one that restarts the
instant it says done; the log read line by line, every report each
controller took compared with the update file; Ctrl-C between and during
units on a terminal, and the options a watch refuses."""
import fcntl
import json
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time
import unittest

from flashlib import CHECK_TRACE, DEMO_KLVUPD, REAL_KLVUPD, SAMPLE, emulated_env, sim_env, temp_dir

sys.path.insert(0, os.path.dirname(CHECK_TRACE))
import check_trace  # noqa: E402
import test_flash_json as schema  # noqa: E402

EXPECTED = check_trace.expected_reports(SAMPLE, 100)  # for a controller at 1.00
FINISH = bytes([0xF2]) + bytes(63)
ESCAPES = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")
LIMIT = 60  # seconds: a guard against a hang, never a measure


def bench_env(tmp, **settings):
    """The emulated bus with nothing plugged in, taking commands from tmp/control."""
    env = emulated_env(tmp, connected=0, **settings)
    env["KLV_EMU_CONTROL"] = os.path.join(tmp, "control")
    env["KLV_EMU_NODE_IN_TRACE"] = "1"
    return env


def command(tmp, *lines):
    """Hands the bus its commands and waits until it has taken them (it removes the file)."""
    control = os.path.join(tmp, "control")
    with open(control + ".tmp", "w") as f:
        f.write("".join(line + "\n" for line in lines))
    os.rename(control + ".tmp", control)
    deadline = time.monotonic() + LIMIT
    while os.path.exists(control):
        if time.monotonic() > deadline:
            raise AssertionError("the emulated bus did not take " + repr(lines))
        time.sleep(0.02)


def node(tmp, n):
    return os.path.join(tmp, "hidraw%d" % n)


def plug_ins(tmp):
    """The reports each node took, one list per plug-in: {node: [[report, ...], ...]}."""
    taken = {}
    for line in trace_lines(tmp):
        words = line.split(" ")
        if words[0] == "PLUG":
            taken.setdefault(words[1], []).append([])
        elif words[0] == "OUT":
            taken[words[2]][-1].append(bytes.fromhex(words[1]))
    return {path: [reports for reports in lists if reports] for path, lists in taken.items()}


def trace_lines(tmp):
    with open(os.path.join(tmp, "trace")) as f:
        return f.read().split("\n")


def whole_update(reports):
    """The update file's every report in order, then only UpdateFinish polls."""
    polls = reports[len(EXPECTED):]
    return reports[: len(EXPECTED)] == EXPECTED and len(polls) > 0 and all(p == FINISH for p in polls)


def update_cut_after(reports, count):
    """The update file's first count reports in order, then nothing but UpdateFinish."""
    return reports[:count] == EXPECTED[:count] and all(p == FINISH for p in reports[count:])


def wait_for(condition, what):
    deadline = time.monotonic() + LIMIT
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("never happened: " + what)
        time.sleep(0.02)


class JsonWatch:
    """klvupd flash --watch --json, its events read as they come."""

    def __init__(self, tmp, args=(), upd=SAMPLE, **settings):
        self.tmp = tmp
        self.log = os.path.join(tmp, "bench.log")
        self.p = subprocess.Popen([REAL_KLVUPD, "flash", "--watch", "--json", "--log", self.log] + list(args) +
                                  [upd], env=bench_env(tmp, **settings), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.events, self.pending = [], b""
        self.next_event("watching")

    def next_event(self, name, **fields):
        """Reads on until an event of that name with those fields; returns it."""
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline:
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                event = json.loads(line)
                self.events.append(event)
                if event["event"] == name and all(event.get(k) == v for k, v in fields.items()):
                    return event
            if select.select([self.p.stdout], [], [], 1)[0]:
                chunk = os.read(self.p.stdout.fileno(), 65536)
                if not chunk:
                    break
                self.pending += chunk
        raise AssertionError(f"no {name} {fields} in {self.events}")

    def stop(self, sig=signal.SIGINT):
        self.p.send_signal(sig)
        out, err = self.p.communicate(timeout=LIMIT)
        self.events += [json.loads(line) for line in (self.pending + out).splitlines()]
        return self.p.returncode, err.decode()

    def named(self, name, **fields):
        return [e for e in self.events if e["event"] == name and all(e.get(k) == v for k, v in fields.items())]

    def log_lines(self):
        with open(self.log) as f:
            return [json.loads(line) for line in f.read().splitlines()]


class ABenchSession(unittest.TestCase):
    def test_every_older_unit_once_current_and_newer_left_a_failure_only_after_a_replug(self):
        with temp_dir() as tmp:
            watch = JsonWatch(tmp)
            try:
                command(tmp, "plug")
                watch.next_event("completed", controller=1)
                command(tmp, "plug firmware=102")
                watch.next_event("upToDate", controller=2)
                command(tmp, "plug firmware=103")
                watch.next_event("upToDate", controller=3)
                command(tmp, "plug", "plug")  # two at once
                for unit in (4, 5):
                    watch.next_event("started", controller=unit)
                done = {watch.next_event("completed")["controller"], watch.next_event("completed")["controller"]}
                self.assertEqual(done, {4, 5})
                command(tmp, "plug refuse=5")
                failed = watch.next_event("failed", controller=6)
                # Still plugged in: another unit comes and goes, the failed one is left.
                command(tmp, "plug")
                watch.next_event("completed", controller=7)
                command(tmp, "unplug " + node(tmp, 5), "plug path=" + node(tmp, 5))
                watch.next_event("completed", controller=8)
            finally:
                code, err = watch.stop()

            self.assertEqual(code, 1, err)  # unit 6 failed
            # Every event as documented, with its fields and their types.
            seen = set()
            schema.AsDocumented.check(self, watch.events, seen)
            self.assertEqual(seen, {"watching", "found", "upToDate", "started", "progress", "completed", "failed",
                                    "summary"})
            self.assertEqual(watch.named("summary"), [dict(event="summary", updated=5, upToDate=2, failed=1,
                                                           interrupted=0)])
            self.assertIn("0xE5", failed["reason"])
            self.assertEqual([(e["reason"], e["allowWith"]) for e in watch.named("upToDate")],
                             [("same", None), ("newer", "--allow-older")])
            # Each node's units in the order they were plugged in, the restarted ones not among them.
            nodes = {e["controller"]: e["path"] for e in watch.named("found")}
            self.assertEqual(nodes, {1: node(tmp, 0), 2: node(tmp, 1), 3: node(tmp, 2), 4: node(tmp, 3),
                                     5: node(tmp, 4), 6: node(tmp, 5), 7: node(tmp, 6), 8: node(tmp, 5)})
            for e in watch.named("completed"):
                self.assertEqual((e["versionBefore"], e["versionAfter"], e["path"]), (100, 102, nodes[e["controller"]]))

            # Every report each controller took, per plug-in.
            taken = plug_ins(tmp)
            for n in (0, 3, 4, 6):
                self.assertEqual(len(taken[node(tmp, n)]), 1, n)
                self.assertTrue(whole_update(taken[node(tmp, n)][0]), n)
            self.assertEqual([taken.get(node(tmp, n)) for n in (1, 2)], [[], []])
            failed_then_replugged = taken[node(tmp, 5)]
            self.assertEqual(len(failed_then_replugged), 2)
            self.assertTrue(update_cut_after(failed_then_replugged[0], 5))
            self.assertTrue(whole_update(failed_then_replugged[1]))

            # One line per unit, written as each ended.
            lines = watch.log_lines()
            self.assertEqual(sorted(l["controller"] for l in lines), list(range(1, 9)))
            by_unit = {l["controller"]: l for l in lines}
            for unit, (outcome, before, after, reason) in {
                    1: ("completed", 100, 102, None), 2: ("upToDate", 102, 102, "same"),
                    3: ("upToDate", 103, 103, "newer"), 4: ("completed", 100, 102, None),
                    5: ("completed", 100, 102, None), 6: ("failed", 100, None, failed["reason"]),
                    7: ("completed", 100, 102, None), 8: ("completed", 100, 102, None)}.items():
                line = by_unit[unit]
                self.assertEqual((line["outcome"], line["versionBefore"], line["versionAfter"], line["reason"],
                                  line["path"]), (outcome, before, after, reason, nodes[unit]), line)
                self.assertRegex(line["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
                self.assertEqual(line["seconds"] > 0, outcome in ("completed", "failed"), line)
            self.assertEqual(list(by_unit[4]), ["time", "controller", "path", "versionBefore", "versionAfter",
                                                "outcome", "reason", "seconds"])

    def test_one_that_drops_off_mid_update_and_comes_back_is_not_updated_again(self):
        # It leaves as it takes report 2 and is back 200 ms later at its node,
        # in the same state: the same plug-in, told, left alone until replugged.
        with temp_dir() as tmp:
            watch = JsonWatch(tmp, drop_at="2:200", lax_finish=1)
            try:
                command(tmp, "plug")
                failed = watch.next_event("failed", controller=1)
                watch.next_event("notAgain", controller=2, path=node(tmp, 0))
                command(tmp, "unplug " + node(tmp, 0), "plug path=" + node(tmp, 0))
                watch.next_event("completed", controller=3, path=node(tmp, 0))
            finally:
                code, err = watch.stop()
            self.assertEqual(code, 1, err)
            schema.AsDocumented.check(self, watch.named("notAgain"), set())
            self.assertIn("unplugged while report 2", failed["reason"])
            self.assertIn("not updated again", err)
            self.assertEqual(len(watch.named("started")), 2, watch.events)
            taken = plug_ins(tmp)[node(tmp, 0)]
            self.assertTrue(update_cut_after(taken[0], 2))
            self.assertTrue(whole_update(taken[-1]))
            self.assertEqual(len(taken), 2, [len(t) for t in taken])
            self.assertEqual([l["outcome"] for l in watch.log_lines()], ["failed", "completed"])

    def test_one_that_restarts_the_instant_it_says_done_is_done(self):
        # It leaves the bus right after its 0xFC and is back at its node with
        # 1.02: that is the unit updated, not a new one. A keyboard on the
        # bus (at hidraw0) is never a unit and never opened.
        with temp_dir() as tmp:
            watch = JsonWatch(tmp, leave_after_done_ms=0, restart_ms=0, foreign=1)
            try:
                command(tmp, "plug")
                completed = watch.next_event("completed", controller=1)
                command(tmp, "plug")
                watch.next_event("completed", controller=2)
            finally:
                code, err = watch.stop(signal.SIGTERM)
            # Stopped while waiting, as a service manager stops it: no unit was cut short.
            self.assertEqual(code, 0, err)
            self.assertEqual((completed["versionAfter"], completed["path"]), (102, node(tmp, 1)))
            self.assertEqual([e["path"] for e in watch.named("found")], [node(tmp, 1), node(tmp, 2)])
            taken = plug_ins(tmp)
            self.assertEqual([len(taken[node(tmp, n)]) for n in (1, 2)], [1, 1])
            self.assertTrue(all(whole_update(taken[node(tmp, n)][0]) for n in (1, 2)))
            self.assertEqual([l for l in trace_lines(tmp) if l.endswith(node(tmp, 0)) and not l.startswith("PLUG")], [])
            self.assertEqual(len(watch.log_lines()), 2)


class BetweenUnits(unittest.TestCase):
    def test_an_update_file_changed_since_the_start_fails_the_unit_before_anything_is_sent(self):
        with temp_dir() as tmp:
            upd, part = os.path.join(tmp, "KLV-R4_UP.upd"), os.path.join(tmp, "part.bin")
            shutil.copy(SAMPLE, upd)
            with open(part, "wb") as f:
                f.write(b"another firmware" * 100)
            subprocess.run([REAL_KLVUPD, "build", "-o", os.path.join(tmp, "other.upd"), "--firmware-version", "103",
                            "--section", "1:Y:" + part], check=True, capture_output=True)
            watch = JsonWatch(tmp, upd=upd)
            try:
                command(tmp, "plug")
                watch.next_event("completed", controller=1)
                os.replace(os.path.join(tmp, "other.upd"), upd)
                command(tmp, "plug")
                failed = watch.next_event("failed", controller=2)
            finally:
                code, err = watch.stop()
            self.assertEqual(code, 1, err)
            self.assertEqual(failed["reason"], "the update file changed since the watch began: nothing was sent")
            self.assertEqual(plug_ins(tmp)[node(tmp, 1)], [])
            self.assertEqual([l["outcome"] for l in watch.log_lines()], ["completed", "failed"])

    def test_quiet_and_piped_only_the_failures_and_the_tally(self):
        with temp_dir() as tmp:
            log = os.path.join(tmp, "bench.log")
            p = subprocess.Popen([REAL_KLVUPD, "flash", "--watch", "-q", "--log", log, SAMPLE], env=bench_env(tmp),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

            def logged():
                if not os.path.exists(log):
                    return 0
                with open(log) as f:
                    return len(f.read().splitlines())

            try:
                command(tmp, "plug")
                wait_for(lambda: logged() == 1, "the first unit logged")
                command(tmp, "plug refuse=5")
                wait_for(lambda: logged() == 2, "the second unit logged")
            finally:
                p.send_signal(signal.SIGINT)
                out, err = p.communicate(timeout=LIMIT)
            self.assertEqual(p.returncode, 1, err)
            self.assertRegex(out, r"^unit 2  \S+hidraw1  1\.00 -> -  FAILED after \d+\.\d s: report 5 \(SectionData 3 "
                                  r"of \d+ in section 1\) was answered 0xE5, not 0xF9\n\nDone: updated 1, up to date 0, "
                                  r"failed 1\.\n$")


class WithoutNodes(unittest.TestCase):
    def test_the_simulated_bridge_s_controllers_are_each_updated_once(self):
        # That bridge tells no device node: a controller back from its restart
        # is known only by being the one its unit takes.
        with temp_dir() as tmp:
            p = subprocess.Popen([DEMO_KLVUPD, "flash", "--watch", "--json", SAMPLE], env=sim_env(tmp, controllers=2),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            watch = JsonWatch.__new__(JsonWatch)
            watch.p, watch.events, watch.pending = p, [], b""
            try:
                watch.next_event("completed")
                watch.next_event("completed")
            finally:
                code, err = watch.stop()
            self.assertEqual(code, 0, err)
            # Side by side: either may end first.
            self.assertEqual(sorted((e["controller"], e["versionAfter"]) for e in watch.named("completed")),
                             [(1, 102), (2, 102)])
            self.assertEqual([e["controller"] for e in watch.named("found")], [1, 2])
            with open(os.path.join(tmp, "trace")) as f:
                self.assertEqual(sum(line.startswith("OUT f0") for line in f), 2)


class Refused(unittest.TestCase):
    def test_options_a_watch_does_not_take(self):
        cases = (
            (["--watch", "--allow-reinstall"], "--watch does not take --allow-reinstall"),
            (["--log", "x.log"], "--log goes with --watch"),
            (["--watch", "--device", "1"], "give --watch or --device, not both"),
            (["--watch", "--wait", "5"], "give --watch or --wait, not both"),
            (["--watch", "--log", ""], "--log needs a file name"),
        )
        for args, why in cases:
            with self.subTest(args=args), temp_dir() as tmp:
                p = subprocess.run([REAL_KLVUPD, "flash"] + args + [SAMPLE], env=bench_env(tmp), capture_output=True,
                                   text=True, timeout=LIMIT, stdin=subprocess.DEVNULL)
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertIn(why, p.stderr)

    def test_a_log_that_cannot_be_opened_touches_nothing(self):
        with temp_dir() as tmp:
            env = bench_env(tmp)
            env["KLV_SIM_CONNECTED"] = "1"  # a controller waits on the bus
            for log in (tmp, os.path.join(tmp, "no-such-folder", "bench.log")):
                with self.subTest(log=log):
                    p = subprocess.run([REAL_KLVUPD, "flash", "--watch", "--json", "--log", log, SAMPLE], env=env,
                                       capture_output=True, text=True, timeout=LIMIT, stdin=subprocess.DEVNULL)
                    self.assertEqual(p.returncode, 2, p.stderr)
                    self.assertIn("cannot open the log " + log, p.stderr)
                    self.assertEqual(json.loads(p.stdout.splitlines()[-1])["exitStatus"], 2)
                    # The bus was not even looked at (or, if it was, nothing opened).
                    trace = trace_lines(tmp) if os.path.exists(os.path.join(tmp, "trace")) else []
                    self.assertEqual([l for l in trace if l.startswith(("OPEN", "OUT"))], [])


class OnATerminal(unittest.TestCase):
    COLUMNS = 60

    def start(self, tmp, **settings):
        self.log = os.path.join(tmp, "bench.log")
        env = bench_env(tmp, **settings)
        pid, master = pty.fork()
        if pid == 0:
            os.execve(REAL_KLVUPD, [REAL_KLVUPD, "flash", "--watch", "--log", self.log, SAMPLE], env)
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, self.COLUMNS, 0, 0))
        self.pid, self.master, self.screen = pid, master, ""
        self.read_until("press Ctrl-C to stop")

    def read_until(self, text):
        """Reads on until the screen shows text (wherever the terminal's width broke its lines)."""
        deadline = time.monotonic() + LIMIT
        while " ".join(text.split()) not in " ".join(ESCAPES.sub("", self.screen).split()):
            if time.monotonic() > deadline:
                raise AssertionError(f"no {text!r} in {self.screen!r}")
            if select.select([self.master], [], [], 0.5)[0]:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise AssertionError(f"no {text!r} before the end: {self.screen!r}")
                self.screen += chunk.decode("utf-8", "replace")

    def finish(self):
        """Reads to the end; the exit status and the screen's lines as shown."""
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                break
            if not chunk:
                break
            self.screen += chunk.decode("utf-8", "replace")
        _, status = os.waitpid(self.pid, 0)
        os.close(self.master)
        shown = ESCAPES.sub("", self.screen).replace("\r\n", "\n")
        lines = [part.split("\r")[-1] for part in shown.split("\n")]
        return os.waitstatus_to_exitcode(status), lines

    def logged(self):
        with open(self.log) as f:
            return [json.loads(line) for line in f]

    def reports_to(self, tmp, path):
        return sum(1 for line in trace_lines(tmp) if line.startswith("OUT ") and line.endswith(" " + path))

    def test_ctrl_c_between_units_and_during_one_lets_it_finish(self):
        with temp_dir() as tmp:
            self.start(tmp, delay_ms=1)
            command(tmp, "plug")
            self.read_until("completed in")
            command(tmp, "plug")
            wait_for(lambda: self.reports_to(tmp, node(tmp, 1)) >= 200, "unit 2 under way")
            os.write(self.master, b"\x03")
            self.read_until("press Ctrl-C again")
            command(tmp, "plug")  # after the Ctrl-C: left alone
            code, lines = self.finish()
            self.assertEqual(code, 0, lines)
            text = " ".join(" ".join(lines).split())  # as the lines read, wherever they were broken
            self.assertRegex(text, r"unit 1 \S+hidraw0 1\.00 -> 1\.02 completed in \d+\.\d s ")
            self.assertRegex(text, r"unit 2 \S+hidraw1 1\.00 -> 1\.02 completed in \d+\.\d s ")
            self.assertIn("Done: updated 2, up to date 0, failed 0.", text)
            self.assertNotIn("unit 3", text)
            self.assertEqual(self.reports_to(tmp, node(tmp, 2)), 0)
            self.assertTrue(whole_update(plug_ins(tmp)[node(tmp, 1)][0]))
            self.assertEqual([l["outcome"] for l in self.logged()], ["completed", "completed"])
            # The bars, the tally and every line fit the terminal's width.
            self.assertTrue(any(l.startswith("updated 1, up to date 0, failed 0") for l in lines), lines)
            self.assertLess(max(len(l) for l in lines), self.COLUMNS, [l for l in lines if len(l) >= self.COLUMNS])

    def test_ctrl_c_twice_cuts_the_unit_short(self):
        with temp_dir() as tmp:
            self.start(tmp, delay_ms=2)
            command(tmp, "plug")
            wait_for(lambda: self.reports_to(tmp, node(tmp, 0)) >= 200, "unit 1 under way")
            os.write(self.master, b"\x03")
            self.read_until("press Ctrl-C again")
            os.write(self.master, b"\x03")
            code, lines = self.finish()
            self.assertEqual(code, 128 + signal.SIGINT, lines)
            text = " ".join(" ".join(lines).split())
            self.assertIn("Unit 1 was left mid-update", text)
            self.assertRegex(text, r"unit 1 \S+hidraw0 1\.00 -> - INTERRUPTED after")
            self.assertIn("Done: updated 0, up to date 0, failed 0, interrupted 1.", text)
            self.assertEqual([(l["controller"], l["outcome"]) for l in self.logged()], [(1, "interrupted")])
            taken = plug_ins(tmp)[node(tmp, 0)][0]
            self.assertEqual(taken, EXPECTED[: len(taken)])
            self.assertLess(len(taken), len(EXPECTED))


if __name__ == "__main__":
    unittest.main()
