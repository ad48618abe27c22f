"""The window-test harness itself: a real testbed window opens under the private X server,
its title and size are read back, and the process ends cleanly on Esc."""
import subprocess
import sys
import time


def wait_for_window(process, title, limit=20.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise AssertionError(f"testbed exited early with status {process.returncode}")
        found = subprocess.run(["xdotool", "search", "--name", title],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    raise AssertionError(f"no window titled {title!r} within {limit} s")


def main():
    testbed = sys.argv[1]
    process = subprocess.Popen([testbed], stdout=subprocess.DEVNULL)
    try:
        window = wait_for_window(process, "^Box2D Version")
        title = subprocess.run(["xdotool", "getwindowname", window],
                               capture_output=True, text=True, check=True).stdout.strip()
        assert title == "Box2D Version 2.4.0", title
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                                  capture_output=True, text=True, check=True).stdout
        size = dict(line.split("=") for line in geometry.split())
        assert (size["WIDTH"], size["HEIGHT"]) == ("1280", "720"), size
        time.sleep(0.5)
        # Real (XTEST) input goes to the window under the pointer: there is no window manager.
        subprocess.run(["xdotool", "mousemove", "--window", window, "100", "100"], check=True)
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        status = process.wait(timeout=10)
        assert status == 0, f"exit status {status}"
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    print("window harness: window opened, title read back, clean exit")


if __name__ == "__main__":
    main()
