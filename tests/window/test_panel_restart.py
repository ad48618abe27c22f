"""The panel's "Restart" and "Quit" buttons.

Restart while paused shows the new test's world before its first step, so two restarts with the
same camera draw the same picture: the picture after x x (zoom in) and Restart must equal the
one after Restart and x x, although the car was lifted in between. A restart that reset the
camera would draw the world at another zoom."""
import sys

import winlib
from winlib import check

#: Share of the scene's pixels that may differ between two drawings of the same state.
TOLERANCE = 0.002


def check_restart_keeps_camera(tb, layout):
    scene = tb.scene_rect()
    limit = TOLERANCE * (scene[2] - scene[0]) * (scene[3] - scene[1])
    tb.click_control(layout, "Pause")
    tb.wait_for(winlib.is_pause_line, "Pause to pause")
    tb.click_control(layout, "Restart")
    start = tb.wait_still()

    tb.key("x", "x")
    tb.wait_for(lambda s: s.differing(start, *scene) > 5 * limit, "x to zoom in")
    zoomed = tb.wait_still()

    tb.click_control(layout, "Pause")
    tb.wait_for(lambda s: not winlib.is_pause_line(s), "Pause to resume")
    tb.lift_center_body(hold=1.0)
    tb.key("p")
    tb.wait_for(winlib.is_pause_line, "p to pause")
    tb.release()
    moved = tb.wait_still()
    check(moved.differing(zoomed, *scene) > limit, "the lift changed nothing", moved, "restart")

    tb.click_control(layout, "Restart")
    restarted = tb.wait_for(lambda s: s.differing(zoomed, *scene) <= limit,
                            "Restart to show the rebuilt world at the same camera")
    check(winlib.is_pause_line(restarted), "Restart ended the pause", restarted, "restart")


def main():
    with winlib.Testbed(sys.argv[1]) as tb:
        layout = winlib.panel_layout(tb.screenshot())
        check_restart_keeps_camera(tb, layout)
        tb.click(*winlib.center(layout["Quit"]))
        status = tb.wait_exit()
        check(status == 0, f"Quit: exit status {status}")
    print("panel: Restart rebuilds the world and keeps the camera, Quit exits with status 0")


if __name__ == "__main__":
    main()
