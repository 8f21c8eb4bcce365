"""The calculation window and the report preview of the real program, against the reference
server's sample data."""

import os
import time
import unittest

import desktop
from desktop import Client, DemoServer, wait_equal, wait_until

DRINKS = "Напитки и выпечка"  # the last base; its first three dishes in order:
TEA, TEA_WITH_LEMON, COMPOTE = "Чай с сахаром", "Чай с сахаром и лимоном", "Компот из сухофруктов"
PREVIEW_TITLE = "Предварительный просмотр "


class CalcTest(unittest.TestCase):
    def setUp(self):
        self.server = self.enterContext(DemoServer())
        self.client = self.enterContext(Client(self.server.port))
        self.window = self.client.window_named(desktop.CALC_TITLE, timeout=15)
        controls = desktop.children(self.window)
        self.bases, self.dishes = [c for c in controls if c.getRoleName() == "list"][:2]
        self.weight = next(c for c in controls
                           if c.getRoleName() == "text" and c.name == "Выход")

    def choose_drinks(self):
        """The drinks base by keyboard (it is the last one), then its first dish."""
        desktop.click(desktop.children(self.bases)[0])
        desktop.key("End")
        wait_equal("the drinks' dishes", lambda: desktop.children(self.dishes)[0].name, TEA)
        desktop.click(desktop.children(self.dishes)[0])
        wait_equal("the tea's yield", lambda: desktop.text_of(self.weight), "200/15")

    def weight_ink(self):
        """The ink of the text in the weight box, as drawn on the screen now."""
        time.sleep(0.3)  # one repaint after the text has changed
        x, y, w, h = desktop.extents(self.weight)
        inner = (x + 3, y + 3, w - 6, h - 6)  # inside the frame
        shot = desktop.Screenshot()
        return shot.ink(inner, shot.common_colour(inner), threshold=100)

    def test_weight_box_shows_a_long_yield_from_its_start(self):
        self.choose_drinks()
        desktop.key("Down", "Down")
        wait_equal("the compote's yield", lambda: desktop.text_of(self.weight), "200")
        short = self.weight_ink()
        desktop.key("Up")
        wait_equal("the yield with lemon", lambda: desktop.text_of(self.weight), "200/15/7")
        long = self.weight_ink()

        self.assertTrue(any(any(row) for row in long), "nothing drawn in the weight box")
        columns = [x for x in range(len(short[0])) if any(row[x] for row in short)]
        self.assertTrue(columns, "nothing drawn for 200")
        # "200/15/7" is wider than the box. Shown from its start, its "200" lies exactly where
        # the short yield's does.
        same = sum(short[y][x] == long[y][x] for y in range(len(short)) for x in columns)
        total = len(short) * len(columns)
        self.assertGreater(same / total, 0.98,
                           f"the box does not show 200/15/7 from its start ({same}/{total})")

    def test_print_button_returns_at_once_to_the_screen_reader(self):
        self.choose_drinks()
        desktop.click(desktop.find(self.window, "push button", "Добавить"))
        desktop.click(desktop.find(self.window, "push button", "Печать"))
        preview = self.client.window_named(PREVIEW_TITLE)
        button = wait_until("the print button", lambda: desktop.find(preview, "push button"))
        action = button.queryAction()

        start = time.monotonic()
        try:
            action.doAction(0)
            returned = True
        except desktop.GLib.Error:  # still inside the box when the call timed out
            returned = False
        elapsed = time.monotonic() - start
        # The box that printing opens comes afterwards; close it either way.
        box = self.client.window(lambda w: w.getRoleName() in ("alert", "dialog")
                                 and desktop.is_showing(w), "the box after printing")
        desktop.click(desktop.find(box, "push button"))
        self.assertTrue(returned and elapsed < 2,
                        f"the print button's action returned after {elapsed:.1f}s "
                        f"{'' if returned else 'with a timeout'}")

        # Without a printer the page went into the documents folder as a PDF.
        pdfs = [f for f in os.listdir(self.client.documents) if f.endswith(".pdf")]
        self.assertEqual(len(pdfs), 1, os.listdir(self.client.documents))


if __name__ == "__main__":
    desktop.main()
