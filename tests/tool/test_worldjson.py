"""The worldjson program, run on small world files: exit codes, the exact output where it is
stable, the standard input and output as "-", and each kind of failure.

    python3 tests/tool/test_worldjson.py build/worldjson
"""
import csv
import io
import json
import os
import pty
import re
import resource
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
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
         "fixture": [{"density": 1,
                      "polygon": {"vertices": {"x": [0, 1, 0], "y": [0, 0, 1]}}}]},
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


def run(*args, stdin=b"", cwd=None, stdout=None, file_size_limit=None):
    """Runs the program; returns (exit status, stdout text, stderr text). With
    `file_size_limit`, a write beyond that many bytes of any file fails, and SIGXFSZ, which
    would end a program that writes beyond it, is left at its default."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
    result = subprocess.run([PROGRAM, *args], input=stdin, cwd=cwd, timeout=60,
                            stdout=stdout if stdout is not None else subprocess.PIPE,
                            stderr=subprocess.PIPE,
                            preexec_fn=limit if file_size_limit is not None else None)
    out = result.stdout.decode() if result.stdout is not None else ""
    return result.returncode, out, result.stderr.decode()


def run_on_terminal(*args, stdin_terminal=False, slow_stdin=None):
    """Runs the program with its standard error (and, if asked, its standard input) on a
    pseudo-terminal; returns (exit status, stdout text, [(seconds, chunk) of the terminal]).
    `slow_stdin` is given on a pipe half a second after the start."""
    master, slave = pty.openpty()
    start = time.monotonic()
    stdin = subprocess.DEVNULL
    if stdin_terminal:
        stdin = slave
    elif slow_stdin is not None:
        stdin = subprocess.PIPE
    process = subprocess.Popen([PROGRAM, *args], stdout=subprocess.PIPE, stderr=slave,
                               stdin=stdin)
    os.close(slave)
    if slow_stdin is not None:
        def feed():
            time.sleep(0.5)
            process.stdin.write(slow_stdin)
            process.stdin.close()
        threading.Thread(target=feed, daemon=True).start()
    chunks = []
    while True:
        ready, _, _ = select.select([master], [], [], 60)
        if not ready:
            process.kill()
            break
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the program closed its end
            break
        if not chunk:
            break
        chunks.append((time.monotonic() - start, chunk.decode()))
    os.close(master)
    out = process.stdout.read().decode()
    return process.wait(timeout=60), out, chunks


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


def commands():
    """The tool's commands, as its table lists them."""
    return run("help", "--list")[1].split()


class UsageTest(ToolTest):
    def test_version_names_the_tool_box2d_and_jsoncpp(self):
        status, out, err = run("--version")
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out, r"^worldjson \d+\.\d+\nBox2D 2\.4\.\d+\njsoncpp 1\.9\.\d+\n$")

    def test_every_command_has_help_on_stdout_and_a_line_in_the_usage(self):
        status, usage, _ = run("--help")
        self.assertEqual(status, 0)
        self.assertEqual(run("help"), (0, usage, ""))
        self.assertIn("help", commands())
        for command in commands():
            with self.subTest(command=command):
                status, out, err = run(command, "--help")
                self.assertEqual((status, err), (0, ""))
                self.assertTrue(out.startswith("Usage: worldjson " + command), out)
                # "help COMMAND" is the command's --help, "help help" included.
                self.assertEqual(run("help", command), (0, out, ""))
                # The usage names every long option of every command.
                entry = re.search(r"^  %s\b.*?(?=^  \S|^$)" % command, usage, re.M | re.S)
                self.assertTrue(entry, usage)
                for option in help_options(command) - {"--help", "-q"}:
                    self.assertIn(option, entry.group(0))

    def test_no_arguments_print_the_usage_to_stderr(self):
        status, out, err = run()
        self.assertEqual((status, out), (2, ""))
        self.assertEqual(err, run("--help")[1])

    def test_bad_command_lines_exit_2_with_one_line(self):
        world = self.write("w.json", WORLD)
        cases = [
            (["frob"], r"unknown command 'frob'"),
            (["check"], r"^worldjson check: missing file operand"),
            (["check", "--bogus", world], r"unknown option '--bogus'"),
            (["check", "--steps"], r"--steps wants a value"),
            (["check", "--steps", "-1", world], r"--steps wants an integer from 0"),
            (["convert", "--hex", "--numeric", world], r"exclude each other"),
            (["convert", "--hex", "--readable", world], r"--hex and --readable exclude"),
            (["convert", world, "a", "b"], r"unexpected operand 'b'"),
            (["info", world, "--json=yes"], r"--json takes no value"),
            (["run", world], r"--steps is required"),
            (["run", world, "--steps", "0"], r"--steps wants an integer from 1"),
            (["run", world, "--steps", "1x"], r"not '1x'"),
            # --hz and the iteration counts have the ranges of the testbed's panel.
            (["run", world, "--steps", "1", "--hz", "4.9"],
             r"--hz wants a finite number from 5 to 200, not '4.9'"),
            (["run", world, "--steps", "1", "--hz", "200.5"], r"--hz wants .* from 5 to 200"),
            (["run", world, "--steps", "1", "--hz", "inf"], r"--hz wants a finite number"),
            (["run", world, "--steps", "1", "--velocity-iterations", "0"],
             r"--velocity-iterations wants an integer from 1 to 500"),
            (["run", world, "--steps", "1", "--velocity-iterations", "501"],
             r"--velocity-iterations wants an integer from 1 to 500"),
            (["run", world, "--steps", "1", "--position-iterations", "-1"],
             r"--position-iterations wants an integer from 0 to 100"),
            (["run", world, "--steps", "1", "--position-iterations", "101"],
             r"--position-iterations wants an integer from 0 to 100"),
            (["run", world, "--steps", "1", "--every", "2"], r"--every needs --trace"),
            (["run", world, "--steps", "1", "--plain"], r"--plain needs --out"),
            (["check", "--quiet", "--json", world], r"exclude each other"),
            (["run", world, "--steps", "1", "--out", "-", "--trace", "-"], r"cannot both"),
            (["diff", world], r"missing file operand"),
            (["diff", "-", "-"], r"cannot both be the standard input"),
            (["--version", "x"], r"--version takes no arguments, not 'x'"),
            (["--help", "check"], r"--help takes no arguments"),
            (["help", "frob"], r"unknown command 'frob'"),
            (["help", "check", "run"], r"unexpected operand 'run'"),
            (["diff", world, world, "--tolerance", "-0.5"], r"--tolerance wants a finite number"),
        ]
        for args, pattern in cases:
            with self.subTest(args=args):
                status, out, err = run(*args)
                self.assertEqual((status, out), (2, ""))
                self.assertOneErrorLine(err, pattern)
                self.assertRegex(err, r"^worldjson")


SHARE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                     "worldjson", "share")


def help_options(command):
    """The options a command's --help lists."""
    return set(re.findall(r"^  (-[-a-z]+)", run(command, "--help")[1], re.M))


