#!/usr/bin/env python3
"""klvupd's command line as a careful user meets it: a firmware that is
already there or newer is left alone unless allowed, usage errors in one
line, "--" before a file name that begins with a dash, one numbering of the
controllers, the exit codes in the help, a file name that holds escape
sequences, and JSON numbers as written."""
import json
import os
import re
import shutil
import subprocess
import unittest

from flashlib import (DEMO_KLVUPD, REAL_KLVUPD, SAMPLE, check_trace, flash, sim_env, temp_dir, trace_reports)


def klvupd(args, tool=REAL_KLVUPD, cwd=None, env=None):
    return subprocess.run([tool] + args, capture_output=True, cwd=cwd, env=env, timeout=120)


class OlderAndSameVersions(unittest.TestCase):
    # controller firmware, options, exit status, written, upToDate reason
    CASES = [
        (150, [], 0, False, "newer"),
        (150, ["--allow-reinstall"], 0, False, "newer"),
        (150, ["--allow-older"], 0, True, None),
        (102, [], 0, False, "same"),
        (102, ["--allow-older"], 0, False, "same"),
        (102, ["--allow-reinstall"], 0, True, None),
        (101, [], 0, True, None),
    ]

    def test_a_controller_already_up_to_date_is_left_alone_unless_allowed(self):
        for firmware, options, status, written, reason in self.CASES:
            with self.subTest(firmware=firmware, options=options), temp_dir() as tmp:
                run = flash(["--yes", "--json"] + options + [SAMPLE], sim_env(tmp, firmware=firmware))
                self.assertEqual(run.code, status, run.err)
                if written:
                    self.assertEqual(len(run.named("completed")), 1, run.out)
                    self.assertEqual(run.named("upToDate"), [])
                    ok, why = check_trace(tmp, firmware=firmware)
                    self.assertTrue(ok, why)
                else:
                    self.assertEqual(trace_reports(tmp), [], "something was sent")
                    [event] = run.named("upToDate")
                    self.assertEqual((event["controller"], event["version"], event["fileVersion"], event["reason"]),
                                     (1, firmware, 102, reason))
                    allow = "--allow-older" if reason == "newer" else "--allow-reinstall"
                    self.assertEqual(event["allowWith"], allow)
                    self.assertIn("already up to date", run.err)

    def test_the_words_on_a_terminal_and_no_question_asked(self):
        with temp_dir() as tmp:
            run = flash(["--yes", SAMPLE], sim_env(tmp, firmware=150))
            self.assertEqual(run.code, 0, run.err)
            self.assertIn("Controller 1 is already up to date: its firmware 1.50 is newer than the file's 1.02.\n"
                          "It was left as it is; give --allow-older to write the file's firmware anyway.\n", run.out)


class UsageErrors(unittest.TestCase):
    CASES = [
        ([], "klvupd: no command given (see klvupd --help)"),
        (["frobnicate"], "klvupd: unknown command 'frobnicate' (see klvupd --help)"),
        (["inspect"], "klvupd inspect: no FILE given (see klvupd inspect --help)"),
        (["inspect", "--yaml", "x.upd"], "klvupd inspect: unknown option '--yaml' (see klvupd inspect --help)"),
        (["build", "--firmware-version", "102"], "klvupd build: no output file: give -o FILE (see klvupd build --help)"),
        (["devices", "x"], "klvupd devices: unexpected argument 'x' (see klvupd devices --help)"),
        (["flash", "--yes", "--frobnicate", SAMPLE],
         "klvupd flash: unknown option '--frobnicate' (see klvupd flash --help)"),
        (["flash", "--yes", "--wait", "x\x1b[2J", SAMPLE],
         "klvupd flash: --wait needs a number, not 'x\\e[2J' (see klvupd flash --help)"),
    ]

    def test_one_line_and_where_to_look(self):
        for args, line in self.CASES:
            with self.subTest(args=args):
                run = klvupd(args)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stderr.decode(), line + "\n")
                self.assertEqual(run.stdout, b"")

    def test_with_json_a_script_reads_the_usage_error_too(self):
        for args in (["inspect", "--json", "a.upd", "b.upd"], ["inspect", "--json", "--yaml", "a.upd"]):
            with self.subTest(args=args):
                run = klvupd(args)
                self.assertEqual(run.returncode, 2)
                reply = json.loads(run.stdout)
                self.assertEqual((reply["valid"], reply["sections"]), (False, []))
                self.assertIn(reply["error"], run.stderr.decode())

    def test_the_help_lists_every_commands_exit_codes(self):
        run = klvupd(["--help"])
        self.assertEqual(run.returncode, 0)
        text = run.stdout.decode()
        for command, codes in (("inspect", "0 valid, 1 invalid update file, 2 usage error"),
                               ("build", "0 written, 2 usage error, refusal or a failed write"),
                               ("devices", "0 listed, 2 usage error"),
                               ("flash", "0 every chosen controller completed or was already up to date")):
            self.assertRegex(text, r"\n  %s +%s" % (command, re.escape(codes)))
        self.assertIn("1 an update failed", text)
        self.assertIn("3 no controller found", text)
        self.assertIn("4 the question was answered no", text)
        self.assertIn("128+N stopped by signal N", text)


