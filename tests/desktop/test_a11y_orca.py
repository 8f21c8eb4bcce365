"""What the Orca screen reader says in the program, with its speech going only into its debug
log (speech itself is off, so no speech server is started): the choosers' values when they take the focus and
when they change, the basket's count after an add, and the report page when the preview opens."""

import os
import re
import shutil
import subprocess
import tempfile
import threading
import unittest

import desktop
from a11y_desktop import key_until_focused, role_named
from desktop import wait_until
from test_a11y_keyboard import PREVIEW_TITLE, SECOND_DISHES, KeyboardTest

SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'")


class Orca:
    """Orca with preferences of its own and its debug output read as it comes: written to a
    terminal, which it line-buffers, where a file would keep the last lines back."""

    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix="tavrel-orca.")
        self.master, slave = os.openpty()
        self.output = []
        self.lock = threading.Lock()
        self.process = subprocess.Popen(
            ["orca", "-u", os.path.join(self.dir, "prefs"), "--debug-file", os.ttyname(slave),
             "-d", "speech", "-d", "braille"],
            stdin=subprocess.DEVNULL, stdout=slave, stderr=subprocess.STDOUT)
        os.close(slave)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        return self

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:  # the terminal's other side is closed
                return
            if not chunk:
                return
            with self.lock:
                self.output.append(chunk)

    def __exit__(self, *exc):
        # Orca waits for its speech server on a polite ending: it is ended at once.
        self.process.kill()
        self.process.wait()
        self.reader.join(5)
        os.close(self.master)
        shutil.rmtree(self.dir, ignore_errors=True)

    def said(self):
        """Everything Orca has spoken so far, utterance by utterance."""
        with self.lock:
            text = b"".join(self.output).decode("utf-8", "replace")
        return [m.group(1) for m in SPOKEN.finditer(text)]

    def mark(self):
        return len(self.said())

    def wait_for(self, utterance, since=0, timeout=60.0):
        """Waits until Orca has spoken utterance (exactly) after mark since."""
        try:
            return wait_until(f"Orca to say {utterance!r}",
                              lambda: utterance in self.said()[since:], timeout)
        except AssertionError as error:
            raise AssertionError(f"{error}; it said {self.said()[since:]!r}") from None


@unittest.skipUnless(shutil.which("orca"), "Orca is not installed")
class OrcaTest(KeyboardTest):
    def test_what_orca_says(self):
        window = self.calc_window()
        # Orca once the program is on the accessibility bus: it starts with the active window.
        orca = self.enterContext(Orca())
        orca.wait_for(f"{desktop.CALC_TITLE}.", timeout=120)

        # A chooser: its name and role, then its value; a change: the new value.
        mark = orca.mark()
        kfa = key_until_focused(window, "Tab", "the KFA chooser", role_named("combo box"))
        orca.wait_for("КФА combo box.", mark)
        orca.wait_for(f"{kfa.name}.", mark)
        mark = orca.mark()
        desktop.key("Down")
        wait_until("another KFA value", lambda: kfa.description not in ("", "1,4"))
        orca.wait_for(f"notification {kfa.description}.", mark)

        # Adding by Enter in the dish list: the focus goes to the bases, the count is spoken.
        _, dishes = self.to_dishes_of(window, 1)
        mark = orca.mark()
        desktop.key("Down")
        orca.wait_for(f"{SECOND_DISHES[0]}.", mark)
        wait_until("the figures", lambda: any((c.description or "") == "Пищевая ценность"
                                              and c.name for c in desktop.children(window)))
        mark = orca.mark()
        desktop.key("Return")
        orca.wait_for("notification Добавить (1)", mark)

        # The preview: its page is read from its first line.
        mark = orca.mark()
        desktop.key("alt+Cyrillic_pe")
        self.client.window_named(PREVIEW_TITLE)
        orca.wait_for("Страница отчета read only document frame Расчет калорийности.", mark)


if __name__ == "__main__":
    desktop.main()
