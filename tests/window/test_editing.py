"""Editing in the real window: Ctrl + click selects a box, Delete removes it and Ctrl+Z brings
it back; Ctrl+C then Ctrl+V with the pointer elsewhere pastes a copy centred there; a Ctrl+Shift
drag on empty space selects both boxes and a Ctrl + drag moves them together; the corner handle
of a box selected alone reshapes it, and Ctrl+Z takes that back."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import winlib
from test_inspector import (box_centred_at, extent, is_box, is_highlight, pixel_of,
                            write_box_world)


def spans(predicate, left, right, tolerance=0.5):
    """The matching pixels reach from world x `left` to `right`."""
    def condition(shot):
        e = extent(shot, predicate)
        return e is not None and abs(e[0] - left) < tolerance and abs(e[1] - right) < tolerance
    return condition


def save_and_wait(tb, path):
    """Ctrl+S, and waits until the file at `path` has been written again."""
    stamp = os.stat(path).st_mtime_ns
    tb.key("ctrl+s")
    deadline = time.time() + 10
    while os.stat(path).st_mtime_ns == stamp:
        assert time.time() < deadline, "Ctrl+S wrote nothing"
        time.sleep(0.1)
    time.sleep(0.3)  # written whole


def main():
    path = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        write_box_world(folder)
        with winlib.Testbed(path, args=[folder]) as tb:
            tb.wait_for(box_centred_at(0), "the box in the middle")
            tb.drag(pixel_of(tb, 1, 21), pixel_of(tb, 1, 21), modifier="ctrl", steps=1)
            tb.wait_frames()
            tb.key("Delete")
            tb.wait_for(lambda s: extent(s, is_box) is None, "Delete to remove the box")
            tb.key("ctrl+z")
            tb.wait_for(box_centred_at(0), "Ctrl+Z to bring the box back")

            # Select it again, copy it, paste it 15 m to the left.
            tb.drag(pixel_of(tb, 1, 21), pixel_of(tb, 1, 21), modifier="ctrl", steps=1)
            tb.wait_frames()
            tb.key("ctrl+c")
            tb.move(*pixel_of(tb, -15, 20))
            tb.wait_frames()
            tb.key("ctrl+v")
            tb.wait_for(lambda s: (extent(s, is_box) or (0, 0))[0] < -17.5,
                        "Ctrl+V to paste a copy centred at the pointer")
            left, right = extent(tb.screenshot(), is_box)
            assert abs(left + 18) < 0.5 and abs(right - 3) < 0.5, (left, right)

            # A Ctrl+Shift drag on empty space selects both boxes: both are outlined.
            tb.drag(pixel_of(tb, -22, 27), pixel_of(tb, 6, 14), modifier="ctrl+shift")
            tb.wait_for(spans(is_highlight, -18, 3), "the rectangle to select both boxes")
            # A Ctrl + drag on either moves both.
            tb.drag(pixel_of(tb, 1, 21), pixel_of(tb, 6, 21), modifier="ctrl")
            tb.wait_for(spans(is_box, -13, 8), "Ctrl + drag to move both boxes 5 m right")
            tb.wait_for(spans(is_highlight, -13, 8), "both still outlined")

            # The original box alone: its top right corner's handle, dragged 3 m right and up.
            tb.drag(pixel_of(tb, -30, 35), pixel_of(tb, -30, 35), modifier="ctrl", steps=1)
            tb.drag(pixel_of(tb, 6, 21), pixel_of(tb, 6, 21), modifier="ctrl", steps=1)
            tb.wait_for(spans(is_highlight, 2, 8), "the original box selected alone")
            tb.drag(pixel_of(tb, 8, 23), pixel_of(tb, 11, 26), modifier="ctrl")
            tb.wait_for(spans(is_box, -13, 11), "the corner's handle to reshape the box")
            tb.key("ctrl+z")
            tb.wait_for(spans(is_box, -13, 8), "Ctrl+Z to give the box its corner back")

            # Save, move the box up, undo and redo it, save: the files differ by the move.
            saved = os.path.join(folder, "box.json")
            before = os.path.join(folder, "before.json")
            save_and_wait(tb, saved)
            shutil.copy(saved, before)
            tb.drag(pixel_of(tb, 6, 21), pixel_of(tb, 6, 23), modifier="ctrl")
            tb.wait_for(spans(is_highlight, 2, 8), "the box moved up")
            tb.key("ctrl+z")
            tb.wait_frames()
            tb.key("ctrl+shift+z")
            tb.wait_frames()
            save_and_wait(tb, saved)
            tool = os.path.join(os.path.dirname(os.path.abspath(path)), "worldjson")
            diff = subprocess.run([tool, "diff", before, saved], capture_output=True, text=True)
            lines = diff.stdout.splitlines()
            assert diff.returncode == 1 and lines, (diff.returncode, diff.stdout, diff.stderr)
            assert all(line.startswith("body[0].position.y: ") for line in lines), lines
            tb.key("Escape")  # the edits are unsaved: Esc asks first
            tb.wait_frames()
            tb.key("Escape")
            assert tb.wait_exit() == 0
    print("editing: deleted, undone, copied and pasted at the pointer, two boxes selected by a"
          " rectangle and moved together, a corner's handle dragged and undone")


if __name__ == "__main__":
    main()
