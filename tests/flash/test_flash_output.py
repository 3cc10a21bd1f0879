#!/usr/bin/env python3
"""klvupd flash and the places its words go: a reader that goes away or stops
reading, a terminal of 50 columns that is resized or hung up, and signals in
each phase (at a question, while waiting for a controller, while writing)."""
import errno
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import termios
import time
import unittest

from flashlib import (DEMO_KLVUPD, SAMPLE, Run, check_trace, read_terminal, sim_env, temp_dir, trace_lines, trace_reports,
                      wait_for_reports)

ALL_REPORTS = 2367  # UpdateStart, the sections and their data: before the UpdateFinish polls
ESCAPES = re.compile(r"\x1b\[[0-9;]*[A-Za-z]")


def start(args, tmp, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, **settings):
    return subprocess.Popen([DEMO_KLVUPD, "flash"] + args, env=sim_env(tmp, **settings), stdin=stdin,
                            stdout=stdout, stderr=subprocess.PIPE)


def wait_until_restarted(tmp, timeout=60):
    """Until the controller has left the bus after the whole update and come back."""
    deadline = time.monotonic() + timeout
    while not (len(trace_reports(tmp)) >= ALL_REPORTS and "PLUG" in trace_lines(tmp)[-3:]):
        if time.monotonic() > deadline:
            raise AssertionError("the update did not complete within %d s" % timeout)
        time.sleep(0.05)


def full_pipe():
    """A pipe with nothing room left in it, and its two ends."""
    r, w = os.pipe()
    fcntl.fcntl(w, fcntl.F_SETFL, os.O_NONBLOCK)
    try:
        while True:
            os.write(w, b"x" * 4096)
    except BlockingIOError:
        pass
    fcntl.fcntl(w, fcntl.F_SETFL, 0)
    return r, w


def flash_into_full_pipe(tmp):
    """klvupd flash --json with its output into a full pipe that nobody reads, until the controller
    has been updated and come back; the running klvupd and the pipe's read end."""
    r, w = full_pipe()
    p = start(["--yes", "--json", SAMPLE], tmp, stdout=w)
    os.close(w)
    wait_until_restarted(tmp)
    return p, r


def read_all(fd):
    data = b""
    while True:
        chunk = os.read(fd, 65536)
        if not chunk:
            return data
        data += chunk


class AClosedOutput(unittest.TestCase):
    def test_the_update_completes_and_says_so_on_standard_error(self):
        for args in (["--yes", "--json"], ["--yes"]):
            with self.subTest(args=args), temp_dir() as tmp:
                # As `klvupd flash --yes --json FILE | head -1`.
                p = start(args + [SAMPLE], tmp, delay_ms=1)
                p.stdout.readline()
                p.stdout.close()
                err = p.stderr.read().decode()
                p.wait(timeout=120)
                p.stderr.close()
                self.assertEqual(p.returncode, 0, err)
                ok, why = check_trace(tmp)
                self.assertTrue(ok, why)
                self.assertIn("standard output was closed; controller 1: completed", err)


class AReaderThatStopsReading(unittest.TestCase):
    def test_the_update_completes_and_the_last_events_wait_for_the_reader(self):
        with temp_dir() as tmp:
            p, r = flash_into_full_pipe(tmp)
            ok, why = check_trace(tmp)
            self.assertTrue(ok, why)
            time.sleep(0.5)
            self.assertIsNone(p.poll(), "klvupd ended before its reader had its last events")
            # The reader comes back: the filling, then every event up to the end.
            data = read_all(r).decode()
            os.close(r)
            p.wait(timeout=10)
            self.assertEqual(p.returncode, 0, p.stderr.read())
            p.stderr.close()
            run = Run(p, data.lstrip("x"), "")
            self.assertEqual([e["event"] for e in run.events() if e["event"] != "progress"],
                             ["found", "started", "completed"])
            self.assertEqual(run.named("completed")[0]["bytes"], 146115)
            # Progress for a slow reader: the latest, not every step.
            self.assertLessEqual(len(run.named("progress")), 3)

    def test_sigterm_after_the_update_ends_klvupd_at_once_with_the_truth(self):
        with temp_dir() as tmp:
            p, r = flash_into_full_pipe(tmp)
            time.sleep(0.5)
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(timeout=5)
            finally:
                os.close(r)
            p.stderr.close()
            self.assertEqual(p.returncode, 0, "the update had completed")

    def test_sigterm_mid_update_stops_at_once_and_ends_klvupd(self):
        with temp_dir() as tmp:
            r, w = full_pipe()
            p = start(["--yes", "--json", SAMPLE], tmp, stdout=w, delay_ms=2)
            os.close(w)
            wait_for_reports(tmp, 200)
            p.send_signal(signal.SIGTERM)
            sent_at_signal = len(trace_reports(tmp))
            try:
                p.wait(timeout=5)
            finally:
                os.close(r)
            self.assertEqual(p.returncode, 128 + signal.SIGTERM)
            self.assertLessEqual(len(trace_reports(tmp)) - sent_at_signal, 1)
            self.assertIn(b"controller 1 was left mid-update", p.stderr.read())
            p.stderr.close()


