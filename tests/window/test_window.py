"""The main window: its title and size, the title line, the pause line after p, dragging a
body with the left button, and Esc ending the process with status 0.

The drag grabs the body under the centre of the scene: the particles test's camera follows its
car, so the car is there. Key f stops the following, so that the camera stays still while the
car is lifted."""
import sys

import winlib
from winlib import check


def is_green(p):
    """The mouse joint's two points, green (0, 1, 0), also under a body's translucent fill."""
    return p[1] >= 100 and p[1] > p[0] + 40 and p[1] > p[2] + 40


def check_title_and_pause(tb):
    check(tb.title() == winlib.TITLE, f"title {tb.title()!r}")
    check(tb.size() == winlib.WINDOW_SIZE, f"size {tb.size()}")
    shot = tb.wait_for(lambda s: winlib.text_line_present(s, winlib.TITLE_Y), "the title line")
    first = min(x for x in range(200) for y in range(4, 18) if winlib.is_text(shot.pixel(x, y)))
    check(2 <= first <= 8, f"title line starts at x = {first}", shot)
    lines = winlib.text_lines(shot)

    tb.key("p")
    paused = tb.wait_for(winlib.is_pause_line, "****PAUSED**** after p")
    check(winlib.text_lines(paused) == lines + 1, "p did not add exactly one line", paused)
    tb.key("p")
    tb.wait_for(lambda s: not winlib.is_pause_line(s), "a second p to resume")


def check_left_drag(tb):
    tb.key("f")
    lift = 150
    tx, ty = tb.lift_center_body(lift)

    def joint_follows(shot):
        green = [(x, y) for y in range(ty - 40, ty + lift + 40) for x in range(tx - 40, tx + 40)
                 if is_green(shot.pixel(x, y))]
        return green and all(abs(x - tx) <= 12 and abs(y - ty) <= 12 for x, y in green)

    try:
        tb.wait_for(joint_follows, "the grabbed point of the car to follow the mouse")
    finally:
        tb.release()


def main():
    with winlib.Testbed(sys.argv[1]) as tb:
        check_title_and_pause(tb)
        check_left_drag(tb)
        tb.move(*tb.scene_center())
        tb.key("Escape")
        status = tb.wait_exit()
        check(status == 0, f"Esc: exit status {status}")
    print("window: title, size, title line, pause line, left drag and Esc checked")


if __name__ == "__main__":
    main()
