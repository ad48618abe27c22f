"""The "Plots" section in the real window: with a falling box selected, its speed plot rises as
it falls; with a box at rest selected, the plot is flat while the world's kinetic energy still
rises; the frame on screen is marked by a vertical line at the plot's right end while live, and
a press on the plot shows the frame under the pointer, the line following it; "Write CSV"
writes the series beside the world file."""
import json
import os
import sys
import tempfile
import time

import winlib

#: Pixels per metre under the home camera (50 m in 720 pixels): the world's frame of two long
#: edges at y = -2.5 and 42.5 fits the view to it.
PIXELS_PER_METRE = 720 / 50
#: Height of a plot, pixels.
PLOT_HEIGHT = 64
#: The plotted line, ImGui's dark style's plot colour (0.61, 0.61, 0.61).
LINE = (156, 156, 156)
#: Room at a plot's left edge for its scale's numbers.
SCALE_ROOM = 50


def plot_world():
    """A 2 m box falling from y = 36 (body 0) and one resting on the ground (body 1), inside a
    frame of two long edges, as plain JSON data."""
    def box(x, y, awake):
        return {"type": 2, "position": {"x": x, "y": y}, "awake": awake, "fixture": [
            {"density": 1, "polygon": {"vertices": {"x": [-1, 1, 1, -1], "y": [-1, -1, 1, 1]}}}]}
    frame = [{"edge": {"vertex1": {"x": -30, "y": y}, "vertex2": {"x": 30, "y": y}}}
             for y in (-2.5, 42.5)]
    return {"gravity": {"x": 0, "y": -10}, "allowSleep": True,
            "body": [box(-8, 36, True), box(8, -1.5, False), {"type": 0, "fixture": frame}]}


def pixel_of(tb, x, y):
    """The window pixel of world point (x, y) under the home camera (centre (0, 20))."""
    cx, cy = tb.scene_center()
    return int(cx + x * PIXELS_PER_METRE), int(cy - (y - 20) * PIXELS_PER_METRE)


def panel_point(tb):
    width, height = tb.size()
    return width - winlib.PANEL_WIDTH // 2, height // 2


def scroll_panel_down(tb):
    tb.wheel(*panel_point(tb), up=False, notches=30)
    tb.move(*tb.scene_center())


def open_plots(tb):
    """Opens the "Plots" section: the last section header of five letters at the panel's end
    (the sections above it, "Tests" among them, are scrolled away)."""
    scroll_panel_down(tb)
    shot = tb.wait_still()
    header = winlib.last_header(shot, len("Plots"))
    winlib.check(header is not None, "no header of the Plots section", shot, "plots-header")
    tb.click(*winlib.center(header))
    scroll_panel_down(tb)
    return tb.wait_for(lambda s: len(plots(s)) == 2, "the body's and the world's plots")


def plots(shot):
    """The plots' boxes, top to bottom: the panel's frame-coloured boxes as tall as a plot."""
    return [b[:4] for b in winlib.widget_boxes(shot, shot.width - winlib.PANEL_WIDTH)
            if b[4] == "frame" and abs((b[3] - b[1]) - PLOT_HEIGHT) <= 2]


def line_tops(shot, box):
    """Per column of the plot right of its scale's numbers, the top row of the line, or None."""
    left, top, right, bottom = box
    tops = []
    for x in range(left + SCALE_ROOM, right - 4):
        ys = [y for y in range(top, bottom) if winlib._near(shot.pixel(x, y), LINE, 8)]
        tops.append(min(ys) if ys else None)
    return tops


def rises(shot, box):
    """The line runs from the plot's bottom up to its top: its first tenth well below its last."""
    tops = [t for t in line_tops(shot, box) if t is not None]
    if len(tops) < 20:
        return False
    tenth = len(tops) // 10
    return min(tops[:tenth]) > max(tops[-tenth:]) + PLOT_HEIGHT // 2


