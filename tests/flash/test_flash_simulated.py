#!/usr/bin/env python3
"""klvupd flash against the simulated controller (build/demo/klvupd): whole
updates checked report by report, several controllers with one unplugged,
silence, a wrong code, the table, the JSON stream, the exit statuses, the
questions on a terminal, and Ctrl-C / SIGTERM in the middle."""
import os
import pty
import re
import select
import signal
import subprocess
import time
import unittest

from flashlib import (DEMO_KLVUPD, SAMPLE, Run, check_trace, flash, read_terminal, sim_env, temp_dir, trace_reports,
                      wait_for_reports)

# The sample file: section 1 is 77805 bytes (1255 data reports), so report 5
# is its third data report.
SECTION1_REPORTS = 1255


class WholeUpdates(unittest.TestCase):
    def test_one_controller_report_by_report_with_the_table(self):
        with temp_dir() as tmp:
            run = flash(["--yes", SAMPLE], sim_env(tmp))
            self.assertEqual(run.code, 0, run.err)
            ok, why = check_trace(tmp)
            self.assertTrue(ok, why)
            self.assertRegex(run.out, r"1\s+KLV-R4\s+firmware 1\.00\s")
            row = [l for l in run.out.splitlines() if re.match(r"^1\s+1\.00", l)]
            self.assertEqual(len(row), 1, run.out)
            self.assertRegex(row[0], r"^1\s+1\.00\s+1\.02\s+\d+\.\d s\s+completed$")

    def test_three_controllers_one_unplugged_midway(self):
        with temp_dir() as tmp:
            run = flash(["--all", "--yes", "--json", SAMPLE], sim_env(tmp, controllers=3, unplug_after=1500))
            self.assertEqual(run.code, 1, run.err)
            events = run.events()  # every line is JSON
            self.assertEqual([e["controller"] for e in run.named("found")], [1, 2, 3])
            self.assertEqual(len(run.named("started")), 3)
            failed, completed = run.named("failed"), run.named("completed")
            self.assertEqual(len(failed), 1, run.out)
            self.assertRegex(failed[0]["reason"],
                             r"^the controller was unplugged while report \d+ \(SectionData \d+ of \d+ in section \d\)")
            self.assertEqual(len(completed), 2, run.out)
            for c in completed:
                # null when the bridge cannot tell (see the table test).
                self.assertIn((c["versionBefore"], c["versionAfter"]), ((100, 102), (100, None)))
                self.assertEqual(c["bytes"], 146115)
            # Per controller, the progress only goes forward, and each ends once.
            for n in (1, 2, 3):
                mine = [e for e in events if e.get("controller") == n and e["event"] == "progress"]
                self.assertEqual([e["bytes"] for e in mine], sorted(e["bytes"] for e in mine))
                ends = [e for e in events if e.get("controller") == n and e["event"] in ("completed", "failed")]
                self.assertEqual(len(ends), 1)

    def test_the_table_of_three_controllers(self):
        with temp_dir() as tmp:
            run = flash(["--all", "--yes", SAMPLE], sim_env(tmp, controllers=3, unplug_after=1500))
            self.assertEqual(run.code, 1, run.err)
            table = run.out[run.out.index("CONTROLLER"):].splitlines()
            self.assertRegex(table[0], r"^CONTROLLER\s+BEFORE\s+AFTER\s+TIME\s+OUTCOME$")
            rows = [l for l in table[1:] if re.match(r"^\d\s", l)]
            self.assertEqual(len(rows), 3, run.out)
            # The simulated bridge tells each controller's own version, read again after its restart.
            self.assertEqual(sum(re.search(r"^\d\s+1\.00\s+1\.02\s.*completed$", r) is not None
                                 for r in rows), 2, run.out)
            self.assertNotIn("*", run.out)
            self.assertEqual(sum("failed: the controller was unplugged" in r for r in rows), 1)

    def test_one_chosen_of_several(self):
        with temp_dir() as tmp:
            run = flash(["--device", "2", "--yes", "--json", SAMPLE], sim_env(tmp, controllers=3))
            self.assertEqual(run.code, 0, run.err)
            self.assertEqual([e["controller"] for e in run.named("started")], [2])
            ok, why = check_trace(tmp)
            self.assertTrue(ok, why)


