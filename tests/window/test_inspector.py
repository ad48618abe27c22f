"""The inspector in the real window: Ctrl + click selects a static box and outlines it, the
panel grows its "Selected" section, Ctrl + drag moves the box, Ctrl + wheel turns it, Ctrl+Z and
Ctrl+Shift+Z undo and redo the move, a name typed into the section's "Name" field and the moved
and turned box go into the file Ctrl+S saves, and Ctrl + click on empty space clears it all."""
import json
import os
import re
import sys
import tempfile
import time

import winlib

#: Pixels per metre under the home camera (50 m in 720 pixels). The test world's frame (two
#: long edges at y = -2.5 and 42.5) makes the view a world file opens with, fitted to it with a
#: 5% margin, the home camera.
PIXELS_PER_METRE = 720 / 50
#: The rows of the scene that the box's extent is measured in: world y from 12 to 28 m, clear
#: of the frame.
BAND = (12, 28)


def is_static(p):
    """The outline of a static body as the world draws it, (0.5, 0.9, 0.5)."""
    return abs(p[0] - 127) <= 3 and abs(p[1] - 230) <= 3 and abs(p[2] - 127) <= 3


def is_highlight(p):
    """The selection's outline, (1, 0.3, 1)."""
    return p[0] >= 250 and abs(p[1] - 76) <= 3 and p[2] >= 250


def extent(shot, predicate):
    """(left, right) world x of the pixels that match, or None."""
    right = shot.width - winlib.PANEL_WIDTH
    top = int(shot.height / 2 - (BAND[1] - 20) * PIXELS_PER_METRE)
    bottom = int(shot.height / 2 - (BAND[0] - 20) * PIXELS_PER_METRE)
    xs = [x for y in range(top, bottom, 2) for x in range(right)
          if predicate(shot.pixel(x, y))]
    if not xs:
        return None
    to_world = lambda px: (px - right / 2) / PIXELS_PER_METRE
    return to_world(min(xs)), to_world(max(xs))


def is_box(p):
    """The box's own outline, or the selection's drawn over it."""
    return is_static(p) or is_highlight(p)


def box_centred_at(x, predicate=is_box):
    def condition(shot):
        e = extent(shot, predicate)
        return e is not None and abs((e[0] + e[1]) / 2 - x) < 0.5
    return condition


#: Pixels of a handle's square (drawn on each vertex of a body selected alone).
HANDLE_PIXELS = 6


def is_handle(p):
    """A handle, (1, 0.85, 0.2)."""
    return p[0] >= 250 and abs(p[1] - 217) <= 3 and abs(p[2] - 51) <= 3


def width_near(width, handles=False):
    """The box's extent is `width` m; with `handles`, measured to the outer edges of the
    handles on its outermost vertices."""
    def condition(shot):
        e = extent(shot, (lambda p: is_box(p) or is_handle(p)) if handles else is_box)
        grown = width + (HANDLE_PIXELS / PIXELS_PER_METRE if handles else 0)
        return e is not None and abs(e[1] - e[0] - grown) < 0.4
    return condition


def pixel_of(tb, x, y):
    """The window pixel of world point (x, y) under the home camera (centre (0, 20))."""
    cx, cy = tb.scene_center()
    return int(cx + x * PIXELS_PER_METRE), int(cy - (y - 20) * PIXELS_PER_METRE)


def panel(shot):
    return shot.crop(shot.width - winlib.PANEL_WIDTH, 0, shot.width, shot.height)


def box_world():
    """A static 6 m box at (0, 20) (body 0) in a frame of two long edges, as plain JSON data."""
    frame = [{"edge": {"vertex1": {"x": -30, "y": y}, "vertex2": {"x": 30, "y": y}}}
             for y in (-2.5, 42.5)]
    return {"body": [{"type": 0, "position": {"x": 0, "y": 20}, "fixture": [
        {"polygon": {"vertices": {"x": [-3, 3, 3, -3], "y": [-3, -3, 3, 3]}}}]},
        {"type": 0, "fixture": frame}]}


def write_box_world(folder):
    """box.json in `folder`: box_world()."""
    with open(os.path.join(folder, "box.json"), "w") as f:
        json.dump(box_world(), f)


