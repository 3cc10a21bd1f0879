#!/usr/bin/env python3
"""The window driver's places on the program's own screens: klvscreens draws
every screen with the program's components, and what the driver reads
there at the layout's places is what each screen shows (the icon on the
screens that warn, the language box on the first, a progress bar while
updating, text in the heading, the body and the button labels)."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import klvwindow  # noqa: E402

BUILD = os.environ.get("KLV_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))

# Screen, then what shows there and what does not.
SCREENS = [
    ("1-language", {"language-box", "right-button"}, {"icon", "language-list", "no-progress-bar"}),
    ("2-not-connected", {"icon", "right-button", "no-progress-bar"}, {"language-box", "progress"}),
    ("3-ready", {"right-button", "no-progress-bar"}, {"icon", "language-box", "progress"}),
    ("4-updating", {"progress"}, {"icon", "right-button", "language-box", "no-progress-bar"}),
    ("5-complete", {"right-button", "no-progress-bar"}, {"icon", "language-box", "progress"}),
    ("6-failed", {"icon", "right-button", "no-progress-bar"}, {"language-box", "progress"}),
    ("7-file-error", {"icon", "right-button"}, {"language-box", "progress"}),
]

# The language screen's texts in a Latin, a Cyrillic and two CJK languages:
# the least ink each box holds.
TEXTS = {"heading-line": 20, "body-line": 20, "left-button-label": 10, "right-button-label": 10}
TEXT_LANGUAGES = ["en", "ru", "ja", "zh-Hant"]


class LayoutOnScreens(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.layout = klvwindow.Layout.load()
        cls.folder = tempfile.TemporaryDirectory()
        subprocess.run([os.path.join(BUILD, "demo", "klvscreens"), cls.folder.name], check=True,
                       stdout=subprocess.DEVNULL, timeout=240)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def read(self, language, screen):
        return klvwindow.picture_reader(os.path.join(self.folder.name, "%s-%s.png" % (language, screen)))

    def test_what_each_screen_shows(self):
        for screen, shown, hidden in SCREENS:
            read = self.read("en", screen)
            for thing in sorted(shown):
                with self.subTest(screen=screen, shows=thing):
                    self.assertTrue(klvwindow.shows(self.layout, read, thing))
            for thing in sorted(hidden):
                with self.subTest(screen=screen, hides=thing):
                    self.assertFalse(klvwindow.shows(self.layout, read, thing))

    def test_texts_stand_in_their_boxes(self):
        for language in TEXT_LANGUAGES:
            read = self.read(language, "1-language")
            for box, least in TEXTS.items():
                with self.subTest(language=language, box=box):
                    _, pixels, _ = klvwindow.ink(self.layout, read, box)
                    self.assertGreater(pixels, least)

    def test_no_focus_marks_on_a_mouse_users_screen(self):
        read = self.read("en", "1-language")
        for point in ("language-box-focus", "left-button-focus", "right-button-focus"):
            with self.subTest(point=point):
                self.assertFalse(all(c < 60 for c in klvwindow.colour_at(self.layout, read, point)))

    def test_hint_beside_the_icon(self):
        # The not-connected screen of a controller this user may not open
        # says why below its first line; without a controller it says no more.
        for screen, hint in (("8-no-access", True), ("2-not-connected", False)):
            with self.subTest(screen=screen):
                _, _, share = klvwindow.ink(self.layout, self.read("en", screen), "beside-icon-below-1", 128)
                self.assertEqual(share > 20, hint, share)

    def test_differ_counts_the_pixels_that_differ(self):
        # As ImageMagick's compare counts them: a screen against itself, and
        # the language screen in two languages.
        first, second = (os.path.join(self.folder.name, name) for name in ("en-1-language.png", "de-1-language.png"))
        for a, b in ((first, first), (first, second)):
            with self.subTest(a=os.path.basename(a), b=os.path.basename(b)):
                counted = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], stderr=subprocess.PIPE,
                                         text=True).stderr.strip()
                self.assertEqual(klvwindow.differ(a, b), int(counted))
        self.assertGreater(klvwindow.differ(first, second), 0)


if __name__ == "__main__":
    unittest.main()
