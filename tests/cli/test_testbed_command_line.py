"""The testbed's command line: --help and --version answer without a display, and options that
are neither the testbed's nor freeglut's are usage errors, not world files."""

import os
import subprocess
import sys
import unittest

TESTBED = sys.argv.pop(1) if len(sys.argv) > 1 else "build/testbed"


def run(*args):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    return subprocess.run([TESTBED, *args], capture_output=True, text=True, env=env, timeout=30)


class CommandLine(unittest.TestCase):
    def test_help_lists_every_option_on_stdout_without_a_display(self):
        for args in (["--help"], ["--record", "a.run", "--help"]):
            result = run(*args)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, "")
            for word in ("--record", "--replay", "--headless", "-geometry", "--listen", "--notes",
                         "PATH", "--version"):
                self.assertIn(word, result.stdout)

    def test_version_names_the_testbed_and_box2d(self):
        result = run("--version")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"^testbed \d+\.\d+\nBox2D 2\.4\.\d+\n$")

    def test_bad_command_lines_are_usage_errors_that_name_the_problem(self):
        cases = [
            (["--bogus"], "unknown option '--bogus'"),
            (["worlds", "-x"], "unknown option '-x'"),
            (["-geometry", "640x480", "--helpme"], "unknown option '--helpme'"),
            (["--record"], "--record needs a FILE"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertIn(message, result.stderr.splitlines()[0])
                self.assertIn("usage: testbed", result.stderr)


if __name__ == "__main__":
    unittest.main()
