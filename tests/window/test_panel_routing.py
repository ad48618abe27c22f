"""What the mouse does over the panel stays with the panel, and a drag that starts in the scene
ends wherever it is released.

The simulation is paused first, so the scene stands still: the wheel over the panel must leave
it so, while the wheel over the scene zooms it. Then the car under the centre of the scene (see
test_window.py) is grabbed, the pointer carried over the panel and released there: the mouse
joint's green points must go."""
import sys

import winlib
from winlib import check
from test_window import is_green


def green_near(shot, x, y, radius=60):
    return shot.count(x - radius, y - radius, x + radius, y + radius, is_green) > 0


def check_wheel(tb):
    width, height = tb.size()
    scene = tb.scene_rect()
    before = tb.wait_still()
    tb.wheel(width - winlib.PANEL_WIDTH // 2, height - 20, notches=3)
    tb.wheel(width - winlib.PANEL_WIDTH // 2, height - 20, up=False, notches=2)
    tb.move(*tb.scene_center())
    after = tb.wait_still()
    check(after.crop(*scene) == before.crop(*scene), "the wheel over the panel changed the scene",
          after, "wheel-panel")
    tb.wheel(*tb.scene_center())
    tb.wait_for(lambda s: s.crop(*scene) != before.crop(*scene), "the wheel over the scene to zoom")


def check_drag_released_over_the_panel(tb):
    cx, cy = tb.scene_center()
    width, _ = tb.size()
    tb.press(cx, cy)
    try:
        tb.wait_for(lambda s: green_near(s, cx, cy), "the mouse joint on the car")
        for x in range(cx, width - winlib.PANEL_WIDTH // 2, 40):
            tb.move(x, cy)
    finally:
        tb.release()
    tb.move(cx, cy)
    tb.wait_for(lambda s: not green_near(s, cx, cy), "the release over the panel to end the drag")


def main():
    with winlib.Testbed(sys.argv[1]) as tb:
        tb.key("p")
        tb.wait_for(winlib.is_pause_line, "p to pause")
        check_wheel(tb)
        check_drag_released_over_the_panel(tb)
    print("panel routing: the wheel over the panel leaves the scene, a drag ends over the panel")


if __name__ == "__main__":
    main()
