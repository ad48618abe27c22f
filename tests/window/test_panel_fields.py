"""The panel's fields and switches: the spinners clamp what is typed into them, keys typed into
a field stay with the panel, and "Statistics" and "Profile" add their text lines.

A field shows its live value once it has lost the keyboard, so typing an out-of-range value
must leave the field drawn exactly as typing the limit does."""
import sys

import winlib
from winlib import check

#: Field, text typed, the limit it must be clamped to.
CLAMPS = [
    ("Hertz", "300", "200"),
    ("Hertz", "1", "5"),
    ("Vel Iters", "0", "1"),
    ("Vel Iters", "501", "500"),
    ("Pos Iters", "-1", "0"),
    ("Pos Iters", "101", "100"),
]


def check_clamping(tb, layout):
    for name, typed, limit in CLAMPS:
        expected = tb.enter_value(layout, name, limit)
        shown = tb.enter_value(layout, name, typed)
        check(shown == expected, f'typing {typed} into "{name}" does not leave {limit}',
              tb.screenshot(), "clamp")
    check(tb.enter_value(layout, "Hertz", "200") != tb.enter_value(layout, "Hertz", "5"),
          '"Hertz" draws 200 and 5 alike')
    tb.enter_value(layout, "Hertz", "60")


def check_keys_stay_in_field(tb, layout):
    tb.click_control(layout, "Pause")
    tb.wait_for(winlib.is_pause_line, "Pause to pause")
    before = tb.wait_still()

    box = layout["Hertz"]
    tb.click_control(layout, "Hertz")
    tb.wait_for(lambda s: winlib.field_selected(s, box), '"Hertz" to take the keyboard')
    # Shell keys (pause, zoom in, zoom out, bomb, quit) and a key of the particles test (four-
    # wheel drive, which would change its help line); Esc also cancels the edit.
    tb.key("p", "x", "z", "space", "4", "Escape")
    tb.wait_still(box, settle=0.2, samples=6)  # Esc ends the edit; see winlib.enter_value
    check(tb.alive(), "Esc typed into a field ended the program")
    after = tb.screenshot()
    check(winlib.is_pause_line(after), "p typed into a field reached the shell", after, "keys")
    check(after.differing(before, *tb.scene_rect()) == 0, "keys typed into a field changed the "
          "scene", after, "keys")

    tb.key("p")  # the field has let go of the keyboard
    tb.wait_for(lambda s: not winlib.is_pause_line(s), "p to reach the shell again")


def check_text_switches(tb, layout):
    lines = winlib.text_lines(tb.screenshot())
    for name, added in (("Statistics", 4), ("Profile", 12)):
        tb.click_control(layout, name)
        tb.wait_for(lambda s: winlib.text_lines(s) == lines + added,
                    f"{lines + added} text lines with {name} on")
    for name in ("Statistics", "Profile"):
        tb.click_control(layout, name)
    tb.wait_for(lambda s: winlib.text_lines(s) == lines, "the switches to take their lines away")


def main():
    with winlib.Testbed(sys.argv[1]) as tb:
        layout = winlib.panel_layout(tb.screenshot())
        check_clamping(tb, layout)
        check_keys_stay_in_field(tb, layout)
        check_text_switches(tb, layout)
    print("panel: spinners clamp, keys typed into a field stay there, text switches add lines")


if __name__ == "__main__":
    main()
