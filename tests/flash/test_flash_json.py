#!/usr/bin/env python3
"""klvupd's JSON for scripts against its documentation (docs/klvupd-json.md):
every event a run can give (found, upToDate, started, progress, completed,
failed, interrupted, error, device) has exactly the documented fields with
the documented types, null where a value is unknown; every failure gives an
error event once --json is given, a wrong option too; a controller has one
number, the one --device takes, and can be chosen by its device node too."""
import os
import re
import signal
import subprocess
import unittest

from flashlib import (DEMO_KLVUPD, REAL_KLVUPD, SAMPLE, SOURCE, Run, emulated_env, flash, sim_env, temp_dir,
                      wait_for_reports)

DOC = os.path.join(SOURCE, "docs", "klvupd-json.md")
TYPES = {"number": (int, float), "string": (str,), "boolean": (bool,)}


def documented():
    """{event: {field: (types, nullable)}} from the document's tables."""
    schema, names = {}, []
    with open(DOC, encoding="utf-8") as f:
        lines = f.readlines()
    for line in lines:
        if line.startswith("### "):
            names = re.findall(r"`(\w+)`", line.split(":")[0])
            for n in names:
                schema[n] = {}
        row = re.match(r"^\| `(\w+)` \| ([a-z ]+) \|", line)
        if row and names:
            kinds = row.group(2).split(" or ")
            for n in names:
                schema[n][row.group(1)] = (tuple(t for k in kinds if k != "null" for t in TYPES[k]), "null" in kinds)
    return schema


class AsDocumented(unittest.TestCase):
    def check(self, events, seen):
        schema = documented()
        for e in events:
            self.assertIn(e["event"], schema, e)
            fields = schema[e["event"]]
            self.assertEqual(set(e), set(fields), e)
            for name, value in e.items():
                types, nullable = fields[name]
                if value is None:
                    self.assertTrue(nullable, (name, e))
                else:
                    # A boolean is never a number here, nor a number a boolean.
                    self.assertIsInstance(value, types, (name, e))
                    self.assertFalse(isinstance(value, bool) and bool not in types, (name, e))
            seen.add(e["event"])

    def test_every_event_of_every_kind_of_run(self):
        seen = set()
        with temp_dir() as tmp:
            # Three at once, one unplugged midway: found, started, progress, completed, failed.
            run = flash(["--all", "--yes", "--json", SAMPLE], sim_env(tmp, controllers=3, unplug_after=1500))
            self.assertEqual(run.code, 1, run.err)
            self.check(run.events(), seen)
            completed, failed = run.named("completed"), run.named("failed")
            self.assertEqual([c["reason"] for c in completed], [None, None])
            self.assertEqual(failed[0]["versionAfter"], None)
            # One numbering: the list's, from 1; never the bridge's own.
            self.assertEqual([e["controller"] for e in run.named("found")], [1, 2, 3])

        with temp_dir() as tmp:
            run = flash(["--yes", "--json", SAMPLE], sim_env(tmp, firmware=102))
            self.assertEqual(run.code, 0, run.err)
            self.check(run.events(), seen)
            self.assertEqual([e["reason"] for e in run.named("upToDate")], ["same"])

        with temp_dir() as tmp:
            p = subprocess.Popen([DEMO_KLVUPD, "flash", "--yes", "--json", SAMPLE], env=sim_env(tmp, delay_ms=2),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            wait_for_reports(tmp, 100)
            p.send_signal(signal.SIGTERM)
            out, err = p.communicate(timeout=10)
            self.assertEqual(p.returncode, 128 + signal.SIGTERM, err)
            run = Run(p, out, err)
            self.check(run.events(), seen)
            self.assertEqual([e["midUpdate"] for e in run.named("interrupted")], [True])

        with temp_dir() as tmp:
            # Through the real bridge: a path, and the version read again.
            run = flash(["--yes", "--json", SAMPLE], emulated_env(tmp), tool=REAL_KLVUPD)
            self.assertEqual(run.code, 0, run.err)
            self.check(run.events(), seen)
            self.assertEqual(run.named("completed")[0]["versionAfter"], 102)
            self.assertTrue(run.named("found")[0]["path"].startswith(tmp))

            for tool, env in ((DEMO_KLVUPD, sim_env(tmp, controllers=2, foreign=1)),
                              (REAL_KLVUPD, emulated_env(tmp, foreign=1))):
                p = subprocess.run([tool, "devices", "--json"], env=env, capture_output=True, text=True)
                self.assertEqual(p.returncode, 0, p.stderr)
                devices = Run(p, p.stdout, p.stderr).events()
                self.check(devices, seen)
                self.assertEqual([d["controller"] for d in devices if d["type"] == 13],
                                 list(range(1, 1 + sum(d["type"] == 13 for d in devices))))
                self.assertTrue(any(d["controller"] is None and d["version"] is None for d in devices), devices)

        # Every documented event but error (the next test's) and a watch's own
        # (test_flash_watch's) was met.
        self.assertEqual(seen, set(documented()) - {"error", "watching", "notAgain", "summary"})

    def test_every_failure_is_an_error_event(self):
        with temp_dir() as tmp:
            bad = os.path.join(tmp, "bad.upd")
            with open(bad, "wb") as f:
                f.write(bytes(20))
            cases = [
                # args, settings, exit status
                (["--yes", "--json", bad], {}, 2),
                (["--yes", "--json", SAMPLE], dict(connected=0), 3),
                (["--json", "--yes", "--frobnicate", SAMPLE], {}, 2),
                (["--json", "--yes"], {}, 2),
                (["--json", "--device", "x", SAMPLE], {}, 2),
                (["--json", "--yes", "--device", "/dev/none", SAMPLE], {}, 2),
            ]
            for args, settings, status in cases:
                with self.subTest(args=args):
                    run = flash(args, sim_env(tmp, **settings))
                    self.assertEqual(run.code, status, run.err)
                    self.check(run.events(), set())
                    # Last, once (after the controllers found, when some were).
                    errors = [e for e in run.events() if e["event"] == "error"]
                    self.assertEqual([e["exitStatus"] for e in errors], [status])
                    self.assertEqual(run.events()[-1], errors[0])
                    # The same words as on standard error.
                    self.assertIn(errors[0]["reason"], run.err)
            p = subprocess.run([DEMO_KLVUPD, "devices", "--json", "extra"], env=sim_env(tmp), capture_output=True,
                               text=True)
            self.assertEqual(p.returncode, 2)
            self.assertEqual([(e["event"], e["exitStatus"]) for e in Run(p, p.stdout, p.stderr).events()],
                             [("error", 2)])


class ByDeviceNode(unittest.TestCase):
    def test_a_controller_chosen_by_its_path(self):
        with temp_dir() as tmp:
            env = emulated_env(tmp, controllers=2)
            found = flash(["--yes", "--json", "--device", "/none", SAMPLE], env, tool=REAL_KLVUPD)
            self.assertEqual(found.code, 2, found.err)
            self.assertIn("no controller found at /none; 2 found elsewhere", found.err)
            p = subprocess.run([REAL_KLVUPD, "devices", "--json"], env=env, capture_output=True, text=True)
            second = [d for d in Run(p, p.stdout, p.stderr).events() if d["controller"] == 2][0]
            run = flash(["--yes", "--json", "--device=" + second["path"], SAMPLE], env, tool=REAL_KLVUPD)
            self.assertEqual(run.code, 0, run.err)
            self.assertEqual([e["controller"] for e in run.named("started")], [2])


if __name__ == "__main__":
    unittest.main()