class OnATerminal(unittest.TestCase):
    def run_on_terminal(self, args, tmp, columns, answers=(), hang_up_after=None, resize=None, **settings):
        """klvupd on a terminal of its own (its controlling terminal, as in a shell)
        with standard error in a file; gives (status, screen, standard error)."""
        err_path = os.path.join(tmp, "stderr")
        pid, master = pty.fork()
        if pid == 0:
            fd = os.open(err_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
            os.dup2(fd, 2)
            os.execve(DEMO_KLVUPD, [DEMO_KLVUPD, "flash"] + args, sim_env(tmp, **settings))
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        answers = list(answers)
        screen = b""
        self.resized_at = None
        while True:
            if hang_up_after is not None and len(trace_reports(tmp)) >= hang_up_after:
                os.close(master)
                master = None
                break
            if resize and len(trace_reports(tmp)) >= resize[0]:
                fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, resize[1], 0, 0))
                self.resized_at = len(screen)
                resize = None
            ready, _, _ = select.select([master], [], [], 0.05)
            if not ready:
                continue
            try:
                chunk = os.read(master, 65536)
            except OSError as e:
                if e.errno != errno.EIO:
                    raise
                break
            if not chunk:
                break
            screen += chunk
            if answers and screen.endswith(answers[0][0]):
                os.write(master, answers.pop(0)[1])
        _, status = os.waitpid(pid, 0)
        if master is not None:
            os.close(master)
        with open(err_path) as f:
            err = f.read()
        return os.waitstatus_to_exitcode(status), screen.decode(errors="replace"), err

    def test_fifty_columns_cut_every_redraw_and_follow_a_resize(self):
        with temp_dir() as tmp:
            code, screen, err = self.run_on_terminal(["--yes", SAMPLE], tmp, 50, resize=(1200, 30), delay_ms=1)
            self.assertEqual(code, 0, screen + err)
            before, after = screen[:self.resized_at], screen[self.resized_at:]
            for part, width in ((before, 50), (after, 30)):
                redraws = [ESCAPES.sub("", line).split("\r\n")[0] for line in part.split("\r\x1b[K")[1:]]
                self.assertGreater(len(redraws), 2, part)
                for line in redraws:
                    self.assertLess(len(line), width, repr(line))
            # Narrow: the bar with the percentage and the time left, which still fit.
            self.assertRegex(before, r"\r\x1b\[K1 \[[#-]{24}\] +\d+ %  [-\d]+:[-\d]+ left\r\n")
            ok, why = check_trace(tmp)
            self.assertTrue(ok, why)

    def test_a_hung_up_terminal_stops_at_once_and_says_so_where_it_can(self):
        with temp_dir() as tmp:
            code, _, err = self.run_on_terminal(["--yes", SAMPLE], tmp, 80, hang_up_after=300, delay_ms=2)
            sent = len(trace_reports(tmp))
            time.sleep(0.3)
            self.assertEqual(code, 128 + signal.SIGHUP, err)
            self.assertLess(sent, ALL_REPORTS)
            self.assertLessEqual(len(trace_reports(tmp)) - sent, 2)
            self.assertIn("standard output was closed; controller 1: interrupted", err)

    def test_signals_outside_a_write_stop_at_once(self):
        # phase, arguments, settings, what klvupd waits at, what it says
        cases = [
            ("question", [SAMPLE], dict(controllers=2), b"(1 to 2)? ", "Interrupted: nothing was sent."),
            ("consent", [SAMPLE], {}, b"[y/N] ", "Interrupted: nothing was sent."),
            ("waiting", ["--yes", "--wait", "30", SAMPLE], dict(connected=0), b"plugged in...\r\n",
             "interrupted before anything was sent"),
        ]
        for phase, args, settings, prompt, says in cases:
            for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                with self.subTest(phase=phase, signal=sig), temp_dir() as tmp:
                    code, screen = self.signal_at(args, tmp, prompt, sig, **settings)
                    self.assertEqual(code, 128 + sig, screen)
                    self.assertIn(says, screen)
                    self.assertEqual(trace_reports(tmp), [])

    def signal_at(self, args, tmp, prompt, sig, **settings):
        master, slave = pty.openpty()
        p = subprocess.Popen([DEMO_KLVUPD, "flash"] + args, env=sim_env(tmp, **settings), stdin=slave,
                             stdout=slave, stderr=slave)
        os.close(slave)
        screen = b""
        deadline = time.monotonic() + 30
        while prompt not in screen and time.monotonic() < deadline:
            if select.select([master], [], [], 0.1)[0]:
                screen += os.read(master, 65536)
        self.assertIn(prompt, screen)
        p.send_signal(sig)
        p.wait(timeout=10)
        screen += read_terminal(master, 0.2)
        os.close(master)
        return p.returncode, screen.decode(errors="replace")


