"""The frame timer's period, measured on the real window: the buffer swaps of the particles test
come 16 ms apart (the timer asks for the next frame 16 ms after it fired; a frame of this scene
takes less than that), so about 62 a second.

The swaps are logged by scripts/frame-cpu-shim.cpp, preloaded; the median of the intervals
after the start-up must lie within a millisecond or two of 16 ms, whatever the machine's load
(a loaded machine delays some frames, which the median leaves out)."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import winlib
from winlib import check

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PERIOD_MS = 16.0


def main():
    with tempfile.TemporaryDirectory() as tmp:
        shim = os.path.join(tmp, "frame-cpu-shim.so")
        subprocess.run(["c++", "-O2", "-shared", "-fPIC", "-o", shim,
                        os.path.join(ROOT, "scripts", "frame-cpu-shim.cpp"), "-ldl"], check=True)
        log = os.path.join(tmp, "swaps.log")
        os.environ["LD_PRELOAD"] = shim
        os.environ["FRAME_CPU_LOG"] = log
        os.environ["FRAME_CPU_TURNS"] = "0"
        with winlib.Testbed(sys.argv[1]) as tb:
            del os.environ["LD_PRELOAD"]
            time.sleep(4.0)
            tb.key("Escape")
            tb.wait_exit()
        with open(log) as f:
            # Column 2: the wall time since the previous swap, microseconds.
            intervals = [float(line.split()[1]) / 1000.0 for line in f if line.strip()]
    measured = intervals[len(intervals) // 4:]  # after the start-up
    check(len(measured) > 60, f"only {len(measured)} frames in 3 s")
    median = statistics.median(measured)
    check(PERIOD_MS - 0.5 <= median <= PERIOD_MS + 2.0,
          f"frames come {median:.2f} ms apart (median of {len(measured)}), not {PERIOD_MS:.0f}")
    print(f"frame period: median {median:.2f} ms over {len(measured)} frames")


if __name__ == "__main__":
    main()
