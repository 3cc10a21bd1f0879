#!/usr/bin/env python3
"""klvupd flash when the system refuses it a thread (a task limit, too little
address space): tests/threads' shim makes the N-th thread that klvupd asks for
fail, for every N that an update reaches, through the real bridge over the
emulated HID bus (a second controller plugged in mid-update, the updated one
coming back after its restart) and through the simulated bridge. Never an
abort: klvupd says which thread was refused and ends with the exit code the
refusal calls for, and the update either completes whole or sends nothing."""
import json
import os
import re
import subprocess
import time
import unittest

from flashlib import BUILD, DEMO_KLVUPD, EMULATOR, REAL_KLVUPD, SAMPLE, check_trace, sim_env, temp_dir, trace_reports

SHIM = os.path.join(BUILD, "tests", "libklvrefusethread.so")
REFUSED = "the system refused a new thread"

# Every thread klvupd asks for, known by the functions that ask for it (the
# shim's log names them, innermost first), and what its refusal ends in: the
# exit code, the words klvupd says, and whether the update then completes
# (else nothing at all was sent).
ROLES = [
    ("an output writer", r"OutputChannel", 1, REFUSED + " for writing the output: nothing was sent", False),
    ("the stop thread", r"StopSignal", 1, REFUSED + " for taking Ctrl-C: nothing was sent", False),
    ("a reader at start", r"Bridge7tryOpen.*Bridge5start", 1,
     "cannot be opened (" + REFUSED + " to read it)", False),
    # The plugged one, and the updated one back from its restart: tried again
    # at the bridge's next look.
    ("a reader opened later", r"Bridge7tryOpen.*Bridge5watch", 0, None, True),
    ("the bridge's watcher", r"Bridge5start", 1, REFUSED + " for the device bridge: nothing was sent", False),
    ("the simulated bus", r"SimBus5start", 1, REFUSED + " for the device bridge: nothing was sent", False),
    ("the update's worker", r"FlashWorker5start|FlashSession8transfer", 1,
     REFUSED + " for this controller's update: nothing was sent", False),
]


def role_of(line):
    for role in ROLES:
        if re.search(role[1], line):
            return role
    raise AssertionError("a thread the table does not know: " + line)


def named(frames):
    """The shim's frames with each FILE+0xOFFSET (a function the file does
    not export) replaced by its name from the file's symbol table."""
    places = [re.fullmatch(r"(.+)\+0x([0-9a-f]+)", frame) for frame in frames]
    names = list(frames)
    by_file = {}
    for i, place in enumerate(places):
        if place:
            by_file.setdefault(place.group(1), []).append((i, place.group(2)))
    for path, wanted in by_file.items():
        lines = subprocess.run(["addr2line", "-f", "-e", path] + ["0x" + offset for _, offset in wanted],
                               capture_output=True, text=True, check=True).stdout.splitlines()
        for (i, _), name in zip(wanted, lines[0::2]):
            names[i] = name
    return names


