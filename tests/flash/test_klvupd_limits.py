#!/usr/bin/env python3
"""klvupd under the system's limits on a process: a low soft limit on open
files is raised to the hard one at start."""
import os
import resource
import signal
import subprocess
import unittest

from flashlib import DEMO_KLVUPD, REAL_KLVUPD, SAMPLE, sim_env, temp_dir


def limited(which, soft, hard=None):
    """A preexec function that sets a limit of the child."""
    def apply():
        resource.setrlimit(which, (soft, resource.getrlimit(which)[1] if hard is None else hard))
    return apply


def limits_of(pid, name):
    with open(f"/proc/{pid}/limits") as f:
        for line in f:
            if line.startswith(name):
                return line[len(name):].split()[:2]
    return None


class OpenFiles(unittest.TestCase):
    def test_the_soft_limit_is_raised_to_the_hard_one(self):
        # Under 1024: JUCE raises the limit itself, but in steps of 1024 only.
        hard = 512
        with temp_dir() as tmp:
            # Waiting for a controller that never comes: long enough to look.
            p = subprocess.Popen([DEMO_KLVUPD, "flash", "--yes", "--wait", "30", SAMPLE],
                                 env=sim_env(tmp, connected=0), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 preexec_fn=limited(resource.RLIMIT_NOFILE, 12, hard))
            try:
                # The first words on standard error come after the start.
                self.assertIn(b"Waiting up to 30 s", p.stderr.readline())
                self.assertEqual(limits_of(p.pid, "Max open files"), [str(hard)] * 2)
            finally:
                p.send_signal(signal.SIGTERM)
                p.communicate(timeout=30)


if __name__ == "__main__":
    unittest.main()
