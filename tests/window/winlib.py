"""Helpers for window tests: run the real testbed under the X server that scripts/with-xvfb
started (DISPLAY is set), drive it with xdotool and read its pixels back with xwd.

Typical use:

    with winlib.Testbed(sys.argv[1]) as tb:
        shot = tb.screenshot()                       # an Image of the whole window
        layout = winlib.panel_layout(shot)           # the panel's controls by name
        tb.key("p")                                  # press and release a key
        tb.wait_for(winlib.is_pause_line, "pause")   # bounded wait for what should show
        tb.click_control(layout, "Single Step")      # click a panel control
        tb.drag((100, 300), (200, 300), modifier="shift")  # a shift-drag (button 3: right)
        tb.key("Escape")
        assert tb.wait_exit() == 0

Coordinates are window pixels from the top-left corner. There is no window manager: XTEST
input goes to the window under the pointer, so every input call first moves the pointer into
the window. Frames come every 16 ms but a busy machine draws them late: wait for what a check
needs (wait_for, wait_still) rather than for a fixed time. Every wait is bounded; leaving the
`with` block always kills the process.
"""
import os
import struct
import subprocess
import time
import zlib

TITLE = "Box2D Version 2.4.0"
WINDOW_SIZE = (1280, 720)
#: Width of the control panel docked at the right edge (Shell.h: k_panelWidth).
PANEL_WIDTH = 260
#: Colour of screen text, (0.9, 0.6, 0.6) as the display stores it.
TEXT_COLOR = (230, 153, 153)
#: Baseline of the title line and step between text lines, pixels from the top.
TITLE_Y = 15
LINE_STEP = 15
#: Seconds that cover a few frames of the 16 ms timer with software rendering on an idle
#: machine. Waits for something to show use wait_for() instead, which allows for a busy one.
FRAME_WAIT = 0.25
#: Longest wait for something the window should come to show, seconds.
WAIT_LIMIT = 15.0


def run(*args):
    """Runs a command (xdotool and friends) and returns its standard output."""
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


class Image:
    """An RGB picture: `width`, `height` and `pixel(x, y)` -> (r, g, b)."""

    def __init__(self, width, height, red, green, blue):
        self.width, self.height = width, height
        self.red, self.green, self.blue = red, green, blue

    def pixel(self, x, y):
        i = y * self.width + x
        return self.red[i], self.green[i], self.blue[i]

    def rgb(self):
        """The pixels as r, g, b bytes row by row."""
        out = bytearray(3 * self.width * self.height)
        out[0::3], out[1::3], out[2::3] = self.red, self.green, self.blue
        return bytes(out)

    def save_png(self, path):
        """Writes the picture as an 8-bit RGB PNG."""
        raw, rgb, stride = bytearray(), self.rgb(), 3 * self.width
        for y in range(self.height):
            raw += b"\x00" + rgb[y * stride:(y + 1) * stride]

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                    chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))

    def region(self, left, top, right, bottom):
        """The pixels of the rectangle [left, right) x [top, bottom), row by row."""
        return [self.pixel(x, y) for y in range(top, bottom) for x in range(left, right)]

    def crop(self, left, top, right, bottom):
        """The rectangle [left, right) x [top, bottom) as an Image of its own."""
        rows = range(top, bottom)
        channels = [b"".join(c[y * self.width + left:y * self.width + right] for y in rows)
                    for c in (self.red, self.green, self.blue)]
        return Image(right - left, bottom - top, *channels)

    def __eq__(self, other):
        return (self.width, self.height, self.red, self.green, self.blue) == \
            (other.width, other.height, other.red, other.green, other.blue)

    def count(self, left, top, right, bottom, predicate):
        """How many pixels of the rectangle satisfy predicate((r, g, b))."""
        return sum(1 for p in self.region(left, top, right, bottom) if predicate(p))

    def differing(self, other, left=0, top=0, right=None, bottom=None):
        """How many pixels of the rectangle differ from the same pixels of `other`."""
        right = self.width if right is None else right
        bottom = self.height if bottom is None else bottom
        return sum(1 for a, b in zip(self.region(left, top, right, bottom),
                                     other.region(left, top, right, bottom)) if a != b)


