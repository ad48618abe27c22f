"""The panel's "Messages" section shows what the reader said about a world file, with the file's
name and the line it names: a file that does not parse at line 4 opens, the section is opened
(after "Draw" is closed to make room) and its first line starts "broken.json:4:". The text is
compared with the same text typed into the panel's save-as name field, which the panel draws
in the same font and colour."""
import os
import sys
import tempfile

import winlib
from winlib import check

#: Four lines of JSON, the fourth one without the comma it needs.
BROKEN = '{\n  "gravity": {"x": 0,\n  "y": -10},\n  "body": [ 1 2 ]\n}\n'
EXPECTED = "broken.json:4:"
#: The advance of a glyph of ImGui's font, pixels.
GLYPH = 7


def headers(shot):
    return [b for b in winlib.widget_boxes(shot, shot.width - winlib.PANEL_WIDTH)
            if b[4] == "header"]


def lit(p):
    return min(p) >= 200


def text_mask(shot, left, top, right, bottom, width):
    """The lit pixels of the first text in the box, from its top-left lit pixel on, `width`
    pixels wide: a set of (x, y) offsets."""
    points = [(x, y) for y in range(top, bottom) for x in range(left, right)
              if lit(shot.pixel(x, y))]
    if not points:
        return set()
    x0 = min(x for x, _ in points)
    points = [(x, y) for x, y in points if x - x0 < width]  # not the field's cursor after it
    y0 = min(y for _, y in points)
    return {(x - x0, y - y0) for x, y in points if y - y0 < 13}


def still(tb):
    tb.move(*tb.scene_center())
    return tb.wait_still()


def main():
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "broken.json"), "w") as f:
            f.write(BROKEN)
        with winlib.Testbed(sys.argv[1], args=[folder]) as tb:
            shot = still(tb)
            draw = headers(shot)[2]  # Tests, Simulation, Draw
            tb.click(draw[0] + 40, draw[1] + 8)
            shot = still(tb)
            messages = headers(shot)[-1]
            tb.click(messages[0] + 40, messages[1] + 8)
            shot = still(tb)
            save = [b for b in winlib.widget_boxes(shot, shot.width - winlib.PANEL_WIDTH)
                    if b[4] == "button" and b[2] - b[0] > 200]
            check(len(save) == 1, f"one wide button, Save World: {save}", shot,
                  "panel-messages-save")
            tb.click(*winlib.center(save[0]))
            tb.wait_frames()
            tb.type(EXPECTED)  # the prefilled name is selected: typing replaces it
            shot = still(tb)
            boxes = winlib.widget_boxes(shot, shot.width - winlib.PANEL_WIDTH)
            field = [b for b in boxes if b[4] == "frame" and b[2] - b[0] > 200 and
                     b[1] > save[0][1] - 5]
            check(field, "the name field", shot, "panel-messages-field")
            width = GLYPH * len(EXPECTED) - 3  # the last glyph's own pixels, not the cursor
            typed = text_mask(shot, *field[0][:4], width)
            log_top = headers(shot)[-1][3]
            logged = text_mask(shot, shot.width - winlib.PANEL_WIDTH, log_top, shot.width,
                               shot.height, width)
            check(typed and typed == logged,
                  f"the Messages section does not start with {EXPECTED!r}", shot,
                  "panel-messages")
    print("panel messages: ok")


if __name__ == "__main__":
    main()