class InstalledDocsTest(ToolTest):
    """The manual page and the bash completion know every command and option the tool has."""

    def complete(self, *words):
        """What the completion offers for the command line `words`, the last one being
        completed; the completion asks the program on the PATH, this build's."""
        script = ('. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _worldjson; '
                  '((${#COMPREPLY[@]})) && printf "%s\\n" "${COMPREPLY[@]}"')
        env = dict(os.environ, PATH=os.path.dirname(PROGRAM) + os.pathsep + os.environ["PATH"])
        result = subprocess.run(["bash", "-c", script, "_",
                                 os.path.join(SHARE, "worldjson.bash"), "worldjson", *words],
                                capture_output=True, text=True, cwd=self.dir.name, timeout=60,
                                env=env)
        return set(result.stdout.splitlines())

    def test_every_option_is_in_the_manual_and_the_completion(self):
        with open(os.path.join(SHARE, "worldjson.1")) as file:
            page = file.read().replace("\\-", "-")
        self.assertEqual(self.complete(""), set(commands()) | {"--help", "--version"})
        for command in commands():
            with self.subTest(command=command):
                self.assertIn(".SS " + command, page)
                options = help_options(command)
                self.assertTrue(options)
                for option in options:
                    self.assertTrue(option in page, option)
                self.assertEqual(self.complete(command, "-") - {"-q"}, options - {"-q"})

    def test_completion_offers_world_files_and_no_file_after_a_number_option(self):
        for name in ["a.json", "b.json", "notes.txt"]:
            self.write(name, "{}")
        self.assertEqual(self.complete("check", ""), {"a.json", "b.json"})
        self.assertEqual(self.complete("run", "a.json", "--steps", ""), set())
        self.assertEqual(self.complete("run", "a.json", "--trace", "n"), {"notes.txt"})
        self.assertEqual(self.complete("help", "c"), {"check", "convert"})

    def test_completion_keeps_names_with_spaces_whole(self):
        self.write("my level.json", "{}")
        os.mkdir(self.path("old worlds"))
        self.assertEqual(self.complete("check", "m"), {"my level.json"})
        self.assertEqual(self.complete("check", "o"), {"old worlds"})
        self.assertEqual(self.complete("run", "x.json", "--out", "my"), {"my level.json"})


def summary(bodies, fixtures, joints=0, skipped=0, missing=0, unused=0, warnings=0):
    """check's summary line after the file's name."""
    def counted(n, one, many):
        return f"{n} {one if n == 1 else many}"
    return (f"{counted(bodies, 'body', 'bodies')}, {counted(fixtures, 'fixture', 'fixtures')}, "
            f"{counted(joints, 'joint', 'joints')} read; "
            f"{counted(skipped, 'entry', 'entries')} skipped, "
            f"{counted(missing, 'member', 'members')} read as missing, "
            f"{counted(unused, 'member', 'members')} not used; "
            f"{counted(warnings, 'warning', 'warnings')}")


#: The traps of WORLD: a flag left out, and the triangle without mass data.
WORLD_WARNINGS = [
    "warning: world: \"continuousPhysics\" is missing and read as off, unlike Box2D's defaults",
    "warning: body 1: dynamic body without mass data gets mass 1 and no rotation, whatever its "
    "fixtures' densities"]


