"""Windows that fit on the real desktop: at a scale of 2 the calculation window, designed wider
and taller than the screen then is, opens within the screen's free area (the tray host's strip
left free), its frame included."""

import os
import unittest

import desktop
from desktop import Client, DemoServer, wait_until

SCREEN = (1280, 1024)  # the desktop session's screen
TRAY_STRIP = 32  # trayer's height at the top, reserved as a strut


def frame_extents(window):
    """(left, right, top, bottom) of the window manager's frame around an X window."""
    out = desktop.xrun("xprop", "-id", str(window), "_NET_FRAME_EXTENTS")
    if "=" not in out:
        return None
    return tuple(int(v) for v in out.split("=", 1)[1].split(","))


def settled_x_geometry(client, title):
    """The geometry of the program's viewable X window titled title, once framed and still."""
    seen = []

    def still():
        windows = [w for w in client.x_windows(title) if desktop.is_viewable(w)]
        if not windows or frame_extents(windows[0]) is None:
            return None
        seen.append((desktop.window_geometry(windows[0]), frame_extents(windows[0])))
        return len(seen) > 3 and seen[-1] == seen[-2] == seen[-3]

    wait_until(f"the window {title!r} framed and in place", still, timeout=15)
    return seen[-1]


class ScreenTest(unittest.TestCase):
    def test_calculation_window_within_the_screen_at_scale_2(self):
        previous = os.environ.get("QT_SCALE_FACTOR")
        os.environ["QT_SCALE_FACTOR"] = "2"
        try:
            server = self.enterContext(DemoServer())
            client = self.enterContext(Client(server.port))
        finally:
            if previous is None:
                del os.environ["QT_SCALE_FACTOR"]
            else:
                os.environ["QT_SCALE_FACTOR"] = previous
        client.window_named(desktop.CALC_TITLE, timeout=20)
        (x, y, w, h), (left, right, top, bottom) = settled_x_geometry(client, desktop.CALC_TITLE)
        outer = (x - left, y - top, w + left + right, h + top + bottom)
        self.assertGreaterEqual(outer[0], 0, outer)
        self.assertGreaterEqual(outer[1], TRAY_STRIP, outer)
        self.assertLessEqual(outer[0] + outer[2], SCREEN[0], outer)
        self.assertLessEqual(outer[1] + outer[3], SCREEN[1], outer)


if __name__ == "__main__":
    desktop.main()
