#!/usr/bin/env python3
"""An update stopped with Ctrl-C twice, then run again, through the real
bridge over the emulated HID bus with a controller that keeps the earlier
update while it stays plugged in (KLV_EMU_KEEP_STATE), as the simulated
controller does within one run: klvupd's advice after the stop works for
it, the refused start of the next run says why and what to do (in the text
and in JSON), and after unplugging and plugging in again the update
completes."""
import os
import signal
import subprocess
import time
import unittest

from flashlib import REAL_KLVUPD, SAMPLE, check_trace, emulated_env, flash, temp_dir, wait_for_reports

ADVICE = "unplug it, plug it in again and run the update again"


def emulated(tmp, **settings):
    env = emulated_env(tmp, **settings)
    env["KLV_EMU_KEEP_STATE"] = "1"
    return env


class InterruptedThenAgain(unittest.TestCase):
    def test_ctrl_c_twice_then_the_advice_followed(self):
        with temp_dir() as tmp:
            p = subprocess.Popen([REAL_KLVUPD, "flash", "--yes", SAMPLE], env=emulated(tmp, delay_ms=2),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            wait_for_reports(tmp, 200)
            p.send_signal(signal.SIGINT)
            time.sleep(0.3)
            p.send_signal(signal.SIGINT)
            out, err = p.communicate(timeout=30)
            self.assertEqual(p.returncode, 128 + signal.SIGINT, err)
            self.assertRegex(out, r"\nController 1 was left mid-update \(last sent: report \d+ \(SectionData "
                                  r"\d+ of \d+ in section \d\)\)\.\nIts firmware is incomplete: " + ADVICE +
                                  r" \(klvupd flash with the same file\)\.\n")

            # Run again while it is still plugged in: it refuses the start.
            refusal = "report 1 (UpdateStart) was answered 0xE0, not 0xF8"
            advice = "the controller may still be in an earlier update that did not end: " + ADVICE
            run = flash(["--yes", SAMPLE], emulated(tmp), tool=REAL_KLVUPD)
            self.assertEqual(run.code, 1, run.err)
            self.assertRegex(run.out, r"\n1\s+1\.00\s+-\s+\S+ s\s+failed: " + refusal.replace("(", r"\(")
                             .replace(")", r"\)") + r"\n {10}  what to do: " + advice + r"\n")

            run = flash(["--yes", "--json", SAMPLE], emulated(tmp), tool=REAL_KLVUPD)
            self.assertEqual(run.code, 1, run.err)
            failed = run.named("failed")
            self.assertEqual([(f["reason"], f["advice"]) for f in failed], [(refusal, advice)], run.out)

            # Unplugged and plugged in again: the update completes.
            os.remove(os.path.join(tmp, "trace"))
            run = flash(["--yes", "--wait", "10", "--json", SAMPLE],
                        emulated(tmp, connected=0, plug_after_ms=300), tool=REAL_KLVUPD)
            self.assertEqual(run.code, 0, run.err + run.out)
            self.assertEqual(len(run.named("completed")), 1, run.out)
            ok, why = check_trace(tmp)
            self.assertTrue(ok, why)

    def test_other_failures_give_no_such_advice(self):
        # A refusal after the start, and silence at the start.
        for settings in (dict(code_at="5:0xE5"), dict(silent_at=1)):
            with self.subTest(settings=settings), temp_dir() as tmp:
                run = flash(["--yes", "--json", SAMPLE], emulated(tmp, **settings), tool=REAL_KLVUPD)
                self.assertEqual(run.code, 1, run.err)
                failed = run.named("failed")
                self.assertEqual(len(failed), 1, run.out)
                self.assertIsNone(failed[0]["advice"])


if __name__ == "__main__":
    unittest.main()
