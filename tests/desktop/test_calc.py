"""The calculation window and the report preview of the real program, against the reference
server's sample data."""

import os
import time
import unittest

import desktop
from desktop import Client, DemoServer, wait_equal, wait_until

# The sample data's last base, drinks, begins with tea (200/15), tea with lemon (200/15/7) and
# compote (200).
TEA = "Чай с сахаром"
PREVIEW_TITLE = "Предварительный просмотр "


class CalcTest(unittest.TestCase):
    def setUp(self):
        self.server = self.enterContext(DemoServer())
        self.client = self.enterContext(Client(self.server.port))
        self.window = self.client.window_named(desktop.CALC_TITLE, timeout=15)
        controls = desktop.children(self.window)
        self.bases, self.dishes = [c for c in controls if c.getRoleName() == "list"][:2]
        boxes = [c for c in controls if c.getRoleName() == "text"]
        self.assertEqual(len(boxes), 1, "the weight box is the window's one text box")
        self.weight = boxes[0]

    def choose_drinks(self):
        """The drinks base by keyboard (it is the last one), then its first dish."""
        desktop.click(desktop.children(self.bases)[0])
        desktop.key("End")
        wait_equal("the drinks' dishes", lambda: desktop.children(self.dishes)[0].name, TEA)
        desktop.click(desktop.children(self.dishes)[0])
        wait_equal("the tea's yield", lambda: desktop.text_of(self.weight), "200/15")

    def weight_shot(self):
        """The screen with the weight box's inside (without its frame) as drawn now."""
        time.sleep(0.3)  # one repaint after the text has changed
        x, y, w, h = desktop.extents(self.weight)
        return desktop.Screenshot(), (x + 3, y + 3, w - 6, h - 6)

    def test_weight_box_shows_a_long_yield_from_its_start(self):
        self.choose_drinks()
        desktop.key("Down", "Down")
        wait_equal("the compote's yield", lambda: desktop.text_of(self.weight), "200")
        short, (x, y, w, h) = self.weight_shot()
        desktop.key("Up")
        wait_equal("the yield with lemon", lambda: desktop.text_of(self.weight), "200/15/7")
        long, _ = self.weight_shot()

        # Where "200" is drawn (with its selection, if the box shows one) in the short yield.
        drawn = short.ink((x, y, w, h), short.common_colour((x, y, w, h)), threshold=100)
        columns = [c for c in range(w) if any(row[c] for row in drawn)]
        self.assertTrue(columns, "nothing drawn for 200")
        span = (x + columns[0], y, columns[-1] - columns[0] + 1, h)
        # "200/15/7" is wider than the box. Shown from its start, its first three characters lie
        # exactly where the short yield's do: the same glyphs on the same background.
        first = short.ink(span, short.common_colour(span), threshold=100)
        second = long.ink(span, long.common_colour(span), threshold=100)
        both = sum(a and b for r1, r2 in zip(first, second) for a, b in zip(r1, r2))
        either = sum(a or b for r1, r2 in zip(first, second) for a, b in zip(r1, r2))
        self.assertGreater(both / either, 0.9,
                           f"the box does not show 200/15/7 from its start ({both}/{either})")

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
