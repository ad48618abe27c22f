"""Long work in the real window: opening a world file of some 50 MB shows a line with the file
and the percentage while the panel waits, and Esc during it cancels the open (the program goes
on and says so); the file opens in full when asked again. While a run is recorded, Esc does not
cancel the open, and the recording replays."""
import os
import signal
import subprocess
import sys
import tempfile
import time

import winlib

BODIES = 250000


def big_world(path):
    """Boxes in rows: some 50 MB of JSON, about a second to build."""
    body = ('{"type": 2, "position": {"x": %d, "y": %d}, "massData-mass": 1, "massData-I": 1, '
            '"fixture": [{"density": 1, "polygon": {"vertices": '
            '{"x": [-0.4, 0.4, 0.4, -0.4], "y": [-0.4, -0.4, 0.4, 0.4]}}}]}')
    with open(path, "w") as f:
        f.write('{"allowSleep": true, "autoClearForces": true, "warmStarting": true, '
                '"continuousPhysics": true, "body": [' +
                ", ".join(body % (i % 500, i // 500) for i in range(BODIES)) + "]}")


def panel_blank(shot):
    """The panel is not drawn: the progress frame is on screen."""
    left = shot.width - winlib.PANEL_WIDTH
    return shot.count(left, 0, shot.width, shot.height,
                      lambda p: not winlib.is_background(p)) == 0


def main():
    testbed = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "a-small.json"), "w") as f:
            f.write('{"body": [{"type": 0}]}')
        big_world(os.path.join(folder, "b-big.json"))
        assert os.path.getsize(os.path.join(folder, "b-big.json")) > 20 << 20
        output = os.path.join(folder, "output.txt")
        with open(output, "w") as out, winlib.Testbed(testbed, args=[folder], stdout=out) as tb:
            tb.key("bracketright")  # to b-big.json
            shot = tb.wait_for(panel_blank, "the progress line over a waiting window")
            # One line at the title's place, and nothing else of the scene.
            lines = winlib.text_lines(shot, right=shot.width - winlib.PANEL_WIDTH)
            winlib.check(lines == 1, f"text lines {lines}", shot, "progress")
            # Esc reaches the window while the open is held, so that it cannot end first.
            tb.process.send_signal(signal.SIGSTOP)
            tb.key("Escape")
            tb.process.send_signal(signal.SIGCONT)
            tb.wait_for(lambda s: not panel_blank(s), "the panel back after Esc")
            assert tb.alive(), "Esc during the open quit the program"
            deadline = time.monotonic() + winlib.WAIT_LIMIT
            while "Opening cancelled: " not in open(output).read():
                assert time.monotonic() < deadline, open(output).read()[-500:]
                time.sleep(0.1)
            # Opened again, to its end this time.
            tb.key("r")
            tb.wait_for(panel_blank, "the progress line of the second open")
            tb.wait_for(lambda s: not panel_blank(s), "the end of the second open",
                        limit=4 * winlib.WAIT_LIMIT)
            assert open(output).read().count("Opening cancelled: ") == 1, open(output).read()
            tb.key("Escape")
            assert tb.wait_exit() == 0
        check_recorded_open(testbed, folder)
    print("progress: a large open shows its line, Esc cancels it, r opens it again; "
          "not while recording")


def check_recorded_open(testbed, folder):
    record = os.path.join(folder, "open.run")
    output = os.path.join(folder, "recorded.txt")
    with open(output, "w") as out, \
            winlib.Testbed(testbed, args=["--record", record, folder], stdout=out) as tb:
        tb.key("bracketright")
        tb.wait_for(panel_blank, "the progress line while recording")
        tb.process.send_signal(signal.SIGSTOP)
        tb.key("Escape")
        tb.process.send_signal(signal.SIGCONT)
        tb.wait_for(lambda s: not panel_blank(s), "the end of the open",
                    limit=4 * winlib.WAIT_LIMIT)
        assert tb.alive(), "Esc during the open quit the program"
        tb.key("Escape")
        assert tb.wait_exit() == 0
    assert "Opening cancelled" not in open(output).read(), open(output).read()[-500:]
    result = subprocess.run([testbed, "--replay", record, "--headless"], capture_output=True,
                            text=True, timeout=120)
    assert result.returncode == 0, result.stdout[-1000:]


if __name__ == "__main__":
    main()
