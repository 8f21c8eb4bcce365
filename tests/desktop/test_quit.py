"""The signals a desktop sends when its session ends, or a service manager when it stops the
program: the program ends as it ends by itself, and what the user typed just before is in the
settings file."""

import os
import re
import signal
import time
import unittest

import desktop
from desktop import Client, ScriptedServer, wait_equal, wait_until

NEW_PORT = "4123"


class QuitSignalTest(unittest.TestCase):
    def setUp(self):
        self.server = self.enterContext(ScriptedServer())
        self.client = self.enterContext(Client(self.server.port))
        self.server.accept().expect("$GetDishTables")

    def stored_port(self):
        path = os.path.join(self.client.dir, "config", "Кводима.conf")
        with open(path, encoding="utf-8") as f:
            found = re.search(r"^Server\.Port=(.*)$", f.read(), re.MULTILINE)
        return found.group(1) if found else None

    def port_box(self):
        window = self.client.window(
            lambda w: desktop.is_showing(w) and desktop.find(w, "label", "Порт сервера:"),
            "the connection window")
        boxes = [d for d in desktop.descendants(window) if d.getRoleName() == "text"
                 and desktop.text_of(d) == str(self.server.port)]
        self.assertEqual(len(boxes), 1, "one box shows the stored port")
        return boxes[0]

    def type_port_then(self, number):
        desktop.show_connection_window(self.client)
        box = self.port_box()
        desktop.click(box)
        wait_until("the port box focused", lambda: "focused" in desktop.states(box))
        desktop.key("ctrl+a")
        desktop.xrun("xdotool", "type", "--delay", "30", NEW_PORT)
        wait_equal("the typed port", lambda: desktop.text_of(box), NEW_PORT)
        # The scenario: the signal comes 0.2 s after the typing, well within the delay with
        # which the settings' file follows a change.
        time.sleep(0.2)
        self.client.process.send_signal(number)
        self.assertEqual(self.client.wait_exit(timeout=20), 0, "the program ends normally")
        self.assertEqual(self.stored_port(), NEW_PORT)

    def test_sigterm(self):
        self.type_port_then(signal.SIGTERM)

    def test_sighup(self):
        self.type_port_then(signal.SIGHUP)

    def test_sigint(self):
        self.type_port_then(signal.SIGINT)


if __name__ == "__main__":
    desktop.main()
