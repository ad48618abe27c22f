"""A running program's world in the real window: `testbed --listen PORT` gets a row for a
program that streams 1,000 boxes and shows them moving; a peer that sends bytes that are
not the protocol, and one that announces a message over the limit, are closed with a line on
screen while the testbed and the program go on; the program ends well (exit 0) after the testbed
is killed in the middle of the stream; a second testbed on the same port says it cannot
listen; a second back on the timeline holds an earlier picture until resumed. A live session
recorded with the panel's "Record" replays, headless and in the window, to the same digests
with no program connected.

    test_live_link.py TESTBED [PROGRAM [ARG...]]

Without PROGRAM, the program is "worldjson send" (beside TESTBED) on a world of 1,000 boxes that
this test writes; a PROGRAM is run with the port as its last argument and must end by itself."""
import glob
import json
import os
import random
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

import winlib

BOXES = 1000


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def boxes_world(count=BOXES):
    """1,000 dynamic boxes of 0.8 m in a grid of 40 by 25, each moving, inside four static walls
    without gravity, friction or loss: they never come to rest."""
    def box(cx, cy, hx, hy):
        return {"polygon": {"vertices": {"x": [cx - hx, cx + hx, cx + hx, cx - hx],
                                         "y": [cy - hy, cy - hy, cy + hy, cy + hy]}}}
    walls = [box(0, -1, 31, 1), box(0, 41, 31, 1), box(-31, 20, 1, 22), box(31, 20, 1, 22)]
    bodies = [{"type": 0, "fixture": [{"restitution": 1, **wall} for wall in walls]}]
    rng = random.Random(37)
    for i in range(count):
        bodies.append({"type": 2, "awake": True,
                       "position": {"x": -19.5 + i % 40, "y": 4 + 1.2 * (i // 40)},
                       "linearVelocity": {"x": rng.uniform(-5, 5), "y": rng.uniform(-5, 5)},
                       "fixture": [{"density": 1, "restitution": 1, **box(0, 0, 0.4, 0.4)}]})
    return {"gravity": {"x": 0, "y": 0}, "allowSleep": False, "autoClearForces": True,
            "warmStarting": True, "continuousPhysics": True, "body": bodies}


def drawn(shot):
    """Pixels of the scene that are neither background nor text."""
    left, top, right, bottom = 0, 40, shot.width - winlib.PANEL_WIDTH, shot.height - 40
    return shot.count(left, top, right, bottom,
                      lambda p: not winlib.is_background(p) and not winlib.is_text(p))


def wait_line(path, text, process, seen=0, limit=winlib.WAIT_LIMIT):
    """Waits for the line after the first `seen` holding `text` in the file `path` (the
    testbed's output) and returns it."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        with open(path) as f:
            lines = [line.strip() for line in f if text in line]
        if len(lines) > seen:
            return lines[seen]
        winlib.check(process.poll() is None, f"the testbed ended while waiting for {text!r}")
        time.sleep(0.05)
    with open(path) as f:
        raise AssertionError(f"no line with {text!r} within {limit} s; the testbed said:\n" +
                             f.read())


def check_recorded_session(testbed, folder):
    """"Record" checked while a program streams, unchecked a moment later: the file holds what
    the live row received, and replays with no program connected, headless and in the window,
    every digest matching; the window replay shows the boxes."""
    port = free_port()
    world = os.path.join(folder, "boxes.json")
    with open(world, "w") as f:
        json.dump(boxes_world(200), f)
    tool = os.path.join(os.path.dirname(os.path.abspath(testbed)), "worldjson")
    output = os.path.join(folder, "testbed.out")
    with open(output, "w") as out, \
            winlib.Testbed(testbed, args=["--listen", str(port)], cwd=folder, stdout=out) as tb:
        wait_line(output, f"listening for programs on 127.0.0.1:{port}", tb.process)
        before = tb.screenshot()
        sender = subprocess.Popen([tool, "send", world, "--port", str(port), "--steps", "3600"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_line(output, f"live: 127.0.0.1:{port}: 127.0.0.1:", tb.process)
            tb.wait_for(lambda s: drawn(s) > 5000 and s.differing(before) > 5000,
                        "the program's boxes")
            layout = winlib.panel_layout(tb.screenshot())
            tb.click_control(layout, "Record")
            tb.wait_frames(2.0)
            tb.click_control(layout, "Record")
            wait_line(output, "Recorded ", tb.process)
        finally:
            sender.kill()
            sender.wait()
        tb.key("Escape")
        winlib.check(tb.wait_exit() == 0, "the testbed did not end on Esc")
    runs = glob.glob(os.path.join(folder, "*.run"))
    winlib.check(len(runs) == 1, f"recordings in {folder}: {os.listdir(folder)}")
    with open(runs[0]) as f:
        text = f.read()
    winlib.check(f" received live: 127.0.0.1:{port}\n" in text and " digest " in text,
                 f"the recording holds no received frames: {text[:300]!r}")

    replay = subprocess.run([testbed, "--replay", runs[0], "--headless"], capture_output=True,
                            text=True, timeout=120, cwd=folder)
    winlib.check(replay.returncode == 0 and "digests match" in replay.stdout,
                 f"headless replay: {replay.returncode} {replay.stdout}{replay.stderr}")
    with winlib.Testbed(testbed, args=("--replay", runs[0]), cwd=folder,
                        stdout=subprocess.PIPE) as tb:
        line = tb.process.stdout.readline().decode()
        while line and "frames replayed" not in line:
            line = tb.process.stdout.readline().decode()
        winlib.check("digests match" in line, f"window replay: {line!r}")
        tb.wait_for(lambda s: drawn(s) > 5000, "the replayed boxes")
        tb.key("Escape")
        winlib.check(tb.wait_exit() == 0, "the testbed did not end on Esc after the replay")


def main():
    testbed = sys.argv[1]
    if len(sys.argv) == 2:
        with tempfile.TemporaryDirectory() as folder:
            check_recorded_session(testbed, folder)
    with tempfile.TemporaryDirectory() as folder:
        port = free_port()
        if len(sys.argv) > 2:
            program = [*sys.argv[2:], str(port)]
        else:
            world = os.path.join(folder, "boxes.json")
            with open(world, "w") as f:
                json.dump(boxes_world(), f)
            tool = os.path.join(os.path.dirname(os.path.abspath(testbed)), "worldjson")
            program = [tool, "send", world, "--port", str(port), "--steps", "900"]
        output = os.path.join(folder, "testbed.out")
        with open(output, "w") as out, \
                winlib.Testbed(testbed, args=["--listen", str(port)], cwd=folder,
                               stdout=out) as tb:
            wait_line(output, f"listening for programs on 127.0.0.1:{port}", tb.process)
            # A second testbed cannot listen on the same port: it says so and ends.
            second = subprocess.run([testbed, "--listen", str(port)], capture_output=True,
                                    text=True, timeout=30, cwd=folder)
            winlib.check(second.returncode == 1 and
                         f"cannot listen on 127.0.0.1:{port}: Address already in use"
                         in second.stderr, f"a second listener: {second.returncode} "
                                           f"{second.stderr!r}")
            before = tb.screenshot()
            sender = subprocess.Popen(program, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      text=True)
            try:
                wait_line(output, f"live: 127.0.0.1:{port}: 127.0.0.1:", tb.process)
                # The live row runs and its 1,000 boxes fill the fitted view, falling.
                shot = tb.wait_for(lambda s: drawn(s) > 20000 and s.differing(before) > 20000,
                                   "the program's boxes")
                later = tb.wait_for(lambda s: s.differing(shot, 0, 40, s.width -
                                                          winlib.PANEL_WIDTH, s.height - 40)
                                    > 100, "the boxes to move")

                # A second back on the timeline: an earlier picture, held while the program
                # goes on; resumed there, the row shows the program's newest frames again.
                scene = (0, 40, later.width - winlib.PANEL_WIDTH, later.height - 40)
                now = tb.screenshot()
                tb.key("less")
                past = tb.wait_still(scene)
                winlib.check(past.differing(now, *scene) > 100, "< showed no earlier frame")
                time.sleep(0.5)
                winlib.check(tb.screenshot().differing(past, *scene) == 0,
                             "the past frame did not hold while the program went on")
                tb.key("p")
                later = tb.wait_for(lambda s: s.differing(past, *scene) > 100,
                                    "the newest frames after resuming")

                # Bad peers: each gets a line and is closed; the testbed goes on.
                for seen, (name, data) in enumerate([
                        ("random bytes", bytes(random.Random(37).randrange(256)
                                               for _ in range(4000))),
                        ("a message over the limit",
                         b"WJLK" + bytes([1, 1, 0, 0]) + struct.pack("<I", (64 << 20) + 1))]):
                    with socket.create_connection(("127.0.0.1", port)) as peer:
                        peer.sendall(data)
                        peer.settimeout(winlib.WAIT_LIMIT)
                        winlib.check(peer.recv(1) == b"", f"{name}: the connection stays open")
                    line = wait_line(output, "live: closed the connection of", tb.process, seen)
                    winlib.check("not a world link stream" in line or "over the limit" in line,
                                 f"{name}: {line}")
                    status_y = tb.size()[1] - 8
                    tb.wait_for(lambda s: winlib.text_line_present(s, status_y),
                                f"the status line about {name}")
                tb.wait_for(lambda s: s.differing(later, 0, 40, s.width - winlib.PANEL_WIDTH,
                                                  s.height - 40) > 100,
                            "the boxes to go on moving")

                # Killed in the middle of the stream: the program goes on and ends well.
                winlib.check(sender.poll() is None, "the program ended before the testbed did")
                tb.process.send_signal(signal.SIGKILL)
                tb.process.wait()
                said, _ = sender.communicate(timeout=60)
                winlib.check(sender.returncode == 0,
                             f"the program ended with {sender.returncode}: {said}")
            finally:
                if sender.poll() is None:
                    sender.kill()
                    sender.wait()
    print("live link window test passed")


if __name__ == "__main__":
    main()
