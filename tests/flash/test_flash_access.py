#!/usr/bin/env python3
"""klvupd flash for real controllers with a KLV-R4 attached that this user may
not open (no udev rule) or that another program holds: exit 3, said once,
with the cause and what to do instead of "plug it in"; the access rule is
named where it lies beside klvupd. `klvupd devices` gives the same advice."""
import fcntl
import os
import subprocess
import unittest

from flashlib import BUILD, REAL_KLVUPD, SAMPLE, emulated_env, flash, temp_dir

class BlockedController(unittest.TestCase):
    def test_no_access_rule(self):
        with temp_dir() as tmp:
            env = emulated_env(tmp)
            env["KLV_EMU_DENIED"] = "1"
            run = flash(["--yes", SAMPLE], env, tool=REAL_KLVUPD)
            self.assertEqual(run.code, 3, run.err)
            said = run.out + run.err
            self.assertEqual(said.count("KLV-R4 is attached"), 1, said)
            self.assertIn("no permission", said)
            self.assertIn("sudo cp " + os.path.realpath(os.path.join(BUILD, "bin", "70-klv-r4.rules")), said)
            self.assertNotIn("Plug it in", said)
            self.assertNotIn("not connected", said)

            devices = subprocess.run([REAL_KLVUPD, "devices"], env=env, capture_output=True, text=True,
                                     timeout=60)
            self.assertEqual(devices.returncode, 0, devices.stderr)
            self.assertIn("cannot be used: permission denied", devices.stdout)
            self.assertEqual((devices.stdout + devices.stderr).count("70-klv-r4.rules"), 1, devices.stdout)

    def test_held_by_another_program(self):
        with temp_dir() as tmp:
            # The controller's node (the emulator's first, made again when it
            # starts), claimed as another updater claims it.
            env = emulated_env(tmp)
            with open(os.path.join(tmp, "hidraw0"), "a") as held:
                fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
                run = flash(["--yes", SAMPLE], env, tool=REAL_KLVUPD)
            self.assertEqual(run.code, 3, run.err)
            said = run.out + run.err
            self.assertEqual(said.count("KLV-R4 is attached"), 1, said)
            self.assertIn("another program is using it", said)
            self.assertNotIn("Plug it in", said)


if __name__ == "__main__":
    unittest.main()
