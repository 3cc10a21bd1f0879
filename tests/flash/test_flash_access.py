#!/usr/bin/env python3
"""klvupd flash for real controllers with a KLV-R4 attached that this user may
not open (no udev rule) or that another program holds: exit 3, said once,
with the cause and what to do instead of "plug it in"; the access rule is
named where it lies beside klvupd. `klvupd devices` gives the same advice.
Each cause a bridge can list comes out as its own advice line."""
import fcntl
import os
import subprocess
import unittest

from flashlib import BUILD, DEMO_KLVUPD, REAL_KLVUPD, SAMPLE, emulated_env, flash, sim_env, temp_dir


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


class EachCause(unittest.TestCase):
    """The simulated bridge lists its controller as blocked for the cause
    given: what flash and devices say, and flash's exit code, for each."""

    CASES = [
        # cause, exit code, the advice after "attached at ... but ", devices' state
        ("denied", 3, "you have no permission to open it. ", "cannot be used: permission denied"),
        ("held-open", 3, "you have no permission to open it. Windows refused this user access to it: close any "
         "other program that may hold it, then unplug the controller and plug it in again.",
         "cannot be used: permission denied"),
        ("in-use", 3, "another program is using it: close that program and try again.",
         "cannot be used: in use by another program"),
        ("no-thread", 1, "it cannot be opened (the system refused a new thread to read it).",
         "cannot be used: the system refused a new thread to read it"),
        ("unopened", 3, "it cannot be opened (cannot be opened).", "cannot be used: cannot be opened"),
    ]

    def test_each_cause(self):
        for cause, code, advice, state in self.CASES:
            with self.subTest(cause), temp_dir() as tmp:
                env = sim_env(tmp, blocked=cause)
                run = flash(["--yes", SAMPLE], env)
                self.assertEqual(run.code, code, run.err)
                said = run.out + run.err
                self.assertEqual(said.count("A KLV-R4 is attached but " + advice), 1, said)
                # Only a missing permission points at the access rule.
                self.assertEqual("70-klv-r4.rules" in said, cause == "denied", said)
                self.assertNotIn("Plug it in", said)

                devices = subprocess.run([DEMO_KLVUPD, "devices"], env=env, capture_output=True, text=True,
                                         timeout=60)
                self.assertEqual(devices.returncode, 0, devices.stderr)
                self.assertIn(state, devices.stdout)
                self.assertIn("No KLV-R4 the program can use.", devices.stdout)
                self.assertIn("A KLV-R4 is attached but " + advice, devices.stdout)

    def test_usable(self):
        with temp_dir() as tmp:
            devices = subprocess.run([DEMO_KLVUPD, "devices"], env=sim_env(tmp, blocked="no"),
                                     capture_output=True, text=True, timeout=60)
            self.assertEqual(devices.returncode, 0, devices.stderr)
            self.assertIn("ready", devices.stdout)
            self.assertNotIn("attached at", devices.stdout)


if __name__ == "__main__":
    unittest.main()
