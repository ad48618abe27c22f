"""Holding a for two seconds drives the car left: grey particle points appear at the wheels,
and the view follows the car, which stays at the centre while the ground and the left wall
move past."""
import sys
import time

import winlib

#: Screen rows above the ground line searched for particle points.
PARTICLE_BAND = 40
#: Screen pixels of one 8-pixel particle point.
POINT_PIXELS = 64


def is_car(p):
    """The car's red fill and outline."""
    return p[0] > 100 and p[1] < 60 and p[2] < 60


def is_grey(p):
    """A neutral grey above black: particle points, the wheels and the ground's outline."""
    return p[0] == p[1] == p[2] and p[0] > 8


def car_center_x(shot):
    xs = [x for y in range(0, shot.height, 4) for x in range(0, shot.width - winlib.PANEL_WIDTH)
          if is_car(shot.pixel(x, y))]
    assert xs, "no car in view"
    return (min(xs) + max(xs)) // 2


def ground_line_y(shot, x):
    """The first bright row below the centre in column x: the top outline of the ground."""
    for y in range(shot.height // 2, shot.height):
        if all(c >= 200 for c in shot.pixel(x, y)):
            return y
    raise AssertionError(f"no ground line in column {x}")


def wall_edge_x(shot, y):
    """The left-most bright pixel in row y: an outline of the left wall."""
    for x in range(0, shot.width - winlib.PANEL_WIDTH):
        if all(c >= 200 for c in shot.pixel(x, y)):
            return x
    raise AssertionError(f"no wall outline in row {y}")


def grey_near_ground(shot, center_x, ground_y):
    return shot.count(center_x - 200, ground_y - PARTICLE_BAND, center_x + 200, ground_y - 1,
                      is_grey)


def main():
    with winlib.Testbed(sys.argv[1]) as tb:
        tb.wait_frames(0.5)
        before = tb.screenshot()
        center_x = tb.scene_center()[0]
        ground_y = ground_line_y(before, center_x)
        wall_y = ground_y - 150  # the wall stands above the ground; the car is lower
        try:
            assert abs(car_center_x(before) - center_x) < 40, "the view does not start on the car"
            tb.key_down("a")
            time.sleep(2.0)
            during = tb.screenshot()
        finally:
            tb.key_up("a")

        try:
            assert abs(car_center_x(during) - center_x) < 40, "the view lost the car"
            moved = wall_edge_x(during, wall_y) - wall_edge_x(before, wall_y)
            assert moved > 50, f"the wall moved {moved} px: the view did not follow the car"
            added = grey_near_ground(during, center_x, ground_y) - \
                grey_near_ground(before, center_x, ground_y)
            assert added > 3 * POINT_PIXELS, f"only {added} more grey pixels at the wheels"
        except AssertionError:
            print("pictures:", winlib.save_on_failure(before, "particles_before"),
                  winlib.save_on_failure(during, "particles_during"))
            raise
    print("particles: grey points at the wheels, view follows the car")


if __name__ == "__main__":
    main()