class Failures(unittest.TestCase):
    CASES = [
        # settings, reason, reports that match before the UpdateFinish polls
        (dict(code_at="5:0xE5"),
         "report 5 (SectionData 3 of 1255 in section 1) was answered 0xE5, not 0xF9", 5),
        # (0xF9 there would be waited past as a late copy of an earlier
        # answer, and fail only at the data report's time limit.)
        (dict(code_at=f"{2 + SECTION1_REPORTS}:0xE7"),
         f"report {2 + SECTION1_REPORTS} (SectionData 1255 of 1255 in section 1) was answered 0xE7, not 0xFE or 0xFB",
         2 + SECTION1_REPORTS),
        (dict(silent_at=1), "no answer to report 1 (UpdateStart) within 10000 ms", 1),
    ]

    def test_the_reason_of_each_failure_and_what_was_sent(self):
        for settings, reason, matching in self.CASES:
            with self.subTest(settings=settings), temp_dir() as tmp:
                run = flash(["--yes", "--json", SAMPLE], sim_env(tmp, **settings))
                self.assertEqual(run.code, 1, run.err)
                failed = run.named("failed")
                self.assertEqual(len(failed), 1, run.out)
                self.assertTrue(failed[0]["reason"].startswith(reason), failed[0]["reason"])
                ok, why = check_trace(tmp, failed_after=matching)
                self.assertTrue(ok, why)


class ExitStatuses(unittest.TestCase):
    def test_statuses_and_messages(self):
        with temp_dir() as tmp:
            bad = os.path.join(tmp, "bad.upd")
            open(bad, "wb").write(bytes(20))
            cases = [
                # args, settings, status, words on standard error, stdin a terminal
                (["--yes", bad], {}, 2, "There is an error in the update file. file shorter than its 36-byte header"),
                (["--yes", os.path.join(tmp, "none.upd")], {}, 2, "There is an error in the update file."),
                ([SAMPLE], {}, 2, "give --yes"),
                (["--yes", SAMPLE], dict(connected=0), 3, "Your KLV-R4 is not connected."),
                (["--yes", "--wait", "1", SAMPLE], dict(connected=0), 3, "None was plugged in within 1 s."),
                (["--yes", SAMPLE], dict(controllers=2), 2, "2 controllers are connected: choose one with --device N"),
                (["--yes", "--device", "3", SAMPLE], dict(controllers=2), 2, "there is no controller 3; 2 found"),
                (["--yes", "--all", "--device", "1", SAMPLE], {}, 2, "give --all or --device N, not both"),
                (["--yes", "--wait", "x", SAMPLE], {}, 2, "--wait needs a number"),
                (["--yes", "--frobnicate", SAMPLE], {}, 2, "unknown option '--frobnicate'"),
                (["--yes"], {}, 2, "no FILE given"),
            ]
            for args, settings, status, says in cases:
                with self.subTest(args=args, settings=settings):
                    run = flash(args, sim_env(tmp, **settings))
                    self.assertEqual(run.code, status, run.err)
                    self.assertIn(says, run.err)
                    self.assertEqual(trace_reports(tmp), [], "something was sent")

    def test_quiet_says_nothing_unless_an_update_did_not_complete(self):
        with temp_dir() as tmp:
            run = flash(["-q", "--yes", SAMPLE], sim_env(tmp))
            self.assertEqual((run.code, run.out, run.err), (0, "", ""))
            ok, why = check_trace(tmp)
            self.assertTrue(ok, why)
        with temp_dir() as tmp:
            run = flash(["--quiet", "--yes", SAMPLE], sim_env(tmp, code_at="5:0xE5"))
            self.assertEqual(run.code, 1, run.err)
            self.assertRegex(run.out, r"^CONTROLLER +BEFORE +AFTER +TIME +OUTCOME\n1 +1\.00 +- +\S+ s +failed: report 5 ")
            run = flash(["-q", "--json", "--yes", SAMPLE], sim_env(tmp))
            self.assertEqual(run.code, 2)
            self.assertIn("give --json or --quiet, not both", run.err)

    def test_wait_takes_a_controller_plugged_in_later(self):
        with temp_dir() as tmp:
            started = time.monotonic()
            run = flash(["--yes", "--wait", "5", "--json", SAMPLE], sim_env(tmp, connected=0, plug_after_ms=700))
            self.assertEqual(run.code, 0, run.err)
            self.assertGreater(time.monotonic() - started, 0.7)
            self.assertEqual(len(run.named("completed")), 1)

    def test_the_error_reaches_a_script_as_json_too(self):
        with temp_dir() as tmp:
            run = flash(["--yes", "--json", SAMPLE], sim_env(tmp, connected=0))
            self.assertEqual(run.code, 3)
            self.assertEqual([(e["event"], e["exitStatus"]) for e in run.events()], [("error", 3)])


