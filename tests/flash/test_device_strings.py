#!/usr/bin/env python3
"""Strings that come from a device (its product string, manufacturer, serial
number and node path) never reach a terminal as they are: klvupd for real
controllers (build/bin/klvupd with the hidapi bridge), over the emulated HID
bus, with devices whose strings carry escape sequences, control characters,
bytes that are not UTF-8 and bidirectional overrides. On a terminal they are
shown escaped and the product string is cut to its column; in JSON the path
is the exact text."""
import json
import os
import pty
import subprocess
import unicodedata
import unittest

from flashlib import REAL_KLVUPD, SAMPLE, emulated_env, flash, read_terminal, temp_dir

# Product strings of another HID device, and how klvupd shows each: the
# shown cell is this text, or its beginning and an ellipsis where it is cut.
PRODUCTS = [
    ("retitles the window", "\x1b]0;owned\x07Pad", "\\e]0;owned\\x07Pad"),
    ("clears and colours", "\x1b[2J\x1b[31mRed", "\\e[2J\\e[31mRed"),
    ("forges a line", "Mouse\r\nKLV-R4 ready", "Mouse\\r\\nKLV-R4 ready"),
    ("C1 control sequence", "\u009b31mC1", "\\x9b31mC1"),
    # Each byte that is not UTF-8 reaches the bridge as a lone surrogate,
    # which it passes on as bytes that are not UTF-8 either.
    ("not UTF-8", "Bad\udcffByte", "Bad\\xed\\xb3\\xbfByte"),
    ("bidi override and isolate", "abc\u202edcba\u2066x\u200dy", "abc\\u202edcba\\u2066x\\u200dy"),
    ("a backslash", "a\\e", "a\\\\e"),
    ("wide characters", "鍵盤デバイスとても長い名前のキーボード", "鍵盤デバイスとても長い名前のキーボード"),
    ("long", "A" * 60, "A" * 60),
]

# Also carried by every device, though klvupd does not show them.
HOSTILE = {"KLV_EMU_MANUFACTURER": "\x1b]0;maker\x07\x1b[5m", "KLV_EMU_SERIAL": "\x1b[2J\u202e\x9b"}


def emulated(tmp, folder=None, **settings):
    env = emulated_env(tmp, folder, **settings)
    env.update(HOSTILE)
    return env


def on_terminal(args, env):
    """What klvupd writes on a pseudo-terminal, as bytes."""
    master, slave = pty.openpty()
    p = subprocess.Popen([REAL_KLVUPD] + args, env=env, stdin=slave, stdout=slave, stderr=slave)
    os.close(slave)
    screen = read_terminal(master, 30)
    p.wait(timeout=30)
    os.close(master)
    return p.returncode, screen


def columns(text):
    """Terminal columns of text: two for a wide East Asian character, none for a combining mark."""
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in "WF" else 1
               for c in text)


def raw_controls(data):
    """The bytes and characters in terminal output that a terminal would act on or hide."""
    text = data.decode("utf-8", errors="surrogateescape")
    return sorted({hex(ord(c)) for c in text
                   if (ord(c) < 0x20 and c not in "\r\n") or 0x7F <= ord(c) <= 0x9F or 0xDC80 <= ord(c) <= 0xDCFF
                   or unicodedata.category(c) == "Cf"})


class DevicesOnATerminal(unittest.TestCase):
    def test_every_product_string_escaped_and_cut_to_its_column(self):
        for name, product, shown in PRODUCTS:
            with self.subTest(name), temp_dir() as tmp:
                env = emulated(tmp, foreign=1)
                env["KLV_EMU_PRODUCT"] = product
                code, screen = on_terminal(["devices"], env)
                self.assertEqual(code, 0, screen)
                self.assertEqual(raw_controls(screen), [], screen)

                lines = screen.decode().split("\r\n")
                header = next(l for l in lines if l.startswith("NO "))
                other = next(l for l in lines if l.startswith("-    1 "))
                controller = next(l for l in lines if l.startswith("1    13 "))
                # The release number starts under its heading in every row.
                for row in (other, controller):
                    self.assertEqual(columns(row[:row.index(" 0x") + 1]), header.index("RELEASE"), row)

                cell = other[len("-    1     "):other.index(" 0x")].rstrip(" ")
                if cell.endswith("\u2026"):
                    self.assertTrue(shown.startswith(cell[:-1]) and len(cell) > 10, cell)
                    self.assertGreater(columns(shown), 24)
                else:
                    self.assertEqual(cell, shown)
                self.assertIn("not a KLV-R4: never opened", other)

    def test_a_node_path_escaped(self):
        with temp_dir() as tmp:
            folder = os.path.join(tmp, "n\x1b]0;owned\x07\u202e\u05d0")
            code, screen = on_terminal(["devices"], emulated(tmp, folder=folder, foreign=1))
            self.assertEqual(code, 0, screen)
            self.assertEqual(raw_controls(screen), [], screen)
            self.assertIn(os.path.join(tmp, "n\\e]0;owned\\x07\\u202e\u05d0/hidraw1"), screen.decode())


class FlashWithAStrangeNodePath(unittest.TestCase):
    FOLDER = "n\x1b]0;owned\x07\x1b[2J\u202e\u05d0\u009b"
    SHOWN = "n\\e]0;owned\\x07\\e[2J\\u202e\u05d0\\x9b"

    def test_json_keeps_the_exact_path_and_text_shows_it_escaped(self):
        with temp_dir() as tmp:
            folder = os.path.join(tmp, self.FOLDER)
            run = flash(["--yes", "--json", SAMPLE], emulated(tmp, folder=folder), tool=REAL_KLVUPD)
            self.assertEqual(run.code, 0, run.err + run.out)
            self.assertTrue(run.out.isascii(), run.out)
            self.assertEqual([e["path"] for e in run.named("found")], [os.path.join(folder, "hidraw0")])

            run = flash(["--yes", SAMPLE], emulated(tmp, folder=folder), tool=REAL_KLVUPD)
            self.assertEqual(run.code, 0, run.err + run.out)
            said = (run.out + run.err).encode()
            self.assertEqual(raw_controls(said), [], said)
            self.assertIn(os.path.join(tmp, self.SHOWN, "hidraw0"), run.out)

    def test_the_advice_for_a_controller_it_cannot_open(self):
        # The advice names the node: escaped on standard error, exact in JSON.
        with temp_dir() as tmp:
            folder = os.path.join(tmp, self.FOLDER)
            env = emulated(tmp, folder=folder)
            env["KLV_EMU_DENIED"] = "1"
            run = flash(["--yes", SAMPLE], env, tool=REAL_KLVUPD)
            self.assertEqual(run.code, 3, run.err)
            self.assertEqual(raw_controls((run.out + run.err).encode()), [], run.err)
            self.assertIn("A KLV-R4 is attached at " + os.path.join(tmp, self.SHOWN, "hidraw0") + " but", run.err)

            run = flash(["--yes", "--json", SAMPLE], env, tool=REAL_KLVUPD)
            self.assertEqual(run.code, 3, run.err)
            self.assertTrue(run.out.isascii(), run.out)
            error = run.named("error")
            self.assertEqual(len(error), 1, run.out)
            self.assertIn("A KLV-R4 is attached at " + os.path.join(folder, "hidraw0") + " but", error[0]["reason"])


if __name__ == "__main__":
    unittest.main()
