"""Every way back to the connection window on a tray that embeds icons (XEmbed), with the real
program against the reference server: one click on the icon, its double click with either
button, "Настройки", a second start and the calculation window's "Нет" all give the window
shown, normal, painted, in front and active, however it was left; and the icon answers while a
box is open."""

import socket
import subprocess
import unittest

import desktop
import desktops
from desktop import (CALC_TITLE, CLIENT, Client, DemoServer, connected, entry, icon_centre,
                     open_menu, wait_until)


def double_click_at(x, y, button):
    desktop.mouse_move(x, y)
    desktop.xrun("xdotool", "click", "--repeat", "2", "--delay", "80", str(button))


def minimise(window):
    """The connection window minimised by the window manager: with a tray it hides."""
    desktop.xrun("xdotool", "windowminimize", str(window))


class WaysBackTest(unittest.TestCase):
    def setUp(self):
        self.server = self.enterContext(DemoServer())
        self.client = self.enterContext(Client(self.server.port))
        connected(self.client)

    def wait_hidden(self):
        wait_until("the connection window hidden", lambda: desktops.none_shown(self.client))

    def test_one_click_on_the_icon_shows_the_window_never_shown_before(self):
        desktop.click_at(*icon_centre(self.client))
        desktops.wait_presented(self.client)

    def settings(self):
        menu, _ = open_menu(self.client)
        desktop.click(entry(menu, "Настройки"))

    def second_start(self):
        second = subprocess.run([CLIENT], env=self.client.env, capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stdout + second.stderr)

    def test_every_way_back_after_minimising_shows_the_window_painted(self):
        ways = {
            "click": lambda: desktop.click_at(*icon_centre(self.client)),
            "double click": lambda: double_click_at(*icon_centre(self.client), 1),
            # Two right presses within the double-click time: the second lands on the menu the
            # first one opened.
            "right double click": lambda: double_click_at(*icon_centre(self.client), 3),
            "Настройки": self.settings,
        }
        window = None
        for way, act in ways.items():
            with self.subTest(way=way):
                if window is None:
                    desktop.click_at(*icon_centre(self.client))
                    window = desktops.wait_presented(self.client)
                minimise(window)
                self.wait_hidden()
                act()
                window = desktops.wait_presented(self.client, what=f"the window after {way}")

    def test_a_right_click_opens_the_menu_and_maps_no_empty_window(self):
        desktop.click_at(*icon_centre(self.client))
        window = desktops.wait_presented(self.client)
        minimise(window)
        self.wait_hidden()
        open_menu(self.client)
        self.assertTrue(desktops.none_shown(self.client),
                        "a connection window was mapped: " + desktops.describe(window))
        desktop.key("Escape")

    def test_the_icon_answers_while_a_box_is_open(self):
        menu, _ = open_menu(self.client)
        desktop.click(entry(menu, "О программе..."))
        box = self.client.message_box("Клиентская часть")
        self.answers_with_box_open()
        desktop.click(desktop.find(box, "push button"))
        wait_until("the box to close", lambda: not desktop.is_showing(box))

    def answers_with_box_open(self):
        # The menu opens, and closes again.
        menu, _ = open_menu(self.client)
        desktop.key("Escape")
        wait_until("the menu to close", lambda: not desktop.is_showing(menu))
        # A double click shows the connection window (behind the box, which keeps the input).
        double_click_at(*icon_centre(self.client), 1)
        wait_until("the connection window on the screen", lambda: any(
            desktop.is_viewable(w) and desktops.wm_state(w) == "Normal" and desktops.painted(w)
            for w in self.client.x_windows(desktop.CLIENT_TITLE)))

    def test_no_to_the_close_question_shows_the_connection_window_every_time(self):
        for attempt in range(6):
            with self.subTest(attempt=attempt):
                calc = wait_until("the calculation window", lambda: [
                    w for w in self.client.x_windows(CALC_TITLE) if desktop.is_viewable(w)],
                    timeout=15)[0]
                desktop.xrun("xdotool", "windowactivate", "--sync", str(calc))
                desktop.key("alt+F4")
                box = self.client.message_box("Закрыть всю программу?")
                desktop.click(desktop.find(box, "push button", "Нет"))
                window = desktops.wait_presented(self.client, what="the connection window "
                                                 "after Нет")
                # Without the calculation window a second start shows the connection window.
                minimise(window)
                self.wait_hidden()
                self.second_start()
                window = desktops.wait_presented(self.client, what="the connection window "
                                                 "after a second start")
                # Connecting again brings the calculation window back; the connection window
                # leaves by minimising.
                shown = self.client.window(
                    lambda w: desktop.is_showing(w) and desktop.find(w, "label", "IP-сервера:"),
                    "the connection window's controls")
                desktop.click(desktop.find(shown, "push button", "Отключить"))
                connect = desktop.find(shown, "push button", "Подключить")
                wait_until("Подключить enabled", lambda: "enabled" in desktop.states(connect))
                desktop.click(connect)
                connected(self.client)
                minimise(window)
                self.wait_hidden()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class BoxAtStartTest(unittest.TestCase):
    def test_the_icon_answers_while_the_refused_connection_box_is_open(self):
        self.client = self.enterContext(Client(free_port()))
        box = self.client.message_box("Соединение не установлено!", timeout=20)
        WaysBackTest.answers_with_box_open(self)
        desktop.click(desktop.find(box, "push button", "Нет"))
        wait_until("the box to close", lambda: not desktop.is_showing(box))


if __name__ == "__main__":
    desktop.main()
