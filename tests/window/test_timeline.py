"""The timeline in the window: paused, thirty presses of , show an earlier picture and thirty
of . come back to the very picture of the live frame; Single Step at a past frame goes on
from that frame, so that one step back from the new live frame shows it again.

The car drives right for a second first, so that the frames differ. The line under the test's
text ("frame N of M, T s") names the newest frame too, which a branch changes: the pictures of
the same past frame before and after it are compared below the text lines."""
import sys
import time

import winlib
from winlib import check

#: Pixels from the top of the scene that the text lines take (the title, the test's lines and
#: the timeline's own line).
TEXT_LINES = 8 * winlib.LINE_STEP


def press(tb, key, times):
    for _ in range(times):
        tb.key(key)
    return tb.wait_still()


def main():
    with winlib.Testbed(sys.argv[1]) as tb:
        layout = winlib.panel_layout(tb.screenshot())
        scene = tb.scene_rect()
        below_text = (scene[0], TEXT_LINES, scene[2], scene[3])
        tb.key_down("d")
        time.sleep(1.0)
        tb.key("p")
        tb.key_up("d")
        tb.wait_for(winlib.is_pause_line, "p to pause")
        live = tb.wait_still()

        past = press(tb, "comma", 30)
        check(past.crop(*scene) != live.crop(*scene),
              "thirty presses of , left the picture as it was", past, "timeline-back")
        back = press(tb, "period", 30)
        check(back.crop(*scene) == live.crop(*scene),
              "thirty presses of . did not come back to the live picture", back,
              "timeline-forward")

        past = press(tb, "comma", 30)
        tb.click_control(layout, "Single Step")
        stepped = tb.wait_for(lambda s: s.crop(*scene) != past.crop(*scene),
                              "Single Step at a past frame")
        stepped = tb.wait_still()
        again = press(tb, "comma", 1)
        check(again.crop(*below_text) == past.crop(*below_text),
              "one frame back from the step at a past frame is not that frame: the run did not "
              "go on from it", again, "timeline-branch")
        check(stepped.crop(*below_text) != past.crop(*below_text),
              "the step at a past frame did not move on", stepped, "timeline-branch")
        tb.key("Escape")
        check(tb.wait_exit() == 0, "the testbed did not quit cleanly")
    print("timeline: , and . step back and forward to the same pictures; a step at a past frame "
          "goes on from it")


if __name__ == "__main__":
    main()
