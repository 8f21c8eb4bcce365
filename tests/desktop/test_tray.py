"""The tray icon and its menu on a notification area that embeds icons (XEmbed), with the real
program against the reference server."""

import statistics
import unittest

import desktop
from desktop import (MENU, SEPARATOR, Client, DemoServer, connected, entry, icon_centre,
                     open_menu, show_connection_window, wait_until)

TIP = "Сервер рецептур :: 1.0.0"


def inside(rect):
    """An entry's rectangle without the menu's frame at its two ends."""
    x, y, w, h = rect
    return x + 3, y, w - 6, h


def runs(row):
    """Lengths of the runs of True in a row."""
    lengths, current = [], 0
    for value in row + [False]:
        if value:
            current += 1
        elif current:
            lengths.append(current)
            current = 0
    return lengths


def stroke_width(shot, rect):
    """The typical ink across one stroke of an entry's caption, in pixels: the median over the
    rows of the ink summed along each stretch of a row. Antialiasing spreads a stroke over its
    neighbours but keeps its sum, so a regular caption gives about one pixel and a bold one
    about two, wherever the glyphs fall on the pixel grid."""
    sums = []
    for row in shot.darkness(rect, shot.common_colour(rect)):
        stretch = 0.0
        for value in row + [0.0]:
            if value > 0.12:
                stretch += value
            elif stretch:
                sums.append(stretch)
                stretch = 0.0
    if not sums:
        raise AssertionError(f"no caption drawn in {rect}")
    return statistics.median(sums)


class TrayTest(unittest.TestCase):
    def setUp(self):
        self.server = self.enterContext(DemoServer())
        self.client = self.enterContext(Client(self.server.port))
        connected(self.client)

    def test_icon_is_embedded_and_shows_its_tip(self):
        x, y = icon_centre(self.client)
        desktop.mouse_move(640, 900)  # away first: the tip shows on arrival over the icon
        desktop.mouse_move(x, y)
        tip = self.client.window(
            lambda w: w.getRoleName() == "tool tip" and desktop.is_showing(w),
            "the tray icon's tip")
        self.assertEqual(tip.name, TIP)

    def test_menu_opens_at_the_cursor_with_its_entries(self):
        menu, (cx, cy) = open_menu(self.client)
        items = desktop.children(menu)
        shown = [SEPARATOR if i.getRoleName() == "separator" else i.name for i in items]
        self.assertEqual(shown, MENU)
        for item in items:
            self.assertTrue(desktop.is_showing(item), item.name)

        # Connected: connecting again is off, disconnecting on.
        self.assertNotIn("enabled", desktop.states(entry(menu, "Включить")))
        self.assertIn("enabled", desktop.states(entry(menu, "Выключить")))

        # At the cursor: the menu touches it, moved only as far as the screen's edges need.
        left = min(desktop.extents(i)[0] for i in items)
        top = min(desktop.extents(i)[1] for i in items)
        right = max(desktop.extents(i)[0] + desktop.extents(i)[2] for i in items)
        bottom = max(desktop.extents(i)[1] + desktop.extents(i)[3] for i in items)
        dx = max(left - cx, 0, cx - right)
        dy = max(top - cy, 0, cy - bottom)
        self.assertLessEqual(max(dx, dy), 24,
                             f"menu at {(left, top, right, bottom)}, cursor at {(cx, cy)}")
        desktop.key("Escape")

    def test_menu_draws_separators_as_lines(self):
        menu, _ = open_menu(self.client)
        items = desktop.children(menu)
        shot = desktop.Screenshot()
        entry_height = desktop.extents(entry(menu, "Настройки"))[3]
        for item in items:
            if item.getRoleName() != "separator":
                continue
            self.assertNotEqual(item.name, "-")
            rect = inside(desktop.extents(item))
            self.assertLess(rect[3], entry_height, f"a separator as tall as an entry: {rect}")
            # Only a line: every row with ink is one stretch across most of the menu.
            for row in shot.ink(rect, shot.common_colour(rect), threshold=30):
                stretches = runs(row)
                if stretches:
                    self.assertEqual(len(stretches), 1, f"more than a line in {rect}")
                    self.assertGreater(stretches[0], rect[2] // 2, f"no line across {rect}")
        desktop.key("Escape")

    def test_menu_draws_its_default_entry_bold(self):
        menu, _ = open_menu(self.client)
        shot = desktop.Screenshot()
        widths = {i.name: stroke_width(shot, inside(desktop.extents(i)))
                  for i in desktop.children(menu)
                  if i.getRoleName() == "menu item" and "enabled" in desktop.states(i)}
        default = widths.pop("Настройки")
        self.assertGreater(default, 1.5 * max(widths.values()),
                           f"strokes: Настройки {default:.2f}, the others {widths}")
        desktop.key("Escape")

    def test_settings_shows_the_connection_window(self):
        self.assertEqual([w for w in self.client.x_windows(desktop.CLIENT_TITLE)
                          if desktop.is_viewable(w)], [])
        show_connection_window(self.client)
        window = self.client.window(
            lambda w: desktop.is_showing(w) and desktop.find(w, "label", "IP-сервера:"),
            "the connection window's controls")
        self.assertIsNotNone(desktop.find(window, "push button", "Подключить"))

    def test_exit_then_yes_ends_the_program_normally(self):
        menu, _ = open_menu(self.client)
        desktop.click(entry(menu, "Выход"))
        box = self.client.message_box("Выходим. Уверены?")
        desktop.click(desktop.find(box, "push button", "Да"))
        self.assertEqual(self.client.wait_exit(), 0)

    def test_closing_the_connection_window_then_yes_ends_the_program_normally(self):
        window = show_connection_window(self.client)
        desktop.xrun("xdotool", "windowactivate", "--sync", str(window))
        desktop.key("alt+F4")
        box = self.client.message_box("Выходим. Уверены?")
        desktop.click(desktop.find(box, "push button", "Да"))
        self.assertEqual(self.client.wait_exit(), 0)

    def test_exit_then_no_keeps_the_program_and_its_icon(self):
        menu, _ = open_menu(self.client)
        desktop.click(entry(menu, "Выход"))
        box = self.client.message_box("Выходим. Уверены?")
        desktop.click(desktop.find(box, "push button", "Нет"))
        wait_until("the box to close", lambda: not desktop.is_showing(box))
        self.client.assert_running()
        open_menu(self.client)
        desktop.key("Escape")


if __name__ == "__main__":
    desktop.main()
