"""The whole job with the keyboard alone, with real key events on the X screen (the Russian
layout its users type on): connect, choose the group, pick, weigh, add, preview, print, exit;
and the arrow keys in the dish list, pressed once and held."""

import os
import re
import subprocess
import unittest

import desktop
from a11y_desktop import (RelayServer, description, focused, is_active, key_until_focused,
                          role_named, russian_keyboard, wait_focus)
from desktop import Client, DemoServer, EventLog, wait_equal, wait_until

PREVIEW_TITLE = "Предварительный просмотр "
FIGURES = re.compile(r"^Белки-\d+,\dг, Жиры-\d+,\dг, Углеводы-\d+,\dг, Калорийность-\d+ккал$")
SECOND_DISHES = ["Котлета рубленая/соус томатный", "Гуляш из говядины"]
GARNISHES = ["Картофельное пюре", "Каша гречневая рассыпчатая с маслом", "Рис отварной",
             "Макаронные изделия отварные с маслом", "Капуста тушёная",
             "Картофель отварной с маслом и зеленью"]


def child(window, role, name=None):
    found = desktop.find(window, role, name)
    if found is None:
        raise AssertionError(f"no {role} {name!r} in {window.name!r}")
    return found


def lists(window):
    return [c for c in desktop.children(window) if c.getRoleName() == "list"]


def selected_items(lst):
    return [i.name for i in desktop.children(lst) if "selected" in desktop.states(i)]


def announced(client, text):
    """Waits for the announcement that a screen reader speaks as it shows."""
    return wait_until(
        f"the announcement {text!r}", lambda: any(
            d.getRoleName() == "notification" and d.name == text and desktop.is_showing(d)
            for d in desktop.descendants(client.window_named(desktop.CALC_TITLE), depth=2)))


class KeyboardTest(unittest.TestCase):
    drop = 0  # connections the relay ends at once

    def setUp(self):
        russian_keyboard(self)
        self.demo = self.enterContext(DemoServer())
        self.relay = self.enterContext(RelayServer(self.demo.port, drop=self.drop))
        self.client = Client(self.relay.port)
        # No print spooler for this program: the page goes into a PDF, whatever the machine has.
        previous = os.environ.get("CUPS_SERVER")
        os.environ["CUPS_SERVER"] = "/nonexistent/tavrel-test-cups.sock"
        try:
            self.enterContext(self.client)
        finally:
            if previous is None:
                del os.environ["CUPS_SERVER"]
            else:
                os.environ["CUPS_SERVER"] = previous

    def calc_window(self):
        window = self.client.window_named(desktop.CALC_TITLE, timeout=15)
        wait_until("the calculation window active", lambda: is_active(window))
        return window

    def to_dishes_of(self, window, base_downs):
        """Tab to the bases list, Down base_downs times, Enter: the focus in the dish list."""
        bases, dishes = lists(window)
        key_until_focused(window, "Tab", "the bases list",
                          lambda a: a == bases)
        for _ in range(base_downs):
            before = selected_items(bases)
            desktop.key("Down")
            wait_until("the next base", lambda: selected_items(bases) != before)
        desktop.key("Return")
        wait_focus(window, "the dish list", lambda a: a == dishes)
        return bases, dishes