class CheckTest(ToolTest):
    def test_a_clean_file_prints_its_messages_and_summary_and_exits_0(self):
        world = self.write("level1.json", WORLD)
        status, out, err = run("check", world)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.splitlines(), [world + ": " + m for m in
                                            ["notes: warm starting on"] + WORLD_WARNINGS] + [
            world + ": " + summary(3, 3, 2, warnings=2)])
        # Warnings are problems only with --strict.
        self.assertEqual(run("check", "--strict", world)[0], 1)
        # A file the library wrote falls into none.
        status, out, _ = run("check", "--strict", "-", stdin=run("convert", world)[1].encode())
        self.assertEqual((status, out.splitlines()[-1]), (0, "<stdin>: " + summary(3, 3, 2)))
        self.assertNotIn(": warning: ", out)

    def test_the_notes_are_one_line_unless_asked_for_as_the_reader_says_them(self):
        flags = ["autoClearForces", "warmStarting", "continuousPhysics", "subStepping"]
        cases = [
            ([True, False, False, False], None, []),
            ([False, False, False, False], "auto clear forces off",
             ["Note: world is not set to auto clear forces."]),
            ([True, True, True, False], "warm starting, continuous physics on",
             ["Note: world is set to use warm starting.",
              "Note: world is set to use continuous physics."]),
            ([False, True, False, True], "auto clear forces off; warm starting, sub stepping on",
             ["Note: world is not set to auto clear forces.",
              "Note: world is set to use warm starting.",
              "Note: world is set to use sub stepping."]),
        ]
        for values, line, notes in cases:
            with self.subTest(line=line):
                world = self.write("w.json", dict(zip(flags, values), allowSleep=True))
                status, out, _ = run("check", world)
                self.assertEqual(status, 0)
                self.assertEqual([text for text in out.splitlines() if "notes: " in text],
                                 [world + ": notes: " + line] if line else [])
                self.assertNotIn("Note: ", out)
                status, out, _ = run("check", "--notes", world)
                said = notes + ["Recreated behaviour may differ from original."] if notes else []
                self.assertEqual(out.splitlines()[:-1], [world + ": " + text for text in said])

    def test_skipped_entries_and_missing_members_exit_1(self):
        flawed = self.write("flawed.json", FLAWED)
        status, out, err = run("check", flawed)
        self.assertEqual((status, err), (1, ""))
        lines = [line for line in out.splitlines() if ": warning: " not in line]
        self.assertEqual(lines, [flawed + ": " + m for m in FLAWED_MESSAGES] + [
            flawed + ": " + summary(1, 1, 0, skipped=1, missing=1, warnings=1)])
        # Any one of them is enough, whatever the reader made of it (it is silent on the
        # standard output without a handler, as the format's reader has always been).
        base = {"allowSleep": True, "autoClearForces": True, "warmStarting": True,
                "continuousPhysics": True}
        def ball(**members):
            return dict({"type": 0, "fixture": [{"circle": {"radius": 1}}]}, **members)
        two = [ball(), ball(position={"x": 3, "y": 0})]
        def joint(**members):
            return dict({"type": "distance", "bodyA": 0, "bodyB": 1, "length": 3}, **members)
        cases = [
            ("missing", {"body": [ball(angle=[1])]}, dict(missing=1),
             'body 0: "angle" is'),
            ("skipped", {"body": [{"type": 5}]}, dict(skipped=1), "body 0: "),
            ("body out of range", {"body": two, "joint": [joint(bodyB=2)]}, dict(skipped=1),
             "joint 0: bodyB 2 is not a body index (2 bodies), joint skipped"),
            ("body -1", {"body": two, "joint": [joint(bodyA=-1)]}, dict(skipped=1),
             "joint 0: bodyA -1 is not a body index"),
            ("body 0.5", {"body": two, "joint": [joint(bodyB=1.5)]}, dict(unused=1, joints=1),
             'joint 0: "bodyB" 1.5 is not an integer, read as 1'),
            ("unknown joint", {"body": two, "joint": [joint(type="hinge")]}, dict(skipped=1),
             'joint 0: "type" "hinge" is not a joint type of the format, joint skipped'),
            ("no shape", {"body": [ball(fixture=[{"friction": 1}])]}, dict(skipped=1),
             "body 0 fixture 0: no shape"),
            ("misspelt", {"body": [ball(fixture=[{"fricton": 1, "circle": {"radius": 1}}])]},
             dict(unused=1), 'body 0 fixture 0: member "fricton" is not part of the format'),
            ("top level", {"bodies": []}, dict(unused=1),
             'world: member "bodies" is not part of the format'),
        ]
        for name, document, counts, message in cases:
            with self.subTest(name=name):
                path = self.write("case.json", dict(base, **document))
                status, out, _ = run("check", path)
                self.assertEqual(status, 1, out)
                self.assertIn(path + ": " + message, out)
                lines = out.splitlines()
                self.assertTrue(lines[-1].endswith(
                    summary(len(document.get("body", [])) - (name == "skipped"),
                            sum(len(b.get("fixture", [])) for b in document.get("body", []))
                            - (name == "no shape"),
                            **counts)), out)
        # Text after the document's end.
        status, out, _ = run("check", "-", stdin=json.dumps(base).encode() + b" {}")
        self.assertEqual(status, 1)
        self.assertTrue(out.splitlines()[-1].endswith(summary(0, 0, 0, unused=1)), out)

    def test_json_report_has_every_message_and_count(self):
        world = self.write("w.json", WORLD)
        flawed = self.write("flawed.json", FLAWED)
        missing = self.path("nothing.json")
        status, out, err = run("check", "--json", "--steps", "1", world, flawed, missing)
        self.assertEqual(status, 1)
        self.assertOneErrorLine(err, "No such file or directory$")
        report = json.loads(out)
        self.assertFalse(report["clean"])
        first, second, third = report["files"]
        self.assertEqual({k: first[k] for k in ["file", "read", "failure", "bodies", "fixtures",
                                                "joints", "skipped", "missing", "unused",
                                                "warnings", "clean", "steps"]},
                         {"file": world, "read": True, "failure": None, "bodies": 3,
                          "fixtures": 3, "joints": 2, "skipped": 0, "missing": 0, "unused": 0,
                          "warnings": 2, "clean": True, "steps": 1})
        self.assertEqual([m["kind"] for m in first["messages"]],
                         ["note", "note", "warning", "warning"])
        self.assertEqual([m["text"] for m in second["messages"]
                          if m["kind"] in ("skipped", "missing")], FLAWED_MESSAGES)
        self.assertEqual((second["clean"], second["skipped"], second["missing"]), (False, 1, 1))
        self.assertEqual((third["read"], len(third["failure"])), (False, 1))
        self.assertIn("No such file or directory", third["failure"][0])
        self.assertEqual(json.loads(run("check", "--json", world)[1])["clean"], True)

    def test_json_report_has_one_shape_for_every_file(self):
        flawed = self.write("flawed.json", FLAWED)
        broken = self.write("broken.json", '{"body": [\n  {"type": }]}')
        status, out, _ = run("check", "--json", flawed, broken, self.path("nothing.json"))
        report = json.loads(out)
        self.assertEqual((status, report["version"], report["clean"]), (1, 1, False))
        read, unparsed, missing = report["files"]
        for entry in report["files"]:
            self.assertEqual(set(entry), set(read))
            for message in entry["messages"]:
                self.assertEqual(set(message), {"kind", "object", "member", "line", "column",
                                                "text"})
        self.assertEqual((unparsed["read"], unparsed["clean"], unparsed["bodies"]),
                         (False, False, 0))
        # Messages name their object and member, and a syntax error its place.
        self.assertIn({"kind": "missing", "object": "body 0 fixture 1", "member": "friction",
                       "line": None, "column": None, "text": FLAWED_MESSAGES[1]},
                      read["messages"])
        self.assertEqual([(m["kind"], m["line"], m["column"]) for m in unparsed["messages"]],
                         [("failure", 2, 12)])
        self.assertEqual([m["kind"] for m in missing["messages"]], ["failure"])

    def test_every_file_is_checked_and_an_unreadable_one_exits_1(self):
        world = self.write("w.json", WORLD)
        missing = self.path("nothing.json")
        broken = self.write("broken.json", "{\n")
        status, out, err = run("check", missing, broken, world)
        self.assertEqual(status, 1)
        lines = out.splitlines()
        self.assertEqual(lines[:2], [missing + ": not read", broken + ": not read"])
        self.assertTrue(lines[-1].startswith(world + ": 3 bodies"), out)
        # The system's reason; a parse error at its place, as editors and compilers put it.
        self.assertEqual(err.splitlines(), [
            f"worldjson: Could not open file {missing} for reading: No such file or directory",
            f"{broken}:2:1: Missing '}}' or object member name"])

    def test_each_parse_error_is_one_line_at_its_place(self):
        cases = [
            ("{\n  \"body\": [1 2]\n}", "2:14: Missing ',' or ']' in array declaration"),
            ('{"a": tru}', "1:7: Syntax error: value, object or array expected."),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                path = self.write("p.json", text)
                status, out, err = run("info", path)
                self.assertEqual((status, out), (1, ""))
                self.assertEqual(err, f"{path}:{expected}\n")
        status, _, err = run("info", "-", stdin=b"[")
        self.assertEqual((status, err.split(":")[0]), (1, "<stdin>"))

    def test_quiet_prints_nothing_and_keeps_the_exit_status(self):
        world = self.write("w.json", WORLD)
        flawed = self.write("flawed.json", FLAWED)
        missing = self.path("nothing.json")
        for args, status in [([world], 0), ([world, flawed], 1), (["-q", flawed], 1)]:
            with self.subTest(args=args):
                self.assertEqual(run("check", "--quiet", *args), (status, "", ""))
        status, out, err = run("check", "--quiet", world, missing)
        self.assertEqual((status, out), (1, ""))
        self.assertOneErrorLine(err, "No such file or directory$")

    def test_a_name_that_is_not_utf8_gets_a_warning(self):
        cases = [
            (rb"\udc00", True),             # a lone low surrogate
            (rb"a\ud800\u0041", None),      # a high one before another escape
            (rb"\ud800\ud800", None),
            (b"c\xffd", True),              # a byte that is never UTF-8
            (b"\xc3(", True),               # a lead byte without its continuation
            (b"\xc0\xaf", True),            # an overlong "/"
            (b"\xf4\x90\x80\x80", True),    # beyond U+10FFFF
            (b"caf\xc3\xa9 \xf0\x9f\x98\x80", False),
            (rb"caf\u00e9 \ud83d\ude00", False),
        ]
        for name, warned in cases:
            with self.subTest(name=name):
                path = self.path("u.json")
                with open(path, "wb") as file:
                    file.write(b'{"body": [{"type": 0, "name": "' + name + b'"}]}')
                status, out, _ = run("check", path)
                self.assertEqual(status, 0)
                expected = (path + ': warning: body 0: "name" holds a lone surrogate or a byte '
                            'that is not UTF-8, which a save writes as U+FFFD')
                if warned is None:  # escapes that would read as another character
                    self.assertRegex(out, r"(?m)^%s: warning: world: an escaped high surrogate "
                                          r"at line 1, column 3[23] has no low one after it "
                                          r"and reads as another character$" % re.escape(path))
                    continue
                self.assertEqual(expected in out.splitlines(), warned, out)

    def test_a_pipe_is_read_to_its_end_whatever_its_size(self):
        # 70 MiB of blanks before the world: more than a file that is not a regular one may
        # give the library's FileToWorld.
        fifo = self.path("pipe.json")
        os.mkfifo(fifo)
        def feed():
            with open(fifo, "wb") as pipe:
                pipe.write(b'{"gravity": {"x": 0, "y": -10},' + b" " * (70 << 20) +
                           b'"body": [{"type": 0}]}')
        writer = threading.Thread(target=feed, daemon=True)
        writer.start()
        status, out, err = run("check", fifo)
        writer.join(timeout=60)
        self.assertEqual(status, 0, err)
        self.assertTrue(out.splitlines()[-1].startswith(fifo + ": 1 body, "), out)

    def test_standard_input_is_named_stdin(self):
        status, out, _ = run("check", "-", stdin=json.dumps(FLAWED).encode())
        self.assertEqual(status, 1)
        self.assertEqual(out.splitlines()[1], "<stdin>: " + FLAWED_MESSAGES[0])
        self.assertTrue(out.splitlines()[-1].startswith("<stdin>: 1 body, 1 fixture"))

    def test_steps_run_the_world_and_join_the_summary(self):
        # An awake body at rest falls asleep after half a second of steps.
        resting = self.write("r.json", {"allowSleep": True, "autoClearForces": True, "body": [
            {"type": 2, "awake": True, "fixture": [{"circle": {"radius": 1}}]}]})
        for steps, awake in [("1", "1 body"), ("60", "0 bodies")]:
            with self.subTest(steps=steps):
                status, out, _ = run("check", "--steps", steps, resting)
                self.assertEqual(status, 0)
                self.assertEqual(out.splitlines()[-1], resting + ": " +
                                 summary(1, 1, 0, warnings=1) + f"; {steps} step"
                                 f"{'s' if steps != '1' else ''} at 60 Hz, {awake} awake")


class ConvertTest(ToolTest):
    def test_float_modes_and_the_standard_streams_give_the_same_text(self):
        world = self.write("w.json", WORLD)
        status, hex_text, err = run("convert", world)
        self.assertEqual((status, err), (0, ""))
        self.assertIn('"y" : "C1200000"', hex_text)  # gravity -10 as its bit pattern
        self.assertEqual(run("convert", "--hex", world, "-")[1], hex_text)
        self.assertEqual(run("convert", "-", "-", stdin=open(world, "rb").read())[1], hex_text)
        # Without IN, the standard input unless it is a terminal.
        self.assertEqual(run("convert", stdin=open(world, "rb").read()), (0, hex_text, ""))
        status, out, chunks = run_on_terminal("convert", stdin_terminal=True)
        self.assertEqual((status, out), (2, ""))
        self.assertIn("missing file operand (the standard input is a terminal)",
                      "".join(text for _, text in chunks))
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

    def test_readable_numbers_are_the_shortest_and_convert_back_to_the_same_hex_text(self):
        # As a jq edit leaves it: a friction of 0.35, a position of a third.
        edited = self.write("edited.json", {"autoClearForces": True, "body": [
            {"type": 2, "position": {"x": 0.35, "y": 1 / 3}, "angle": 1e-45,
             "fixture": [{"friction": 0.35, "circle": {"radius": 0.1}}]}]})
        status, readable, _ = run("convert", "--readable", edited)
        self.assertEqual(status, 0)
        for text in ['"friction" : 0.35', '"x" : 0.35', '"y" : 0.33333334', '"radius" : 0.1',
                     '"angle" : 1e-45']:
            self.assertIn(text, readable)
        self.assertNotIn("0.34999999403953552", readable)
        self.assertIn("0.34999999403953552", run("convert", "--numeric", edited)[1])
        hex_text = run("convert", "--hex", edited)[1]
        self.assertEqual(run("convert", "--hex", stdin=readable.encode()), (0, hex_text, ""))
        # The file and the standard output get the same text.
        self.assertEqual(run("convert", "--readable", edited, self.path("r.json")), (0, "", ""))
        self.assertEqual(self.read("r.json"), readable)

    def test_unreadable_input_leaves_the_output_untouched(self):
        out = self.write("out.json", "precious")
        before = os.stat(out)
        for source in [self.path("nothing.json"), self.write("broken.json", "[1,")]:
            with self.subTest(source=source):
                status, stdout, err = run("convert", source, out)
                self.assertEqual((status, stdout), (1, ""))
                self.assertOneErrorLine(err, "^(worldjson: Could not open file |)" +
                                        re.escape(source) + "[ :]")
                self.assertEqual(self.read("out.json"), "precious")
                self.assertEqual(os.stat(out).st_mtime_ns, before.st_mtime_ns)

    def test_unwritable_output_is_an_error(self):
        world = self.write("w.json", WORLD)
        target = os.path.join(self.dir.name, "no-such-dir", "out.json")
        status, out, err = run("convert", world, target)
        self.assertEqual((status, out), (1, ""))
        self.assertOneErrorLine(
            err, r"^worldjson: Could not open file .* for writing: No such file or directory$")
        # A full standard output, for the world itself and for any command's results.
        for args in [["convert", world, "-"], ["info", world], ["check", world]]:
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                status, _, err = run(*args, stdout=full)
                self.assertEqual(status, 1)
                self.assertOneErrorLine(err, r"^worldjson: Could not write the standard output: "
                                             r"No space left on device$")

    def test_a_closed_pipe_or_the_file_size_limit_is_an_error_not_a_signal(self):
        world = self.write("w.json", WORLD)
        big = self.write("big.json", {"body": [{"type": 0, "position": {"x": i / 4, "y": 0}}
                                               for i in range(5000)]})
        # A reader that is gone: the program says so instead of dying of SIGPIPE.
        process = subprocess.Popen([PROGRAM, "convert", big], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        process.stdout.close()
        err = process.stderr.read().decode()
        process.stderr.close()
        self.assertEqual(process.wait(timeout=60), 1)
        self.assertOneErrorLine(err, r"^worldjson: Could not write the standard output: "
                                     r"Broken pipe$")
        # Beyond the file-size limit, a file and the standard output redirected to one.
        target = self.write("kept.json", "precious")
        status, _, err = run("convert", world, target, file_size_limit=64)
        self.assertEqual(status, 1)
        self.assertOneErrorLine(err, r"^worldjson: Could not write file .*kept\.json: "
                                     r"File too large$")
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["big.json", "kept.json", "w.json"])
        self.assertEqual(self.read("kept.json"), "precious")
        with open(self.path("out"), "wb") as out:
            status, _, err = run("convert", world, stdout=out, file_size_limit=64)
        self.assertEqual(status, 1)
        self.assertOneErrorLine(err, r"^worldjson: Could not write the standard output: "
                                     r"File too large$")

    def test_entries_keep_their_order_and_a_skipped_one_leaves_no_gap(self):
        # Bodies, fixtures and joints in IN's order (gear joints after the others); the
        # skipped body leaves no gap (a reader would stop there) and the joints follow it.
        ball = {"circle": {"radius": 1}}
        gapped = {"autoClearForces": True, "body": [
            {"type": 2, "name": "a", "fixture": [dict(ball, name="a0"), dict(ball, name="a1"),
                                                 dict(ball, name="a2")]},
            {"type": 7},
            {"type": 2, "name": "b", "position": {"x": 3, "y": 0}, "fixture": [ball]},
            {"type": 2, "name": "c", "position": {"x": 6, "y": 0}, "fixture": [ball]}],
            "joint": [{"type": "revolute", "bodyA": 0, "bodyB": 2, "name": "r1"},
                      {"type": "gear", "bodyA": 2, "bodyB": 3, "joint1": 0, "joint2": 1,
                       "ratio": 1, "name": "g"},
                      {"type": "revolute", "bodyA": 2, "bodyB": 3, "name": "r2"}]}
        status, out, err = run("convert", "--numeric", "--plain",
                               self.write("gapped.json", gapped))
        self.assertEqual(status, 0)
        self.assertEqual(len(err.splitlines()), 1, err)
        converted = json.loads(out)
        self.assertEqual([body.get("name") for body in converted["body"]], ["a", "b", "c"])
        self.assertEqual([f.get("name") for f in converted["body"][0]["fixture"]],
                         ["a0", "a1", "a2"])
        self.assertEqual([(j["name"], j["bodyA"], j["bodyB"]) for j in converted["joint"]],
                         [("r1", 0, 1), ("r2", 1, 2), ("g", 1, 2)])
        self.assertEqual((converted["joint"][2]["joint1"], converted["joint"][2]["joint2"]),
                         (0, 1))
        self.assertEqual(run("check", "-", stdin=out.encode())[0], 0)

    def test_a_file_the_library_wrote_converts_to_the_same_text_and_world(self):
        # The example worlds (every joint and shape kind, both float modes) and WORLD.
        examples = os.path.join(os.path.dirname(PROGRAM), "example-worlds")
        worlds = [os.path.join(examples, name) for name in sorted(os.listdir(examples))
                  if name.endswith(".json")] if os.path.isdir(examples) else []
        self.assertTrue(worlds, "the build writes example-worlds beside the tool")
        worlds.append(self.write("w.json", WORLD))
        for world in worlds:
            for mode in ["--hex", "--numeric", "--readable"]:
                for plain in [[], ["--plain"]]:
                    with self.subTest(world=os.path.basename(world), mode=mode, plain=plain):
                        status, once, _ = run("convert", mode, *plain, world)
                        self.assertEqual(status, 0)
                        self.assertEqual(run("convert", mode, *plain, stdin=once.encode()),
                                         (0, once, ""))
                        self.assertEqual(run("diff", world, "-", stdin=once.encode()),
                                         (0, "", ""))
                        if plain:
                            json.loads(once)  # a strict parser reads it

    def test_plain_output_is_the_text_without_its_comments(self):
        world = self.write("w.json", WORLD)
        status, text, _ = run("convert", world)
        status, plain, _ = run("convert", "--plain", world)
        self.assertEqual(status, 0)
        self.assertIn('"type" : 2 //dynamic', text)
        self.assertEqual(plain, re.sub(r" //(static|kinematic|dynamic)$", "", text, flags=re.M))
        self.assertNotIn("//", plain)
        self.assertEqual(run("convert", "--plain", world, self.path("p.json")), (0, "", ""))
        self.assertEqual(self.read("p.json"), plain)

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
            "wheel 0, weld 0, friction 0, rope 0, motor 0)",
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
        self.assertOneErrorLine(err, r"^worldjson: Could not open file .*nothing\.json for "
                                     r"reading: No such file or directory$")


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
    def test_what_the_writer_leaves_out_is_named_and_exits_1(self):
        # The ball passes the coordinate limit within the run, and its joint goes with it.
        world = self.write("w.json", {
            "gravity": {"x": 0, "y": 0},
            "body": [{"name": "ball", "type": 2, "awake": True, "position": {"x": 2000, "y": 0},
                      "linearVelocity": {"x": 100, "y": 0},
                      "fixture": [{"circle": {"radius": 0.5}}]},
                     {"type": 2, "awake": True, "position": {"x": 2000, "y": 0},
                      "linearVelocity": {"x": 100, "y": 0}},
                     {"type": 0, "name": "post"}],
            "joint": [{"type": "weld", "bodyA": 0, "bodyB": 1, "name": "glue"}]})
        for out in [self.path("out.json"), "-"]:
            with self.subTest(out=out):
                status, text, err = run("run", world, "--steps", "60", "--out", out)
                self.assertEqual(status, 1)
                label = "<stdout>" if out == "-" else out
                self.assertEqual(
                    [line for line in err.splitlines() if line.startswith("worldjson: ")], [
                        f'worldjson: {label}: body 0 "ball" left the limits, not written',
                        f'worldjson: {label}: body 1 left the limits, not written',
                        f'worldjson: {label}: joint 0 "glue" joins a body left out, not written',
                        f'worldjson: {label}: 3 entries left out'])
                written = json.loads(re.sub(r"//\w+", "", text if out == "-" else
                                            self.read("out.json")))
                self.assertEqual([body.get("name") for body in written["body"]], ["post"])
        # Within the limits nothing is said.
        status, _, err = run("run", world, "--steps", "1", "--out", self.path("out.json"))
        self.assertEqual(status, 0)
        self.assertNotIn("worldjson: ", err)

    def test_report_names_the_steps_times_bodies_and_contacts(self):
        status, out, err = run("run", self.write("w.json", WORLD), "--steps", "20",
                               "--hz=120", "--velocity-iterations", "4",
                               "--position-iterations", "2")
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out, "^20 steps at 120 Hz \\(4 velocity, 2 position iterations\\)\n"
                              "time per step: median \\d+\\.\\d{3} ms, maximum \\d+\\.\\d{3} ms\n"
                              "bodies: 3, [0-3] awake\n"
                              "contacts: \\d+, \\d+ touching\n$")

    def test_trace_holds_every_kth_step_from_the_start_and_the_last_step(self):
        status, out, _ = run("run", self.write("m.json", MOVING), "--steps", "7", "--every", "3",
                             "--trace", self.path("trace.csv"))
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith("7 steps at 60 Hz"))
        rows = list(csv.reader(io.StringIO(self.read("trace.csv"))))
        self.assertEqual(rows[0], ["step", "body", "name", "x", "y", "angle"])
        self.assertEqual([row[:3] for row in rows[1:]],
                         [[step, body, name] for step in ["0", "3", "6", "7"]
                          for body, name in [("0", "mover, first"), ("1", "post")]])
        # A last step that is a multiple of K comes once.
        run("run", self.path("m.json"), "--steps", "6", "--every", "3",
            "--trace", self.path("six.csv"))
        self.assertEqual([row[0] for row in csv.reader(io.StringIO(self.read("six.csv")))][1::2],
                         ["0", "3", "6"])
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
        mover = after["body"][0]  # FILE's order
        self.assertEqual(mover["name"], "mover, first")
        self.assertAlmostEqual(hex_float(mover["position"]["x"]), 1.0, places=4)
        self.assertAlmostEqual(hex_float(mover["angle"]), 0.5, places=4)
        self.assertEqual(run("run", moving, "--steps", "1", "--out", self.path("o.json"))[0], 0)
        self.assertEqual(run("info", self.path("o.json"))[0], 0)
        # Plain JSON, for any JSON tool.
        status, out, _ = run("run", moving, "--steps", "60", "--out", "-", "--plain")
        self.assertEqual((status, json.loads(out)), (0, after))

    def test_a_body_that_leaves_the_finite_range_ends_the_run_with_exit_1(self):
        # A gear couples a revolute joint of a body without rotational inertia with a prismatic
        # joint held at translation 0: the joints fight and the world turns to NaN.
        blowing = {"autoClearForces": True, "gravity": {"x": 0, "y": -10},
                   "body": [{"type": 0}, {"type": 2}, {"type": 2, "name": "crate"},
                            {"type": 2, "awake": True, "massData-I": 0.16666669}],
                   "joint": [{"type": "revolute", "bodyA": 0, "bodyB": 1},
                             {"type": "prismatic", "bodyA": 3, "bodyB": 2, "enableLimit": True,
                              "anchorA": {"x": 8, "y": 2}, "localAxisA": {"x": 1, "y": 0}},
                             {"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 0, "joint2": 1,
                              "ratio": 2.5}]}
        trace = os.path.join(self.dir.name, "t.csv")
        status, out, err = run("run", self.write("b.json", blowing), "--steps", "1000",
                               "--trace", trace, "--every", "1000")
        self.assertEqual(status, 1)
        self.assertOneErrorLine(err, r'^worldjson: body 2 "crate" left the finite range at '
                                     r'step (\d+)$')
        step = int(re.search(r"at step (\d+)", err).group(1))
        self.assertLess(step, 1000)
        # The report and the trace end at that step.
        self.assertTrue(out.startswith("%d steps at 60 Hz" % step), out)
        with open(trace) as rows:
            self.assertEqual(list(csv.reader(rows))[-1][0], str(step))
        # The same world without the gear runs to the end.
        del blowing["joint"][2]
        self.assertEqual(run("run", self.write("c.json", blowing), "--steps", "1000")[0], 0)

    def test_unwritable_trace_and_out_exit_1(self):
        moving = self.write("m.json", MOVING)
        nowhere = os.path.join(self.dir.name, "no-such-dir", "x")
        for option in ["--trace", "--out"]:
            with self.subTest(option=option):
                status, _, err = run("run", moving, "--steps", "2", option, nowhere)
                self.assertEqual(status, 1)
                self.assertOneErrorLine(err, r"^worldjson: Could not open file .* for writing: "
                                             r"No such file or directory$")

    def test_a_full_disk_leaves_trace_and_out_as_they_were(self):
        # Files may grow to 256 bytes: the trace of 200 steps and the world do not fit.
        moving = self.write("m.json", MOVING)
        for option in ["--trace", "--out"]:
            with self.subTest(option=option):
                target = self.write("kept", "precious")
                status, _, err = run("run", moving, "--steps", "200", option, target,
                                     file_size_limit=256)
                self.assertEqual(status, 1)
                self.assertOneErrorLine(err, r"^worldjson: Could not write file .*kept: "
                                             r"File too large$")
                self.assertEqual(self.read("kept"), "precious")
                self.assertEqual(sorted(os.listdir(self.dir.name)), ["kept", "m.json"])
        # A new file is not left half-written either.
        status, _, _ = run("run", moving, "--steps", "200", "--trace", self.path("new.csv"),
                           file_size_limit=256)
        self.assertEqual(status, 1)
        self.assertFalse(os.path.exists(self.path("new.csv")))
        # Within the limit, a replaced trace keeps its permissions.
        os.chmod(self.path("kept"), 0o640)
        self.assertEqual(run("run", moving, "--steps", "2", "--trace", self.path("kept"))[0], 0)
        self.assertEqual(os.stat(self.path("kept")).st_mode & 0o777, 0o640)
        self.assertTrue(self.read("kept").startswith("step,body"))

    def test_progress_shows_on_a_terminal_at_most_ten_times_a_second(self):
        moving = self.write("m.json", MOVING)
        status, out, chunks = run_on_terminal("run", moving, "--steps", "3000000")
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith("3000000 steps at 60 Hz"), out)
        text = "".join(chunk for _, chunk in chunks)
        updates = re.findall(r"\rworldjson: step (\d+) of 3000000 \((\d+)%\)\x1b\[K", text)
        self.assertGreater(len(updates), 1, text[:200])
        steps = [int(step) for step, _ in updates]
        self.assertEqual(steps, sorted(steps))
        elapsed = chunks[-1][0]
        self.assertLessEqual(len(updates), 10 * elapsed + 1)
        self.assertTrue(text.endswith("\r\x1b[K"), text[-40:])  # erased at the end
        # Not on a pipe.
        self.assertEqual(run("run", moving, "--steps", "300000")[2], "")

    def test_progress_shows_while_a_file_is_read_and_gives_way_to_messages(self):
        status, out, chunks = run_on_terminal("convert", slow_stdin=json.dumps(FLAWED).encode())
        self.assertEqual(status, 0)
        self.assertIn('"circle"', out)
        text = "".join(chunk for _, chunk in chunks).replace("\r\n", "\n")
        self.assertRegex(text, r"^\rworldjson: reading <stdin>, 0\.\d s\x1b\[K")
        update = r"\rworldjson: reading <stdin>, \d+\.\d s\x1b\[K"
        self.assertLessEqual(len(re.findall(update, text)), 10 * chunks[-1][0] + 1)
        # The line is erased before a warning, which keeps a line of its own.
        warnings = [f"worldjson: <stdin>: {m}\n" for m in FLAWED_MESSAGES]
        rest = re.sub(update, "", text)
        self.assertIn("\r\x1b[K" + warnings[0], rest)
        self.assertEqual(rest.replace("\r\x1b[K", ""), "".join(warnings))

    def test_progress_of_a_large_file_counts_its_world_built_and_written(self):
        # 300,000 circles: some 45 MB, a second or so to read and to write.
        body = ('{"type": 2, "position": {"x": %d, "y": 0}, "massData-mass": 1, '
                '"massData-I": 1, "fixture": [{"density": 1, "circle": {"radius": 0.5}}]}')
        big = self.write("big.json", '{"allowSleep": true, "autoClearForces": true, '
                         '"warmStarting": true, "continuousPhysics": true, "body": [' +
                         ", ".join(body % (i % 1000) for i in range(300000)) + "]}")
        copy = self.path("copy.json")
        status, _, chunks = run_on_terminal("convert", big, copy)
        self.assertEqual(status, 0)
        text = "".join(chunk for _, chunk in chunks)
        for verb, path in (("reading", big), ("writing", copy)):
            shown = [int(p) for p in re.findall(
                r"\rworldjson: " + verb + " " + re.escape(path) + r", (\d+)%\x1b\[K", text)]
            self.assertTrue(shown, f"no {verb} percentage in {text[:300]!r}")
            self.assertEqual(shown, sorted(shown), verb)
            self.assertLess(shown[-1], 100, verb)
        self.assertTrue(text.endswith("\r\x1b[K"), text[-40:])  # erased at the end
        self.assertEqual(self.read("copy.json").count('"circle"'), 300000)


