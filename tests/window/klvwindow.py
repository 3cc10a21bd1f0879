#!/usr/bin/env python3
"""The window tests' driver: finds the program's places by name in the
layout the program writes (klvscreens --layout, build/screen-layout.json),
reads a window's pixels as one image per question, and clicks.

    klvwindow.py place NAME                  x y (a point) or x y w h (a box)
    klvwindow.py colour WINDOW NAME          r g b at a point
    klvwindow.py dark WINDOW NAME LIMIT      yes when each channel is below LIMIT
    klvwindow.py shows WINDOW THING          yes when THING shows (SHOWS below)
    klvwindow.py ink WINDOW NAME... [LEVEL]  rows pixels thousandths: the dark
                                             pixels (grey below LEVEL, 100) in each box,
                                             a line each, read as one image
    klvwindow.py colour-rows WINDOW NAME #RRGGBB   first last count of that colour
    klvwindow.py image WINDOW NAME FILE      the box as an image file (import's formats)
    klvwindow.py click|press|move WINDOW NAME   a click, a held button, the mouse there
    klvwindow.py differ PICTURE PICTURE      how many pixels of two pictures differ
    klvwindow.py serve FOLDER PID            answers the questions above, sent
                                             through FOLDER/requests, while PID runs

Places are in the window's client coordinates. A window that is not there
(or has gone during the read) gives no answer: exit status 3. A question
whose answer is no exits with 1, a wrong call with 2. Every X client call
has the time limit KLV_X_LIMIT (seconds); one that overruns is named in
KLV_HUNG_FILE and the driver exits with 124, as timeout does.

The layout is KLV_LAYOUT, else screen-layout.json in KLV_BUILD_DIR.
"""
import contextlib
import io
import json
import os
import re
import select
import subprocess
import sys

NO, USAGE, NO_WINDOW, OVERRAN = 1, 2, 3, 124


class Overran(Exception):
    pass


class NoWindow(Exception):
    pass


def x_client(*args):
    """Runs an X client within KLV_X_LIMIT seconds; its output, or None when it failed."""
    limit = float(os.environ.get("KLV_X_LIMIT", "20"))
    try:
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=limit)
    except subprocess.TimeoutExpired:
        hung = os.environ.get("KLV_HUNG_FILE")
        if hung:
            with open(hung, "a") as f:
                f.write("'%s' did not end within %g s\n" % (" ".join(args), limit))
        raise Overran("'%s' did not end within %g s" % (args[0], limit))
    return done.stdout if done.returncode == 0 else None


