"""The worldjson program, run on small world files: exit codes, the exact output where it is
stable, the standard input and output as "-", and each kind of failure.

    python3 tests/tool/test_worldjson.py build/worldjson
"""
import csv
import io
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None

#: A world of three bodies: a named dynamic ball, a dynamic triangle and a static ground edge,
#: with a revolute and a named distance joint. Its flags give the reader's two notes.
WORLD = {
    "gravity": {"x": 0, "y": -10},
    "allowSleep": True,
    "autoClearForces": True,
    "warmStarting": True,
    "body": [
        {"name": "ball", "type": 2, "awake": True,
         "fixture": [{"name": "rim", "friction": 0.2, "density": 1,
                      "circle": {"radius": 1}}],
         "massData-mass": 2, "massData-I": 1},
        {"type": 2, "awake": True, "position": {"x": 0.5, "y": 0},
         "fixture": [{"polygon": {"vertices": {"x": [0, 1, 0], "y": [0, 0, 1]}}}]},
        {"type": 0, "fixture": [{"edge": {"vertex1": {"x": -5, "y": -2},
                                          "vertex2": {"x": 5, "y": -2}}}]},
    ],
    "joint": [
        {"type": "revolute", "bodyA": 0, "bodyB": 1},
        {"type": "distance", "bodyA": 0, "bodyB": 2, "length": 3, "name": "rod"},
    ],
}

NOTES = ["Note: world is set to use warm starting.",
         "Recreated behaviour may differ from original."]

#: One fixture the reader skips (a two-point polygon) and one member it reads as missing.
FLAWED = {
    "autoClearForces": True,
    "body": [{"type": 2, "fixture": [
        {"polygon": {"vertices": {"x": [0, 1], "y": [0, 0]}}},
        {"friction": "abc", "circle": {"radius": 1}},
    ]}],
}
FLAWED_MESSAGES = [
    "body 0 fixture 0: polygon has 2 points, not 3 to 8, fixture skipped",
    'body 0 fixture 1: "friction" is not 8 uppercase hexadecimal digits, read as missing',
]


def hex_float(value):
    """A float of the hex encoding (8 hex digits of its bits) or a plain JSON number."""
    return struct.unpack(">f", bytes.fromhex(value))[0] if isinstance(value, str) else value


def run(*args, stdin=b"", cwd=None, stdout=None):
    """Runs the program; returns (exit status, stdout text, stderr text)."""
    result = subprocess.run([PROGRAM, *args], input=stdin, cwd=cwd, timeout=60,
                            stdout=stdout if stdout is not None else subprocess.PIPE,
                            stderr=subprocess.PIPE)
    out = result.stdout.decode() if result.stdout is not None else ""
    return result.returncode, out, result.stderr.decode()


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, document):
        text = document if isinstance(document, str) else json.dumps(document)
        with open(self.path(name), "w") as file:
            file.write(text)
        return self.path(name)

    def read(self, name):
        with open(self.path(name)) as file:
            return file.read()

    def assertOneErrorLine(self, err, pattern):
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertRegex(lines[0], pattern)


class UsageTest(ToolTest):
    def test_version_names_the_tool_box2d_and_jsoncpp(self):
        status, out, err = run("--version")
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out, r"^worldjson \d+\.\d+\nBox2D 2\.4\.\d+\njsoncpp 1\.9\.\d+\n$")

    def test_every_command_has_help_on_stdout(self):
        for command in ["check", "convert", "info", "run", "diff"]:
            with self.subTest(command=command):
                status, out, err = run(command, "--help")
                self.assertEqual((status, err), (0, ""))
                self.assertTrue(out.startswith("Usage: worldjson " + command), out)
        status, out, _ = run("--help")
        self.assertEqual(status, 0)
        self.assertIn("diff A B", out)

    def test_no_arguments_print_the_usage_to_stderr(self):
        status, out, err = run()
        self.assertEqual((status, out), (2, ""))
        self.assertTrue(err.startswith("Usage: worldjson"), err)

    def test_bad_command_lines_exit_2_with_one_line(self):
        world = self.write("w.json", WORLD)
        cases = [
            (["frob"], r"unknown command 'frob'"),
            (["check"], r"^worldjson check: missing file operand"),
            (["check", "--bogus", world], r"unknown option '--bogus'"),
            (["check", "--steps"], r"--steps wants a value"),
            (["check", "--steps", "-1", world], r"--steps wants an integer from 0"),
            (["convert", "--hex", "--numeric", world], r"exclude each other"),
            (["convert", world, "a", "b"], r"unexpected operand 'b'"),
            (["info", world, "--json=yes"], r"--json takes no value"),
            (["run", world], r"--steps is required"),
            (["run", world, "--steps", "0"], r"--steps wants an integer from 1"),
            (["run", world, "--steps", "1x"], r"not '1x'"),
            (["run", world, "--steps", "1", "--hz", "0"], r"--hz wants a finite number above 0"),
            (["run", world, "--steps", "1", "--hz", "inf"], r"--hz wants a finite number"),
            (["run", world, "--steps", "1", "--velocity-iterations", "0"],
             r"--velocity-iterations wants an integer from 1"),
            (["run", world, "--steps", "1", "--every", "2"], r"--every needs --trace"),
            (["run", world, "--steps", "1", "--out", "-", "--trace", "-"], r"cannot both"),
            (["diff", world], r"missing file operand"),
            (["diff", world, world, "--tolerance", "-0.5"], r"--tolerance wants a finite number"),
        ]
        for args, pattern in cases:
            with self.subTest(args=args):
                status, out, err = run(*args)
                self.assertEqual((status, out), (2, ""))
                self.assertOneErrorLine(err, pattern)
                self.assertRegex(err, r"^worldjson")


