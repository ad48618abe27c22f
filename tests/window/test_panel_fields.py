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


def field_picture(tb, layout, name, text):
    tb.enter_value(layout, name, text)
    return tb.screenshot().crop(*layout[name])


def check_clamping(tb, layout):
    for name, typed, limit in CLAMPS:
        expected = field_picture(tb, layout, name, limit)
        shown = field_picture(tb, layout, name, typed)
        check(shown == expected, f'typing {typed} into "{name}" does not leave {limit}',
              tb.screenshot(), "clamp")
    check(field_picture(tb, layout, "Hertz", "200") != field_picture(tb, layout, "Hertz", "5"),
          '"Hertz" draws 200 and 5 alike')
    tb.enter_value(layout, "Hertz", "60")


def check_keys_stay_in_field(tb, layout):
    tb.click_control(layout, "Pause")
    before = tb.screenshot()
    check(winlib.is_pause_line(before), "Pause did not pause", before, "keys")

    tb.click_control(layout, "Hertz")
    # Shell keys (pause, zoom in, zoom out, bomb, quit) and a key of the particles test (four-
    # wheel drive, which would change its help line); Esc also cancels the edit.
    tb.key("p", "x", "z", "space", "4", "Escape")
    tb.wait_frames()
    check(tb.alive(), "Esc typed into a field ended the program")
    after = tb.screenshot()
    check(winlib.is_pause_line(after), "p typed into a field reached the shell", after, "keys")
    check(after.differing(before, *tb.scene_rect()) == 0, "keys typed into a field changed the "
          "scene", after, "keys")

    tb.key("p")  # the field has let go of the keyboard
    tb.wait_frames()
    resumed = tb.screenshot()
    check(not winlib.is_pause_line(resumed), "p no longer reaches the shell", resumed, "keys")


def check_text_switches(tb, layout):
    lines = winlib.text_lines(tb.screenshot())
    for name, added in (("Statistics", 2), ("Profile", 10)):
        tb.click_control(layout, name)
        shot = tb.screenshot()
        check(winlib.text_lines(shot) == lines + added,
              f"with {name} on: {winlib.text_lines(shot)} lines, not {lines + added}", shot,
              "switches")
    for name in ("Statistics", "Profile"):
        tb.click_control(layout, name)
    shot = tb.screenshot()
    check(winlib.text_lines(shot) == lines, "the switches did not take their lines away", shot,
          "switches")


def main():
    with winlib.Testbed(sys.argv[1]) as tb:
        layout = winlib.panel_layout(tb.screenshot())
        check_clamping(tb, layout)
        check_keys_stay_in_field(tb, layout)
        check_text_switches(tb, layout)
    print("panel: spinners clamp, keys typed into a field stay there, text switches add lines")


if __name__ == "__main__":
    main()