class Layout:
    """The program's places by name: its own rectangles, and points and boxes
    derived from them here (each with why)."""

    def __init__(self, data):
        self.data = data
        self.text_height = int(data["text-height"])
        self.list = data["language-list"]

    @classmethod
    def load(cls):
        path = os.environ.get("KLV_LAYOUT") or os.path.join(os.environ.get("KLV_BUILD_DIR", "."),
                                                            "screen-layout.json")
        with open(path) as f:
            return cls(json.load(f))

    def box(self, name):
        """x, y, w, h of a named box."""
        places = self.data["places"]
        if name in places:
            p = places[name]
            return p["x"], p["y"], p["width"], p["height"]
        m = re.fullmatch(r"language-row-(\d+)", name)
        if m:  # the open list's rows, as high as the box, one below the other
            return self.list["x"], self.list["y"] + int(m.group(1)) * self.list["row-height"], self.list["width"], \
                self.list["row-height"]
        if name == "language-list":  # the whole open list: a row per language, and its frame
            return self.list["x"], self.list["y"], self.list["width"], (self.list["rows"] + 1) * self.list["row-height"]
        if name == "language-list-column":  # a column of the list clear of the names and of the mouse
            x, y, w, h = self.box("language-list")
            return x + w * 3 // 4, y, 1, h
        m = re.fullmatch(r"language-name-(\d+)", name)
        if m:
            # The name in row N: right of the border the look keeps for the
            # tick (5/4 of the row's height), clear of the list's frame.
            x, y, w, h = self.box("language-row-" + m.group(1))
            return x + h * 5 // 4, y, w - h * 5 // 4 - h, h
        m = re.fullmatch(r"(left|right)-button-label", name)
        if m:  # the label, clear of the button's bevelled frame
            x, y, w, h = self.box(m.group(1) + "-button")
            return x + 10, y + 1, w - 20, h - 2
        line = self.text_height + 9  # one line of text with room for accents and descenders
        if name in ("heading-line", "body-line"):  # the first line of the heading or of the body
            x, y, w, _ = self.box(name[:-5])
            return x - 5, y - 5, w, line
        if name == "heading-start":  # the heading's first two letters, a capital among them
            x, y, _, _ = self.box("heading")
            return x - 5, y - 5, self.text_height + 1, line
        if name == "texts":  # the heading and the first line of the body
            x, y, w, _ = self.box("heading-line")
            return x, y, w, self.box("body-line")[1] + line - y
        m = re.fullmatch(r"beside-icon-below-(\d+)", name)
        if m:
            # Beside the icon, below its first N lines and the empty line
            # after them (where a hint stands), clear of the buttons.
            x, y, w, _ = self.box("beside-icon")
            top = y + (int(m.group(1)) + 1) * self.text_height - 1
            return x, top, w, self.box("right-button")[1] - 4 - top
        raise KeyError(name)

    def point(self, name):
        """x, y of a named point: a box's centre, or a point the tests look at."""
        if name.endswith("-focus"):
            x, y, _, _ = self.box(name[:-6])
            # A button's dotted focus mark runs 3 px inside its edge, the
            # language box's focus frame 1 px inside.
            inset = 1 if name == "language-box-focus" else 3
            return x + inset, y + inset
        if name == "right-button-shadow":  # the black shadow along the button's bottom edge
            x, y, w, h = self.box("right-button")
            return x + w // 2, y + h - 1
        if name == "icon-face":  # the yellow face of the warning sign, below its centre
            x, y, w, h = self.box("icon")
            return x + w // 3, y + h * 3 // 4
        if name == "language-box-blank":  # the box's white, right of the name it shows
            x, y, w, h = self.box("language-box")
            return x + w * 3 // 4, y + h // 2
        if name == "below-language-box":  # the window's grey below the box, where the list opens
            x, _ = self.point("language-box-blank")
            return x, self.list["y"] + self.list["row-height"] * 3 // 4
        if name == "progress-fill-start":
            # A few pixels into the fill: covered once the update has shown
            # any progress worth the name, dark before.
            x, y, _, h = self.box("progress-fill")
            return x + 8, y + h // 2
        x, y, w, h = self.box(name)
        return x + w // 2, y + h // 2


def geometry(window):
    """x, y, w, h of a window's client area in root coordinates, or NoWindow."""
    if not window:
        raise NoWindow()
    info = x_client("xwininfo", "-id", window)
    if info is None:
        raise NoWindow()
    values = {}
    for key, pattern in (("x", r"Absolute upper-left X:\s*(-?\d+)"), ("y", r"Absolute upper-left Y:\s*(-?\d+)"),
                         ("w", r"Width:\s*(\d+)"), ("h", r"Height:\s*(\d+)")):
        m = re.search(pattern, info.decode(errors="replace"))
        if not m:
            raise NoWindow()
        values[key] = int(m.group(1))
    return values["x"], values["y"], values["w"], values["h"]


def still_there(window):
    return x_client("xwininfo", "-id", window) is not None


class Image:
    """A box of a client area as rows of (r, g, b)."""

    def __init__(self, ppm):
        self.width, self.height, pixels = parse_ppm(ppm)
        self.rows = [[tuple(pixels[(r * self.width + c) * 3:(r * self.width + c) * 3 + 3]) for c in range(self.width)]
                     for r in range(self.height)]

    def pixels(self):
        for r, row in enumerate(self.rows):
            for rgb in row:
                yield r, rgb


def window_reader(window):
    """Reads a box of a window's client area, once, from the root window at the
    window's place (import, given a window that has gone, would wait for a
    click instead)."""

    def read(box):
        x, y, w, h = box
        wx, wy, _, _ = geometry(window)
        data = x_client("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, wx + x, wy + y), "+repage",
                        "-depth", "8", "ppm:-")
        if not data or not still_there(window):
            raise NoWindow()
        return Image(data)

    return read


def picture_reader(path):
    """Reads a box of a picture of the client area (klvscreens' screens, a
    saved window), or the whole picture."""

    def read(box=None):
        crop = ["-crop", "%dx%d+%d+%d" % (box[2], box[3], box[0], box[1]), "+repage"] if box else []
        done = subprocess.run(["convert", path] + crop + ["-depth", "8", "ppm:-"], stdout=subprocess.PIPE, check=True)
        return Image(done.stdout)

    return read


