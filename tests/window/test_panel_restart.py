"""The panel's "Restart" and "Quit" buttons.

Restart while paused shows the new test's world before its first step, so two restarts with the
same camera draw the same picture: the picture after x x (zoom in) and Restart must equal the
one after Restart and x x, although the body under the centre was lifted in between. A
restart that reset the camera would draw the world at another zoom."""
import sys

import winlib
from winlib import check

#: Pixels of the scene that may differ between two drawings of the same state.
TOLERANCE = 0.002


def check_restart_keeps_camera(tb, layout):
    scene = tb.scene_rect()
    area = (scene[2] - scene[0]) * (scene[3] - scene[1])
    tb.click_control(layout, "Pause")
    tb.click_control(layout, "Restart")
    start = tb.screenshot()
    check(winlib.is_pause_line(start), "Pause did not pause", start, "restart")

    tb.key("x", "x")
    tb.wait_frames()
    zoomed = tb.screenshot()
    check(zoomed.differing(start, *scene) > 5 * TOLERANCE * area, "x did not zoom", zoomed,
          "restart")

    tb.click_control(layout, "Pause")
    tb.lift_center_body()
    tb.key("p")
    tb.wait_frames()
    tb.release()
    tb.move(*tb.scene_center())
    tb.wait_frames()
    moved = tb.screenshot()
    check(moved.differing(zoomed, *scene) > TOLERANCE * area, "the lift changed nothing", moved,
          "restart")

    tb.click_control(layout, "Restart")
    restarted = tb.screenshot()
    differing = restarted.differing(zoomed, *scene)
    check(differing <= TOLERANCE * area,
          f"after Restart {differing} pixels differ from the rebuilt world at the same camera",
          restarted, "restart")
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
