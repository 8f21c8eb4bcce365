"""The real program in a Wayland session (weston, Qt's Wayland platform), which has no tray:
it starts, connects, shows the calculation window with the server's lists, reaches the
connection window, and ends normally from either window's close question.

Weston draws its output into a window of its own X screen, which gives the session a pointer:
the tests click the windows' close buttons there. Everything else goes through the
accessibility bus, which Wayland programs join as X programs do."""

import collections
import os
import unittest

import desktop
from desktop import CALC_TITLE, Client, DemoServer, wait_until

# Weston's output, at the top left corner of its X screen; the screen is larger, so that the
# pointer can come into weston's window from outside and weston hears of it.
OUTPUT_WIDTH, OUTPUT_HEIGHT = 1024, 768


def wayland_client(port, maximised_calculation=False):
    env = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": os.environ["TAVREL_WAYLAND_DISPLAY"],
           "DISPLAY": None}
    if "ASAN_OPTIONS" in os.environ:
        # Qt's Wayland plugin leaves its protocol objects to the end of the process, from a
        # plugin already unloaded then; the program's own allocations are checked for leaks
        # by the X11 tests.
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
    settings = "\n[UserInterface]\nTavrelResizeStatus=2\n" if maximised_calculation else ""
    return Client(port, display=os.environ["TAVREL_WAYLAND_X_DISPLAY"], env=env,
                  settings=settings)


def press(button):
    """A push button pressed through its accessible action."""
    button.queryAction().doAction(0)


def windows_box(shot):
    """The rectangle the windows cover on weston's output: the rows and columns with many
    pixels off the background (the pointer covers only a few). The background is the output's
    commonest colour, or none where a window covers the output."""
    sample = collections.Counter(shot.pixel(x, y) for y in range(0, OUTPUT_HEIGHT, 16)
                                 for x in range(0, OUTPUT_WIDTH, 16))
    background, count = sample.most_common(1)[0]
    if count < sum(sample.values()) // 4:
        return 0, 0, OUTPUT_WIDTH - 1, OUTPUT_HEIGHT - 1
    # Without the output's last row and column, where weston's window meets the screen's.
    rows = [y for y in range(OUTPUT_HEIGHT - 1)
            if sum(shot.pixel(x, y) != background for x in range(0, OUTPUT_WIDTH - 1, 4)) > 40]
    columns = [x for x in range(OUTPUT_WIDTH - 1)
               if sum(shot.pixel(x, y) != background
                      for y in range(0, OUTPUT_HEIGHT - 1, 4)) > 40]
    if not rows or not columns:
        raise AssertionError("no window on weston's output")
    return columns[0], rows[0], columns[-1], rows[-1]


def output_background():
    """The colour of weston's empty output (taken before the program shows a window)."""
    shot = desktop.Screenshot(os.environ["TAVREL_WAYLAND_X_DISPLAY"])
    return shot.common_colour((0, 0, OUTPUT_WIDTH, OUTPUT_HEIGHT))


