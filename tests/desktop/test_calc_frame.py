"""The calculation window's layout under a window manager: the formulas take the window's
outer size, frame included, from the first layout on, so the controls stand where every later
layout at the same size puts them."""

import unittest

import desktop
import desktops
from desktop import CALC_TITLE, Client, DemoServer, wait_until


class CalcFrameTest(unittest.TestCase):
    def setUp(self):
        self.server = self.enterContext(DemoServer())
        self.client = self.enterContext(Client(self.server.port))
        self.window = self.client.window_named(CALC_TITLE, timeout=15)

    def places(self):
        """Where the bases list and the print button stand in the window, and their sizes (the
        window manager may move the window itself as it resizes it)."""
        bases = [c for c in desktop.children(self.window) if c.getRoleName() == "list"][0]
        printing = desktop.find(self.window, "push button", "Печать")
        wx, wy, _, _ = desktop.window_geometry(self.x_window)

        def inside(rect):
            x, y, w, h = rect
            return x - wx, y - wy, w, h

        return inside(desktop.extents(bases)), inside(desktop.extents(printing))

    def settled_places(self):
        seen = [self.places()]

        def still():
            desktop.time.sleep(0.2)
            seen.append(self.places())
            return seen[-1] == seen[-2]

        wait_until("the controls to stay in place", still)
        return seen[-1]

    def test_the_first_layout_is_the_one_every_later_layout_gives(self):
        x_window = self.x_window = wait_until("the calculation window's X window", lambda: [
            w for w in self.client.x_windows(CALC_TITLE) if desktop.is_viewable(w)])[0]
        # The window manager activates the window once it has framed it: what stands then is
        # the first layout the user sees settled (on a busy machine the two can be far apart).
        wait_until("the calculation window framed and active",
                   lambda: desktops.active_window() == x_window, timeout=15)
        first = self.settled_places()
        _, _, width, height = desktop.window_geometry(x_window)

        # A larger window moves the print button; the same size again brings it back.
        desktop.xrun("xdotool", "windowsize", str(x_window), str(width + 60), str(height + 60))
        wait_until("the layout for the larger window", lambda: self.places()[1] != first[1])
        larger = self.settled_places()
        desktop.xrun("xdotool", "windowsize", str(x_window), str(width), str(height))
        wait_until("the layout for the first size", lambda: self.places()[1] != larger[1])
        again = self.settled_places()
        self.assertEqual(again, first, "(bases list, print button) as (x, y, width, height)")


if __name__ == "__main__":
    desktop.main()
