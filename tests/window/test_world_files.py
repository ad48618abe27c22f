"""World files in the real window: a folder of two files lists both after the particles test;
] and a click in the list switch between them; each opens fitted to the view with its key
hints under the title; a file edited in place, and one renamed over, change the running world
without a restart; a half-written or broken file shows its error line while the program runs
on; Ctrl+S saves into the running file, Ctrl+Shift+S and "Save World" write new files that read
back and join the list; a file added to the
folder joins it too; ? shows the help over the scene; a size given with -geometry wins; and in
the particles test a bomb shows on screen."""
import json
import os
import re
import sys
import tempfile
import time

import winlib

#: The outer edges of the two static markers of every test world, m: the view is fitted to them.
MARKER_EDGE = 31
#: Height of one row of the test list, and the centre of its first row from the list's top.
LIST_ROW = 17
LIST_FIRST_ROW = 8
#: The registered tests' rows, first in the list; the world files' rows follow them.
REGISTERED_ROWS = ["Physics-driven particles"]


def square(x, half):
    return {"polygon": {"vertices": {"x": [x - half, x + half, x + half, x - half],
                                     "y": [20 - half, 20 - half, 20 + half, 20 + half]}}}


def box_world(x):
    """A kinematic 6 m box centred at (x, 20) between two static 2 m markers whose outer edges
    are at -31 and 31 m; the view is fitted to the markers."""
    return {"allowSleep": True, "autoClearForces": True, "warmStarting": True,
            "continuousPhysics": True, "body": [
        {"type": 0, "fixture": [square(-30, 1), square(30, 1)]},
        {"type": 1, "position": {"x": x, "y": 0}, "fixture": [square(0, 3)]}]}


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def is_static(p):
    """The outline of a static body as the world draws it, (0.5, 0.9, 0.5)."""
    return abs(p[0] - 127) <= 3 and abs(p[1] - 230) <= 3 and abs(p[2] - 127) <= 3


def is_kinematic(p):
    """The outline of a kinematic body as the world draws it, (0.5, 0.5, 0.9)."""
    return abs(p[0] - 127) <= 3 and abs(p[1] - 127) <= 3 and abs(p[2] - 230) <= 3


def xs_of(shot, predicate):
    right = shot.width - winlib.PANEL_WIDTH
    return [x for y in range(0, shot.height, 2) for x in range(right) if predicate(shot.pixel(x, y))]


def box_x(shot):
    """The world x of the middle of the kinematic box, measured against the markers, or None."""
    markers, box = xs_of(shot, is_static), xs_of(shot, is_kinematic)
    if not markers or not box or max(markers) - min(markers) < 100:
        return None
    scale = 2 * MARKER_EDGE / (max(markers) - min(markers))
    return -MARKER_EDGE + ((min(box) + max(box)) / 2 - min(markers)) * scale


def framed(shot):
    """The markers span the scene's width but for a small margin on each side."""
    right = shot.width - winlib.PANEL_WIDTH
    markers = xs_of(shot, is_static)
    return bool(markers) and 0.02 * right < min(markers) < 0.1 * right and \
        0.9 * right < max(markers) < 0.98 * right


def box_at(x):
    return lambda shot: box_x(shot) is not None and abs(box_x(shot) - x) < 1.0


def hints_line(shot):
    """The key hints right under the title."""
    return winlib.text_line_present(shot, winlib.TITLE_Y + winlib.LINE_STEP)


def error_line(shot):
    """A text line below the key hints: the world-file test's message lines start there."""
    return winlib.text_line_present(shot, winlib.TITLE_Y + 2 * winlib.LINE_STEP)


def list_rows(layout):
    top, bottom = layout["list"][1], layout["list"][3]
    return round((bottom - top - 6) / LIST_ROW)


def shows_rows(count):
    """A wait condition: the list shows `count` rows. A picture in which the panel's controls
    cannot all be told apart (a button caught in its pressed colour) is not one yet."""
    def condition(shot):
        try:
            return list_rows(winlib.panel_layout(shot)) == count
        except AssertionError:
            return False
    return condition


def shows_list(files):
    """A wait condition: the list shows the registered tests' rows and one for each of `files`."""
    return shows_rows(len(REGISTERED_ROWS) + len(files))