class CheckTest(ToolTest):
    def test_a_clean_file_prints_its_messages_and_summary_and_exits_0(self):
        world = self.write("level1.json", WORLD)
        status, out, err = run("check", world)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.splitlines(), [world + ": " + note for note in NOTES] + [
            world + ": 3 bodies, 3 fixtures, 2 joints read; "
                    "0 entries skipped, 0 members read as missing"])

    def test_skipped_entries_and_missing_members_exit_1(self):
        flawed = self.write("flawed.json", FLAWED)
        status, out, err = run("check", flawed)
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(out.splitlines(), [flawed + ": " + m for m in FLAWED_MESSAGES] + [
            flawed + ": 1 body, 1 fixture, 0 joints read; "
                     "1 entry skipped, 1 member read as missing"])
        # Either kind alone is enough.
        only_missing = {"autoClearForces": True,
                        "body": [{"type": 2, "angle": [1],
                                  "fixture": [{"circle": {"radius": 1}}]}]}
        only_skipped = {"autoClearForces": True, "body": [{"type": 5}]}
        for name, document, summary in [
                ("missing.json", only_missing, "0 entries skipped, 1 member read as missing"),
                ("skipped.json", only_skipped, "1 entry skipped, 0 members read as missing")]:
            with self.subTest(name=name):
                status, out, _ = run("check", self.write(name, document))
                self.assertEqual(status, 1, out)
                self.assertTrue(out.splitlines()[-1].endswith(summary), out)

    def test_every_file_is_checked_and_an_unreadable_one_exits_1(self):
        world = self.write("w.json", WORLD)
        missing = self.path("nothing.json")
        broken = self.write("broken.json", "{\n")
        status, out, err = run("check", missing, broken, world)
        self.assertEqual(status, 1)
        lines = out.splitlines()
        self.assertEqual(lines[:2], [missing + ": not read", broken + ": not read"])
        self.assertTrue(lines[-1].startswith(world + ": 3 bodies"), out)
        self.assertEqual(err.splitlines(), [
            f"worldjson: {missing}: Could not open file {missing} for reading",
            f"worldjson: {broken}: Failed to parse {broken}: * Line 2, Column 1 "
            "Missing '}' or object member name"])

    def test_standard_input_is_named_stdin(self):
        status, out, _ = run("check", "-", stdin=json.dumps(FLAWED).encode())
        self.assertEqual(status, 1)
        self.assertEqual(out.splitlines()[0], "<stdin>: " + FLAWED_MESSAGES[0])
        self.assertTrue(out.splitlines()[-1].startswith("<stdin>: 1 body, 1 fixture"))

    def test_steps_run_the_world_and_join_the_summary(self):
        # An awake body at rest falls asleep after half a second of steps.
        resting = self.write("r.json", {"allowSleep": True, "autoClearForces": True, "body": [
            {"type": 2, "awake": True, "fixture": [{"circle": {"radius": 1}}]}]})
        for steps, awake in [("1", "1 body"), ("60", "0 bodies")]:
            with self.subTest(steps=steps):
                status, out, _ = run("check", "--steps", steps, resting)
                self.assertEqual(status, 0)
                self.assertEqual(out.splitlines()[-1], resting +
                                 ": 1 body, 1 fixture, 0 joints read; 0 entries skipped, "
                                 f"0 members read as missing; {steps} step"
                                 f"{'s' if steps != '1' else ''} at 60 Hz, {awake} awake")