def thread_log(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        entries = [line.split(" ", 2) for line in f.read().splitlines()]
    return [(number, state, " ".join(named(frames.split(" ")))) for number, state, frames in entries]


class RefusedThreads(unittest.TestCase):
    def run_flash(self, tmp, real, refuse=None, as_json=True):
        """klvupd flash --yes on one controller with the shim; on the emulated
        bus a second controller is plugged in once 20 reports went out."""
        env = sim_env(tmp, restart_ms=50)
        env["KLV_THREAD_LOG"] = os.path.join(tmp, "threads")
        env["LD_PRELOAD"] = (EMULATOR + ":" if real else "") + SHIM
        if refuse is not None:
            env["KLV_REFUSE_THREAD"] = str(refuse)
        control = os.path.join(tmp, "control")
        if real:
            env["KLV_EMU_DIR"] = tmp
            env["KLV_EMU_CONTROL"] = control
        for name in ("threads", "trace"):
            if os.path.exists(os.path.join(tmp, name)):
                os.remove(os.path.join(tmp, name))

        args = [REAL_KLVUPD if real else DEMO_KLVUPD, "flash", "--yes"] + (["--json"] if as_json else []) + [SAMPLE]
        with open(os.path.join(tmp, "out"), "w") as out, open(os.path.join(tmp, "err"), "w") as err:
            p = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            plugged = not real
            deadline = time.monotonic() + 120
            while p.poll() is None:
                if not plugged and len(trace_reports(tmp)) >= 20:
                    # Whole or not at all: the emulator removes the file it read.
                    with open(control + ".new", "w") as f:
                        f.write("plug\n")
                    os.replace(control + ".new", control)
                    plugged = True
                if time.monotonic() > deadline:
                    p.kill()
                    raise AssertionError(f"klvupd did not end (thread {refuse} refused)")
                time.sleep(0.02)
        with open(os.path.join(tmp, "out")) as f:
            out = f.read()
        with open(os.path.join(tmp, "err")) as f:
            err = f.read()
        return p.returncode, out, err, thread_log(env["KLV_THREAD_LOG"])

    def check_every_refusal(self, real, as_json):
        with temp_dir() as tmp:
            code, out, err, threads = self.run_flash(tmp, real, as_json=as_json)
            self.assertEqual(code, 0, err)
            self.assertTrue(threads)
            asked = [role_of(line)[0] for _, _, line in threads]

            for n in range(1, len(threads) + 1):
                code, out, err, threads = self.run_flash(tmp, real, refuse=n, as_json=as_json)
                number, state, line = threads[n - 1]
                what, _, status, words, completes = role_of(line)
                with self.subTest(thread=n, role=what):
                    self.assertEqual((number, state), (str(n), "refused"))
                    self.assertEqual(code, status, f"stdout: {out[-2000:]}\nstderr: {err}")
                    self.assertNotIn("terminate", err)
                    if as_json:
                        events = [json.loads(l) for l in out.splitlines()]
                        told = " ".join(e.get("reason", "") for e in events if e["event"] in ("error", "failed"))
                    else:
                        told = out + err
                    if completes:
                        self.assertIn("completed", out)
                        ok, why = check_trace(tmp)
                        self.assertTrue(ok, why)
                    else:
                        self.assertIn(words, told)
                        self.assertEqual(trace_reports(tmp), [], "a report went out")
                    if what == "the update's worker" and not as_json:
                        self.assertRegex(out, r"\n1 .* failed: " + re.escape(words))
            return asked

    def test_through_the_real_bridge(self):
        asked = self.check_every_refusal(real=True, as_json=True)
        # out, err, stop, the reader at start, the watcher, the worker, then
        # the readers of the plugged controller and of the updated one.
        self.assertEqual(asked, ["an output writer"] * 2 + ["the stop thread", "a reader at start",
                                                            "the bridge's watcher", "the update's worker"] +
                         ["a reader opened later"] * 2)

    def test_every_thread_from_the_bridge_on_refused(self):
        # A task limit reached as the bridge starts: its threads and every
        # later one are refused.
        for real in (True, False):
            with self.subTest(real=real), temp_dir() as tmp:
                code, out, err, threads = self.run_flash(tmp, real, refuse="4+", as_json=False)
                self.assertEqual(code, 1, err)
                self.assertIn(REFUSED + " for the device bridge: nothing was sent", err)
                self.assertEqual(trace_reports(tmp), [])
                states = [state for _, state, _ in threads]
                self.assertEqual(states, ["started"] * 3 + ["refused"] * (len(threads) - 3))

    def test_through_the_simulated_bridge(self):
        asked = self.check_every_refusal(real=False, as_json=False)
        self.assertEqual(asked, ["an output writer"] * 2 + ["the stop thread", "the simulated bus",
                                                            "the update's worker"])


if __name__ == "__main__":
    unittest.main()
