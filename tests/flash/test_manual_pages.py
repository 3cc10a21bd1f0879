#!/usr/bin/env python3
"""The manual pages in docs/man: roff that groff and man read without a
warning, and pages that stay true to klvupd's own help."""
import os
import re
import subprocess
import unittest

from flashlib import REAL_KLVUPD, SOURCE

MAN = os.path.join(SOURCE, "docs", "man")
PAGES = ["klvupd.1", "klv-r4-updater.1", "klv-r4-updater-demo.1"]


def page_text(name):
    """The page as man shows it, without bold, underline or hyphen marks."""
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    p = subprocess.run(["man", "-E", "UTF-8", "-l", os.path.join(MAN, name)], capture_output=True, text=True,
                       env=env)
    text = re.sub(r".\x08", "", p.stdout).replace("\u2010", "-").replace("\u2212", "-")
    # One line of words: a phrase or an option may have been broken at a line's end.
    return " ".join(re.sub(r"(?<=\w)-\n\s+", "-", text).split())


class ManualPages(unittest.TestCase):
    def test_groff_and_man_read_them_without_a_warning(self):
        for name in PAGES:
            with self.subTest(name):
                path = os.path.join(MAN, name)
                groff = subprocess.run(["groff", "-ww", "-z", "-man", path], capture_output=True, text=True)
                self.assertEqual((groff.returncode, groff.stderr), (0, ""))
                man = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", path], capture_output=True,
                                     text=True, env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
                self.assertEqual((man.returncode, man.stderr), (0, ""))
                # Section 1, named after the command it documents.
                with open(path) as f:
                    header = f.readline()
                self.assertRegex(header, r'^\.TH %s 1 ' % re.escape(name[:-2].upper().replace("-", "\\-")))

    def test_the_klvupd_page_names_every_command_and_option_of_its_help(self):
        text = page_text("klvupd.1")
        helps = subprocess.run([REAL_KLVUPD, "--help"], capture_output=True, text=True).stdout
        for command in ("inspect", "build", "devices", "flash"):
            helps += subprocess.run([REAL_KLVUPD, command, "--help"], capture_output=True, text=True).stdout
            self.assertIn("klvupd " + command, text)
        options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", helps))
        self.assertGreater(len(options), 10)
        for option in sorted(options):
            self.assertIn(option, text, option)
        self.assertIn("SIGHUP", text)
        self.assertIn("EXIT STATUS", text)

    def test_the_program_page_names_its_file_and_its_companion(self):
        text = page_text("klv-r4-updater.1")
        for words in ("KLV-R4_UP.upd", "klvupd(1)", "There is an error in the update file.", "70-klv-r4.rules"):
            self.assertIn(words, text)


if __name__ == "__main__":
    unittest.main()