class ConvertTest(ToolTest):
    def test_float_modes_and_the_standard_streams_give_the_same_text(self):
        world = self.write("w.json", WORLD)
        status, hex_text, err = run("convert", world)
        self.assertEqual((status, err), (0, ""))
        self.assertIn('"y" : "C1200000"', hex_text)  # gravity -10 as its bit pattern
        self.assertEqual(run("convert", "--hex", world, "-")[1], hex_text)
        self.assertEqual(run("convert", "-", "-", stdin=open(world, "rb").read())[1], hex_text)
        self.assertEqual(run("convert", world, self.path("out.json")), (0, "", ""))
        self.assertEqual(self.read("out.json"), hex_text)

        status, numeric, _ = run("convert", "--numeric", world)
        self.assertEqual(status, 0)
        self.assertIn('"y" : -10.0', numeric)
        self.assertNotIn("C1200000", numeric)
        # Both read back as the same world.
        self.write("numeric.json", numeric)
        self.assertEqual(run("diff", self.path("out.json"), self.path("numeric.json")),
                         (0, "", ""))

    def test_unreadable_input_leaves_the_output_untouched(self):
        out = self.write("out.json", "precious")
        before = os.stat(out)
        for source in [self.path("nothing.json"), self.write("broken.json", "[1,")]:
            with self.subTest(source=source):
                status, stdout, err = run("convert", source, out)
                self.assertEqual((status, stdout), (1, ""))
                self.assertOneErrorLine(err, r"^worldjson: " + re.escape(source) + ": ")
                self.assertEqual(self.read("out.json"), "precious")
                self.assertEqual(os.stat(out).st_mtime_ns, before.st_mtime_ns)

    def test_unwritable_output_is_an_error(self):
        world = self.write("w.json", WORLD)
        target = os.path.join(self.dir.name, "no-such-dir", "out.json")
        status, out, err = run("convert", world, target)
        self.assertEqual((status, out), (1, ""))
        self.assertOneErrorLine(err, r"^worldjson: Could not open file .* for writing$")
        # A full standard output, for the world itself and for any command's results.
        for args in [["convert", world, "-"], ["info", world], ["check", world]]:
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                status, _, err = run(*args, stdout=full)
                self.assertEqual(status, 1)
                self.assertOneErrorLine(err, r"^worldjson: Could not write the standard output$")

    def test_entries_are_reversed_and_a_skipped_one_leaves_no_gap(self):
        # Box2D lists what the reader made in reverse, and the writer writes that list: the
        # skipped body leaves no gap (a reader would stop there) and the joint follows its
        # bodies.
        gapped = {"autoClearForces": True, "body": [
            {"type": 2, "name": "a", "fixture": [{"circle": {"radius": 1}}]},
            {"type": 7},
            {"type": 2, "name": "b", "position": {"x": 3, "y": 0},
             "fixture": [{"circle": {"radius": 1}}]}],
            "joint": [{"type": "distance", "bodyA": 0, "bodyB": 2, "length": 3}]}
        status, out, err = run("convert", "--numeric", self.write("gapped.json", gapped))
        self.assertEqual(status, 0)
        self.assertEqual(len(err.splitlines()), 1, err)
        converted = json.loads(re.sub(r"//\w+", "", out))
        self.assertEqual([body.get("name") for body in converted["body"]], ["b", "a"])
        self.assertEqual((converted["joint"][0]["bodyA"], converted["joint"][0]["bodyB"]), (1, 0))
        self.assertEqual(run("check", "-", stdin=out.encode())[0], 0)

    def test_skipped_entries_are_warned_about_on_stderr(self):
        status, out, err = run("convert", self.write("flawed.json", FLAWED))
        self.assertEqual(status, 0)
        self.assertIn('"circle"', out)
        self.assertEqual(err.splitlines(),
                         [f"worldjson: {self.path('flawed.json')}: {m}" for m in FLAWED_MESSAGES])


