#!/usr/bin/env python3
"""A window that stands in for the program's in tests of the test helpers:
titled as given, with the window manager's title bar or without any
decoration (as JUCE's own frame is), shown for a time or until killed.

    stand_in_window.py TITLE [--undecorated] [--seconds N]
"""
import argparse
import ctypes
import ctypes.util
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

parser = argparse.ArgumentParser()
parser.add_argument("title")
parser.add_argument("--undecorated", action="store_true")
parser.add_argument("--seconds", type=float, default=3600)
args = parser.parse_args()

display = x11.XOpenDisplay(None)
if not display:
    raise SystemExit("no display")
window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 100, 100, 406, 156, 0, 0, 0xeaeaea)
x11.XStoreName(display, window, args.title.encode())
pid = (ctypes.c_long * 1)(os.getpid())
x11.XChangeProperty(display, window, x11.XInternAtom(display, b"_NET_WM_PID", 0), 6, 32, 0, pid, 1)  # 6: CARDINAL
if args.undecorated:
    # Motif hints: flags "decorations" (2), no decorations; the property's
    # type is its own name, as window managers expect.
    hints_atom = x11.XInternAtom(display, b"_MOTIF_WM_HINTS", 0)
    hints = (ctypes.c_long * 5)(2, 0, 0, 0, 0)
    x11.XChangeProperty(display, window, hints_atom, hints_atom, 32, 0, hints, 5)
x11.XMapWindow(display, window)
x11.XFlush(display)
time.sleep(args.seconds)
x11.XCloseDisplay(display)