def differ(first, second):
    """How many pixels of two pictures differ; all of them when their sizes do."""
    a, b = picture_reader(first)(), picture_reader(second)()
    if (a.width, a.height) != (b.width, b.height):
        return max(a.width * a.height, b.width * b.height)
    return sum(p != q for row_a, row_b in zip(a.rows, b.rows) for p, q in zip(row_a, row_b))


def parse_ppm(data):
    """Width, height and the RGB bytes of a binary PPM (P6, 8 bits)."""
    fields, pos = [], 2
    if data[:2] != b"P6":
        raise NoWindow()  # no picture: import wrote nothing of the window
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(int(data[start:pos]))
    width, height, _ = fields
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    return width, height, pixels


def grey(rgb):
    # ImageMagick's -colorspace gray: Rec. 709 luma of the (sRGB) values.
    r, g, b = rgb
    return 0.212656 * r + 0.715158 * g + 0.072186 * b


# The questions below read through READ, a reader of boxes (window_reader,
# picture_reader).
def colour_at(layout, read, name):
    x, y = layout.point(name)
    return read((x, y, 1, 1)).rows[0][0]


def ink(layout, read, name, level=100):
    """Rows with dark pixels, dark pixels, and their share in thousandths."""
    return inks(layout, read, [name], level)[0]


