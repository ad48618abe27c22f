"""Building a world in the real window from `testbed new.json` alone: the edge tool lays a
ground, the box tool drops a box that falls onto it and comes to rest, the joint tool hangs a
second box from the first with a revolute joint; the active tool shows on the bottom line, the
panel's "Create" section opens and chooses a tool, and Ctrl+S writes all of it to new.json;
"New World" then switches to an empty new-world.json, which Ctrl+S writes too."""
import json
import os
import sys
import tempfile

import winlib

#: Pixels per metre under the home camera a new world opens with (50 m in 720 pixels).
PIXELS_PER_METRE = 720 / 50
#: The bottom line's baseline: the status line's, and the tool's line above it.
BOTTOM = 720 - 8


def pixel_of(tb, x, y):
    """The window pixel of world point (x, y) under the home camera (centre (0, 20))."""
    cx, cy = tb.scene_center()
    return int(round(cx + x * PIXELS_PER_METRE)), int(round(cy - (y - 20) * PIXELS_PER_METRE))


def click_at(tb, x, y):
    tb.click(*pixel_of(tb, x, y))
    tb.wait_frames(0.15)


def is_dynamic(p):
    """A dynamic body's outline, awake (0.9, 0.7, 0.7) or asleep (0.6, 0.6, 0.6), or the
    selection's (1, 0.3, 1) over it: a new body is selected."""
    awake = abs(p[0] - 229) <= 3 and abs(p[1] - 178) <= 3 and abs(p[2] - 178) <= 3
    asleep = all(abs(c - 153) <= 3 for c in p)
    selected = p[0] >= 250 and abs(p[1] - 76) <= 3 and p[2] >= 250
    return awake or asleep or selected


def rows_of(shot, predicate, column):
    """The window rows in `column` whose pixel matches."""
    return [y for y in range(shot.height) if predicate(shot.pixel(column, y))]


def box_resting_on_ground(tb):
    """The 1 m box stands on the ground at y = 10: its bottom edge at y = 10, top at y = 11."""
    _, ground_row = pixel_of(tb, 0, 10)
    column = pixel_of(tb, 0, 0)[0]

    def condition(shot):
        rows = rows_of(shot, is_dynamic, column)
        return bool(rows) and abs(max(rows) - ground_row) <= 2 and \
            abs(max(rows) - min(rows) - PIXELS_PER_METRE) <= 2
    return condition


def headers_of(shot):
    return [b for b in winlib.widget_boxes(shot, shot.width - winlib.PANEL_WIDTH)
            if b[4] == "header"]


def section(shot, index):
    """The header of the panel's section `index` (0 "Tests", ...)."""
    return headers_of(shot)[index][:4]


def main():
    path = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        world = os.path.join(folder, "new.json")
        with winlib.Testbed(path, args=[world], cwd=folder) as tb:
            tb.wait_frames()
            scene_right = tb.scene_rect()[2]
            assert not winlib.text_line_present(tb.screenshot(), BOTTOM - 15, scene_right)

            # A ground from two clicks of the edge tool; its line shows while it is active.
            tb.key("e")
            tb.wait_frames()
            winlib.check(winlib.text_line_present(tb.screenshot(), BOTTOM, scene_right),
                         "the edge tool's line at the bottom", tb.screenshot(), "create-line")
            click_at(tb, -15, 10)
            click_at(tb, 15, 10)

            # A box dropped from 20 m falls onto it and rests.
            tb.key("b")
            click_at(tb, 0, 20)
            tb.wait_for(box_resting_on_ground(tb), "the box to fall onto the ground and rest",
                        limit=10)

            # The Create section opens and its "Box (b)" button ends the tool: the line goes.
            shot = tb.screenshot()
            # Sections: Tests, Simulation, Draw, Save, Create (closed), Selected (the new box);
            # with "Draw" closed, the whole of "Create" fits in the window.
            tb.click_control({"Draw": section(shot, 2)}, "Draw")
            tb.wait_frames()
            create = section(tb.screenshot(), 4)
            tb.click_control({"Create": create[:4]}, "Create")
            tb.wait_frames()
            shot = tb.screenshot()
            # The active tool's button is drawn in the pressed button's bright blue.
            active = [b for b in winlib.widget_boxes(shot, shot.width - winlib.PANEL_WIDTH)
                      if b[1] > create[3] and shot.pixel(b[0] + 3, b[1] + 3)[2] > 200]
            winlib.check(len(active) == 1, "one tool button drawn active", shot, "create-panel")
            tb.click_control({"Box": active[0][:4]}, "Box")
            tb.wait_frames()
            winlib.check(not winlib.text_line_present(tb.screenshot(), BOTTOM, scene_right),
                         "no tool line once the button ended the tool", tb.screenshot(),
                         "create-no-tool")

            # A second box beside the first, joined to it by a revolute joint at its centre.
            tb.key("b")
            click_at(tb, 3, 10.5)
            tb.key("j")
            click_at(tb, 0, 10.5)
            click_at(tb, 3, 10.5)
            tb.key("j")
            tb.key("ctrl+s")
            tb.wait_frames()

            # "New World" (its name field left empty) switches to new-world.json, empty, which
            # Ctrl+S writes beside new.json.
            shot = tb.screenshot()
            below = section(shot, 5)[1] if len(headers_of(shot)) > 5 else shot.height
            buttons = [b for b in winlib.widget_boxes(shot, shot.width - winlib.PANEL_WIDTH)
                       if b[4] == "button" and create[3] < b[1] < below]
            tb.click_control({"New World": buttons[-1][:4]}, "New World")
            tb.wait_frames()
            tb.key("ctrl+s")
            tb.wait_frames()
            tb.key("Escape")
            assert tb.wait_exit() == 0
            with open(os.path.join(folder, "new-world.json")) as f:
                other = json.load(f)
            assert "body" not in other and other["gravity"] in ({"x": 0, "y": "C1200000"},
                                                                  {"x": 0, "y": -10}), other

        with open(world) as f:
            saved = json.load(f)
    bodies = saved["body"]
    assert [b["type"] for b in bodies] == [0, 2, 2], bodies
    assert "edge" in bodies[0]["fixture"][0], bodies[0]
    assert [j["type"] for j in saved["joint"]] == ["revolute"], saved["joint"]
    assert (saved["joint"][0]["bodyA"], saved["joint"][0]["bodyB"]) == (1, 2), saved["joint"]
    print("create: a ground, a box resting on it, a joint to a second box, saved; a new world")


if __name__ == "__main__":
    main()