class DiffTest(ToolTest):
    def test_equal_worlds_in_other_float_modes_and_layouts_exit_0(self):
        world = self.write("w.json", WORLD)
        self.assertEqual(run("convert", world, self.path("hex.json"))[0], 0)
        self.assertEqual(run("convert", "--numeric", "--plain", self.path("hex.json"),
                             self.path("numeric.json"))[0], 0)
        self.assertEqual(run("diff", world, self.path("hex.json")), (0, "", ""))
        self.assertEqual(run("diff", self.path("hex.json"), self.path("numeric.json")),
                         (0, "", ""))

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
            "gravity.y: -10 -> -9.5",
            "body[0].fixture[0].density: 1 -> 0",
            "body[0].fixture[0].friction: 0.2 -> 0.3",
            "body[1].position.x: 0.5 -> 0",
            "body[2].fixture added at 1",
            "joint[1].bodyA: 0 -> 1 (A's 0 is B's 0)",
            'joint[1].name: "rod" -> ""',
        ])

    def test_entries_pair_by_name_and_a_move_is_one_line(self):
        def body(name, x):
            entry = {"type": 2, "position": {"x": x, "y": 0},
                     "fixture": [{"circle": {"radius": 0.5}}]}
            if name:
                entry["name"] = name
            return entry
        bodies = [body("", 0), body("wheel", 1), body("", 2), body("lid", 3), body("crate", 4)]
        a = {"body": bodies, "joint": [{"type": "distance", "bodyA": 4, "bodyB": 1,
                                        "length": 3, "name": "rod"}]}
        # crate from 4 to 2: the joint's indices follow it and it is still the same joint.
        moved = [bodies[0], bodies[1], bodies[4], bodies[2], bodies[3]]
        b = {"body": moved, "joint": [{"type": "distance", "bodyA": 2, "bodyB": 1,
                                       "length": 3, "name": "rod"}]}
        pa, pb = self.write("a.json", a), self.write("b.json", b)
        self.assertEqual(run("diff", pa, pb), (1, 'body "crate" moved from 4 to 2\n', ""))
        # Swapped names are two moves; a joint to another body is a change of the joint.
        swapped = [bodies[0], bodies[3], bodies[2], bodies[1], bodies[4]]
        b["body"], b["joint"][0]["bodyB"] = swapped, 1
        b["joint"][0]["bodyA"] = 4
        self.assertEqual(run("diff", pa, self.write("b.json", b))[1].splitlines(), [
            'body "wheel" moved from 1 to 3', 'body "lid" moved from 3 to 1',
            "joint[0].bodyB: 1 -> 1 (A's 1 is B's 3)"])
        # Entries of one file only, named or not, with their kind and place.
        b = {"body": [body("", 0), body("wheel", 1), body("lid", 3), body("new", 5),
                      body("crate", 4)],
             "joint": []}
        b["body"][1]["fixture"].append({"name": "rim", "circle": {"radius": 0.1}})
        self.assertEqual(run("diff", pa, self.write("b.json", b))[1].splitlines(), [
            "body removed from 2",
            'body "new" added at 3',
            'body[1].fixture "rim" added at 1',
            'joint "rod" removed from 0'])

    def test_unnamed_entries_align_as_a_sequence(self):
        def ball(x, fixtures=1):
            return {"type": 2, "position": {"x": x, "y": 0},
                    "fixture": [{"circle": {"radius": 0.5 + f}} for f in range(fixtures)]}
        def rod(a, b):
            return {"type": "distance", "bodyA": a, "bodyB": b, "length": 1}
        world = {"body": [ball(x, 2) for x in range(6)],
                 "joint": [rod(0, 1), rod(1, 2), rod(2, 3), rod(4, 5)]}
        def changed(edit):
            copy = json.loads(json.dumps(world))
            edit(copy)
            return copy
        def shift(copy, by):  # the joints keep their bodies when a body is added in front
            for joint in copy["joint"]:
                joint["bodyA"] += by
                joint["bodyB"] += by
        cases = [
            ("a body added in front", lambda w: (w["body"].insert(0, ball(9)), shift(w, 1)),
             ["body added at 0"]),
            ("the first body removed", lambda w: (w["body"].pop(0), w["joint"].pop(0),
                                                  shift(w, -1)),
             ["body removed from 0", "joint removed from 0"]),
            ("the first joint removed", lambda w: w["joint"].pop(0), ["joint removed from 0"]),
            ("a body moved to the end",
             lambda w: (w["body"].append(w["body"].pop(3)),
                        w["joint"].__setitem__(2, rod(2, 5)),
                        w["joint"].__setitem__(3, rod(3, 4))),
             ["body moved from 3 to 5"]),
            ("a fixture added in front", lambda w: w["body"][2]["fixture"].insert(
                0, {"circle": {"radius": 7}}), ["body[2].fixture added at 0"]),
            ("one body changed", lambda w: w["body"][4]["position"].update(y=1),
             ["body[4].position.y: 0 -> 1"]),
        ]
        a = self.write("a.json", world)
        for name, edit, expected in cases:
            with self.subTest(name):
                b = self.write("b.json", changed(edit))
                self.assertEqual(run("diff", a, b)[1].splitlines(), expected)

    def test_a_skipped_entry_shifts_no_pair(self):
        # The skipped body and joint are in neither world: the file equals its conversion.
        def ball(x):
            return {"type": 0, "position": {"x": x, "y": 0},
                    "fixture": [{"circle": {"radius": 0.5}}]}
        joint = {"type": "distance", "bodyA": 0, "bodyB": 2, "length": 2}
        world = self.write("w.json", {"body": [ball(0), {"type": 9}, ball(2), ball(4)],
                                      "joint": [dict(joint, bodyB=7), joint,
                                                dict(joint, bodyA=2, bodyB=3)]})
        status, converted, err = run("convert", world)
        self.assertEqual((status, len(err.splitlines())), (0, 2), err)
        status, out, _ = run("diff", world, "-", stdin=converted.encode())
        self.assertEqual((status, out), (0, ""))

    def test_a_changed_polygon_vertex_is_named_by_its_index(self):
        # The reader starts a polygon at its rightmost lowest point: moving vertex 1 right makes
        # it the start of B's polygon, and the comparison still starts where A's does.
        def square(x1):
            return {"body": [{"type": 0, "fixture": [{"polygon": {"vertices": {
                "x": [1, x1, 0, 0], "y": [0, 1, 1, 0]}}}]}]}
        a, b = self.write("a.json", square(1)), self.write("b.json", square(2))
        self.assertEqual(run("diff", a, b), (
            1, "body[0].fixture[0].polygon.vertices.x[1]: 1 -> 2\n", ""))

    def test_json_output_holds_each_difference(self):
        changed = json.loads(json.dumps(WORLD))
        changed["body"][0]["fixture"][0]["friction"] = 0.3
        changed["body"][0]["position"] = {"x": 1, "y": 0}
        changed["body"][2]["type"] = 1  # a type, which the writer's text follows by a comment
        del changed["joint"][1]
        status, out, err = run("diff", "--json", self.write("a.json", WORLD),
                               self.write("b.json", changed))
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(json.loads(out), {"version": 1, "equal": False, "differences": [
            {"change": "changed", "path": "body[0].position.x", "a": 0, "b": 1, "detail": None},
            {"change": "changed", "path": "body[0].fixture[0].friction", "a": 0.2, "b": 0.3,
             "detail": None},
            {"change": "changed", "path": "body[2].type", "a": 0, "b": 1, "detail": None},
            {"change": "removed", "entry": "joint", "in": None, "name": "rod",
             "from": 1, "to": None}]})
        self.assertEqual(json.loads(run("diff", "--json", self.path("a.json"),
                                        self.path("a.json"))[1]),
                         {"version": 1, "equal": True, "differences": []})

    def test_results_that_cannot_be_written_exit_2(self):
        changed = dict(WORLD, gravity={"x": 0, "y": -9})
        a, b = self.write("a.json", WORLD), self.write("b.json", changed)
        for args in [[a, b], ["--json", a, b]]:
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                status, _, err = run("diff", *args, stdout=full)
                self.assertEqual(status, 2)
                self.assertOneErrorLine(err, r"^worldjson: Could not write the standard output: "
                                             r"No space left on device$")

    def test_a_one_sided_edge_differs_from_a_two_sided_one_in_its_flags(self):
        edge = {"vertex1": {"x": -5, "y": 0}, "vertex2": {"x": 5, "y": 0}}
        one_sided = dict(edge, hasVertex0=True, hasVertex3=True, oneSided=True,
                         vertex0={"x": -6, "y": 0}, vertex3={"x": 6, "y": 0})
        a = self.write("a.json", {"body": [{"fixture": [{"edge": one_sided}]}]})
        b = self.write("b.json", {"body": [{"fixture": [{"edge": edge}]}]})
        self.assertEqual(run("diff", a, b)[1].splitlines(), [
            "body[0].fixture[0].edge.hasVertex0: true -> false",
            "body[0].fixture[0].edge.hasVertex3: true -> false",
            "body[0].fixture[0].edge.oneSided: true -> false",
            "body[0].fixture[0].edge.vertex0: {...} -> (none)",
            "body[0].fixture[0].edge.vertex3: {...} -> (none)",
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
        self.assertOneErrorLine(err, r"^worldjson: Could not open file .*nothing\.json for "
                                     r"reading: No such file or directory$")
        status, out, _ = run("diff", "-", world, stdin=open(world, "rb").read())
        self.assertEqual((status, out), (0, ""))



class SendTest(ToolTest):
    """worldjson send against a receiver on loopback that reads the stream as a testbed does."""

    def receive(self, listener, messages):
        connection, _ = listener.accept()
        with connection:
            data = b""
            while chunk := connection.recv(65536):
                data += chunk
        while len(data) >= 12:
            magic, version, kind, length = struct.unpack("<4sBBxxI", data[:12])
            messages.append((magic, version, kind, data[12:12 + length]))
            data = data[12 + length:]

    def test_the_world_goes_first_then_its_bodies_states_each_step(self):
        world = self.write("w.json", WORLD)
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            listener.settimeout(30)
            port = listener.getsockname()[1]
            messages = []
            reader = threading.Thread(target=self.receive, args=(listener, messages))
            reader.start()
            status, out, err = run("send", world, "--port", str(port), "--steps", "5")
            reader.join(30)
        self.assertEqual((status, err), (0, ""))
        # A frame is dropped only while the one before is still going out (a loaded machine).
        report = re.fullmatch(rf"5 steps at 60 Hz to 127\.0\.0\.1:{port}: (\d+) frames? sent, "
                              r"(\d+) dropped\n", out)
        self.assertIsNotNone(report, out)
        sent, dropped = int(report[1]), int(report[2])
        self.assertEqual((sent + dropped, len(messages)), (6, sent))
        self.assertGreater(sent, 1)
        self.assertEqual([(m, v, k) for m, v, k, _ in messages],
                         [(b"WJLK", 1, 1)] + [(b"WJLK", 1, 2)] * (sent - 1))
        sent = json.loads(messages[0][3])
        self.assertEqual(len(sent["body"]), 3)
        self.assertEqual(sent["body"][0]["name"], "ball")
        for _, _, _, payload in messages[1:]:
            self.assertEqual(struct.unpack("<I", payload[:4])[0], 3)
            self.assertEqual(len(payload), 4 + 3 * 25)
        # The ball falls: its y goes down from state to state.
        heights = [struct.unpack("<f", payload[8:12])[0] for _, _, _, payload in messages[1:]]
        self.assertEqual(heights, sorted(heights, reverse=True))
        self.assertLess(heights[-1], 0)

    def test_without_a_testbed_it_steps_on_and_exits_1(self):
        world = self.write("w.json", WORLD)
        with socket.socket() as unused:
            unused.bind(("127.0.0.1", 0))
            port = unused.getsockname()[1]  # nobody listens on it
        status, out, err = run("send", world, "--port", str(port), "--steps", "3", "--wait", "0")
        self.assertEqual(status, 1)
        self.assertIn("0 frames sent", out)
        self.assertEqual(err.splitlines(), [
            f"worldjson: no testbed at 127.0.0.1:{port} yet; stepping on",
            f"worldjson: no testbed at 127.0.0.1:{port} took a frame"])

    def test_bad_options_exit_2(self):
        world = self.write("w.json", WORLD)
        for args, message in [(["--port", "0"], r"--port wants an integer from 1"),
                              (["--port", "65536"], r"--port wants an integer from 1"),
                              (["--hz", "4"], r"--hz wants"),
                              (["--wait", "-1"], r"--wait wants"),
                              (["--host", ""], r"--host needs a host name")]:
            with self.subTest(args=args):
                status, _, err = run("send", world, *args)
                self.assertEqual(status, 2)
                self.assertRegex(err.splitlines()[0], message)


class RepeatedMessagesTest(ToolTest):
    def test_a_run_of_one_kind_on_standard_error_shows_three_and_counts_the_rest(self):
        far = [{"type": 2, "position": {"x": 3000 + i, "y": 0},
                "fixture": [{"circle": {"radius": 1}}]} for i in range(1200)]
        world = self.write("w.json", {"body": far + [{"type": 0, "name": "post"}]})
        status, out, err = run("info", world)
        self.assertEqual(status, 0)
        self.assertIn("bodies: 1 ", out)
        self.assertEqual(err.splitlines(), [
            f'worldjson: {world}: body 0: "position" 3000 is outside -2048 to 2048, body skipped',
            f'worldjson: {world}: body 1: "position" 3001 is outside -2048 to 2048, body skipped',
            f'worldjson: {world}: body 2: "position" 3002 is outside -2048 to 2048, body skipped',
            f'worldjson: ... and 1,197 more like "{world}: body 3: "position" 3003 is outside '
            f'-2048 to 2048, body skipped"'])


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
