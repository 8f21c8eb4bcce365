"""A notification area that comes after the program, as a panel started late at login does, and
goes away again: the program follows it. Once the tray is there, minimising hides the
connection window; once it has gone, the window is back in the task bar."""

import os
import unittest

import desktop
import desktops
from desktop import Client, DemoServer, wait_until


class LateTrayTest(unittest.TestCase):
    def setUp(self):
        self.display = os.environ["TAVREL_LATE_DISPLAY"]
        self.server = self.enterContext(DemoServer())
        self.client = self.enterContext(Client(self.server.port, display=self.display))

    def windows(self):
        return self.client.x_windows(desktop.CLIENT_TITLE)

    def in_task_bar(self):
        return any(desktops.in_task_bar_minimised(w, self.display) for w in self.windows())

    def test_minimising_follows_a_tray_that_comes_and_goes(self):
        # No tray yet: the window waits in the task bar.
        wait_until("the connection window in the task bar", self.in_task_bar, timeout=15)
        tray = self.enterContext(desktops.Trayer(self.display))
        icon = desktops.embedded_icon(self.client, self.display)
        # The tray is there: the minimised window leaves the task bar, and minimising after
        # restoring it hides it again.
        wait_until("the minimised window hidden",
                   lambda: all(desktops.hidden(w, self.display) for w in self.windows()))
        # A click on the icon brings it back.
        x, y, w, h = desktop.window_geometry(icon, self.display)
        desktop.xrun("xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1",
                     display=self.display)
        window = desktops.wait_presented(self.client, self.display)
        desktop.xrun("xdotool", "windowminimize", str(window), display=self.display)
        wait_until("the window hidden on minimising",
                   lambda: all(desktops.hidden(w, self.display) for w in self.windows()))
        # The tray goes away: the window is back in the task bar, minimised.
        tray.stop()
        wait_until("the connection window back in the task bar", self.in_task_bar)
        self.client.assert_running()


if __name__ == "__main__":
    desktop.main()
