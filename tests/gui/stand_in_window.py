#!/usr/bin/env python3
"""A window that stands in for the program's in tests of the test helpers:
titled as given, with the window manager's title bar or without any
decoration (as JUCE's own frame is), shown for a time or until killed.
With --paint, its pixels are known: the places of the program's layout
(JSON of klvscreens --layout) painted as the program paints what the window
driver looks for; with --clicks, the name of the place each click landed in
is written to that file, one a line.

    stand_in_window.py TITLE [--undecorated] [--seconds N] [--paint LAYOUT] [--clicks FILE]
"""
import argparse
import ctypes
import ctypes.util
import json
import os
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [
    ctypes.c_ulong
] * 2
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XCreateGC.restype = ctypes.c_void_p
x11.XCreateGC.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_void_p]
x11.XSetForeground.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong]
x11.XFillRectangle.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 2

EXPOSE, BUTTON_PRESS = 12, 4
EXPOSURE_MASK, BUTTON_PRESS_MASK = 1 << 15, 1 << 2

# What the window driver looks for, painted as the program paints it: the
# warning icon's yellow, the buttons with the black shadow along their
# bottom, the white language box; and in the heading a black bar of 12 x 3
# pixels, known ink.
YELLOW, BUTTON, SHADOW, WHITE, INK = 0xffdd00, 0xd4d0c8, 0x000000, 0xffffff, 0x000000
INK_WIDTH, INK_HEIGHT = 12, 3
# The places a click is named by, in this order.
CLICKABLE = ("right-button", "left-button", "language-box", "icon")


class XButtonEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("button", XButtonEvent), ("pad", ctypes.c_long * 24)]


def paint(display, window, places):
    gc = x11.XCreateGC(display, window, 0, None)

    def fill(colour, x, y, w, h):
        x11.XSetForeground(display, gc, colour)
        x11.XFillRectangle(display, window, gc, x, y, w, h)

    def box(name):
        p = places[name]
        return p["x"], p["y"], p["width"], p["height"]

    fill(YELLOW, *box("icon"))
    for name in ("left-button", "right-button"):
        x, y, w, h = box(name)
        fill(BUTTON, x, y, w, h - 1)
        fill(SHADOW, x, y + h - 1, w, 1)
    fill(WHITE, *box("language-box"))
    x, y, _, _ = box("heading")
    fill(INK, x, y, INK_WIDTH, INK_HEIGHT)
    x11.XFlush(display)


def place_of(places, x, y):
    for name in CLICKABLE:
        p = places[name]
        if p["x"] <= x < p["x"] + p["width"] and p["y"] <= y < p["y"] + p["height"]:
            return name
    return "%d %d" % (x, y)

parser = argparse.ArgumentParser()
parser.add_argument("title")
parser.add_argument("--undecorated", action="store_true")
parser.add_argument("--seconds", type=float, default=3600)
parser.add_argument("--paint")
parser.add_argument("--clicks")
args = parser.parse_args()
places = None
if args.paint:
    with open(args.paint) as f:
        places = json.load(f)["places"]

display = x11.XOpenDisplay(None)
if not display:
    raise SystemExit("no display")
width, height = (places["client"]["width"], places["client"]["height"]) if places else (406, 156)
window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 100, 100, width, height, 0, 0, 0xeaeaea)
x11.XStoreName(display, window, args.title.encode())
pid = (ctypes.c_long * 1)(os.getpid())
x11.XChangeProperty(display, window, x11.XInternAtom(display, b"_NET_WM_PID", 0), 6, 32, 0, pid, 1)  # 6: CARDINAL
if args.undecorated:
    # Motif hints: flags "decorations" (2), no decorations; the property's
    # type is its own name, as window managers expect.
    hints_atom = x11.XInternAtom(display, b"_MOTIF_WM_HINTS", 0)
    hints = (ctypes.c_long * 5)(2, 0, 0, 0, 0)
    x11.XChangeProperty(display, window, hints_atom, hints_atom, 32, 0, hints, 5)
x11.XSelectInput(display, window, EXPOSURE_MASK | BUTTON_PRESS_MASK)
x11.XMapWindow(display, window)
x11.XFlush(display)
end = time.monotonic() + args.seconds
event = XEvent()
while time.monotonic() < end:
    while x11.XPending(display):
        x11.XNextEvent(display, ctypes.byref(event))
        if event.type == EXPOSE and places:
            paint(display, window, places)
        elif event.type == BUTTON_PRESS and args.clicks:
            with open(args.clicks, "a") as f:
                f.write(place_of(places, event.button.x, event.button.y) + "\n")
    time.sleep(0.02)
x11.XCloseDisplay(display)
