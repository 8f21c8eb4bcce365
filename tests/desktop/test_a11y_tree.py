"""What a screen reader finds in each window over AT-SPI: every control's role, name and value,
the figures of the dish on view, the choosers' values and the report page's text."""

import csv
import decimal
import os
import unittest

import desktop
from a11y_desktop import description, is_active
from desktop import wait_equal, wait_until
from test_a11y_keyboard import PREVIEW_TITLE, SECOND_DISHES, KeyboardTest, lists, selected_items

DATA = os.path.join(os.path.dirname(__file__), "..", "..", "server", "data", "dishes.tsv")


def sample_dish(name):
    with open(DATA, encoding="utf-8") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if row["dish"] == name:
                return row
    raise AssertionError(f"no sample dish {name!r}")


def fixed(value, places):
    """A number as the program writes it: rounded half away from zero, decimal comma."""
    quantum = decimal.Decimal(1).scaleb(-places)
    rounded = decimal.Decimal(repr(value)).quantize(quantum, rounding=decimal.ROUND_HALF_UP)
    return str(rounded).replace(".", ",")


def figures(row):
    """The composition line of a sample dish at its own yield."""
    p, f, c1, c2 = (float(row[k].replace(",", ".")) for k in
                    ("protein_g", "fat_g", "carb1_g", "carb2_g"))
    kcal = p * 4 + f * 9 + c1 * 3.8 + c2 * 4.1
    return (f"Белки-{fixed(p, 1)}г, Жиры-{fixed(f, 1)}г, Углеводы-{fixed(c1 + c2, 1)}г, "
            f"Калорийность-{fixed(kcal, 0)}ккал")