class NarrowTerminals(unittest.TestCase):
    def test_messages_wrap_at_word_boundaries_and_the_table_stacks(self):
        # One Ctrl-C mid-write (the long warning), one controller unplugged
        # (a long reason in the table), at 40 and 80 columns.
        for columns in (40, 80):
            with self.subTest(columns=columns), temp_dir() as tmp:
                master, slave = pty.openpty()
                fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
                p = subprocess.Popen([DEMO_KLVUPD, "flash", "--all", "--yes", SAMPLE],
                                     env=sim_env(tmp, controllers=2, delay_ms=1, unplug_after=1500),
                                     stdin=subprocess.DEVNULL, stdout=slave, stderr=slave)
                os.close(slave)
                screen = b""
                while len(trace_reports(tmp)) < 200:
                    if select.select([master], [], [], 0.05)[0]:
                        screen += os.read(master, 65536)
                p.send_signal(signal.SIGINT)
                screen += read_terminal(master, 30)
                p.wait(timeout=60)
                os.close(master)
                text = ESCAPES.sub("", screen.decode(errors="replace"))
                self.assertEqual(p.returncode, 1, text)
                # What each redraw left: the part after its last carriage return.
                lines = [line.split("\r")[-1] for line in text.split("\r\n")]
                for line in lines:
                    self.assertLess(len(line), columns, repr(line))
                # Broken only between words: the sentences read whole once the breaks are spaces.
                flat = re.sub(r"\s+", " ", "\n".join(lines))
                self.assertIn("Stopping now would leave controllers 1 and 2 mid-update: their firmware would be "
                              "incomplete, and they would need this update again.", flat)
                self.assertIn("failed: the controller was unplugged while report", flat)
                if columns == 40:
                    self.assertNotIn("CONTROLLER  BEFORE", text)
                    self.assertRegex(text, r"\r\nCONTROLLER 2\r\n  before +1\.00")
                    self.assertRegex(flat, r" outcome +(completed|failed: the controller was unplugged)")
                else:
                    self.assertRegex(text, r"\r\nCONTROLLER +BEFORE +AFTER +TIME +OUTCOME\r\n")
                    # The reason continues under its column.
                    self.assertRegex(text, r"failed: the controller was unplugged[^\r]*\r\n {40}\S")


class WithoutATerminal(unittest.TestCase):
    def test_no_redraws_only_lines(self):
        with temp_dir() as tmp:
            p = start(["--yes", SAMPLE], tmp)
            out, err = p.communicate(timeout=120)
            self.assertEqual(p.returncode, 0, err)
            self.assertNotIn(b"\x1b", out)
            self.assertNotIn(b"\r", out)
            self.assertIn(b"controller 1: updating from 1.00 to 1.02\n", out)


if __name__ == "__main__":
    unittest.main()
