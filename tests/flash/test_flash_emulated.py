#!/usr/bin/env python3
"""klvupd flash for real controllers (build/bin/klvupd with the hidapi
bridge) over the emulated HID bus preloaded in hidapi's place: one whole
update through the real bridge, report by report, with the version read
again from the controller that came back; a controller that restarts the
moment it has answered 0xFC, and one that sends every answer twice; the
reports counted for each of several controllers, one of them unplugged."""
import os
import unittest

from flashlib import BUILD, REAL_KLVUPD, SAMPLE, check_trace, flash, sim_env, temp_dir, trace_reports

EMULATOR = os.path.join(BUILD, "tests", "libklvhidemu.so")


class ThroughTheRealBridge(unittest.TestCase):
    def test_a_whole_update(self):
        with temp_dir() as tmp:
            env = sim_env(tmp, foreign=1)
            env["LD_PRELOAD"] = EMULATOR
            env["KLV_EMU_DIR"] = tmp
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
        env = sim_env(tmp, **settings)
        env["LD_PRELOAD"] = EMULATOR
        env["KLV_EMU_DIR"] = tmp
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