class KeyboardJobTest(KeyboardTest):
    drop = 1  # the first connection is lost: the question asks to connect again

    def test_the_whole_job_by_keyboard(self):
        # Connect: Enter answers the question with its default, Да.
        question = self.client.message_box("Потеряно соединение с сервером!")
        wait_until("the question active", lambda: is_active(question))
        desktop.key("Return")
        window = self.calc_window()

        # The group: women, the second KFA value and the second age band.
        women = child(window, "check box", "Женщины")
        desktop.key("alt+Cyrillic_zhe")
        wait_until("the women's box checked", lambda: "checked" in desktop.states(women))
        for access_key, label in (("alt+Cyrillic_ka", "КФА"), ("alt+Cyrillic_ve", "Возраст")):
            desktop.key(access_key)
            chooser = wait_focus(window, f"the {label} chooser", role_named("combo box"))
            first = description(chooser)
            self.assertTrue(first, f"the {label} chooser tells no value")
            desktop.key("Down")
            wait_until(f"another {label} value", lambda: description(chooser) not in ("", first))
            self.assertEqual(description(chooser), chooser.name)
            announced(self.client, description(chooser))

        # Pick: the second base, its first dish.
        bases, dishes = self.to_dishes_of(window, 1)
        wait_equal("the second base's dishes", lambda: [c.name for c in desktop.children(dishes)][:2],
                   SECOND_DISHES)
        composition = wait_until("the composition label", lambda: next(
            (c for c in desktop.children(window) if c.getRoleName() == "label"
             and description(c) == "Пищевая ценность"), None))
        desktop.key("Down")
        wait_until("the first dish's figures", lambda: FIGURES.match(composition.name or ""))
        self.assertEqual(selected_items(dishes), SECOND_DISHES[:1])

        # Weigh: Alt+Ы to the weight box, whose yield is selected, and 300 typed over it.
        at_yield = composition.name
        desktop.key("alt+Cyrillic_yeru")
        weight = wait_focus(window, "the weight box", role_named("text", "Выход"))
        text = weight.queryText()
        wait_until("the yield selected", lambda: text.getNSelections() == 1
                   and text.getSelection(0) == (0, text.characterCount))
        desktop.xrun("xdotool", "type", "--delay", "50", "300")
        wait_equal("the weight", lambda: desktop.text_of(weight), "300")
        wait_until("the figures for 300 g", lambda: composition.name != at_yield
                   and FIGURES.match(composition.name))

        # Add: Enter in the weight box adds and goes to the bases list; the count is announced.
        desktop.key("Return")
        wait_focus(window, "the bases list", lambda a: a == bases)
        wait_until("the count on the button",
                   lambda: desktop.find(window, "push button", "Добавить (1)"))
        announced(self.client, "Добавить (1)")

        # Preview: Alt+П; the page is read over its text.
        desktop.key("alt+Cyrillic_pe")
        preview = self.client.window_named(PREVIEW_TITLE)
        page = wait_focus(preview, "the page", role_named("document frame", "Страница отчета"))
        report = desktop.text_of(page)
        self.assertIn(SECOND_DISHES[0].split("/")[0], report)
        self.assertIn("Итого:", report)

        # Print: Tab to the print button, Enter; without a printer the page goes into a PDF.
        key_until_focused(preview, "Tab", "the print button", role_named("push button"))
        desktop.key("Return")
        box = self.client.message_box("Отчет сохранен в файл")
        wait_until("the box active", lambda: is_active(box))
        desktop.key("Return")
        wait_until("the PDF", lambda: [f for f in os.listdir(self.client.documents)
                                       if f.endswith(".pdf")])

        # Exit: Esc closes the preview, Alt+F4 asks, and Enter ends the program.
        wait_until("the preview active", lambda: is_active(preview))
        desktop.key("Escape")
        window = self.calc_window()
        desktop.key("alt+F4")
        question = self.client.message_box("Закрыть всю программу?")
        wait_until("the question active", lambda: is_active(question))
        desktop.key("Return")
        self.assertEqual(self.client.wait_exit(), 0)


class ArrowKeysTest(KeyboardTest):
    def test_first_arrow_in_a_fresh_dish_list(self):
        window = self.calc_window()
        _, dishes = self.to_dishes_of(window, 1)
        wait_equal("the second base's dishes",
                   lambda: [c.name for c in desktop.children(dishes)][:2], SECOND_DISHES)
        self.assertEqual(selected_items(dishes), [])
        mark = len(self.relay.requests())
        with EventLog("object:state-changed:focused") as log:
            desktop.key("Down")
            # The screen reader is told of the first dish: it takes the focus.
            log.source("the first dish focused", lambda s: s.getRoleName() == "list item"
                       and s.name == SECOND_DISHES[0] and self.client.owns(s))
        wait_equal("the request for the first dish", lambda: self.relay.compositions(mark),
                   SECOND_DISHES[:1])
        self.assertEqual(selected_items(dishes), SECOND_DISHES[:1])

    def test_held_down_arrow_moves_one_by_one(self):
        window = self.calc_window()
        _, dishes = self.to_dishes_of(window, 2)
        wait_equal("the garnishes", lambda: [c.name for c in desktop.children(dishes)],
                   GARNISHES)
        # Two garnishes hold "карто": the first and the last.
        desktop.xrun("xdotool", "type", "--delay", "50", "карто")
        search = wait_until("the search label", lambda: next(
            (c for c in desktop.children(window) if c.getRoleName() == "label"
             and description(c) == "Поиск в блюдах"), None))
        wait_equal("the search text", lambda: search.name, "Карто")
        wait_equal("the first match chosen", lambda: selected_items(dishes), GARNISHES[:1])
        mark = len(self.relay.requests())

        # Held until the server has had three requests from the key's repeats.
        subprocess.run(["xdotool", "keydown", "Down"], check=True)
        try:
            wait_until("three requests from the held key",
                       lambda: len(self.relay.compositions(mark)) >= 3, timeout=20)
        finally:
            subprocess.run(["xdotool", "keyup", "Down"], check=True)
        # The release moves on to the next match, the last garnish, once.
        wait_equal("the next match chosen", lambda: selected_items(dishes), GARNISHES[-1:])
        asked = self.relay.compositions(mark)
        moved = [d for d in asked if d != GARNISHES[-1]]
        # Each repeat moved one entry down: no hop to the match while the key was held.
        self.assertEqual(moved, GARNISHES[1:1 + len(moved)], asked)
        self.assertGreaterEqual(len(moved), 3, asked)
        self.assertLessEqual(asked.count(GARNISHES[-1]), 1, asked)


if __name__ == "__main__":
    desktop.main()
