"""Saving and unsaved edits in the real window: a box moved with Ctrl + drag marks the title with
" *" and Ctrl+S saves the move into the file it was read from, in the file's own style (plain
JSON numbers); after another move, a change of the file on disk keeps the edits and says so,
Esc asks before it quits, and the second Esc quits with status 0 after a recovery copy of the
edits is written beside the file. The window manager's close button, which cannot be refused,
ends the program with status 0 after such a copy and one line that says where it is."""
import ctypes
import ctypes.util
import json
import os
import sys
import tempfile
import time

import winlib
from test_inspector import box_centred_at, box_world, pixel_of


def wait_until(condition, what):
    deadline = time.monotonic() + winlib.WAIT_LIMIT
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError(f"no {what}")


class _ClientMessage(ctypes.Structure):
    """Xlib's XClientMessageEvent with 32-bit data, padded to the size of an XEvent."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def close_by_window_manager(window):
    """Sends the window what a window manager sends when its close button is clicked: a
    WM_PROTOCOLS client message naming WM_DELETE_WINDOW (Xvfb runs no window manager)."""
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.c_void_p]
    x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    assert display, "cannot open the display"
    event = _ClientMessage(type=33, display=display, window=int(window),  # ClientMessage
                           message_type=x.XInternAtom(display, b"WM_PROTOCOLS", 0), format=32)
    event.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    assert x.XSendEvent(display, int(window), 0, 0, ctypes.byref(event)), "XSendEvent failed"
    x.XFlush(display)
    x.XCloseDisplay(display)


def box_x(path):
    with open(path) as f:
        return json.load(f)["body"][0]["position"]["x"]


def main():
    testbed = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        world = box_world()
        level = os.path.join(folder, "box.json")
        with open(level, "w") as f:
            json.dump(world, f)
        output = os.path.join(folder, "output.txt")
        with open(output, "w") as out, winlib.Testbed(testbed, args=[level], stdout=out) as tb:
            tb.wait_for(box_centred_at(0), "the box in the middle")
            before = tb.screenshot()

            # An edit: the title line gets its mark (the pixels under the title change).
            tb.drag(pixel_of(tb, 1, 21), pixel_of(tb, 11, 21), modifier="ctrl")
            tb.wait_for(box_centred_at(10), "Ctrl + drag to move the box 10 m right")
            title = (0, 0, 400, winlib.TITLE_Y + 4)
            winlib.check(tb.screenshot().crop(*title) != before.crop(*title),
                         "no unsaved mark on the title line", tb.screenshot(), "saves-mark")

            # Ctrl+S: into box.json, as plain numbers, no new file.
            tb.key("ctrl+s")
            wait_until(lambda: abs(box_x(level) - 10) < 0.01, "move saved into box.json")
            assert sorted(os.listdir(folder)) == ["box.json", "output.txt"], os.listdir(folder)
            with open(level) as f:
                assert "//" not in f.read(), "the plain file got comments"
            tb.wait_for(lambda s: s.crop(*title) == before.crop(*title), "the mark to go")

            # Another move, then the file changes on disk: the edit stays.
            tb.drag(pixel_of(tb, 11, 21), pixel_of(tb, 1, 21), modifier="ctrl")
            tb.wait_for(box_centred_at(0), "the box moved back")
            world["gravity"] = {"x": 0, "y": -5}
            with open(level, "w") as f:
                json.dump(world, f)
            wait_until(lambda: "box.json changed on disk: Ctrl+R reloads it, Ctrl+S overwrites it"
                       in open(output).read(), "line about the change on disk")
            shot = tb.wait_still()
            winlib.check(box_centred_at(0)(shot), "the change on disk took the edit", shot,
                         "saves-kept")

            # Esc asks; the second one quits after the recovery copy.
            tb.key("Escape")
            wait_until(lambda: "has unsaved edits: Esc again to quit" in open(output).read(),
                       "question before quitting")
            assert tb.alive(), "the first Esc quit"
            tb.key("Escape")
            assert tb.wait_exit() == 0
        copies = [f for f in os.listdir(folder) if f.startswith("box.json.recovered-")]
        assert len(copies) == 1, os.listdir(folder)
        assert abs(box_x(os.path.join(folder, copies[0]))) < 0.01, "the edit in the copy"
        assert box_x(level) == 0 and json.load(open(level))["gravity"]["y"] == -5, \
            "box.json is the version on disk"
        check_close_button(testbed, folder)
    print("saves: into the file in its style, unsaved mark, change on disk kept, quit asks, "
          "the close button keeps a recovery copy")


def check_close_button(testbed, folder):
    """An unsaved move, then the window manager's close button."""
    level = os.path.join(folder, "box.json")
    with open(level, "w") as f:
        json.dump(box_world(), f)
    output = os.path.join(folder, "closed.txt")
    with open(output, "w") as out, winlib.Testbed(testbed, args=[level], stdout=out) as tb:
        tb.wait_for(box_centred_at(0), "the box in the middle")
        tb.drag(pixel_of(tb, 1, 21), pixel_of(tb, 11, 21), modifier="ctrl")
        tb.wait_for(box_centred_at(10), "Ctrl + drag to move the box 10 m right")
        copies_before = set(os.listdir(folder))
        close_by_window_manager(tb.window)
        assert tb.wait_exit() == 0
    copies = [f for f in set(os.listdir(folder)) - copies_before
              if f.startswith("box.json.recovered-")]
    assert len(copies) == 1, (os.listdir(folder), open(output).read())
    copy = os.path.join(folder, copies[0])
    assert abs(box_x(copy) - 10) < 0.01, "the edit in the copy"
    assert box_x(level) == 0, "box.json changed"
    lines = open(output).read().splitlines()
    assert f"Unsaved edits kept in {copy}" in lines, lines


if __name__ == "__main__":
    main()