class InfoTest(ToolTest):
    def test_text_report(self):
        status, out, err = run("info", self.write("w.json", WORLD))
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "\n".join([
            "gravity: (0, -10)",
            "allowSleep: true",
            "autoClearForces: true",
            "warmStarting: true",
            "continuousPhysics: false",
            "subStepping: false",
            "bodies: 3 (static 1, kinematic 0, dynamic 2)",
            "fixtures: 3 (circle 1, edge 1, polygon 1, chain 0)",
            "joints: 2 (revolute 1, prismatic 0, distance 1, pulley 0, mouse 0, gear 0, "
            "wheel 0, weld 0, friction 0, rope 0)",
            'name body[0]: "ball"',
            'name body[0].fixture[0]: "rim"',
            'name joint[1]: "rod"',
            "total mass: 3",  # 2 as written, and the triangle's default mass of 1
            "bounding box: (-5.01, -2.01) to (5.01, 1.01)",
        ]) + "\n")

    def test_json_report_holds_the_same(self):
        world = dict(WORLD, body=WORLD["body"] + [
            {"type": 1, "name": 'odd "name",\n', "fixture": [
                {"chain": {"vertices": {"x": [0, 1, 2], "y": [0, 1, 0]}}}]}])
        status, out, _ = run("info", "--json", self.write("w.json", world))
        self.assertEqual(status, 0)
        info = json.loads(out)
        self.assertEqual(info["gravity"], {"x": 0, "y": -10})
        self.assertEqual(info["bodies"], {"total": 4, "static": 1, "kinematic": 1, "dynamic": 2})
        self.assertEqual(info["fixtures"],
                         {"total": 4, "circle": 1, "edge": 1, "polygon": 1, "chain": 1})
        self.assertEqual(info["joints"]["total"], 2)
        self.assertEqual(info["joints"]["distance"], 1)
        self.assertEqual([(n["path"], n["name"]) for n in info["names"]],
                         [("body[0]", "ball"), ("body[0].fixture[0]", "rim"),
                          ("body[3]", 'odd "name",\n'), ("joint[1]", "rod")])
        self.assertEqual(info["totalMass"], 3)
        self.assertEqual(info["boundingBox"],
                         {"lower": {"x": -5.01, "y": -2.01}, "upper": {"x": 5.01, "y": 1.01}})
        # The text form escapes the name.
        self.assertIn('name body[3]: "odd \\"name\\",\\u000A"', run("info", self.path("w.json"))[1])

    def test_a_world_without_fixtures_has_no_bounding_box(self):
        status, out, _ = run("info", "-", stdin=b"{}")
        self.assertEqual(status, 0)
        self.assertIn("bounding box: none\n", out)
        self.assertIsNone(json.loads(run("info", "-", "--json", stdin=b"{}")[1])["boundingBox"])

    def test_an_unreadable_file_exits_1(self):
        status, out, err = run("info", self.path("nothing.json"))
        self.assertEqual((status, out), (1, ""))
        self.assertOneErrorLine(err, r"Could not open file .*nothing\.json for reading$")


#: A kinematic body moving at 1 m/s along x and a named static one: their positions after each
#: step are known.
MOVING = {
    "autoClearForces": True,
    "body": [{"type": 1, "name": "mover, first", "linearVelocity": {"x": 1, "y": 0},
              "angularVelocity": 0.5, "awake": True,
              "fixture": [{"circle": {"radius": 0.5}}]},
             {"type": 0, "name": "post", "position": {"x": 3, "y": 4}}],
}


