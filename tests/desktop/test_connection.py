"""The connection as the real program lives it, against a scripted server on 127.0.0.1: what a
lost connection leaves behind, and a server line far longer than any sane one."""

import time
import unittest

import desktop
from desktop import TERMINATOR, Client, ScriptedServer, wait_equal, wait_until

BASES = "$BB=Супы<TB>1<EB>Салаты<TB>2" + TERMINATOR


def bases_shown(client):
    """The entries of the calculation window's bases list, once the window shows."""
    window = client.window_named(desktop.CALC_TITLE, timeout=10)
    lists = [c for c in desktop.children(window) if c.getRoleName() == "list"]
    return [item.name for item in desktop.children(lists[0])]


class ReconnectionTest(unittest.TestCase):
    """A connection that ends inside a message: the next one starts from a clean slate."""

    def setUp(self):
        self.server = self.enterContext(ScriptedServer())
        self.client = self.enterContext(Client(self.server.port))
        first = self.server.accept()
        first.expect("$GetDishTables")
        first.send("$BB=Обрывок")  # no terminator: the message is never finished
        first.close()
        self.question = self.client.message_box("Потеряно соединение с сервером!")

    def assert_clean_start(self):
        second = self.server.accept()
        second.expect("$GetDishTables")
        second.send(BASES)
        wait_equal("the bases of the new connection", lambda: bases_shown(self.client),
                   ["Супы", "Салаты"])

    def test_reconnecting_after_the_question(self):
        desktop.click(desktop.find(self.question, "push button", "Да"))
        self.assert_clean_start()

    def test_connecting_again_from_the_connection_window(self):
        desktop.click(desktop.find(self.question, "push button", "Нет"))
        desktop.show_connection_window(self.client)
        window = self.client.window(
            lambda w: desktop.is_showing(w) and desktop.find(w, "push button", "Подключить"),
            "the connection window")
        connect = desktop.find(window, "push button", "Подключить")
        wait_until("Подключить enabled", lambda: "enabled" in desktop.states(connect))
        desktop.click(connect)
        self.assert_clean_start()


class LongLineTest(unittest.TestCase):
    """A 1 MiB unknown command goes into the server log; the program stays responsive."""

    def test_a_later_message_is_handled_at_once(self):
        with ScriptedServer() as server, Client(server.port) as client:
            peer = server.accept()
            peer.expect("$GetDishTables")
            desktop.show_connection_window(client)  # the log box is on the screen
            peer.send("$Junk=" + "x" * (1 << 20) + TERMINATOR + BASES)
            start = time.monotonic()
            # Watched from the X side: a frozen program cannot answer accessibility calls.
            wait_until("the bases after the long line", lambda: any(
                desktop.is_viewable(w) for w in client.x_windows(desktop.CALC_TITLE)),
                timeout=10)
            self.assertLess(time.monotonic() - start, 5)
            self.assertEqual(bases_shown(client), ["Супы", "Салаты"])
            # The log names the long line without holding all of it.
            window = client.window(lambda w: desktop.is_showing(w) and desktop.find(
                w, "label", "IP-сервера:"), "the connection window")
            logs = [d for d in desktop.descendants(window) if d.getRoleName() == "text"
                    and desktop.text_of(d).startswith("Лог сервера:")]
            self.assertEqual(len(logs), 1)
            log = desktop.text_of(logs[0])
            self.assertIn("Неизвестная команда сервера: $Junk=xxx", log)
            self.assertLess(len(log), 10000)


if __name__ == "__main__":
    desktop.main()