def inks(layout, read, names, level=100):
    """ink of each box, all read as one image."""
    boxes = [layout.box(name) for name in names]
    left, top = min(b[0] for b in boxes), min(b[1] for b in boxes)
    right, bottom = max(b[0] + b[2] for b in boxes), max(b[1] + b[3] for b in boxes)
    image = read((left, top, right - left, bottom - top))
    answers = []
    for x, y, w, h in boxes:
        rows, count = set(), 0
        for r in range(y - top, min(y - top + h, image.height)):
            for rgb in image.rows[r][x - left:x - left + w]:
                if grey(rgb) < level:
                    rows.add(r)
                    count += 1
        answers.append((len(rows), count, count * 1000 // max(1, w * h)))
    return answers


def shows(layout, read, thing):
    r, g, b = colour_at(layout, read, SHOWS[thing][0])
    return SHOWS[thing][1](r, g, b)


# What shows, each read at one point: the point and the test of its colour.
SHOWS = {
    # The yellow face of the warning icon.
    "icon": ("icon-face", lambda r, g, b: r > 200 and g > 180 and b < 120),
    # The right-hand button (OK, Start or Close), by the black shadow along its
    # bottom: the Updating screen has none there.
    "right-button": ("right-button-shadow", lambda r, g, b: r < 60 and g < 60 and b < 60),
    # The language screen's white language box.
    "language-box": ("language-box-blank", lambda r, g, b: r > 240 and g > 240),
    # The open language list over the window's grey below the box.
    "language-list": ("below-language-box", lambda r, g, b: (r, g, b) != (234, 234, 234)),
    # The progress bar's grey fill: neither its dark trough nor the window's
    # light grey.
    "progress": ("progress-fill-start", lambda r, g, b: 60 < r < 200),
    # A final screen: the window's light grey where the bar's trough was.
    "no-progress-bar": ("progress-fill-start", lambda r, g, b: r > 200),
}


def mouse(layout, window, name, action):
    x, y = layout.point(name)
    geometry(window)  # no window, no click (xdotool would take the root's place)
    actions = {"click": ["click", "1"], "press": ["mousedown", "1"], "move": []}[action]
    if x_client("xdotool", "mousemove", "--window", window, str(x), str(y), *actions) is None:
        raise NoWindow()


def image_file(layout, window, name, path):
    x, y, w, h = layout.box(name)
    wx, wy, _, _ = geometry(window)
    out = x_client("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, wx + x, wy + y), "+repage", path)
    if out is None or not still_there(window):
        raise NoWindow()
    if path.endswith(":-") or path == "-":
        sys.stdout.buffer.write(out)


# What a request carries of its asker's environment, in this order, before
# its arguments (PWD: the folder relative paths are taken from).
REQUEST_ENVIRONMENT = ("KLV_X_LIMIT", "KLV_HUNG_FILE", "KLV_LAYOUT", "KLV_BUILD_DIR", "DISPLAY", "PATH", "PWD")


def serve(folder, asker):
    """Answers the window tests' questions for as long as the process ASKER
    runs: one Python start for a whole test, not one per question. A request
    is a line of tab-separated fields on FOLDER/requests: the FIFO for the
    answer, the asker's REQUEST_ENVIRONMENT, then the arguments of main. The
    answer: "status lines-of-output lines-of-errors", then those lines."""
    requests = os.open(os.path.join(folder, "requests"), os.O_RDWR)  # never at its end while open here
    open(os.path.join(folder, "ready"), "w").close()
    pending = b""
    try:
        while True:
            ready, _, _ = select.select([requests], [], [], 0.5)
            try:
                os.kill(asker, 0)
            except ProcessLookupError:
                return 0
            if not ready:
                continue
            pending += os.read(requests, 65536)
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                answer(line.decode(errors="replace").split("\t"))
    finally:
        for name in os.listdir(folder):
            os.unlink(os.path.join(folder, name))
        os.rmdir(folder)


def answer(fields):
    reply, env, args = fields[0], fields[1:1 + len(REQUEST_ENVIRONMENT)], fields[1 + len(REQUEST_ENVIRONMENT):]
    for name, value in zip(REQUEST_ENVIRONMENT, env):
        if value:
            os.environ[name] = value
        else:
            os.environ.pop(name, None)
    with contextlib.suppress(OSError):
        os.chdir(os.environ.get("PWD", "/"))
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        try:
            status = main(["klvwindow.py"] + args)
        except Exception as e:  # a question the driver cannot answer is no reason to stop answering
            print("klvwindow: %r" % e, file=sys.stderr)
            status = USAGE
    out_lines, err_lines = out.getvalue().splitlines(), err.getvalue().splitlines()
    text = "%d %d %d\n" % (status, len(out_lines), len(err_lines)) + "".join(l + "\n" for l in out_lines + err_lines)
    try:
        fd = os.open(reply, os.O_WRONLY | os.O_NONBLOCK)  # the asker holds it open; gone, it is no more there
    except OSError:
        return
    try:
        os.write(fd, text.encode())
    except OSError:
        pass
    finally:
        os.close(fd)


def main(argv):
    if len(argv) == 4 and argv[1] == "serve":
        return serve(argv[2], int(argv[3]))
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return USAGE
    layout = Layout.load()
    command, args = argv[1], argv[2:]
    try:
        if command == "place" and len(args) == 1:
            try:
                print(*layout.box(args[0]))
            except KeyError:
                print(*layout.point(args[0]))
        elif command == "colour" and len(args) == 2:
            print(*colour_at(layout, window_reader(args[0]), args[1]))
        elif command == "dark" and len(args) == 3:
            return 0 if all(c < int(args[2]) for c in colour_at(layout, window_reader(args[0]), args[1])) else NO
        elif command == "shows" and len(args) == 2 and args[1] in SHOWS:
            return 0 if shows(layout, window_reader(args[0]), args[1]) else NO
        elif command == "ink" and len(args) >= 2:
            names, level = (args[1:-1], int(args[-1])) if args[-1].isdigit() else (args[1:], 100)
            for answer in inks(layout, window_reader(args[0]), names, level):
                print(*answer)
        elif command == "colour-rows" and len(args) == 3:
            want = tuple(int(args[2].lstrip("#")[i:i + 2], 16) for i in (0, 2, 4))
            rows = [r for r, rgb in window_reader(args[0])(layout.box(args[1])).pixels() if rgb == want]
            print(rows[0] if rows else "-", rows[-1] if rows else "-", len(rows))
        elif command == "image" and len(args) == 3:
            image_file(layout, args[0], args[1], args[2])
        elif command == "differ" and len(args) == 2:
            print(differ(args[0], args[1]))
        elif command in ("click", "press", "move") and len(args) == 2:
            mouse(layout, args[0], args[1], command)
        else:
            print("klvwindow: cannot '%s' with %s" % (command, " ".join(args) or "nothing"), file=sys.stderr)
            return USAGE
    except KeyError as e:
        print("klvwindow: no place named %s in the layout" % e, file=sys.stderr)
        return USAGE
    except NoWindow:
        return NO_WINDOW
    except Overran as e:
        print("klvwindow: %s" % e, file=sys.stderr)
        return OVERRAN
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
