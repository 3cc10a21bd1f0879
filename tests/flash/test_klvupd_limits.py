#!/usr/bin/env python3
"""klvupd under the system's limits on a process: a low soft limit on open
files is raised to the hard one at start, and a file that cannot be written
(a file size limit) is one of the outcomes that `klvupd build` names, with
every other, in its help and its manual page."""
import os
import re
import resource
import signal
import subprocess
import unittest

from flashlib import DEMO_KLVUPD, REAL_KLVUPD, SAMPLE, sim_env, temp_dir
from test_manual_pages import page_text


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


class BuildOutcomes(unittest.TestCase):
    def test_every_exit_code_is_in_the_help_and_the_manual(self):
        def words(args):
            return " ".join(subprocess.run([REAL_KLVUPD] + args, capture_output=True, text=True).stdout.split())

        # Where each lists build's exit codes.
        lists = {
            "build --help": re.search(r"Exit codes: (.*)", words(["build", "--help"])).group(1),
            "--help": re.search(r" build +(0 .*?) devices ", words(["--help"])).group(1),
            "the manual": re.search(r"EXIT STATUS .*? build (0 .*?) devices ", page_text("klvupd.1")).group(1),
        }

        with temp_dir() as tmp:
            data = os.path.join(tmp, "data")
            with open(data, "wb") as f:
                f.write(os.urandom(100000))
            out = os.path.join(tmp, "out.upd")
            build = ["build", "-o", out, "--version", "102", "--section", "1:Y:" + data]
            # What happens, the exit code, and how the help and the manual page
            # name it (and the shorter list of every command in --help).
            cases = [
                (build, None, 0, "written", "written"),
                (["build", "--version", "102"], None, 2, "usage error", "usage error"),
                (["build", "-o", out, "--version", "1000", "--section", "1:Y:" + data], None, 2, "refusal",
                 "refusal"),
                # 50 kB for a file of 100 kB.
                (build, limited(resource.RLIMIT_FSIZE, 50 * 1024), 2, "FILE could not be written", "failed write"),
            ]
            for args, limit, status, named, short in cases:
                with self.subTest(named):
                    run = subprocess.run([REAL_KLVUPD] + args, capture_output=True, text=True, preexec_fn=limit)
                    self.assertEqual(run.returncode, status, run.stderr)
                    self.assertEqual(sorted(os.listdir(tmp)), ["data", "out.upd"] if status == 0 else ["data"])
                    if status == 0:
                        os.remove(out)
                    else:
                        self.assertTrue(run.stderr.startswith("klvupd build: "), run.stderr)
                    for where, codes in lists.items():
                        phrase = short if where == "--help" else named
                        self.assertRegex(codes, r"\b%d [^;]*\b%s" % (status, re.escape(phrase)), where)


if __name__ == "__main__":
    unittest.main()