class RunTest(ToolTest):
    def test_report_names_the_steps_times_bodies_and_contacts(self):
        status, out, err = run("run", self.write("w.json", WORLD), "--steps", "20",
                               "--hz=120", "--velocity-iterations", "4",
                               "--position-iterations", "2")
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out, "^20 steps at 120 Hz \\(4 velocity, 2 position iterations\\)\n"
                              "time per step: median \\d+\\.\\d{3} ms, maximum \\d+\\.\\d{3} ms\n"
                              "bodies: 3, [0-3] awake\n"
                              "contacts: \\d+, \\d+ touching\n$")

    def test_trace_holds_every_kth_step_from_the_start(self):
        status, out, _ = run("run", self.write("m.json", MOVING), "--steps", "7", "--every", "3",
                             "--trace", self.path("trace.csv"))
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith("7 steps at 60 Hz"))
        rows = list(csv.reader(io.StringIO(self.read("trace.csv"))))
        self.assertEqual(rows[0], ["step", "body", "name", "x", "y", "angle"])
        self.assertEqual([row[:3] for row in rows[1:]],
                         [[step, body, name] for step in ["0", "3", "6"]
                          for body, name in [("0", "mover, first"), ("1", "post")]])
        for row in rows[1:]:
            step = int(row[0])
            expected = (step / 60, 0, step / 120) if row[1] == "0" else (3, 4, 0)
            for value, want in zip(row[3:], expected):
                self.assertAlmostEqual(float(value), want, places=5, msg=row)

    def test_out_writes_the_stepped_world_and_dash_moves_the_report(self):
        moving = self.write("m.json", MOVING)
        status, out, err = run("run", moving, "--steps", "60", "--out", "-")
        self.assertEqual(status, 0)
        self.assertTrue(err.startswith("60 steps at 60 Hz"), err)
        after = json.loads(re.sub(r"//\w+", "", out))
        mover = after["body"][1]  # Box2D's order: the reverse of the file's
        self.assertEqual(mover["name"], "mover, first")
        self.assertAlmostEqual(hex_float(mover["position"]["x"]), 1.0, places=4)
        self.assertAlmostEqual(hex_float(mover["angle"]), 0.5, places=4)
        self.assertEqual(run("run", moving, "--steps", "1", "--out", self.path("o.json"))[0], 0)
        self.assertEqual(run("info", self.path("o.json"))[0], 0)

    def test_bodies_that_are_no_longer_finite_are_counted(self):
        # One step of 1e37 s under a gravity of 10^4 gives a speed beyond the floats.
        falling = {"autoClearForces": True, "gravity": {"x": 0, "y": -10000},
                   "body": [{"type": 2, "awake": True, "fixture": [{"circle": {"radius": 1}}]}]}
        path = self.write("f.json", falling)
        status, out, _ = run("run", path, "--steps", "3", "--hz", "1e-37")
        self.assertEqual(status, 0)
        self.assertIn("\nbodies: 1, 1 awake, 1 not finite\n", out)
        self.assertIn("\nbodies: 1, 1 awake\n", run("run", path, "--steps", "3")[1])

    def test_unwritable_trace_and_out_exit_1(self):
        moving = self.write("m.json", MOVING)
        nowhere = os.path.join(self.dir.name, "no-such-dir", "x")
        for option in ["--trace", "--out"]:
            with self.subTest(option=option):
                status, _, err = run("run", moving, "--steps", "2", option, nowhere)
                self.assertEqual(status, 1)
                self.assertOneErrorLine(err, r"^worldjson: Could not open file .* for writing$")


class DiffTest(ToolTest):
    def test_equal_worlds_in_other_float_modes_and_layouts_exit_0(self):
        # convert writes in Box2D's order, the reverse of the file's; twice restores it.
        world = self.write("w.json", WORLD)
        self.assertEqual(run("convert", world, self.path("hex.json"))[0], 0)
        self.assertEqual(run("convert", "--numeric", self.path("hex.json"),
                             self.path("twice.json"))[0], 0)
        self.assertEqual(run("diff", world, self.path("twice.json")), (0, "", ""))
        self.assertEqual(run("diff", world, self.path("hex.json"))[0], 1)

    def test_each_difference_has_its_path_and_both_values(self):
        changed = json.loads(json.dumps(WORLD))
        changed["gravity"]["y"] = -9.5
        changed["body"][0]["fixture"][0]["friction"] = 0.3
        del changed["body"][0]["fixture"][0]["density"]  # left out: its default, 0
        changed["body"][1]["position"] = 0
        changed["body"][2]["fixture"].append({"circle": {"radius": 2}})
        del changed["joint"][1]["name"]
        changed["joint"][1]["bodyA"] = 1
        status, out, err = run("diff", self.write("a.json", WORLD), self.write("b.json", changed))
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(out.splitlines(), [
            "body[0].fixture[0].density: 1 -> 0",
            "body[0].fixture[0].friction: 0.2 -> 0.3",
            "body[1].position.x: 0.5 -> 0",
            "body[2].fixture[1]: (none) -> {...}",
            "gravity.y: -10 -> -9.5",
            "joint[1].bodyA: 0 -> 1",
            'joint[1].name: "rod" -> ""',
        ])

    def test_tolerance_covers_floats_only(self):
        changed = json.loads(json.dumps(WORLD))
        changed["body"][1]["position"]["x"] = 0.5004
        changed["body"][2]["type"] = 1
        a, b = self.write("a.json", WORLD), self.write("b.json", changed)
        self.assertEqual(run("diff", a, b, "--tolerance", "1")[1].splitlines(),
                         ["body[2].type: 0 -> 1"])
        self.assertEqual(run("diff", a, b, "--tolerance", "0.0001")[1].splitlines(),
                         ["body[1].position.x: 0.5 -> 0.5004", "body[2].type: 0 -> 1"])

    def test_an_unreadable_file_exits_2(self):
        world = self.write("w.json", WORLD)
        status, out, err = run("diff", world, self.path("nothing.json"))
        self.assertEqual((status, out), (2, ""))
        self.assertOneErrorLine(err, r"Could not open file .*nothing\.json for reading$")
        status, out, _ = run("diff", "-", world, stdin=open(world, "rb").read())
        self.assertEqual((status, out), (0, ""))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
