"""Editing by key in the real window: Ctrl + click selects a box, Delete removes it and Ctrl+Z
brings it back; Ctrl+C then Ctrl+V with the pointer elsewhere pastes a copy centred there."""
import sys
import tempfile

import winlib
from test_inspector import box_centred_at, extent, is_box, pixel_of, write_box_world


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
            tb.key("Escape")  # the edits are unsaved: Esc asks first
            tb.wait_frames()
            tb.key("Escape")
            assert tb.wait_exit() == 0
    print("editing: deleted, undone, copied and pasted at the pointer")


if __name__ == "__main__":
    main()
