"""The panel, copied from its stored picture on frames that draw the same panel, looks exactly
as it does on the frame that drew it.

Runs the testbed with scripts/frame-capture-shim.cpp, which reads frames back just before they
are shown, and captures runs of consecutive frames around changes of the panel (the pointer
moving onto a button, off it, onto a check box). In each run the panel's pixels may change
once, on the frame that draws the new panel; every frame after it until the next change copies
the picture that frame stored, and must show the very same pixels."""
import os
import subprocess
import sys
import tempfile

import winlib
from winlib import check

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "scripts")

#: (frame of the action, the action); each run of captures starts at the action's frame.
ACTIONS = [
    (40, "move 1086 67"),  # onto "Pause": hovered
    (60, "move 500 200"),  # back over the scene
    (80, "move 1037 343"),  # onto the "Contact Points" check box
]
RUN = 10  # frames captured from each action's frame on
FIRST = 20  # frames before this one set the window up


def panel(path, width, height, left):
    with open(path, "rb") as f:
        magic, w, h, _, pixels = f.read().split(maxsplit=4)
    assert (magic, int(w), int(h)) == (b"P6", width, height)
    return b"".join(pixels[3 * (row * width + left):3 * (row + 1) * width]
                    for row in range(height))


def main():
    testbed = sys.argv[1]
    width, height = winlib.WINDOW_SIZE
    left = width - winlib.PANEL_WIDTH
    with tempfile.TemporaryDirectory() as tmp:
        shim = os.path.join(tmp, "shim.so")
        subprocess.run(["c++", "-O2", "-shared", "-fPIC", "-o", shim,
                        os.path.join(SCRIPTS, "frame-capture-shim.cpp"), "-ldl", "-lGL",
                        "-lglut"], check=True)
        frames = sorted({f for f in range(FIRST, FIRST + RUN)} |
                        {f + i for f, _ in ACTIONS for i in range(RUN)})
        plan = os.path.join(tmp, "script")
        with open(plan, "w") as f:
            lines = [(frame, action) for frame, action in ACTIONS]
            lines += [(frame, "capture") for frame in frames]
            lines.append((frames[-1], "end"))
            f.writelines(f"{frame} {action}\n" for frame, action in sorted(lines))
        pictures = os.path.join(tmp, "pictures")
        os.makedirs(pictures)
        env = dict(os.environ, LD_PRELOAD=shim, FRAME_CAPTURE_SCRIPT=plan,
                   FRAME_CAPTURE_DIR=pictures)
        status = subprocess.run([testbed], env=env, stdout=subprocess.DEVNULL,
                                timeout=120).returncode
        check(status == 0, f"the testbed ended with status {status}")

        starts = [FIRST] + [f for f, _ in ACTIONS]
        changed = 0
        for start in starts:
            run = [panel(os.path.join(pictures, f"{f}.ppm"), width, height, left)
                   for f in range(start, start + RUN)]
            changes = [f for f, (a, b) in enumerate(zip(run, run[1:]), start + 1) if a != b]
            check(len(changes) <= 1,
                  f"the panel changed on frames {changes} after frame {start}: a copied panel "
                  "differs from the one drawn")
            changed += len(changes)
        check(changed == len(ACTIONS), f"the actions changed the panel {changed} times, "
              f"not {len(ACTIONS)}: the test no longer sees drawn and copied frames")
    print("panel picture: ok")


if __name__ == "__main__":
    main()
