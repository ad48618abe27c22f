"""Recorded runs in the real window: --record keeps a run of keys, a drag, a bomb and panel
buttons until Esc, and the file replays headless with every digest matching; the panel's
"Record" toggle records part of a run that began before it into a new file, which replays in a
fresh process; --replay plays a run in the window and then goes on live: a run recorded after
it replays headless, and a world file's world is handed over as the replay left it."""
import glob
import json
import os
import shutil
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


def wait_for_replay_end(tb):
    line = tb.process.stdout.readline().decode()
    while line and "frames replayed" not in line:
        line = tb.process.stdout.readline().decode()
    assert "digests match" in line, f"window replay: {line!r}"


def wait_for_file(pattern):
    deadline = time.monotonic() + winlib.WAIT_LIMIT
    while not glob.glob(pattern) and time.monotonic() < deadline:
        time.sleep(0.1)
    return glob.glob(pattern)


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
        runs = wait_for_file(os.path.join(folder, "*.run"))
        tb.key("Escape")
        assert tb.wait_exit() == 0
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
        wait_for_replay_end(tb)
        tb.key("p")
        tb.wait_for(lambda shot: winlib.is_pause_line(shot), "the pause line after the replay")
        tb.key("Escape")
        assert tb.wait_exit() == 0


def check_record_after_window_replay(testbed, folder):
    """A committed run with a restart by key is replayed in the window; once it hands over, the
    panel's "Record" records the run that follows, whose lead-in is the replayed part since the
    restart: that recording replays headless."""
    committed = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "replays",
                             "particles-driving.run")
    shutil.copy(committed, folder)
    with winlib.Testbed(testbed, args=("--replay", "particles-driving.run"), cwd=folder,
                        stdout=subprocess.PIPE) as tb:
        wait_for_replay_end(tb)
        layout = winlib.panel_layout(tb.screenshot())
        tb.click_control(layout, "Record")
        tb.key_down("a")
        tb.wait_frames(0.8)
        tb.key_up("a")
        tb.click_control(layout, "Record")
        runs = wait_for_file(os.path.join(folder, "physics-driven-particles_*.run"))
        tb.key("Escape")
        assert tb.wait_exit() == 0
    assert len(runs) == 1, f"recordings in {folder}: {os.listdir(folder)}"
    assert " record\n" in open(runs[0]).read(), "no mark where the recording began"
    replay_headless(testbed, runs[0])


def falling_boxes():
    """Boxes above a ground, which they reach within a second."""
    ground = {"type": 0, "fixture": [{"edge": {"vertex1": {"x": -20, "y": 0},
                                               "vertex2": {"x": 20, "y": 0}}}]}
    square = {"vertices": {"x": [-1, 1, 1, -1], "y": [-1, -1, 1, 1]}}
    boxes = [{"type": 2, "position": {"x": x, "y": 6}, "awake": True, "massData-mass": 4,
              "massData-I": 2.5, "fixture": [{"density": 1, "polygon": square}]}
             for x in (-6, 0, 6)]
    return {"gravity": {"x": 0, "y": -10}, "allowSleep": True, "autoClearForces": True,
            "warmStarting": True, "continuousPhysics": True, "body": [ground] + boxes}


def check_window_replay_hands_over(testbed, folder):
    """A run of a world file given by a relative path, recorded while the boxes fall and then
    paused, is replayed in the window where that path names the file: the paused world stays as
    the replay left it (it is not read again from the file, which Ctrl+R does)."""
    os.mkdir(os.path.join(folder, "w"))
    with open(os.path.join(folder, "w", "boxes.json"), "w") as f:
        json.dump(falling_boxes(), f)
    with winlib.Testbed(testbed, args=("--record", "boxes.run", "w/boxes.json"),
                        cwd=folder) as tb:
        tb.wait_frames(1.5)
        tb.key("p")
        # Under the title and the world file's key hints.
        tb.wait_for(lambda shot: winlib.is_pause_line(shot, winlib.TITLE_Y + 2 * winlib.LINE_STEP),
                    "the pause line")
        tb.key("Escape")
        assert tb.wait_exit() == 0
    assert "\nrow w/boxes.json\n" in open(os.path.join(folder, "boxes.run")).read()
    with winlib.Testbed(testbed, args=("--replay", "boxes.run"), cwd=folder,
                        stdout=subprocess.PIPE) as tb:
        wait_for_replay_end(tb)
        left, top, right, bottom = tb.scene_rect()
        # Between the text lines at the top and the status line at the bottom.
        scene = (left, top + 4 * winlib.LINE_STEP, right, bottom - 2 * winlib.LINE_STEP)
        time.sleep(1.5)  # three looks at the file
        handed_over = tb.screenshot().crop(*scene)
        # The boxes back where the file has them: thousands of pixels, not a highlight's few.
        tb.key("ctrl+r")
        tb.wait_for(lambda shot: shot.crop(*scene).differing(handed_over) > 1000,
                    "the boxes back where the file has them after Ctrl+R")
        tb.key("Escape")
        assert tb.wait_exit() == 0


def main():
    testbed = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        check_record_option(testbed, folder)
    with tempfile.TemporaryDirectory() as folder:
        recorded = check_record_toggle(testbed, folder)
        check_window_replay(testbed, recorded)
    with tempfile.TemporaryDirectory() as folder:
        check_record_after_window_replay(testbed, folder)
    with tempfile.TemporaryDirectory() as folder:
        check_window_replay_hands_over(testbed, folder)
    print("recording: --record and the toggle write runs that replay headless and in the window; "
          "after a window replay, a new recording replays and the world is handed over")


if __name__ == "__main__":
    main()