class Interrupts(unittest.TestCase):
    def interrupt(self, signals, json):
        """Sends signals (a pause of 0.3 s between two) once some data has gone out."""
        with temp_dir() as tmp:
            args = [DEMO_KLVUPD, "flash", "--all", "--yes"] + (["--json"] if json else []) + [SAMPLE]
            p = subprocess.Popen(args, env=sim_env(tmp, controllers=2, delay_ms=2), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            wait_for_reports(tmp, 200)
            for i, sig in enumerate(signals):
                if i > 0:
                    time.sleep(0.3)
                    # The first Ctrl-C did not stop: reports still go out.
                    self.assertIsNone(p.poll())
                    self.assertGreater(len(trace_reports(tmp)), sent_at_signal + 10)
                p.send_signal(sig)
                sent_at_signal = len(trace_reports(tmp))
            out, err = p.communicate(timeout=10)
            sent = len(trace_reports(tmp))
            time.sleep(0.5)
            # A shell's convention: 128 + the number of the signal that stopped it.
            self.assertEqual(p.returncode, 128 + signals[-1], err)
            # Nothing goes out once klvupd has ended, and it ended long before
            # the update's end. How many reports went out between the signal
            # and its handling is the machine's scheduling, not klvupd's: what
            # klvupd says it sent is checked against the controllers' count.
            self.assertEqual(len(trace_reports(tmp)), sent)
            self.assertLess(sent, 2 * 2367)
            return Run(p, out, err), sent

    STOPS = [
        ([signal.SIGINT, signal.SIGINT], "a second Ctrl-C"),
        ([signal.SIGTERM], "SIGTERM"),
        ([signal.SIGHUP], "SIGHUP"),
    ]

    def test_a_second_ctrl_c_sigterm_and_sighup_stop_at_once_and_say_what_to_do(self):
        for signals, name in self.STOPS:
            with self.subTest(name):
                run, sent = self.interrupt(signals, json=True)
                interrupted = run.named("interrupted")
                self.assertEqual([e["controller"] for e in interrupted], [1, 2])
                self.assertEqual(sum(e["reports"] for e in interrupted), sent)
                self.assertTrue(all(e["midUpdate"] for e in interrupted))
                self.assertIn("controller 1 was left mid-update", run.err)
                self.assertIn("unplug it, plug it in again and run the update again", run.err)
                warned = "stopping now would leave controllers 1 and 2 mid-update" in run.err
                self.assertEqual(warned, signals[0] == signal.SIGINT, run.err)

    def test_the_terminal_text(self):
        run, _ = self.interrupt([signal.SIGINT, signal.SIGINT], json=False)
        # Whole sentences, one line each: never broken in the middle.
        self.assertIn("\nStopping now would leave controllers 1 and 2 mid-update: their firmware would be "
                      "incomplete, and they would need this update again.\nPress Ctrl-C again within 5 seconds "
                      "to stop anyway; otherwise the update goes on.\n", run.out)
        self.assertIn("Interrupted: nothing more was sent to the controllers.", run.out)
        self.assertRegex(run.out, r"\nController 1 was left mid-update \(last sent: report \d+ \(SectionData "
                                  r"\d+ of \d+ in section \d\)\)\.\nIts firmware is incomplete: unplug it, "
                                  r"plug it in again and run the update again \(klvupd flash with the same "
                                  r"file\)\.\n")
        self.assertRegex(run.out, r"\n2\s+1\.00\*?\s+-\s+\S+ s\s+interrupted")
        self.assertNotIn("(?)", run.out)

    def test_one_ctrl_c_alone_lets_the_update_complete(self):
        # A second Ctrl-C after the few seconds is a first one again.
        with temp_dir() as tmp:
            p = subprocess.Popen([DEMO_KLVUPD, "flash", "--yes", "--json", SAMPLE],
                                 env=sim_env(tmp, delay_ms=5), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            wait_for_reports(tmp, 100)
            p.send_signal(signal.SIGINT)
            time.sleep(5.5)
            self.assertIsNone(p.poll(), "the update ended before it was complete")
            p.send_signal(signal.SIGINT)
            out, err = p.communicate(timeout=60)
            run = Run(p, out, err)
            self.assertEqual(p.returncode, 0, err)
            self.assertEqual(err.count("Press Ctrl-C (SIGINT) again within 5 seconds"), 2, err)
            self.assertEqual(len(run.named("completed")), 1)
            ok, why = check_trace(tmp)
            self.assertTrue(ok, why)


class OnATerminal(unittest.TestCase):
    def test_asks_which_and_draws_bars_at_most_ten_times_a_second(self):
        with temp_dir() as tmp:
            master, slave = pty.openpty()
            started = time.monotonic()
            p = subprocess.Popen([DEMO_KLVUPD, "flash", SAMPLE], env=sim_env(tmp, controllers=2, delay_ms=1),
                                 stdin=slave, stdout=slave, stderr=slave)
            os.close(slave)
            answers = [(b"(1 to 2)? ", b"2\n"), (b"[y/N] ", b"y\n")]

            def answer(screen):
                if answers and screen.endswith(answers[0][0]):
                    os.write(master, answers.pop(0)[1])

            screen = read_terminal(master, 60, answer)
            p.wait(timeout=60)
            elapsed = time.monotonic() - started
            text = screen.decode(errors="replace")
            self.assertEqual(p.returncode, 0, text)
            self.assertEqual(answers, [])
            bars = re.findall(r"\r\x1b\[K2 \[[#-]{24}\] +\d+ %  [\d.]+ kB of 146\.1 kB  [\d.]+ kB/s  \S+ left", text)
            self.assertGreater(len(bars), 3, text)
            self.assertLessEqual(len(bars), elapsed * 10 + 2)
            self.assertRegex(text, r"\n2\s+1\.00\s+1\.02\s+\S+ s\s+completed")
            ok, why = check_trace(tmp)
            self.assertTrue(ok, why)

    def test_a_typo_asks_again_and_no_is_its_own_exit_status(self):
        with temp_dir() as tmp:
            master, slave = pty.openpty()
            p = subprocess.Popen([DEMO_KLVUPD, "flash", SAMPLE], env=sim_env(tmp, controllers=2),
                                 stdin=slave, stdout=slave, stderr=slave)
            os.close(slave)
            answers = [(b"(1 to 2)? ", b"x\n"), (b"(1 to 2)? ", b"3\n"), (b"(1 to 2)? ", b"2\n"),
                       (b"[y/N] ", b"n\n")]

            def answer(screen):
                if answers and screen.endswith(answers[0][0]):
                    os.write(master, answers.pop(0)[1])

            text = read_terminal(master, 10, answer).decode(errors="replace")
            p.wait(timeout=10)
            os.close(master)
            self.assertEqual(answers, [], text)
            self.assertEqual(p.returncode, 4, text)
            self.assertIn("'x' is not a controller of the list: answer a number from 1 to 2.", text)
            self.assertIn("'3' is not a controller of the list", text)
            self.assertIn("Update controller 2 to 1.02?", text)
            self.assertIn("not confirmed: nothing was sent", text)
            self.assertEqual(trace_reports(tmp), [])

    def test_with_standard_output_piped_the_list_comes_before_its_question(self):
        # As `klvupd flash FILE | tee log`: the person at the terminal sees
        # the list, then the question on a line of its own; the log gets the list too.
        with temp_dir() as tmp:
            master, slave = pty.openpty()
            p = subprocess.Popen([DEMO_KLVUPD, "flash", SAMPLE], env=sim_env(tmp, controllers=2),
                                 stdin=slave, stdout=subprocess.PIPE, stderr=slave)
            os.close(slave)
            answers = [(b"(1 to 2)? ", b"2\n"), (b"[y/N] ", b"n\n")]

            def answer(screen):
                if answers and screen.endswith(answers[0][0]):
                    os.write(master, answers.pop(0)[1])

            screen = read_terminal(master, 10, answer).decode(errors="replace")
            out = p.stdout.read().decode()
            p.stdout.close()
            p.wait(timeout=10)
            os.close(master)
            self.assertEqual(p.returncode, 4, screen)
            self.assertRegex(screen, r"^Update file: version 1\.02\r\n  1  KLV-R4 [^\n]*\r\n  2  KLV-R4 [^\n]*\r\n"
                                     r"(.*\r\n)?Which controller do you want to update to 1\.02 \(1 to 2\)\? 2\r\n")
            self.assertRegex(out, r"^Update file: version 1\.02\n  1  KLV-R4 .*\n  2  KLV-R4 .*\n")


if __name__ == "__main__":
    unittest.main()