class DoubleDash(unittest.TestCase):
    def test_a_file_name_that_begins_with_a_dash(self):
        with temp_dir() as tmp:
            shutil.copy(SAMPLE, os.path.join(tmp, "-new.upd"))
            run = klvupd(["inspect", "--", "-new.upd"], cwd=tmp)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn(b"Valid:    yes", run.stdout)

            env = sim_env(tmp)
            run = klvupd(["flash", "--yes", "--json", "--", "-new.upd"], tool=DEMO_KLVUPD, cwd=tmp, env=env)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn(b'"event": "completed"', run.stdout)

            # After "--" nothing is an option: not even --help.
            run = klvupd(["inspect", "--", "--help"], cwd=tmp)
            self.assertEqual(run.returncode, 2)
            self.assertIn(b"--help", run.stderr)
            self.assertNotIn(b"Usage", run.stdout)


class OneNumbering(unittest.TestCase):
    def test_devices_numbers_the_controllers_as_flash_device_takes_them(self):
        with temp_dir() as tmp:
            run = klvupd(["devices"], tool=DEMO_KLVUPD, env=sim_env(tmp, controllers=2))
            self.assertEqual(run.returncode, 0, run.stderr)
            numbers = re.findall(r"^(\S+)\s+13\s", run.stdout.decode(), re.M)
            self.assertEqual(numbers, ["1", "2"], run.stdout)
            # The same table as for real controllers: a row each, with its own version.
            self.assertRegex(run.stdout.decode(), r"\nNO +TYPE +PRODUCT +RELEASE +FIRMWARE +STATE\n"
                                                  r"1 +13 +KLV-R4 \(simulated\) +0x0100 +1\.00 +ready\n"
                                                  r"2 +13 +KLV-R4 \(simulated\) +0x0100 +1\.00 +ready\n$")
            flashed = flash(["--yes", "--json", "--device", "2", SAMPLE], sim_env(tmp, controllers=2))
            self.assertEqual([e["controller"] for e in flashed.named("started")], [2])


class EscapedFileNames(unittest.TestCase):
    def test_inspect_shows_control_characters_escaped(self):
        with temp_dir() as tmp:
            name = "a\x1b]0;owned\x07b\x9b\n.upd"
            shutil.copy(SAMPLE, os.path.join(tmp, name))
            run = klvupd(["inspect", name], cwd=tmp)
            self.assertEqual(run.returncode, 0, run.stderr)
            first = run.stdout.decode(errors="replace").splitlines()[0]
            self.assertTrue(first.startswith("File:     " + tmp + "/a\\e]0;owned\\x07b\\x9b\\n.upd ("), first)
            self.assertFalse(re.search(rb"[\x00-\x08\x0b-\x1f\x7f]", run.stdout), run.stdout)


class JsonNumbers(unittest.TestCase):
    def test_seconds_without_float_noise(self):
        with temp_dir() as tmp:
            run = flash(["--yes", "--json", "--all", SAMPLE], sim_env(tmp, controllers=3))
            self.assertEqual(run.code, 0, run.err)
            lines = [l for l in run.out.splitlines() if '"completed"' in l]
            self.assertEqual(len(lines), 3)
            for line in lines:
                self.assertRegex(line, r'"seconds": \d+(\.\d{1,3})?[,}]')


if __name__ == "__main__":
    unittest.main()