def click_row(tb, layout, files, label):
    """Clicks the row labelled `label` of a list whose world-file rows are labelled `files`."""
    row = (REGISTERED_ROWS + files).index(label)
    left, top, right, _ = layout["list"]
    tb.click((left + right) // 2, top + LIST_FIRST_ROW + LIST_ROW * row)
    tb.move(*tb.scene_center())


def wait_for_file(folder, known, what):
    """The one new *.json file of `folder` that is not in `known`, once it appears."""
    deadline = time.monotonic() + winlib.WAIT_LIMIT
    while time.monotonic() < deadline:
        new = sorted(set(f for f in os.listdir(folder) if f.endswith(".json")) - known)
        if new:
            return new[0]
        time.sleep(0.05)
    raise AssertionError(f"no file written by {what}")


def read_world(path):
    """A saved world as Python data; the writer marks body types with // line comments."""
    with open(path) as f:
        return json.loads(re.sub(r"//[^\n\"]*$", "", f.read(), flags=re.M))


def check_world_files(path, folder):
    a, b = os.path.join(folder, "a.json"), os.path.join(folder, "b.json")
    write(a, json.dumps(box_world(-20)))
    write(b, json.dumps(box_world(20)))
    with winlib.Testbed(path, args=[folder]) as tb:
        shot = tb.wait_for(box_at(-20), "a.json's box on the left")
        winlib.check(framed(shot), "a.json is not fitted to the view", shot)
        winlib.check(hints_line(shot), "no key hints under the title", shot)
        layout = winlib.panel_layout(shot)
        files = ["a.json", "b.json"]
        assert shows_list(files)(shot), f"{list_rows(layout)} rows in the list"

        # ? shows the help over the scene until pressed again.
        lines = winlib.text_lines(shot)
        tb.key("question")
        tb.wait_for(lambda s: winlib.text_lines(s) > lines + 10, "the help's lines")
        tb.key("question")
        tb.wait_for(lambda s: winlib.text_lines(s) == lines, "the help to go")

        tb.key("bracketright")
        tb.wait_for(box_at(20), "] to open b.json")
        click_row(tb, layout, files, "a.json")
        tb.wait_for(box_at(-20), "a click on a.json to open it")

        # Edits while it runs: in place, then a new file renamed over it.
        write(a, json.dumps(box_world(-10)))
        tb.wait_for(box_at(-10), "the edit in place")
        write(a + ".new", json.dumps(box_world(0)))
        os.rename(a + ".new", a)
        tb.wait_for(box_at(0), "the edit by rename")
        winlib.check(not error_line(tb.screenshot()), "a line under the title of a good world")

        # A half-written save keeps the world and shows why; the whole file replaces it.
        text = json.dumps(box_world(10))
        write(a, text[:len(text) // 2])
        shot = tb.wait_for(error_line, "the half-written file's error line")
        winlib.check(box_at(0)(shot), "the world changed with a half-written file", shot)
        write(a, text)
        tb.wait_for(lambda s: box_at(10)(s) and not error_line(s), "the whole file")

        # Ctrl+S saves into a.json in its own style (plain JSON numbers) and lists nothing new.
        known = set(os.listdir(folder))
        tb.key("ctrl+s")
        deadline = time.monotonic() + winlib.WAIT_LIMIT
        while open(a).read() == text and time.monotonic() < deadline:
            time.sleep(0.05)
        with open(a) as f:
            document = json.load(f)
        moving = [b for b in document["body"] if b["type"] == 1][0]
        assert moving["position"]["x"] == 10, "10 as a number, as the file had it"
        assert set(os.listdir(folder)) == known, "Ctrl+S made a new file"

        # Ctrl+Shift+S opens the name field with a timestamped name; Enter saves a new file that
        # sorts after a.json, in a.json's style, and lists it.
        tb.key("ctrl+shift+s")
        tb.wait_frames()
        tb.key("Return")
        saved = wait_for_file(folder, known, "Ctrl+Shift+S")
        assert re.fullmatch(r"a_\d{8}-\d{6}\.json", saved) and "a.json" < saved, saved
        document = read_world(os.path.join(folder, saved))
        assert len(document["body"]) == 2, saved
        files.append(saved)
        shot = tb.wait_for(shows_list(files), "the saved row")
        layout = winlib.panel_layout(shot)

        # "Save World" opens the field too; a typed name replaces the suggested one.
        tb.click_control(layout, "Save World")
        tb.wait_frames()
        tb.type("copy")
        tb.key("Return")
        tb.move(*tb.scene_center())
        known.add(saved)
        assert wait_for_file(folder, known, "Save World") == "copy.json"
        files.append("copy.json")
        shot = tb.wait_for(shows_list(files), "the second saved row")

        # A file added to the folder joins the list.
        write(os.path.join(folder, "c.json"), json.dumps(box_world(5)))
        files.append("c.json")
        shot = tb.wait_for(shows_list(files), "the new file's row")

        # The snapshot runs when selected, and a broken file leaves the program running.
        write(b, "{\"body\": [")
        click_row(tb, winlib.panel_layout(shot), files, saved)
        tb.wait_for(box_at(10), "the snapshot")
        tb.key("bracketleft")
        shot = tb.wait_for(error_line, "b.json's error line")
        winlib.check(box_x(shot) is None, "a world from a broken file", shot)
        assert tb.alive()
        tb.key("Escape")
        assert tb.wait_exit() == 0


def is_bomb(p):
    """The outline of an awake dynamic body as the world draws it, (0.9, 0.7, 0.7)."""
    return abs(p[0] - 230) <= 3 and abs(p[1] - 179) <= 3 and abs(p[2] - 179) <= 3


def check_bomb(path):
    with winlib.Testbed(path) as tb:
        tb.key("f", "Home")  # stop following the car and look at the middle of the scene
        right = tb.size()[0] - winlib.PANEL_WIDTH
        shot = tb.screenshot()
        winlib.check(shot.count(0, 0, right, shot.height, is_bomb) == 0, "bomb colour at start",
                     shot)
        tb.key("space")
        tb.wait_for(lambda s: s.count(0, 0, right, s.height, is_bomb) > 20, "the bomb")


def check_geometry(path, folder):
    """A size given with freeglut's -geometry wins over the program's own, and the world is
    fitted to the scene of that size."""
    write(os.path.join(folder, "a.json"), json.dumps(box_world(0)))
    with winlib.Testbed(path, args=["-geometry", "900x500", folder]) as tb:
        assert tb.size() == (900, 500), f"window of {tb.size()} for -geometry 900x500"
        tb.wait_for(lambda s: framed(s) and box_at(0)(s), "the world fitted to 900x500")
        tb.key("Escape")
        assert tb.wait_exit() == 0


def main():
    with tempfile.TemporaryDirectory() as folder:
        check_world_files(sys.argv[1], folder)
    with tempfile.TemporaryDirectory() as folder:
        check_geometry(sys.argv[1], folder)
    check_bomb(sys.argv[1])
    print("world files: listed, switched, fitted, reloaded, saved, watched, help; -geometry; bomb drawn")


if __name__ == "__main__":
    main()
