"""A long headless replay: its progress on a terminal, nothing of it elsewhere.

    python3 tests/cli/test_headless_replay.py build/testbed
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None


class HeadlessReplayTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.run_file = os.path.join(self.dir.name, "long.run")
        with open(self.run_file, "w") as file:
            file.write("testbed-recording 1\nend 400000\n")

    def test_progress_shows_on_a_terminal_and_is_erased(self):
        master, slave = pty.openpty()
        process = subprocess.Popen([PROGRAM, "--replay", self.run_file, "--headless"],
                                   stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        shown = b""
        while select.select([master], [], [], 120)[0]:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the program closed its end
                break
            if not chunk:
                break
            shown += chunk
        os.close(master)
        out = process.stdout.read().decode()
        process.stdout.close()
        self.assertEqual(process.wait(timeout=120), 0)
        self.assertEqual(out, self.run_file + ": 400000 frames replayed, 0 digests match\n")
        lines = shown.decode().split("\r")[1:]
        self.assertGreater(len(lines), 1, shown)
        for line in lines[:-1]:
            self.assertRegex(line, r"^%s: frame \d+ of 400000 \(\d+%%\)\x1b\[K$" %
                             self.run_file)
        self.assertEqual(lines[-1], "\x1b[K")  # erased at the end

    def test_no_progress_when_the_standard_error_is_no_terminal(self):
        result = subprocess.run([PROGRAM, "--replay", self.run_file, "--headless"],
                                capture_output=True, timeout=120)
        self.assertEqual((result.returncode, result.stderr), (0, b""))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
