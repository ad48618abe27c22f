"""Ctrl + click on a number of the panel types a value: the click reaches the panel with its
modifier. A box is selected, its "Selected" section brought into view by closing the sections
above it (their headers are clicks too), and a Ctrl + click on the x of its position turns the
field into a text field with its number selected; "7" and Return set the box there, which the
file that Ctrl+S saves holds."""
import json
import os
import sys
import tempfile

import winlib
from winlib import check

#: A static 4 m box at (0, 20) in a frame of two long edges, which makes the view a world file
#: opens with the home camera: the box is at the scene's centre.
WORLD = {"body": [
    {"type": 0, "position": {"x": 0, "y": 20}, "fixture": [
        {"polygon": {"vertices": {"x": [-2, 2, 2, -2], "y": [-2, -2, 2, 2]}}}]},
    {"type": 0, "fixture": [{"edge": {"vertex1": {"x": -30, "y": y}, "vertex2": {"x": 30, "y": y}}}
                            for y in (-2.5, 42.5)]}]}


def headers(shot):
    return [b for b in winlib.widget_boxes(shot, shot.width - winlib.PANEL_WIDTH)
            if b[4] == "header"]


def label(shot, header):
    """The pixels of a header's label, its arrow left out."""
    return shot.crop(header[0] + 24, header[1], header[2] - 4, header[3])


def still_panel(tb):
    tb.move(*tb.scene_center())
    return tb.wait_still()


def main():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "box.json")
        with open(path, "w") as f:
            json.dump(WORLD, f)
        with winlib.Testbed(sys.argv[1], args=[path]) as tb:
            centre = tb.scene_center()
            empty = (100, 100)
            # The header that comes with the selection, the one whose label no other header
            # has: close the sections above it until its fields have room below it.
            for closed in range(8):
                tb.drag(empty, empty, modifier="ctrl", steps=1)
                shot = still_panel(tb)
                others = [label(shot, h) for h in headers(shot)]
                tb.drag(centre, centre, modifier="ctrl", steps=1)
                shot = still_panel(tb)
                now = headers(shot)
                new = [h for h in now if label(shot, h) not in others]
                if len(new) == 1 and new[0][1] < shot.height - 200:
                    break
                tb.click(now[closed][0] + 40, now[closed][1] + 8)  # the next one still open
            check(len(new) == 1 and new[0][1] < shot.height - 200,
                  "no room for the Selected section", shot, "panel-typing-section")
            selected = new[0]
            frames = [b for b in winlib.widget_boxes(shot, shot.width - winlib.PANEL_WIDTH)
                      if b[4] == "frame" and b[1] > selected[3]]
            rows = {}
            for b in frames:
                rows.setdefault(b[1], []).append(b)
            pairs = [sorted(r) for top, r in sorted(rows.items()) if len(r) == 2]
            check(pairs, "no row of two fields (the position) in the Selected section", shot,
                  "panel-typing-section")
            x_field = pairs[0][0]

            # Ctrl + click: the number becomes text, all of it selected.
            tb.key_down("ctrl")
            try:
                tb.click(*winlib.center(x_field))
            finally:
                tb.key_up("ctrl")
            tb.move(*tb.scene_center())
            shot = tb.wait_for(lambda s: winlib.field_selected(s, x_field[:4]),
                               "Ctrl + click to make the position's x a text field")
            tb.type("7")
            tb.key("Return")
            tb.wait_frames()
            tb.key("ctrl+s")
            def saved_x():
                with open(path) as f:
                    return json.load(f)["body"][0]["position"]["x"]
            tb.wait_for(lambda s: saved_x() == 7, "the typed x in the saved file")
            tb.key("Escape")
    print("panel typing: ok")


if __name__ == "__main__":
    main()