def flat(shot, box):
    tops = [t for t in line_tops(shot, box) if t is not None]
    return len(tops) >= 20 and max(tops) - min(tops) <= 2


def marker_x(shot, box):
    """The column of the vertical line marking the frame on screen: light in most of its rows."""
    left, top, right, bottom = box
    for x in range(left, right):
        lit = sum(1 for y in range(top, bottom) if min(shot.pixel(x, y)) >= 190)
        if lit >= (bottom - top) * 2 // 3:
            return x
    return None


def csv_files(folder):
    return [name for name in os.listdir(folder) if name.endswith(".csv")]


def main():
    path = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "fall.json"), "w") as f:
            json.dump(plot_world(), f)
        with winlib.Testbed(path, args=[folder]) as tb:
            tb.key("p")
            # Below the title and the world file's key hints.
            pause_line = winlib.TITLE_Y + 2 * winlib.LINE_STEP
            tb.wait_for(lambda s: winlib.is_pause_line(s, pause_line), "the pause")
            # The falling box selected while paused, then the section opened.
            tb.drag(pixel_of(tb, -8, 36), pixel_of(tb, -8, 36), modifier="ctrl", steps=1)
            open_plots(tb)

            tb.key("p")
            time.sleep(1.5)  # about 90 frames of the fall, which takes 2.4 s
            tb.key("p")
            shot = tb.wait_for(lambda s: rises(s, plots(s)[0]),
                               "the falling box's speed to rise over the plot")
            body, world = plots(shot)
            winlib.check(rises(shot, world), "the world's kinetic energy does not rise", shot,
                         "plots-world")

            # The box at rest selected instead: its speed is flat, the world's energy as before.
            tb.drag(pixel_of(tb, 8, -1.5), pixel_of(tb, 8, -1.5), modifier="ctrl", steps=1)
            scroll_panel_down(tb)
            shot = tb.wait_for(lambda s: len(plots(s)) == 2 and flat(s, plots(s)[0]),
                               "a flat speed plot for the box at rest")
            body, world = plots(shot)
            winlib.check(rises(shot, world), "the world's plot changed with the selection", shot,
                         "plots-rest")

            # Paused on the newest frame, which the marker shows at the plot's right end.
            x = marker_x(shot, body)
            winlib.check(x is not None and x >= body[2] - 6,
                         f"the marker is at {x}, not at the plot's right end {body[2]}", shot,
                         "plots-marker")
            # A press in the middle shows that frame: the marker goes there.
            middle = (body[0] + body[2]) // 2
            tb.click(middle, (body[1] + body[3]) // 2)
            tb.move(*tb.scene_center())
            tb.wait_for(lambda s: len(plots(s)) == 2 and marker_x(s, plots(s)[0]) is not None
                        and abs(marker_x(s, plots(s)[0]) - middle) <= 3,
                        "a press on the plot to move the marker there")

            # "Write CSV", the section's last row, writes the series beside the world file.
            shot = tb.wait_still()
            button = [b for b in winlib.widget_boxes(shot, shot.width - winlib.PANEL_WIDTH)
                      if b[4] == "button"][-1]
            tb.click(*winlib.center(button))
            tb.move(*tb.scene_center())
            deadline = time.monotonic() + winlib.WAIT_LIMIT
            while time.monotonic() < deadline and not csv_files(folder):
                time.sleep(0.1)
            files = csv_files(folder)
            winlib.check(len(files) == 1, f"no CSV file beside the world: {os.listdir(folder)}")
            with open(os.path.join(folder, files[0])) as f:
                lines = f.read().splitlines()
            winlib.check(lines[0].startswith("frame,step,body,name,x,y,angle,"),
                         f"the CSV's header: {lines[0]}")
            winlib.check(len(lines) > 60 and lines[-1].split(",")[2] == "1",
                         f"the CSV's rows of body 1: {lines[-1]}")


if __name__ == "__main__":
    main()