def labelled_by(acc):
    for relation in acc.getRelationSet():
        if relation.getRelationType() == desktop.pyatspi.RELATION_LABELLED_BY:
            return [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return []


def summary(acc):
    return f"{acc.getRoleName()} {acc.name!r} ({description(acc)!r})"


class TreeTest(KeyboardTest):
    def test_every_control_of_the_calculation_window(self):
        window = self.calc_window()
        bases, dishes = self.to_dishes_of(window, 1)
        wait_equal("the dishes", lambda: [c.name for c in desktop.children(dishes)][:2],
                   SECOND_DISHES)
        desktop.xrun("xdotool", "type", "--delay", "50", "кот")
        dish = sample_dish(SECOND_DISHES[0])
        composition = wait_until("the figures", lambda: next(
            (c for c in desktop.children(window)
             if c.getRoleName() == "label" and c.name == figures(dish)), None))

        controls = [c for c in desktop.children(window) if desktop.is_showing(c)]
        by_role = {}
        for c in controls:
            by_role.setdefault(c.getRoleName(), []).append(c)
        names = lambda role: sorted(c.name for c in by_role.get(role, []))  # noqa: E731

        self.assertEqual(names("check box"), ["Женщины", "Мужчины"])
        men = desktop.find(window, "check box", "Мужчины")
        self.assertIn("checked", desktop.states(men))
        self.assertEqual(names("push button"),
                         sorted(["Стереть выход", "Добавить", "Очистить", "Печать"]))
        self.assertEqual(names("list"), ["Базы", "Блюда"])
        self.assertEqual(selected_items(bases), ["Вторые блюда"])
        self.assertEqual(selected_items(dishes), SECOND_DISHES[:1])

        # The choosers: named by their labels, their value in name and description.
        choosers = by_role["combo box"]
        self.assertEqual(sorted(labelled_by(c)[0] for c in choosers), ["Возраст", "КФА"])
        for c in choosers:
            self.assertTrue(c.name, summary(c))
            self.assertEqual(description(c), c.name, summary(c))
        kfa = next(c for c in choosers if labelled_by(c) == ["КФА"])
        self.assertEqual(kfa.name, "1,4")

        # The weight box, named by its label, holds the dish's yield.
        weight = by_role["text"]
        self.assertEqual([w.name for w in weight], ["Выход"])
        self.assertEqual(desktop.text_of(weight[0]), dish["yield"])

        # Labels that show data are named by it; their role is their description.
        labels = {description(c) or c.name: c.name for c in by_role["label"]}
        self.assertEqual(labels, {
            "КФА": "КФА", "Возраст": "Возраст", "Выход": "Выход",
            "Поиск в базах": "",
            "Поиск в блюдах": "Кот",
            "Пищевая ценность": figures(dish),
        })
        self.assertEqual(composition.name, figures(dish))
        for c in controls:
            known = c.getRoleName() in ("check box", "push button", "list", "combo box",
                                        "text", "label")
            self.assertTrue(known, summary(c))

    def test_the_report_page_reads_as_text(self):
        window = self.calc_window()
        _, dishes = self.to_dishes_of(window, 1)
        desktop.key("Down")
        dish = sample_dish(SECOND_DISHES[0])
        wait_until("the figures", lambda: any(c.name == figures(dish)
                                              for c in desktop.children(window)))
        desktop.key("Return")
        wait_until("the count", lambda: desktop.find(window, "push button", "Добавить (1)"))
        desktop.key("alt+Cyrillic_pe")
        preview = self.client.window_named(PREVIEW_TITLE)
        wait_until("the preview active", lambda: is_active(preview))

        page = desktop.find(preview, "document frame", "Страница отчета")
        self.assertIsNotNone(page)
        self.assertIn("read only", " ".join(desktop.states(page)).replace("-", " "))
        text = page.queryText()
        lines = desktop.text_of(page).split("\n")
        self.assertEqual(lines[0], "Расчет калорийности")
        # What a screen reader reads at the caret on opening: the whole first line.
        self.assertEqual(text.getTextAtOffset(0, desktop.pyatspi.TEXT_BOUNDARY_LINE_START)[0],
                         "Расчет калорийности\n")
        self.assertTrue(any(line.startswith("группа: Мужчины") for line in lines), lines)
        row = next((line for line in lines if line.startswith(SECOND_DISHES[0][:20])), None)
        self.assertIsNotNone(row, lines)
        p = fixed(float(dish["protein_g"].replace(",", ".")), 1)
        self.assertIn(f"{dish['yield']} {p}", row)
        self.assertTrue(any(line.startswith("Итого:") for line in lines), lines)
        # Every character lies where the page shows it, inside the page on the screen.
        x, y, w, h = desktop.extents(page)
        box = text.getCharacterExtents(0, desktop.pyatspi.DESKTOP_COORDS)
        self.assertTrue(x <= box[0] < x + w and y <= box[1] < y + h, (box, (x, y, w, h)))

        # The other controls: the print button, the viewport and its scroll bars with values.
        shown = [d for d in desktop.descendants(preview) if desktop.is_showing(d)]
        self.assertEqual([d.name for d in shown if d.getRoleName() == "push button"],
                         ["Печать"])
        bars = {d.name: d.queryValue() for d in shown if d.getRoleName() == "scroll bar"}
        self.assertEqual(sorted(bars), ["Прокрутка по вертикали", "Прокрутка по горизонтали"])
        self.assertEqual(bars["Прокрутка по горизонтали"].currentValue, 100)
        for bar in bars.values():
            self.assertTrue(bar.minimumValue <= bar.currentValue <= bar.maximumValue)
        for d in shown:
            if "focusable" in desktop.states(d):
                self.assertTrue(d.name, summary(d))

    def test_every_control_of_the_connection_window(self):
        self.calc_window()
        desktop.show_connection_window(self.client)
        window = self.client.window(
            lambda w: desktop.is_showing(w) and desktop.find(w, "push button", "Подключить"),
            "the connection window")
        shown = [d for d in desktop.descendants(window) if desktop.is_showing(d)]
        for d in shown:
            if "focusable" in desktop.states(d):
                self.assertTrue(d.name, summary(d))
        texts = {d.name: desktop.text_of(d) for d in shown if d.getRoleName() == "text"}
        self.assertIn("127.0.0.1", texts.values())
        self.assertIn(str(self.relay.port), texts.values())
        self.assertTrue(any(t.startswith("Лог сервера:") for t in texts.values()), texts)
        self.assertIn("Подключислись к серверу!", "".join(texts.values()))


if __name__ == "__main__":
    desktop.main()
