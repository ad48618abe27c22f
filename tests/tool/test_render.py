"""worldjson render: a world drawn as the testbed draws it, into a PNG or an SVG."""

import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zlib

PROGRAM = sys.argv.pop(1) if len(sys.argv) > 1 else "build/worldjson"


def run(*args):
    result = subprocess.run([PROGRAM, *args], capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout, result.stderr


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as file:
        data = file.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and color in (2, 6), (depth, color)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 3 if color == 2 else 4
    stride = width * channels
    raw, rows, previous = zlib.decompress(idat), [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                nearest = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))
                line[i] = (line[i] + nearest[2]) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def box(x, type, **members):
    return dict({"type": type, "position": {"x": x, "y": 0}, "fixture": [
        {"density": 1, "polygon": {"vertices": {"x": [-1, 1, 1, -1], "y": [-1, -1, 1, 1]}}}]},
        **members)


# Four 2 m boxes in a row, x = -6, -2, 2, 6: static, kinematic, dynamic awake, dynamic asleep.
WORLD = {"allowSleep": True, "autoClearForces": True, "gravity": {"x": 0, "y": -10}, "body": [
    box(-6, 0), box(-2, 1, awake=True), box(2, 2, awake=True), box(6, 2)]}

# Box2D's colours, as the testbed shows them: static, kinematic, dynamic awake and asleep.
COLORS = [(0.5, 0.9, 0.5), (0.5, 0.5, 0.9), (0.9, 0.7, 0.7), (0.6, 0.6, 0.6)]

# In a 400x100 picture the fitted view (5% margin along the tighter direction, the height
# here) is 1.75 / 0.9 m high on each side of y = 0 and four times that wide, so box i's
# centre is at pixel x = 400 * (x_i + 4 * 1.75 / 0.9) / (8 * 1.75 / 0.9), y = 50.
HALF_WIDTH = 4 * 1.75 / 0.9
CENTERS = [round(400 * (x + HALF_WIDTH) / (2 * HALF_WIDTH)) for x in (-6, -2, 2, 6)]
TOP_EDGE = 50 * (1 - 1 / (1.75 / 0.9))  # y = 1 m


def byte(value):
    return round(value * 255)


def near(pixel, expected):
    """Colours the same but for the rounding of 8-bit channels."""
    return all(abs(a - b) <= 2 for a, b in zip(pixel, expected))


def rgb(text):
    """The channels of "#rrggbb"."""
    return [int(text[i:i + 2], 16) for i in (1, 3, 5)]


class Render(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.world = os.path.join(self.dir.name, "row.json")
        with open(self.world, "w") as file:
            json.dump(WORLD, file)

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def assertNear(self, pixel, expected, what):
        self.assertTrue(near(pixel, expected), "%s: %s, not %s" % (what, pixel, expected))

    def test_png_has_each_body_types_colours_where_the_fitted_view_puts_it(self):
        self.assertEqual(run("render", self.world, "--out", self.path("row.png"),
                             "--size", "400x100"), (0, "", ""))
        width, height, rows = read_png(self.path("row.png"))
        self.assertEqual((width, height), (400, 100))
        for center, color in zip(CENTERS, COLORS):
            # The fill: half the colour, half opaque, over black.
            self.assertNear(rows[50][center], [byte(0.25 * c) for c in color], "fill at %d" % center)
            # The outline: the colour itself, on the box's top edge.
            outline = [byte(c) for c in color]
            column = [rows[y][center] for y in range(int(TOP_EDGE) - 2, int(TOP_EDGE) + 3)]
            self.assertTrue(any(near(pixel, outline) for pixel in column),
                            "outline at %d: %s, not %s" % (center, column, outline))
        self.assertEqual(rows[50][(CENTERS[0] + CENTERS[1]) // 2], (0, 0, 0), "between boxes")
        self.assertEqual(rows[3][3], (0, 0, 0), "the margin")

    def test_svg_is_well_formed_with_the_same_shapes_in_the_same_pixels(self):
        self.assertEqual(run("render", self.world, "--out", self.path("row.SVG"),
                             "--size", "400x100"), (0, "", ""))
        root = ElementTree.parse(self.path("row.SVG")).getroot()
        svg = "{http://www.w3.org/2000/svg}"
        self.assertEqual(root.tag, svg + "svg")
        self.assertEqual((root.get("width"), root.get("height")), ("400", "100"))
        polygons = list(root.iter(svg + "polygon"))
        self.assertEqual(len(polygons), 4)
        # Box2D draws its newest body first; the file's first body is the last.
        for polygon, center, color in zip(reversed(polygons), CENTERS, COLORS):
            points = [tuple(map(float, p.split(","))) for p in polygon.get("points").split()]
            self.assertAlmostEqual(sum(x for x, _ in points) / len(points), center, delta=1)
            self.assertAlmostEqual(sum(y for _, y in points) / len(points), 50, delta=1)
            self.assertNear(rgb(polygon.get("stroke")), [byte(c) for c in color], "stroke")
            self.assertNear(rgb(polygon.get("fill")), [byte(0.5 * c) for c in color], "fill")
            self.assertEqual(polygon.get("fill-opacity"), "0.5")

    def test_steps_move_the_world_before_it_is_drawn(self):
        # The awake dynamic box falls 10 m/s^2 for a second: its fill leaves the middle row.
        self.assertEqual(run("render", self.world, "--out", self.path("later.png"), "--size",
                             "400x100", "--steps", "60"), (0, "", ""))
        _, _, rows = read_png(self.path("later.png"))
        self.assertNotEqual(rows[50][CENTERS[2]], tuple(byte(0.25 * c) for c in COLORS[2]))

    def test_bad_command_lines_and_unreadable_worlds_write_no_picture(self):
        cases = [
            (["render", self.world], 2, "--out PICTURE is missing"),
            (["render", self.world, "--out", self.path("a.gif")], 2, "neither a .png nor a .svg"),
            (["render", self.world, "--out", self.path("a.png"), "--size", "0x10"], 2, "--size"),
            (["render", self.world, "--out", self.path("a.png"), "--size", "10"], 2, "--size"),
            (["render", self.path("none.json"), "--out", self.path("a.png")], 1, "none.json"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args[2:]):
                code, out, err = run(*args)
                self.assertEqual((code, out), (status, ""))
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(self.path("a.png")))


if __name__ == "__main__":
    unittest.main()