def parse_xwd(data):
    """Decodes an xwd dump of a 24- or 32-bit TrueColor window into an Image."""
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[13 + 1:13 + 4], fields[19]
    if pixmap_format != 2 or bits_per_pixel != 32:
        raise ValueError(f"unsupported xwd: format {pixmap_format}, {bits_per_pixel} bpp")
    start = header_size + 12 * ncolors
    rows = [data[start + y * bytes_per_line:start + y * bytes_per_line + 4 * width]
            for y in range(height)]
    pixels = b"".join(rows)
    channels = []
    for mask in masks:
        shift = (mask & -mask).bit_length() - 1
        index = shift // 8 if byte_order == 0 else 3 - shift // 8
        channels.append(pixels[index::4])
    return Image(width, height, *channels)


def is_text(p, tolerance=3):
    """True for a pixel in the screen-text colour."""
    return all(abs(a - b) <= tolerance for a, b in zip(p, TEXT_COLOR))


class Testbed:
    """One testbed process and its main window."""

    def __init__(self, path, timeout=20.0, args=(), cwd=None, stdout=subprocess.DEVNULL,
                 title=TITLE):
        """Starts `path` with the command-line arguments `args` (world files and folders) in
        the working directory `cwd`, and waits for its window titled `title`."""
        # In a sanitizer build, LeakSanitizer would report the OpenGL driver's own allocations
        # at exit and turn the exit status to 1; the unit tests check this program's memory.
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        self.process = subprocess.Popen([path, *args], stdout=stdout, env=env, cwd=cwd)
        try:
            self.window = self._wait_for_window(timeout, title)
            self.move(*self.scene_center())
        except BaseException:
            self.kill()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def _wait_for_window(self, timeout, title):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError(f"testbed exited early with status {self.process.returncode}")
            found = subprocess.run(["xdotool", "search", "--name", "^" + title + "$"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                # Without a window manager the window sits at (-1, -1), one row and column
                # off the screen, where xwd cannot read it.
                run("xdotool", "windowmove", found[0], "0", "0")
                time.sleep(FRAME_WAIT)  # let the first frames draw
                return found[0]
            time.sleep(0.1)
        raise AssertionError(f"no window titled {title!r} within {timeout} s")

    # Window facts.
    def title(self):
        return run("xdotool", "getwindowname", self.window).strip()

    def size(self):
        geometry = dict(line.split("=") for line in
                        run("xdotool", "getwindowgeometry", "--shell", self.window).split())
        return int(geometry["WIDTH"]), int(geometry["HEIGHT"])

    def scene_center(self):
        width, height = self.size()
        return (width - PANEL_WIDTH) // 2, height // 2

    def screenshot(self):
        return parse_xwd(subprocess.run(["xwd", "-id", self.window, "-silent"],
                                        capture_output=True, check=True).stdout)

    def wait_frames(self, seconds=FRAME_WAIT):
        time.sleep(seconds)

    def wait_for(self, condition, what, limit=WAIT_LIMIT):
        """Takes screenshots until condition(shot) holds and returns that shot; raises
        AssertionError naming `what` (and saving the last picture) after `limit` seconds."""
        deadline = time.monotonic() + limit
        while True:
            shot = self.screenshot()
            if condition(shot):
                return shot
            if time.monotonic() > deadline:
                name = "".join(c if c.isalnum() else "-" for c in what)[:40]
                raise AssertionError(f"waited {limit} s in vain for {what} "
                                     f"(picture: {save_on_failure(shot, name)})")
            time.sleep(0.05)

    def wait_still(self, rect=None, settle=0.3, samples=2, tolerance=0, limit=WAIT_LIMIT):
        """Waits until `samples` screenshots in a row, `settle` seconds apart, show the pixels of
        `rect` (default: the scene) alike, with at most `tolerance` pixels differing, and
        returns the last one."""
        rect = self.scene_rect() if rect is None else rect
        previous, alike = self.screenshot().crop(*rect), 1

        def same(a, b):
            return a == b if tolerance == 0 else a.differing(b) <= tolerance

        def still(shot):
            nonlocal previous, alike
            current = shot.crop(*rect)
            alike = alike + 1 if same(current, previous) else 1
            previous = current
            if alike < samples:
                time.sleep(settle)
            return alike >= samples

        time.sleep(settle)
        return self.wait_for(still, "the picture to stand still", limit)

    def wait_exit(self, timeout=10.0):
        """The exit status; raises subprocess.TimeoutExpired if the process runs on."""
        return self.process.wait(timeout=timeout)

    def alive(self):
        return self.process.poll() is None

    # Keyboard (xdotool key names: "p", "Escape", "Home", "bracketleft", "shift", ...).
    def key(self, *names):
        run("xdotool", "key", "--delay", "30", *names)

    def key_down(self, name):
        run("xdotool", "keydown", name)

    def key_up(self, name):
        run("xdotool", "keyup", name)

    def type(self, text):
        run("xdotool", "type", "--delay", "40", "--", text)

    # Mouse (buttons: 1 left, 2 middle, 3 right, 4 wheel up, 5 wheel down).
    def move(self, x, y):
        run("xdotool", "mousemove", "--window", self.window, str(x), str(y))

    def press(self, x, y, button=1):
        self.move(x, y)
        run("xdotool", "mousedown", str(button))

    def release(self, button=1):
        run("xdotool", "mouseup", str(button))

    def click(self, x, y, button=1):
        self.move(x, y)
        run("xdotool", "click", str(button))

    def drag(self, start, end, button=1, modifier=None, steps=10, hold=FRAME_WAIT):
        """Presses at `start`, moves to `end` in steps, waits `hold` seconds there and releases;
        `modifier` (e.g. "shift") is held throughout."""
        if modifier:
            self.key_down(modifier)
        try:
            self.press(*start, button=button)
            for i in range(1, steps + 1):
                self.move(start[0] + (end[0] - start[0]) * i // steps,
                          start[1] + (end[1] - start[1]) * i // steps)
                time.sleep(0.02)
            time.sleep(hold)
            self.release(button)
        finally:
            if modifier:
                self.key_up(modifier)

    def lift_center_body(self, lift=150, hold=0.0):
        """Presses the left button at the centre of the scene, moves the pointer `lift` pixels
        up and waits `hold` seconds there, leaving the button held; a dynamic body under the
        centre now hangs from the mouse. Returns the pointer position."""
        cx, cy = self.scene_center()
        self.press(cx, cy)
        for i in range(1, 11):
            self.move(cx, cy - lift * i // 10)
            time.sleep(0.02)
        time.sleep(hold)
        return cx, cy - lift

    def scene_rect(self):
        """(left, top, right, bottom) of the scene: the window left of the panel."""
        width, height = self.size()
        return 0, 0, width - PANEL_WIDTH, height

    def click_control(self, layout, name):
        """Clicks the panel control `name` of panel_layout() and moves the pointer back over
        the scene, so that no control is drawn hovered."""
        self.click(*center(layout[name]))
        self.move(*self.scene_center())

    def enter_value(self, layout, name, text):
        """Clicks into the panel field `name`, types `text` over its value, presses Return and
        returns the field's picture once it shows the value it keeps."""
        box = layout[name]
        self.click_control(layout, name)
        self.wait_for(lambda shot: field_selected(shot, box), f'"{name}" to take the keyboard')
        self.type(text)
        self.key("Return")
        # A field being edited shows a blinking cursor (on 0.8 s of every 1.2 s): one still
        # for a second has let go of the keyboard.
        return self.wait_still(box, settle=0.2, samples=6).crop(*box)

    def wheel(self, x, y, up=True, notches=1):
        self.move(x, y)
        run("xdotool", "click", "--repeat", str(notches), "--delay", "30", "4" if up else "5")


def text_line_present(shot, baseline, right=None):
    """True when the band of a text line with this baseline holds text-coloured pixels."""
    right = shot.width - PANEL_WIDTH if right is None else right
    return shot.count(0, baseline - 11, right, baseline + 3, is_text) > 0


def text_lines(shot, right=None):
    """The number of consecutive text lines drawn from the title down."""
    count = 0
    while TITLE_Y + count * LINE_STEP + 3 <= shot.height and \
            text_line_present(shot, TITLE_Y + count * LINE_STEP, right):
        count += 1
    return count


def save_on_failure(shot, name):
    """Keeps a picture for a failing test next to the build (WINDOW_TEST_ARTIFACTS or /tmp)."""
    folder = os.environ.get("WINDOW_TEST_ARTIFACTS", "/tmp")
    path = os.path.join(folder, name + ".png")
    shot.save_png(path)
    return path


# The control panel, found from its pixels. ImGui's dark style draws input fields and check
# boxes in the frame colour and buttons in the button colour, all bluish, on a grey background
# with white labels. Hovering changes these colours: keep the pointer over the scene (move())
# before a screenshot whose panel you read.
FRAME_COLOR = (28, 46, 72)
BUTTON_COLOR = (34, 68, 108)
#: The header of a collapsible section ("Tests", "Simulation", "Draw", ...), full width.
HEADER_COLOR = (30, 56, 87)
CHECK_BOXES = ("Sleep", "Warm Starting", "Time of Impact", "Sub-Stepping", "Shapes", "Joints",
               "AABBs", "Contact Points", "Contact Normals", "Contact Impulses",
               "Friction Impulses", "Center of Masses", "Statistics", "Profile", "Readable floats",
               "Record")
SPINNERS = ("Vel Iters", "Pos Iters", "Hertz")
BUTTONS = ("Pause", "Single Step", "Restart", "Quit", "Save World")


def _bluish(p):
    return p[2] > p[0] + 20


def _near(p, color, tolerance=4):
    return all(abs(a - b) <= tolerance for a, b in zip(p, color))


def widget_boxes(shot, left):
    """Connected bluish areas right of x = left, as (left, top, right, bottom, colour) with
    right and bottom exclusive, where colour is "frame", "button" or "header", top to
    bottom."""
    width, height = shot.width, shot.height
    seen = bytearray(width * height)
    boxes = []
    for y in range(height):
        for x in range(left, width):
            i = y * width + x
            if seen[i] or not _bluish(shot.pixel(x, y)):
                continue
            seen[i] = 1
            stack, x0, y0, x1, y1 = [(x, y)], x, y, x, y
            frame = button = header = 0
            while stack:
                px, py = stack.pop()
                p = shot.pixel(px, py)
                frame += _near(p, FRAME_COLOR)
                button += _near(p, BUTTON_COLOR)
                header += _near(p, HEADER_COLOR, 3)
                x0, y0, x1, y1 = min(x0, px), min(y0, py), max(x1, px), max(y1, py)
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    j = ny * width + nx
                    if left <= nx < width and 0 <= ny < height and not seen[j] and \
                            _bluish(shot.pixel(nx, ny)):
                        seen[j] = 1
                        stack.append((nx, ny))
            if x1 - x0 >= 8 and y1 - y0 >= 8:
                kind = "header" if header > max(frame, button) else \
                    "frame" if frame >= button else "button"
                boxes.append((x0, y0, x1 + 1, y1 + 1, kind))
    return sorted(boxes, key=lambda b: (b[1], b[0]))


SELECTION_COLOR = (41, 82, 134)


def field_selected(shot, box):
    """True while the field in `box` shows selected text: a click into a field selects all."""
    return shot.count(*box, lambda p: _near(p, SELECTION_COLOR)) > 20


def panel_layout(shot):
    """The panel's controls by name: "list", the spinners' fields, the check boxes and the
    buttons, each as (left, top, right, bottom). Raises AssertionError if the panel does not
    show exactly the controls it should."""
    boxes = widget_boxes(shot, shot.width - PANEL_WIDTH)
    wide = [b for b in boxes if b[2] - b[0] > 60]
    squares = [b for b in boxes if b[2] - b[0] <= 30 and b[4] == "frame"]
    fields = [b for b in wide if b[4] == "frame"]
    buttons = [b for b in wide if b[4] == "button"]
    assert len(fields) == 1 + len(SPINNERS), f"list and fields: {fields}"
    assert len(squares) == len(CHECK_BOXES), f"check boxes: {squares}"
    assert len(buttons) == len(BUTTONS), f"buttons: {buttons}"
    layout = {"list": fields[0][:4]}
    layout.update(zip(SPINNERS, (b[:4] for b in fields[1:])))
    layout.update(zip(CHECK_BOXES, (b[:4] for b in squares)))
    layout.update(zip(BUTTONS, (b[:4] for b in buttons)))
    return layout


def header_label_width(shot, box):
    """Pixels from the first to the last column of white text in the section header `box`,
    right of its arrow: 7 a letter, less one."""
    left, top, right, bottom = box
    columns = [x for x in range(left + 24, right)
               if any(min(shot.pixel(x, y)) >= 200 for y in range(top, bottom))]
    return columns[-1] - columns[0] + 1 if columns else 0


def last_header(shot, letters):
    """The lowest section header in the panel whose label is `letters` letters long, or None."""
    headers = [b[:4] for b in widget_boxes(shot, shot.width - PANEL_WIDTH)
               if b[4] == "header" and abs(header_label_width(shot, b[:4]) - (7 * letters - 1)) <= 3]
    return headers[-1] if headers else None


def center(box):
    return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2


def is_background(p):
    return p == (0, 0, 0)


def is_text_under_scene(p):
    """True for a pixel of screen text, also where the particles test's translucent scene (a
    grey wall of its terrain) is drawn over it: pink, not the car's dark red."""
    return abs(p[1] - p[2]) <= 3 and p[1] >= 100 and p[0] - p[1] >= 30


def is_pause_line(shot, baseline=TITLE_Y + LINE_STEP):
    """True when the text line at `baseline` begins "****PAUS": glyphs of the 8-pixel font, the
    first four the same (the asterisk) and the four after them different from it. The rest of
    the line is not read: the particles test draws its translucent scene over the text lines,
    and a wall of its scene can stand there (the text under it is still told apart)."""
    top, bottom, right = baseline - 11, baseline + 3, shot.width - PANEL_WIDTH
    lit = {(x, y) for y in range(top, bottom) for x in range(right)
           if is_text_under_scene(shot.pixel(x, y))}
    if not lit:
        return False
    x0 = min(x for x, _ in lit)

    def glyph(i):
        origin = x0 + 8 * i
        return frozenset((x - origin, y) for x, y in lit if origin - 1 <= x < origin + 7)

    star = glyph(0)

    def asterisk(g):
        # The scene's outlines (a wall's edge) can cover a few pixels of a glyph.
        return len(g ^ star) <= 4

    return (all(asterisk(glyph(i)) for i in (1, 2, 3)) and
            all(glyph(i) and not asterisk(glyph(i)) for i in range(4, 8)))


def vertical_shift(before, after, rect, shifts):
    """The shift dy from `shifts` for which the non-background pixels of `rect` in `before`
    best match those of `after` moved down by dy (negative: up), with its mismatch count."""
    left, top, right, bottom = rect

    def mask(shot, dy):
        return [not is_background(shot.pixel(x, y + dy))
                for y in range(top, bottom) for x in range(left, right)]

    reference = mask(before, 0)
    scores = {dy: sum(a != b for a, b in zip(reference, mask(after, dy))) for dy in shifts}
    best = min(scores, key=scores.get)
    return best, scores[best]


def check(condition, message, shot=None, name="window-test"):
    """Raises AssertionError with `message`, saving `shot` for a look when given."""
    if not condition:
        if shot is not None:
            message += f" (picture: {save_on_failure(shot, name)})"
        raise AssertionError(message)
