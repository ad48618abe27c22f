"""Recorded runs in the real window: --record keeps a run of keys, a drag, a bomb and panel
buttons until Esc, and the file replays headless with every digest matching; the panel's
"Record" toggle records part of a run that began before it into a new file, which replays in a
fresh process; --replay plays a run in the window and then goes on live."""
import glob
import os
import subprocess
import sys
import tempfile
import time

import winlib


def replay_headless(testbed, path):
    result = subprocess.run([testbed, "--replay", path, "--headless"], capture_output=True,
                            text=True, timeout=120)
    assert result.returncode == 0, f"headless replay of {path}: {result.stdout}{result.stderr}"
    assert "digests match" in result.stdout, result.stdout
    return result.stdout


def drive(tb, layout):
    """Keys, a slingshot bomb, a drag of the car and two panel buttons."""
    tb.key_down("a")
    tb.wait_frames(0.5)
    tb.key_up("a")
    tb.key("space", "4")
    tb.key_down("d")
    tb.wait_frames(0.4)
    tb.key_up("d")
    cx, cy = tb.scene_center()
    tb.drag((cx + 150, cy - 120), (cx + 100, cy - 40), modifier="shift", hold=0.1)
    tb.drag((cx, cy), (cx, cy - 80), hold=0.3)
    tb.click_control(layout, "Single Step")
    tb.wait_frames(0.2)
    tb.click_control(layout, "Pause")
    tb.wait_frames(0.5)


def check_record_option(testbed, folder):
    path = os.path.join(folder, "option.run")
    with winlib.Testbed(testbed, args=("--record", path)) as tb:
        layout = winlib.panel_layout(tb.screenshot())
        drive(tb, layout)
        tb.key("Escape")
        assert tb.wait_exit() == 0
    text = open(path).read()
    for line in ("\n0 ", " key 97 0\n", " keyup 97 0\n", " button 0 0 ", " panel Single Step\n",
                 " digest ", "\nend "):
        assert line in text, f"{line!r} not in the recording"
    assert not glob.glob(path + ".*"), "the recording's part file is left"
    replay_headless(testbed, path)


def check_record_toggle(testbed, folder):
    """Recording starts in the middle of the run and stops by the toggle."""
    with winlib.Testbed(testbed, args=(folder,)) as tb:
        layout = winlib.panel_layout(tb.screenshot())
        tb.key_down("a")
        tb.wait_frames(0.6)
        tb.key("space")
        tb.click_control(layout, "Record")
        tb.wait_frames(0.8)
        tb.key_up("a")
        tb.key("d", "4")
        tb.wait_frames(0.8)
        tb.click_control(layout, "Record")
        deadline = time.monotonic() + 10
        while not glob.glob(os.path.join(folder, "*.run")) and time.monotonic() < deadline:
            time.sleep(0.1)
        tb.key("Escape")
        assert tb.wait_exit() == 0
    runs = glob.glob(os.path.join(folder, "*.run"))
    assert len(runs) == 1, f"recordings in {folder}: {os.listdir(folder)}"
    assert os.path.basename(runs[0]).startswith("physics-driven-particles_"), runs[0]
    text = open(runs[0]).read()
    assert " record\n" in text, "no mark where the recording began"
    replay_headless(testbed, runs[0])
    return runs[0]


def check_window_replay(testbed, path):
    """The run plays in the window, then the program goes on live: a key after the replay
    reaches the test (p pauses it)."""
    with winlib.Testbed(testbed, args=("--replay", path), stdout=subprocess.PIPE) as tb:
        line = tb.process.stdout.readline().decode()
        while line and "frames replayed" not in line:
            line = tb.process.stdout.readline().decode()
        assert "digests match" in line, f"window replay: {line!r}"
        tb.key("p")
        tb.wait_for(lambda shot: winlib.is_pause_line(shot), "the pause line after the replay")
        tb.key("Escape")
        assert tb.wait_exit() == 0


def main():
    testbed = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        check_record_option(testbed, folder)
    with tempfile.TemporaryDirectory() as folder:
        recorded = check_record_toggle(testbed, folder)
        check_window_replay(testbed, recorded)
    print("recording: --record and the toggle write runs that replay headless and in the window")


if __name__ == "__main__":
    main()