def click_close_button(settled=lambda box: True, maximised=False, background=None):
    """Clicks the close button of the decoration Qt draws at the top right of a maximised
    window, or of the only window on the output once the output shows what settled accepts
    and stays put."""
    display = os.environ["TAVREL_WAYLAND_X_DISPLAY"]
    # From outside weston's window: it hears of the pointer from the moment it comes in.
    desktop.xrun("xdotool", "mousemove", str(OUTPUT_WIDTH + 30), str(OUTPUT_HEIGHT + 20),
                 display=display)
    desktop.xrun("xdotool", "mousemove", str(OUTPUT_WIDTH - 1), str(OUTPUT_HEIGHT - 1),
                 display=display)
    if maximised:
        # The cross of the button: the pixels clearly darker than the title bar in the last
        # 32 pixels of the output's top, once the maximised window covers the output and
        # stays put.
        crosses = []

        def cross_settled():
            shot = desktop.Screenshot(display)
            # Weston's background shows nowhere.
            if any(shot.pixel(x, y) == background for y in range(0, OUTPUT_HEIGHT, 8)
                   for x in range(0, OUTPUT_WIDTH, 8)):
                return False
            corner = (OUTPUT_WIDTH - 33, 0, 33, 30)
            bar = sum(shot.common_colour(corner))
            crosses.append([(x, y) for y in range(0, 30)
                            for x in range(OUTPUT_WIDTH - 33, OUTPUT_WIDTH)
                            if sum(shot.pixel(x, y)) < bar - 150])
            return len(crosses) > 1 and crosses[-1] and crosses[-1] == crosses[-2]

        wait_until("the maximised window's close button", cross_settled, interval=0.2)
        x = sum(p[0] for p in crosses[-1]) // len(crosses[-1])
        y = sum(p[1] for p in crosses[-1]) // len(crosses[-1])
    else:
        seen = []

        def still():
            seen.append(windows_box(desktop.Screenshot(display)))
            return len(seen) > 1 and seen[-1] == seen[-2] and settled(seen[-1])

        wait_until("the windows on weston's output to settle", still, interval=0.2)
        _, top, right, _ = seen[-1]
        # Where the decoration of a window in the normal state has its close button.
        x, y = right - 17, top + 14
    # In steps: weston takes the pointer's position from the motions it is told of.
    for step in range(4, 0, -1):
        desktop.xrun("xdotool", "mousemove", str(x - 12 * step), str(y + 6 * step),
                     display=display)
    desktop.xrun("xdotool", "mousemove", str(x), str(y), display=display)
    desktop.xrun("xdotool", "click", "1", display=display)

def close_for_question(client, question, **where):
    """Clicks the top window's close button until its question shows: a click that reaches a
    decoration not yet ready for the pointer (a loaded machine) is lost, a later one is not,
    and while the question is open the clicks stay with it."""
    for attempt in range(3):
        click_close_button(**where)
        try:
            return client.message_box(question, timeout=15)
        except AssertionError:
            if attempt == 2:
                raise
    return None


class WaylandTest(unittest.TestCase):
    def setUp(self):
        self.server = self.enterContext(DemoServer())

    def start(self, **kwargs):
        self.background = output_background()
        self.client = self.enterContext(wayland_client(self.server.port, **kwargs))
        window = self.client.window_named(CALC_TITLE, timeout=20)
        # The calculation window's whole painting is on the output before its frame is clicked.
        wait_until("the calculation window painted", lambda: windows_box(
            desktop.Screenshot(os.environ["TAVREL_WAYLAND_X_DISPLAY"])))
        return window

    def connection_window(self):
        return self.client.window(
            lambda w: desktop.is_showing(w) and desktop.find(w, "label", "IP-сервера:"),
            "the connection window", timeout=15)

    def test_starts_connects_and_shows_the_server_lists(self):
        window = self.start()
        bases, dishes = [c for c in desktop.children(window) if c.getRoleName() == "list"][:2]
        wait_until("the bases", lambda: bases.childCount > 3)
        self.assertEqual(desktop.children(bases)[0].name, "Первые блюда")
        wait_until("the first base's dishes", lambda: dishes.childCount > 3)
        # Without a tray the connection window stays reachable, and it logged the connection.
        log = desktop.find(self.connection_window(), "text", "Лог сервера")
        wait_until("the connection in the log",
                   lambda: "Подключислись к серверу!" in desktop.text_of(log))

    def test_yes_to_the_calculation_window_close_question_ends_the_program(self):
        self.start(maximised_calculation=True)
        box = close_for_question(self.client, "Закрыть всю программу?", maximised=True,
                                 background=self.background)
        press(desktop.find(box, "push button", "Да"))
        self.assertEqual(self.client.wait_exit(), 0)

    def test_no_then_closing_the_connection_window_ends_the_program(self):
        self.start(maximised_calculation=True)
        box = close_for_question(self.client, "Закрыть всю программу?", maximised=True,
                                 background=self.background)
        press(desktop.find(box, "push button", "Нет"))
        wait_until("the calculation window closed", lambda: not any(
            w.name == CALC_TITLE for w in desktop.children(self.client.app())))
        self.connection_window()
        # Only the connection window is left on the output.
        box = close_for_question(self.client, "Выходим. Уверены?",
                                 settled=lambda box: box[2] - box[0] < 800)
        press(desktop.find(box, "push button", "Да"))
        self.assertEqual(self.client.wait_exit(), 0)


if __name__ == "__main__":
    desktop.main()
