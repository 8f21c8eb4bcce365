"""The tray icon on a StatusNotifierItem host (the icon and its menu over D-Bus, drawn by the
host), with the real program: the exported menu, its entries clicked through the host's
protocol, and the host's own clicks on the icon."""

import socket
import subprocess
import unittest

import desktops

desktops.use_desktop("TAVREL_SNI_DISPLAY", "TAVREL_SNI_BUS")

import desktop  # noqa: E402 (after the desktop is chosen)
from desktop import MENU, Client, DemoServer, ScriptedServer, wait_until  # noqa: E402


def free_port():
    """A port of 127.0.0.1 on which nothing listens."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def visible_host_windows():
    """The hosts' mapped windows: their bars, and a menu while one is open (none while no bar
    is mapped, where xdotool finds nothing and fails)."""
    try:
        return desktop.xrun("xdotool", "search", "--onlyvisible", "--classname",
                            "gtk-sni-tray-standalone").split()
    except subprocess.CalledProcessError:
        return []


def host_icon_centre(host):
    """The middle of the one icon in the test's own tray bar, at the bar's right end."""
    x, y, w, h = host.bar
    # The host adds the icon some time after the item registers: a click before that lands on
    # the empty bar. The icon is there once its square shows ink against the bar's colour.
    icon = (x + w - h, y, h, h)

    def drawn():
        shot = desktop.Screenshot()
        background = shot.common_colour((x, y, 8, h))
        return any(any(row) for row in shot.ink(icon, background))

    wait_until("the program's icon drawn in the tray bar", drawn, timeout=20)
    return x + w - h // 2, y + h // 2


class StatusNotifierTrayTest(unittest.TestCase):
    def setUp(self):
        import os

        self.bus = desktops.StatusNotifierBus(os.environ["TAVREL_SNI_BUS"])

    def start(self, server_port):
        self.client = self.enterContext(Client(server_port))
        self.service, self.menu = self.bus.menu_path(self.client)
        self.assertNotEqual(self.menu, "/NO_DBUSMENU", "the icon exports no menu")

    def shown_layout(self):
        """The menu as the host gets it when it is about to show it."""
        self.bus.about_to_show(self.service, self.menu)
        return self.bus.layout(self.service, self.menu)

    def test_the_menu_is_exported_with_its_entries_in_order(self):
        server = self.enterContext(DemoServer())
        self.start(server.port)
        desktop.connected(self.client)
        layout = self.shown_layout()
        self.assertEqual(desktops.shown_entries(layout), MENU)
        # Connected: connecting again is off, disconnecting on.
        self.assertFalse(desktops.enabled(layout, "Включить"))
        self.assertTrue(desktops.enabled(layout, "Выключить"))

    def test_the_entries_follow_the_connection_before_each_showing(self):
        # A refused attempt leaves the entries as they were (both on); the menu the host is
        # about to show offers connecting only.
        self.start(free_port())
        box = self.client.message_box("Соединение не установлено!", timeout=20)
        desktop.click(desktop.find(box, "push button", "Нет"))
        wait_until("the box to close", lambda: not desktop.is_showing(box))
        layout = self.shown_layout()
        self.assertTrue(desktops.enabled(layout, "Включить"))
        self.assertFalse(desktops.enabled(layout, "Выключить"))

    def test_settings_through_the_menu_shows_the_connection_window(self):
        server = self.enterContext(DemoServer())
        self.start(server.port)
        desktop.connected(self.client)
        self.assertTrue(desktops.none_shown(self.client))
        layout = self.bus.layout(self.service, self.menu)
        self.bus.click(self.service, self.menu, desktops.entry_id(layout, "Настройки"))
        desktops.wait_presented(self.client)

    def test_about_through_the_menu_shows_its_box(self):
        server = self.enterContext(DemoServer())
        self.start(server.port)
        layout = self.bus.layout(self.service, self.menu)
        self.bus.click(self.service, self.menu, desktops.entry_id(layout, "О программе..."))
        box = self.client.message_box("Клиентская часть")
        self.assertEqual(box.name, "Кводима для о.п. 5 версия")
        desktop.click(desktop.find(box, "push button"))

    def test_a_message_to_the_administrator_through_the_menu_reaches_the_server(self):
        server = self.enterContext(ScriptedServer())
        self.start(server.port)
        peer = server.accept()
        peer.expect("$GetDishTables")
        layout = self.bus.layout(self.service, self.menu)
        self.bus.click(self.service, self.menu,
                       desktops.entry_id(layout, "Отправить сообщение администратору"))
        box = self.client.window(lambda w: w.name == "Отправка сообщения администратору"
                                 and desktop.is_showing(w), "the message box")
        field = wait_until("the message field", lambda: desktop.find(box, "text"))
        wait_until("the message field focused", lambda: "focused" in desktop.states(field))
        desktop.xrun("xdotool", "type", "--delay", "30", "hello admin")
        desktop.key("Return")
        peer.expect("$Mess=hello admin")

    def test_exit_through_the_menu_then_yes_ends_the_program_normally(self):
        server = self.enterContext(DemoServer())
        self.start(server.port)
        layout = self.bus.layout(self.service, self.menu)
        self.bus.click(self.service, self.menu, desktops.entry_id(layout, "Выход"))
        box = self.client.message_box("Выходим. Уверены?")
        desktop.click(desktop.find(box, "push button", "Да"))
        self.assertEqual(self.client.wait_exit(), 0)

    def test_a_right_click_on_the_icon_opens_the_host_menu_with_the_entries(self):
        host = self.enterContext(desktops.StatusNotifierHost(self.bus))
        server = self.enterContext(DemoServer())
        self.start(server.port)
        desktop.connected(self.client)
        x, y = host_icon_centre(host)
        before = set(visible_host_windows())
        desktop.click_at(x, y, button=3)

        def menu_window():
            now = set(visible_host_windows())
            for window in now - before:
                _, _, w, h = desktop.window_geometry(int(window))
                # Six entries and three separators; an empty menu is a few pixels high.
                if h > 6 * 16:
                    return int(window)
            return None

        # The host asks the program for the menu over the bus before it draws it: on a busy
        # machine that round trip can take a while.
        wait_until("the host's menu with the program's entries", menu_window, timeout=30)
        desktop.key("Escape")

    def test_one_click_on_the_icon_shows_the_connection_window(self):
        # The host reports a click (no presses, no double click): the only way in is one click.
        host = self.enterContext(desktops.StatusNotifierHost(self.bus))
        server = self.enterContext(DemoServer())
        self.start(server.port)
        desktop.connected(self.client)
        x, y = host_icon_centre(host)
        desktop.click_at(x, y)
        desktops.wait_presented(self.client)


if __name__ == "__main__":
    desktop.main()
