"""On a desktop without a notification area the connection window is the only way back to the
program: it stays in the task bar, minimised, instead of hiding."""

import os
import re
import time
import unittest

import desktop
from desktop import Client, DemoServer, wait_until


def wm_state(window, display):
    """The window manager's state of a window: Normal, Iconic or Withdrawn (also when unset)."""
    out = desktop.xrun("xprop", "-id", str(window), "WM_STATE", display=display)
    for line in out.splitlines():
        if "window state:" in line:
            return line.split(":", 1)[1].strip()
    return "Withdrawn"


def icon_sizes(window, display):
    """The sizes of the pictures in a window's _NET_WM_ICON, as (width, height)."""
    out = desktop.xrun("xprop", "-id", str(window), "_NET_WM_ICON", display=display)
    return sorted({(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out)})


def net_wm_state(window, display):
    out = desktop.xrun("xprop", "-id", str(window), "_NET_WM_STATE", display=display)
    return set(out.split("=", 1)[1].replace(",", " ").split()) if "=" in out else set()


class NoTrayTest(unittest.TestCase):
    def setUp(self):
        self.display = os.environ["TAVREL_BARE_DISPLAY"]
        self.server = self.enterContext(DemoServer())
        self.client = self.enterContext(Client(self.server.port, display=self.display))

    def connection_window(self):
        windows = wait_until("the connection window",
                             lambda: self.client.x_windows(desktop.CLIENT_TITLE), timeout=15)
        self.assertEqual(len(windows), 1)
        return windows[0]

    def assert_minimised_in_task_bar(self, window):
        wait_until("the connection window minimised",
                   lambda: wm_state(window, self.display) == "Iconic")
        states = net_wm_state(window, self.display)
        self.assertIn("_NET_WM_STATE_HIDDEN", states)
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", states)
        # It stays there: no later hiding withdraws it.
        time.sleep(0.5)
        self.assertEqual(wm_state(window, self.display), "Iconic")

    def test_starts_minimised_in_the_task_bar(self):
        window = self.connection_window()
        self.assert_minimised_in_task_bar(window)
        # The task bar shows it with the program's icon, in each of its sizes.
        self.assertEqual(icon_sizes(window, self.display), [(16, 16), (32, 32), (48, 48)])
        # The program runs all the same: the server's bases bring up the calculation window.
        wait_until("the calculation window", lambda: any(
            desktop.is_viewable(w, self.display)
            for w in self.client.x_windows(desktop.CALC_TITLE)), timeout=15)

    def test_minimising_leaves_it_in_the_task_bar(self):
        window = self.connection_window()
        wait_until("the connection window minimised",
                   lambda: wm_state(window, self.display) == "Iconic")
        desktop.xrun("xdotool", "windowactivate", str(window), display=self.display)
        wait_until("the connection window restored",
                   lambda: wm_state(window, self.display) == "Normal")
        desktop.xrun("xdotool", "windowminimize", str(window), display=self.display)
        self.assert_minimised_in_task_bar(window)


if __name__ == "__main__":
    desktop.main()
