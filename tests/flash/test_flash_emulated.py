#!/usr/bin/env python3
"""klvupd flash for real controllers (build/bin/klvupd with the hidapi
bridge) over the emulated HID bus preloaded in hidapi's place: one whole
update through the real bridge, report by report, with the version read
again from the controller that came back; a controller that restarts the
moment it has answered 0xFC, one that sends every answer twice, at once or
late, one that drops off the bus and comes back, and a program paused
while an answer is due; the reports counted for each of several
controllers, one of them unplugged."""
import os
import signal
import sys
import subprocess
import time
import unittest

from flashlib import (CHECK_TRACE, REAL_KLVUPD, SAMPLE, Run, check_trace, emulated_env, flash, sim_env, temp_dir,
                      trace_reports, wait_for_reports)

sys.path.insert(0, os.path.dirname(CHECK_TRACE))
import check_trace as check_trace_module  # noqa: E402


class ThroughTheRealBridge(unittest.TestCase):
    def test_a_whole_update(self):
        with temp_dir() as tmp:
            env = emulated_env(tmp, foreign=1)
            run = flash(["--yes", "--json", SAMPLE], env, tool=REAL_KLVUPD)
            self.assertEqual(run.code, 0, run.err)
            found = run.named("found")
            self.assertEqual(len(found), 1, run.out)
            self.assertTrue(found[0]["path"].startswith(tmp))
            completed = run.named("completed")
            self.assertEqual(len(completed), 1, run.out)
            self.assertEqual((completed[0]["versionBefore"], completed[0]["versionAfter"]), (100, 102))
            ok, why = check_trace(tmp)
            self.assertTrue(ok, why)

    def emulated(self, tmp, every=False, **settings):
        env = emulated_env(tmp, **settings)
        return flash(["--yes", "--json"] + (["--all"] if every else []) + [SAMPLE], env, tool=REAL_KLVUPD)

    def test_a_controller_that_restarts_the_moment_it_answers_done(self):
        # Rebooting into the new firmware, it leaves the bus right after its
        # 0xFC: that answer still ends the update, and it comes back at 1.02.
        with temp_dir() as tmp:
            run = self.emulated(tmp, leave_after_done_ms=0)
            self.assertEqual(run.code, 0, run.err + run.out)
            completed = run.named("completed")
            self.assertEqual(len(completed), 1, run.out)
            self.assertEqual((completed[0]["versionBefore"], completed[0]["versionAfter"]), (100, 102))
            ok, why = check_trace(tmp)
            self.assertTrue(ok, why)
            trace = open(os.path.join(tmp, "trace")).read().split("\n")
            done = max(i for i, l in enumerate(trace) if l.startswith("IN fc"))
            self.assertTrue(trace[done + 1].startswith("UNPLUG"), trace[done - 1 : done + 3])

    def test_a_controller_that_sends_every_answer_twice(self):
        # Each copy arrives before the next report is written: none is taken
        # for the answer to it, so no section is skipped and every report goes
        # out once, in order (the trace is checked report by report).
        with temp_dir() as tmp:
            run = self.emulated(tmp, repeat_answers=1)
            self.assertEqual(run.code, 0, run.err + run.out)
            self.assertEqual(len(run.named("completed")), 1, run.out)
            self.assertNotIn("skipped", run.out + run.err)
            ok, why = check_trace(tmp)
            self.assertTrue(ok, why)
            trace = open(os.path.join(tmp, "trace")).read().split("\n")
            outs = [l for l in trace if l.startswith("OUT ")]
            ins = [l for l in trace if l.startswith("IN ")]
            self.assertEqual(len(ins), 2 * len(outs))

    def test_a_controller_whose_every_answer_comes_again_later(self):
        # A real controller's repeated answer comes a USB polling interval or
        # more after the first, when the next report has gone out: a copy that
        # the report in hand does not accept is passed over, never taken for
        # a skipped section or a refusal.
        with temp_dir() as tmp:
            run = self.emulated(tmp, delay_ms=1, repeat_after_ms="1-100")
            self.assertEqual(run.code, 0, run.err + run.out)
            self.assertEqual(len(run.named("completed")), 1, run.out)
            self.assertNotIn("skipped", run.out + run.err)
            ok, why = check_trace(tmp)
            self.assertTrue(ok, why)

    def test_a_controller_that_drops_off_and_comes_back_gets_nothing_more(self):
        # It leaves the bus as it takes report 2 (SectionStart of section 1)
        # and is back 200 ms later under the same node, in the same state, and
        # would answer 0xFC without checking that every section arrived.
        with temp_dir() as tmp:
            run = self.emulated(tmp, drop_at="2:200", lax_finish=1)
            self.assertEqual(run.code, 1, run.err + run.out)
            failed = run.named("failed")
            self.assertEqual(len(failed), 1, run.out)
            self.assertIn("unplugged while report 2 (SectionStart of section 1)", failed[0]["reason"])
            trace = open(os.path.join(tmp, "trace")).read().split("\n")
            gone = next(i for i, l in enumerate(trace) if l.startswith("UNPLUG "))
            self.assertEqual([l for l in trace[gone:] if l.startswith("OUT ")], [])

    def test_a_pause_of_the_program_is_not_the_controllers_silence(self):
        # Stopped for 11 s while an answer is due at 3 s: on resuming it takes
        # that answer (the limit is 10 s of the controller's silence, not of
        # the program's own pause) and the update completes. Once while the
        # answer to report 2 (SectionStart) is due, once in the finish phase,
        # the answer to the second UpdateFinish poll, after a busy answer.
        first_poll = len(check_trace_module.expected_reports(SAMPLE, 100)) + 1
        for report in (2, first_poll + 1):
            with self.subTest(report=report), temp_dir() as tmp:
                env = emulated_env(tmp, delay_at=f"{report}:3000")
                p = subprocess.Popen([REAL_KLVUPD, "flash", "--yes", "--json", SAMPLE], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True)
                try:
                    wait_for_reports(tmp, report)
                    p.send_signal(signal.SIGSTOP)
                    time.sleep(11)
                    p.send_signal(signal.SIGCONT)
                    out, err = p.communicate(timeout=120)
                finally:
                    p.kill()
                run = Run(p, out, err)
                self.assertEqual(run.code, 0, err + out)
                self.assertEqual(len(run.named("completed")), 1, out)
                ok, why = check_trace(tmp)
                self.assertTrue(ok, why)

    def test_the_reports_that_reached_each_controller(self):
        # The emulated bus counts reports across its controllers: the one that
        # takes report N leaves on it, without an answer. Each controller's
        # count is what reached it, so the counts add up to the reports the
        # bus took.
        for controllers, leaves_at in ((1, 2), (2, 40)):
            with self.subTest(controllers=controllers), temp_dir() as tmp:
                run = self.emulated(tmp, controllers=controllers, unplug_after=leaves_at, every=True)
                self.assertEqual(run.code, 1, run.err + run.out)
                failed = run.named("failed")
                self.assertEqual(len(failed), 1, run.out)
                self.assertEqual(len(run.named("completed")), controllers - 1, run.out)
                counted = [e["reports"] for e in run.named("failed") + run.named("completed")]
                self.assertEqual(sum(counted), len(trace_reports(tmp)), run.out)
                if controllers == 1:
                    self.assertEqual(failed[0]["reports"], 2)
                else:
                    self.assertLessEqual(failed[0]["reports"], leaves_at)

    def test_it_never_loads_the_simulated_bridge(self):
        # Only libhidbridge.so beside it: without the emulated bus there is
        # no controller, even with the simulated bridge's settings set.
        with temp_dir() as tmp:
            run = flash(["--yes", SAMPLE], sim_env(tmp, controllers=2), tool=REAL_KLVUPD)
            self.assertEqual(run.code, 3, run.err)
            self.assertIn("Your KLV-R4 is not connected.", run.err)


if __name__ == "__main__":
    unittest.main()
