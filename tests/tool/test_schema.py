"""worldjson schema: the JSON Schema of the format takes what the library writes in plain form and
refuses what the reader reports, as python3-jsonschema validates it."""

import copy
import glob
import json
import os
import subprocess
import sys
import tempfile
import unittest

import jsonschema

PROGRAM = sys.argv.pop(1) if len(sys.argv) > 1 else "build/worldjson"
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.dirname(os.path.abspath(PROGRAM))


def run(*args, stdin=None):
    result = subprocess.run([PROGRAM, *args], input=stdin, capture_output=True, timeout=120)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def validator():
    status, out, err = run("schema")
    assert status == 0, err
    schema = json.loads(out)
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


VALIDATOR = validator()

BASE = {
    "gravity": {"x": 0, "y": -10}, "allowSleep": True, "autoClearForces": True,
    "warmStarting": True, "continuousPhysics": True, "subStepping": False,
    "body": [
        {"type": 0, "position": 0, "angle": 0, "linearVelocity": 0, "angularVelocity": 0,
         "fixture": [{"friction": 0.5, "edge": {"vertex1": {"x": -10, "y": 0},
                                                "vertex2": {"x": 10, "y": 0}}}]},
        {"type": 2, "name": "box", "position": {"x": 0, "y": 2}, "angle": "3F000000",
         "linearVelocity": 0, "angularVelocity": 0, "awake": True, "massData-mass": 1,
         "massData-I": 0.5,
         "fixture": [{"density": 1, "friction": 0.2, "polygon": {"vertices": {
             "x": [-0.5, 0.5, 0.5, -0.5], "y": [-0.5, -0.5, 0.5, 0.5]}}}]}],
    "joint": [{"type": "revolute", "bodyA": 0, "bodyB": 1, "anchorA": {"x": 0, "y": 2},
               "anchorB": 0, "refAngle": 0, "jointSpeed": 0, "enableLimit": False,
               "lowerLimit": 0, "upperLimit": 0, "enableMotor": False, "motorSpeed": 0,
               "maxMotorTorque": 0}],
}


def changed(path, value):
    """BASE with the member at `path` (keys and indices) set to `value`, or removed for None."""
    document = copy.deepcopy(BASE)
    target = document
    for step in path[:-1]:
        target = target[step]
    if value is None:
        del target[path[-1]]
    else:
        target[path[-1]] = value
    return document


FIXTURE = ["body", 1, "fixture", 0]
BOX = ["body", 1]
JOINT = ["joint", 0]

# Each a document the reader reports something about (worldjson check exits 1).
REFUSED = [
    ("a misspelt fixture member", changed(FIXTURE + ["fricton"], 0.2)),
    ("a misspelt world member", changed(["gravty"], 0)),
    ("a misspelt member of a vector", changed(BOX + ["position", "z"], 1)),
    ("a float that is an array", changed(FIXTURE + ["friction"], [0.2])),
    ("a float that is a decimal string", changed(BOX + ["angle"], "0.5")),
    ("a hex float with lowercase digits", changed(BOX + ["angle"], "3f000000")),
    ("a hex float with text after its digits", changed(BOX + ["angle"], "3F000000 rad")),
    ("a vector that is a string", changed(BOX + ["position"], "0,2")),
    ("a bool that is a string", changed(BOX + ["bullet"], "yes")),
    ("an integer with a fraction", changed(BOX + ["type"], 1.5)),
    ("a body type that is none", changed(BOX + ["type"], 3)),
    ("filter bits beyond 16", changed(FIXTURE + ["filter-maskBits"], 70000)),
    ("an angle beyond the limits", changed(BOX + ["angle"], 1e6)),
    ("a polygon of two points", changed(FIXTURE + ["polygon", "vertices"],
                                        {"x": [0, 1], "y": [0, 1]})),
    ("a joint type the format does not have", changed(JOINT + ["type"], "springy")),
    ("a member of another joint kind", changed(JOINT + ["maxLength"], 1)),
    ("a name that is a number", changed(BOX + ["name"], 7)),
    ("fixtures that are an object", changed(BOX + ["fixture"], {})),
]


def plain_forms(path):
    """The library's plain texts of the world file at `path` in hex and readable numbers, or
    nothing for a file that does not read."""
    texts = []
    for mode in ("--hex", "--readable"):
        status, out, _ = run("convert", mode, "--plain", path)
        if status == 0:
            texts.append(out)
    return texts


class Schema(unittest.TestCase):
    def errors(self, document):
        return [error.message for error in VALIDATOR.iter_errors(document)]

    def check(self, document):
        return run("check", "--quiet", "-", stdin=json.dumps(document).encode())[0]

    def test_the_base_document_is_valid_and_reads_cleanly(self):
        self.assertEqual(self.errors(BASE), [])
        self.assertEqual(self.check(BASE), 0)

    def test_what_the_reader_reports_the_schema_refuses(self):
        for what, document in REFUSED:
            with self.subTest(what):
                self.assertEqual(self.check(document), 1, "the reader takes it")
                self.assertNotEqual(self.errors(document), [], "the schema takes it")

    def test_every_world_the_library_writes_is_valid(self):
        files = sorted(glob.glob(os.path.join(BUILD, "example-worlds", "*.json")))
        self.assertEqual(len(files), 6, "the build writes the example worlds")
        files += sorted(glob.glob(os.path.join(SOURCE, "fuzz", "seeds", "*.json")))
        files += sorted(glob.glob(os.path.join(SOURCE, "fuzz", "read-paths", "seeds", "*.json")))
        # The benchmarks' generated worlds, where the build has them (the smaller one: a
        # validator in Python takes a while over 10,000 bodies).
        files += glob.glob(os.path.join(BUILD, "frame-worlds", "awake-2000.json"))
        read = 0
        for path in files:
            for text in plain_forms(path):
                with self.subTest(os.path.relpath(path, SOURCE if path.startswith(SOURCE) else BUILD)):
                    self.assertEqual(self.errors(json.loads(text))[:3], [])
                read += 1
        self.assertGreater(read, 40)

    def test_the_installed_schema_is_the_one_the_tool_prints(self):
        with open(os.path.join(BUILD, "world-format.schema.json")) as file:
            self.assertEqual(file.read(), run("schema")[1])


if __name__ == "__main__":
    unittest.main()
