"""The panel's "Pause" and "Single Step" buttons and its "Hertz" field driving the step.

The car under the centre of the scene (see test_window.py) hangs from the mouse until it is
still; then the simulation is paused (key p) and the car let go: it is at rest and free. With
"Hertz" at 5 one step lets it fall g / 5^2 = 0.4 m, 23 pixels at the start-up zoom of 0.25;
two steps would make 69 pixels."""
import sys

import winlib
from winlib import check

PIXELS_PER_METRE = 720 / (2 * 25 * 0.25)
ONE_STEP = 10.0 / 5 ** 2 * PIXELS_PER_METRE
#: Pixels that the turning radius lines of the car's free wheels change between two pictures.
WHEEL_LINES = 120


def check_pause_button(tb, layout):
    tb.click_control(layout, "Pause")
    tb.wait_for(winlib.is_pause_line, "Pause to pause")
    tb.click_control(layout, "Pause")
    tb.wait_for(lambda s: not winlib.is_pause_line(s), "a second Pause to resume")


def check_single_step(tb, layout):
    tb.key("f")
    lift = 150
    tx, ty = tb.lift_center_body(lift)
    rect = (tx - 60, ty - 60, tx + 60, ty + 60)
    tb.wait_still(rect, tolerance=WHEEL_LINES)
    tb.key("p")
    tb.wait_for(winlib.is_pause_line, "p to pause")
    tb.release()

    tb.enter_value(layout, "Hertz", "5")
    before = tb.wait_still()
    tb.click_control(layout, "Single Step")
    scene = tb.scene_rect()
    stepped = tb.wait_for(lambda s: s.crop(*scene) != before.crop(*scene), "the single step")
    later = tb.wait_still(settle=0.5)
    check(later.crop(*scene) == stepped.crop(*scene), "the scene moved on after one step", later,
          "step")
    check(winlib.is_pause_line(later), "Single Step left the pause", later, "step")

    shift, misses = winlib.vertical_shift(before, stepped, rect, range(0, 100))
    check(abs(shift - ONE_STEP) < 8,
          f"the car fell {shift} pixels in the step, not {ONE_STEP:.0f} ({misses} misses)",
          stepped, "step")


def main():
    with winlib.Testbed(sys.argv[1]) as tb:
        layout = winlib.panel_layout(tb.screenshot())
        check_pause_button(tb, layout)
        check_single_step(tb, layout)
    print("panel: Pause toggles, Single Step takes exactly one step of 1/Hertz and stays paused")


if __name__ == "__main__":
    main()