def main():
    path = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        write_box_world(folder)
        with winlib.Testbed(path, args=[folder]) as tb:
            before = tb.wait_for(box_centred_at(0), "the box in the middle")
            fields_before = [b for b in winlib.widget_boxes(before, before.width - winlib.PANEL_WIDTH)
                             if b[4] == "frame" and b[2] - b[0] > 60]

            # Select: the outline and the panel's section appear; nothing is dragged.
            tb.drag(pixel_of(tb, 1, 21), pixel_of(tb, 1, 21), modifier="ctrl", steps=1)
            shot = tb.wait_for(box_centred_at(0, is_highlight), "the selection's outline")
            winlib.check(panel(shot) != panel(before), "no Selected section in the panel", shot,
                         "inspector-select")

            # Move by 10 m, undo, redo.
            tb.drag(pixel_of(tb, 1, 21), pixel_of(tb, 11, 21), modifier="ctrl")
            tb.wait_for(box_centred_at(10), "Ctrl + drag to move the box 10 m right")
            tb.wait_for(box_centred_at(10, is_highlight), "the outline to follow the box")
            tb.key("ctrl+z")
            tb.wait_for(box_centred_at(0), "Ctrl+Z to put the box back")
            tb.key("ctrl+shift+z")
            tb.wait_for(box_centred_at(10), "Ctrl+Shift+Z to move it again")

            # Nine notches of 5 degrees: the 6 m square stands on a corner, 8.49 m wide.
            x, y = pixel_of(tb, 10, 20)
            tb.key_down("ctrl")
            try:
                tb.wheel(x, y, notches=9)
            finally:
                tb.key_up("ctrl")
            tb.wait_for(width_near(6 * 2 ** 0.5, handles=True),
                        "Ctrl + wheel to turn the box by 45 degrees")

            # The section's first field is the body's name.
            tb.move(*tb.scene_center())
            shot = tb.wait_still()
            fields = [b for b in winlib.widget_boxes(shot, shot.width - winlib.PANEL_WIDTH)
                      if b[4] == "frame" and b[2] - b[0] > 60]
            assert len(fields) > len(fields_before), "no fields in the Selected section"
            name = fields[len(fields_before)]
            tb.click(*winlib.center(name))
            tb.wait_frames()  # the empty field shows only its cursor: nothing to wait for
            tb.type("crate")
            tb.key("Return")
            tb.move(*tb.scene_center())

            known = set(os.listdir(folder))
            tb.key("ctrl+shift+s")  # save as a new file, under the suggested name
            tb.wait_frames()
            tb.key("Return")
            saved = None
            deadline = time.monotonic() + winlib.WAIT_LIMIT
            while saved is None and time.monotonic() < deadline:
                new = sorted(set(os.listdir(folder)) - known)
                saved = new[0] if new else None
                time.sleep(0.05)
            assert saved, "Ctrl+Shift+S wrote no file"
            with open(os.path.join(folder, saved)) as f:
                document = json.loads(re.sub(r"//[^\n\"]*$", "", f.read(), flags=re.M))
            body = document["body"][0]
            assert body.get("name") == "crate", f"saved name {body.get('name')!r}"
            assert body["position"]["x"] != 0, "the move is not in the saved file"
            assert body["angle"] != 0, "the turn is not in the saved file"

            # Ctrl + click on empty space clears the selection and its section.
            tb.drag(pixel_of(tb, -20, 35), pixel_of(tb, -20, 35), modifier="ctrl", steps=1)
            shot = tb.wait_for(lambda s: extent(s, is_highlight) is None, "the outline to go")
            tb.move(*tb.scene_center())
            shot = tb.wait_still()
            fields = [b for b in winlib.widget_boxes(shot, shot.width - winlib.PANEL_WIDTH)
                      if b[4] == "frame" and b[2] - b[0] > 60]
            winlib.check(len(fields) == len(fields_before), "the Selected section stays", shot,
                         "inspector-clear")
            tb.key("Escape")  # the edits were saved as a new file only: Esc asks first
            tb.wait_frames()
            tb.key("Escape")
            assert tb.wait_exit() == 0
    print("inspector: selected, moved, undone, redone, turned, named and saved, cleared")


if __name__ == "__main__":
    main()
