"""The panel's "Pause" and "Single Step" buttons and its "Hertz" field driving the step.

A body hangs from the mouse, the simulation is paused (key p) and the body let go: it is at
rest and free. With "Hertz" at 5 one step lets it fall g / 5^2 = 0.4 m, 23 pixels at the
start-up zoom of 0.25; two steps would make 69 pixels. The body is the one under the centre of
the scene (see test_window.py); key f stops the particles test's camera from following it."""
import sys

import winlib
from winlib import check

PIXELS_PER_METRE = 720 / (2 * 25 * 0.25)
ONE_STEP = 10.0 / 5 ** 2 * PIXELS_PER_METRE


def check_pause_button(tb, layout):
    tb.click_control(layout, "Pause")
    paused = tb.screenshot()
    check(winlib.is_pause_line(paused), "Pause did not pause", paused, "pause")
    tb.click_control(layout, "Pause")
    running = tb.screenshot()
    check(not winlib.is_pause_line(running), "a second Pause did not resume", running, "pause")


def check_single_step(tb, layout):
    tb.key("f")
    cx, cy = tb.scene_center()
    lift = 150
    tb.lift_center_body(lift)
    tb.key("p")
    tb.wait_frames()
    tb.release()

    tb.enter_value(layout, "Hertz", "5")
    before = tb.screenshot()
    check(winlib.is_pause_line(before), "p did not pause", before, "step")

    tb.click_control(layout, "Single Step")
    stepped = tb.screenshot()
    tb.wait_frames(0.5)
    later = tb.screenshot()
    check(later.differing(stepped, *tb.scene_rect()) == 0, "the scene moved on after one step",
          later, "step")
    check(winlib.is_pause_line(later), "Single Step left the pause", later, "step")

    rect = (cx - 60, cy - lift - 60, cx + 60, cy - lift + 60)
    shift, misses = winlib.vertical_shift(before, stepped, rect, range(0, 100))
    check(abs(shift - ONE_STEP) < 8,
          f"the body fell {shift} pixels in the step, not {ONE_STEP:.0f} ({misses} misses)",
          stepped, "step")


def main():
    with winlib.Testbed(sys.argv[1]) as tb:
        layout = winlib.panel_layout(tb.screenshot())
        check_pause_button(tb, layout)
        check_single_step(tb, layout)
    print("panel: Pause toggles, Single Step takes exactly one step of 1/Hertz and stays paused")


if __name__ == "__main__":
    main()
