#!/usr/bin/env python3
"""klvupd flash for real controllers (build/bin/klvupd with the hidapi
bridge) over the emulated HID bus preloaded in hidapi's place: one whole
update through the real bridge, report by report, with the version read
again from the controller that came back."""
import os
import unittest

from flashlib import BUILD, REAL_KLVUPD, SAMPLE, check_trace, flash, sim_env, temp_dir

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

    def test_it_never_loads_the_simulated_bridge(self):
        # Only libhidbridge.so beside it: without the emulated bus there is
        # no controller, even with the simulated bridge's settings set.
        with temp_dir() as tmp:
            run = flash(["--yes", SAMPLE], sim_env(tmp, controllers=2), tool=REAL_KLVUPD)
            self.assertEqual(run.code, 3, run.err)
            self.assertIn("Your KLV-R4 is not connected.", run.err)


if __name__ == "__main__":
    unittest.main()
