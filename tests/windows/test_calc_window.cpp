/*
 * Drives the calorie calculation window as its surroundings would: server payloads go in through
 * the fixture's host, clicks and keys go to the controls. What comes out is read back from the
 * fixture: commands sent, log lines, recorded message boxes, stored settings and the basket.
 * Asking the fixture for its window creates it, and creation already sends a norms request, so
 * tests that count commands clear the record first. Settings that the window reads at creation
 * have to be stored before that. Boxes are answered by a scripted prompter, so a test can run
 * through them without a user.
 */
#include "CalculationFixture.h"

#include "TextList.h"
#include "Twips.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// Lets a BoxAnswer travel in a QVariant, which the data table of closeDialogue needs for its
// column and for QFETCH.
Q_DECLARE_METATYPE(BoxAnswer)

namespace {

// Commands are compared as whole strings, so these must match the sent text to the character.
const QString kManNorm = u"$Get_Man_Norm"_s;
const QString kGirlNorm = u"$Get_Girl_Norm"_s;
// The log line that goes with each request; genderClicks builds its expected log by pairing these
// with the commands above.
const QString kManLog = u"Отправили запрос на физиологические нормы для мужчин..."_s;
const QString kGirlLog = u"Отправили запрос на физиологические нормы для женщин..."_s;

// The two overloads let a test compare the content of a list or a combo box with one QStringList,
// which checks count, order and text at once.
QStringList entries(const TextList* list)
{
    return list->entries();
}

QStringList entries(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

// A dish whose yield has three parts, wider than the weight box at the design font.
QString teaComposition()
{
    // Four figures stand before the Str mark, the name and the yield after it. The last field,
    // 200/15/7, is what the weight box has to show.
    return u"0,1<Sc>0<Sc>15<Sc>0<Str>Чай с сахаром и лимоном<Sc>200/15/7"_s;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the slot of the same name. Each test builds its own CalculationFixture, so no
// basket or command record is carried over; top-level widgets that a test leaves open would be,
// which is why the preview tests delete theirs.
class TestCalcWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void creation();
    void storedWindowState_data();
    void storedWindowState();
    void storedFontSize_data();
    void storedFontSize();
    void genderClicks_data();
    void genderClicks();
    void basesFillAndRequestDishes_data();
    void basesFillAndRequestDishes();
    void dishesAndPlaceholder();
    void dishClick();
    void compositionAndWeight();
    void longYieldShowsItsStart_data();
    void longYieldShowsItsStart();
    void programWriteRunsNoChangeHandler();
    void weightBoxKeys_data();
    void weightBoxKeys();
    void enterKeys();
    void quickSearchInDishes();
    void basketButtons();
    void addRefusals_data();
    void addRefusals();
    void normsFillChoosers();
    void normsRefillSameChoices();
    void layoutFollowsWindow();
    void storesWindowState();
    void closeDialogue_data();
    void closeDialogue();
    void pressActionsReturnBeforeBoxes();
    void printOpensPreviews();
    void emptyCompositionCreatesNoWindow();
    void longDishListInOneInsertion();
};

void TestCalcWindow::creation()
{
    CalculationFixture f;
    // The basket gets a dish before the window exists, so finding it empty afterwards proves that
    // creating the window reset it.
    f.dishes.basket.add(readComposition(shchiComposition()), u"150"_s);
    CalculationWindow& w = f.window();

    QCOMPARE(w.objectName(), u"fEnergy"_s);
    QCOMPARE(w.windowTitle(), u"Запрос калорийности с сервера"_s);
    QVERIFY(!w.windowIcon().isNull());
    QVERIFY(!w.isVisible());
    // Each control once, under its control name.
    QVERIFY(!controls(w).contains(nullptr));
    // Beside them only the announcer that tells a screen reader the basket's count.
    QCOMPARE(w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), kControlNames.size() + 1);

    // Load: the basket is reset, and cMan's steps ask for the men's norms once.
    QVERIFY(f.dishes.basket.isEmpty());
    QCOMPARE(w.addButton()->text(), u"&Добавить"_s);
    QVERIFY(w.menBox()->isChecked());
    QVERIFY(!w.womenBox()->isChecked());
    // Creation sends a single request, whereas each click in genderClicks sends two.
    QCOMPARE(f.sent(), QStringList{kManNorm});
    QCOMPARE(f.logged, QStringList{kManLog});
    QVERIFY(f.prompter.boxes.isEmpty());
}

void TestCalcWindow::storedWindowState_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("maximized");

    // A null string means that nothing is stored at all, which the test tells apart from a stored
    // text.
    QTest::newRow("none") << QString() << false;
    QTest::newRow("normal") << u"0"_s << false;
    // Minimising does store 1, as storesWindowState shows, but a new window opens at normal size
    // for it.
    QTest::newRow("minimised is not restored") << u"1"_s << false;
    QTest::newRow("maximised") << u"2"_s << true;
    // The value has to be a whole number: 2,5 is not cut down to 2, so the window does not open
    // maximised.
    QTest::newRow("not a whole number") << u"2,5"_s << false;
    QTest::newRow("text") << u"abc"_s << false;
}

void TestCalcWindow::storedWindowState()
{
    QFETCH(QString, stored);
    QFETCH(bool, maximized);

    CalculationFixture f;
    if (!stored.isNull())
        f.storeSetting(u"TavrelResizeStatus"_s, stored);
    CalculationWindow& w = f.window();
    // The state is set before the window is shown and checked again after show(), which must not
    // lose it.
    QCOMPARE(w.isMaximized(), maximized);
    QVERIFY(!w.isMinimized());
    w.show();
    QCOMPARE(w.isMaximized(), maximized);
}

void TestCalcWindow::storedFontSize_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("size");

    // 24 points is both the size with nothing stored and the fallback for each stored value that
    // can't be used.
    QTest::newRow("default") << QString() << 24.0;
    QTest::newRow("whole") << u"12"_s << 12.0;
    // The comma is the decimal separator of the stored text: 10,5 gives 10.5 points, while 10.5
    // written with a point falls back to 24.
    QTest::newRow("fractional with a comma") << u"10,5"_s << 10.5;
    QTest::newRow("not a number") << u"abc"_s << 24.0;
    QTest::newRow("decimal point is no number here") << u"10.5"_s << 24.0;
    // Zero parses as a number, but a font's point size must be greater than zero, so the default
    // stays.
    QTest::newRow("zero can't be applied") << u"0"_s << 24.0;
}

void TestCalcWindow::storedFontSize()
{
    QFETCH(QString, stored);
    QFETCH(double, size);

    CalculationFixture f;
    if (!stored.isNull())
        f.storeSetting(u"Quosten.FontSize"_s, stored);
    CalculationWindow& w = f.window();
    for (QWidget* c : controls(w)) {
        QCOMPARE(c->font().pointSizeF(), size);
        QCOMPARE(c->font().family(), u"MS Sans Serif"_s);
    }
    // Labels size themselves to their captions at that size.
    const auto* activityLabel = w.findChild<QLabel*>(u"lKFA"_s);
    // A label still at a size worked out for another font would cut its caption or leave a gap, so
    // its size must equal the hint for the font now set.
    QCOMPARE(activityLabel->size(), activityLabel->sizeHint());
    QCOMPARE(w.basesSearchLabel()->size(), w.basesSearchLabel()->sizeHint());
}

void TestCalcWindow::genderClicks_data()
{
    QTest::addColumn<QString>("clicks"); // M or G per click
    QTest::addColumn<bool>("man");
    QTest::addColumn<QStringList>("sent");

    // The men's box is checked at the start. A click on either box flips the pair, and the norms
    // of the newly chosen gender are requested twice.
    QTest::newRow("the unchecked women's box")
        << u"G"_s << false << QStringList{kGirlNorm, kGirlNorm};
    // Clicking the checked men's box unchecks it, which checks the women's box: the result is the
    // same as for G.
    QTest::newRow("the checked men's box") << u"M"_s << false << QStringList{kGirlNorm, kGirlNorm};
    QTest::newRow("and back to men")
        << u"GM"_s << true << QStringList{kGirlNorm, kGirlNorm, kManNorm, kManNorm};
    // The first G checks the women's box, the second unchecks it and so brings the men's back: two
    // women's requests, then two men's.
    QTest::newRow("the checked women's box")
        << u"GG"_s << true << QStringList{kGirlNorm, kGirlNorm, kManNorm, kManNorm};
}

void TestCalcWindow::genderClicks()
{
    QFETCH(QString, clicks);
    QFETCH(bool, man);
    QFETCH(QStringList, sent);

    CalculationFixture f;
    CalculationWindow& w = f.window();
    // Drops the request and the log line that creation produced, so that only the clicks are
    // counted.
    f.clearSent();
    f.logged.clear();
    for (QChar c : clicks)
        (c == u'M' ? w.menBox() : w.womenBox())->click();

    QCOMPARE(w.menBox()->isChecked(), man);
    // Exactly one of the two boxes is checked after any of these click sequences.
    QCOMPARE(w.womenBox()->isChecked(), !man);
    QCOMPARE(f.sent(), sent);
    QStringList logs;
    // One log line is expected for each command, in the same order.
    for (const QString& command : sent)
        logs.append(command == kManNorm ? kManLog : kGirlLog);
    QCOMPARE(f.logged, logs);
}

void TestCalcWindow::basesFillAndRequestDishes_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("bases");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QStringList>("listedAtBox");

    // EB separates the bases and TB the fields inside one; only the first field, the name, is
    // listed. Selecting the first base requests its dishes, once, and no request goes out for B.
    QTest::newRow("two bases, the first selected")
        << u"A<TB>x<EB>B<TB>y"_s << QStringList{u"A"_s, u"B"_s} << QStringList{u"$GetDishes=A"_s}
        << 0 << QStringList{};
    // An empty payload is no error: the list is emptied, nothing is selected and nothing is
    // requested.
    QTest::newRow("no bases") << QString() << QStringList{} << QStringList{} << 0 << QStringList{};
    // The separator at the end leaves an empty third record. Its box appears when both names are
    // already in the list.
    QTest::newRow("trailing separator: one box, all names")
        << u"Супы<EB>Салаты<EB>"_s << QStringList{u"Супы"_s, u"Салаты"_s}
        << QStringList{u"$GetDishes=Супы"_s} << 1 << QStringList{u"Супы"_s, u"Салаты"_s};
    // The empty record is met second, so only the first name is listed while the box is open;
    // loading then goes on to the third record.
    QTest::newRow("empty record in the middle: the box at its turn")
        << u"Супы<EB><EB>Салаты"_s << QStringList{u"Супы"_s, u"Салаты"_s}
        << QStringList{u"$GetDishes=Супы"_s} << 1 << QStringList{u"Супы"_s};
}

void TestCalcWindow::basesFillAndRequestDishes()
{
    QFETCH(QString, payload);
    QFETCH(QStringList, bases);
    QFETCH(QStringList, sent);
    QFETCH(int, boxes);
    QFETCH(QStringList, listedAtBox);

    CalculationFixture f;
    CalculationWindow& w = f.window();
    // An entry from before must be gone after the payload, even when the payload brings no bases.
    w.basesList()->addItem(u"старая"_s);
    f.clearSent();
    QStringList listed;
    // Copies the list at the moment a box is open, which shows how far the loading had come by
    // then.
    f.prompter.whileOpen = [&](const ScriptedPrompter::Box&) { listed = entries(w.basesList()); };

    f.host.basesReceived(payload);
    QCOMPARE(entries(w.basesList()), bases);
    // Row 0 is chosen by the loading itself; -1 stands for no current row.
    QCOMPARE(w.basesList()->currentRow(), bases.isEmpty() ? -1 : 0);
    QCOMPARE(f.sent(), sent);
    QCOMPARE(f.prompter.boxes.size(), boxes);
    // The copied list is filled only while a box is open, so it is compared only in the rows that
    // expect one.
    if (boxes) {
        QCOMPARE(
            f.prompter.boxes[0].text,
            u"Ошибка выполнения функции.\nИндекс вне диапазона\nDish_Cli\nform_Bases_Bl\nКод: 9"_s);
        QCOMPARE(listed, listedAtBox);
    }
    // The arriving bases show the window, even when there are none of them.
    QVERIFY(w.isVisible());
}

void TestCalcWindow::dishesAndPlaceholder()
{
    CalculationFixture f;
    CalculationWindow& w = f.window();

    // This reply means a base without dishes: one explanatory entry in a disabled list, so that it
    // can't be chosen as a dish. The window is not brought up for it.
    f.host.dishesReceived(u"$no_dishes"_s);
    QCOMPARE(entries(w.dishesList()), QStringList{u"База не содержит рецептур"_s});
    QVERIFY(!w.dishesList()->isEnabled());
    QVERIFY(!w.isVisible());

    // Two separators in a row give an empty entry that keeps its row, and markup in a name stays
    // plain text. Real dishes also enable the list again after the placeholder.
    f.host.dishesReceived(u"x<BL><BL><b>y</b>"_s);
    QCOMPARE(entries(w.dishesList()), (QStringList{u"x"_s, QString(), u"<b>y</b>"_s}));
    QVERIFY(w.dishesList()->isEnabled());
    QVERIFY(w.isVisible());
    // No dish is chosen by itself, unlike the first base.
    QCOMPARE(w.dishesList()->currentRow(), -1);
}

void TestCalcWindow::dishClick()
{
    CalculationFixture f;
    CalculationWindow& w = f.window();
    f.host.basesReceived(u"Первые блюда<EB>Вторые"_s);
    f.host.dishesReceived(u"Борщ<BL>Щи на квасе"_s);
    f.clearSent();

    w.dishesList()->setCurrentRow(1);
    // The command carries the selected base and the chosen dish, joined by the Str mark; the base
    // was selected by basesReceived.
    QCOMPARE(f.sent(), QStringList{u"$GetHSDishes=Первые блюда<Str>Щи на квасе"_s});

    // No base chosen: the box, and nothing goes out.
    w.basesList()->clearSelection();
    f.clearSent();
    // Row 1 was current, so going to row 0 is a real change and the handler runs.
    w.dishesList()->setCurrentRow(0);
    QVERIFY(f.sent().isEmpty());
    QCOMPARE(f.prompter.texts(), QStringList{u"Необходимо выбрать группу!\n\n\nКод: 0"_s});
    QCOMPARE(f.prompter.boxes[0].title, u"Кводима"_s);
}

void TestCalcWindow::compositionAndWeight()
{
    CalculationFixture f;
    CalculationWindow& w = f.window();
    // The checks of focus and selection below need the window shown and active.
    QVERIFY(showActive(w));

    w.weightBox()->setText(u"300"_s); // before any dish: each change says so
    QCOMPARE(f.prompter.texts(), QStringList{u"Рецептура не загружена\n\n\nКод: 0"_s});
    f.prompter.clear();

    f.host.compositionReceived(shchiComposition());
    // The arriving yield is written into the weight box and becomes the weight that the line is
    // computed for.
    QCOMPARE(w.weightBox()->text(), u"150"_s);
    QCOMPARE(w.compositionLabel()->text(),
             u"Белки-10,0г, Жиры-5,0г, Углеводы-30,5г, Калорийность-204ккал"_s);

    // The figures scale with weight over yield: 300 / 150 = 2, so 10,0 becomes 20,0, 30,5 becomes
    // 61,0 and 204 becomes 408.
    w.weightBox()->setText(u"300"_s);
    QCOMPARE(w.compositionLabel()->text(),
             u"Белки-20,0г, Жиры-10,0г, Углеводы-61,0г, Калорийность-408ккал"_s);

    // "Х" empties the box: the yield comes back, selected.
    w.printButton()->setFocus();
    QTest::mouseClick(w.clearWeightButton(), Qt::LeftButton);
    // The weight was 300, so 150 here can only have come from the loaded composition.
    QCOMPARE(w.weightBox()->text(), u"150"_s);
    QVERIFY(w.weightBox()->hasFocus());
    // Waits for the selection, since it may be made only after the click has returned.
    QTRY_COMPARE(w.weightBox()->selectedText(), u"150"_s);
    QCOMPARE(w.compositionLabel()->text(),
             u"Белки-10,0г, Жиры-5,0г, Углеводы-30,5г, Калорийность-204ккал"_s);

    // A click into the box selects its text too: typing then replaces the weight.
    w.printButton()->setFocus();
    QTest::mouseClick(w.weightBox(), Qt::LeftButton);
    QVERIFY(w.weightBox()->hasFocus());
    QTRY_COMPARE(w.weightBox()->selectedText(), u"150"_s);

    // Server text in the composition line stays text.
    QCOMPARE(w.compositionLabel()->textFormat(), Qt::PlainText);
    QVERIFY(f.prompter.boxes.isEmpty());
}

void TestCalcWindow::longYieldShowsItsStart_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the server's yield") << u"server"_s;
    QTest::newRow("refilled by the clear button") << u"clear"_s;
    QTest::newRow("refilled after the user emptied it") << u"emptied"_s;
    QTest::newRow("focused by a click at its end") << u"click"_s;
    QTest::newRow("focused by Tab") << u"tab"_s;
}

// The box is narrower than "200/15/7": whenever the program writes it or selects its text, the
// view starts at the first character, with the whole text selected while the box has the focus.
void TestCalcWindow::longYieldShowsItsStart()
{
    QFETCH(QString, how);

    CalculationFixture f;
    CalculationWindow& w = f.window();
    QVERIFY(showActive(w));
    QLineEdit* box = w.weightBox();
    const QString yield = u"200/15/7"_s;
    // A precondition of the whole test: if the yield fitted into the box, nothing would scroll and
    // the checks below would pass for any behaviour.
    QVERIFY(box->fontMetrics().horizontalAdvance(yield) > box->contentsRect().width());

    // Keeps the focus out of the weight box, so that the server case writes into a box without it.
    w.dishesList()->setFocus();
    f.host.compositionReceived(teaComposition());
    if (how == u"clear"_s) {
        // Another weight first, so that the yield in the box afterwards must have been put there
        // by the clear button.
        box->setText(u"100"_s);
        QTest::mouseClick(w.clearWeightButton(), Qt::LeftButton);
    } else if (how == u"emptied"_s) {
        box->setFocus();
        // Puts the cursor at the end without selecting, so that each Backspace removes one
        // character. The yield has 8 characters; the eighth press empties the box and brings the
        // yield back.
        box->end(false);
        for (int i = 0; i < yield.size(); ++i)
            QTest::keyClick(box, Qt::Key_Backspace);
    } else if (how == u"click"_s) {
        // Three pixels from the right edge: a click there would by itself leave the cursor near
        // the end of the visible text, away from the start.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
        QVERIFY(box->hasFocus());
    } else if (how == u"tab"_s) {
        w.ageBox()->setFocus();
        QTest::keyClick(w.ageBox(), Qt::Key_Tab);
        w.basesList()->setFocus();
        // The focus reason matters: a line edit treats focus that arrives by Tab differently from
        // focus set in code.
        box->setFocus(Qt::TabFocusReason);
    }

    QCOMPARE(box->text(), yield);
    if (how == u"server"_s) {
        // Without the focus nothing is selected: a selection would look like the focus.
        QVERIFY(!box->hasFocus());
        QVERIFY(!box->hasSelectedText());
    } else {
        QTRY_COMPARE(box->selectedText(), yield);
    }
    // The cursor is at 0 although the whole text is selected, so the selection has to run from the
    // end back to the start. Selecting forwards would leave the cursor, and the view, at the end.
    QTRY_COMPARE(box->cursorPosition(), 0);
    // The view scrolls as the box is painted: the cursor, and so the first character, is at the
    // box's left edge.
    box->grab();
    const QRect cursor = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // A quarter of the width leaves room for the frame and margin, yet is far from where a cursor
    // at the end of the text would stand.
    QVERIFY2(cursor.left() < box->width() / 4, qPrintable(QString::number(cursor.left())));
}

// The window's own write of the weight changes the box once and sets the line from the
// composition that arrived; a text that anyone else writes is computed once, from the current
// dish.
void TestCalcWindow::programWriteRunsNoChangeHandler()
{
    CalculationFixture f;
    CalculationWindow& w = f.window();
    // Connected before the composition arrives, so that the window's own write is counted too.
    QSignalSpy changes(w.weightBox(), &QLineEdit::textChanged);
    f.host.compositionReceived(shchiComposition());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(w.weightBox()->text(), u"150"_s);
    QCOMPARE(w.compositionLabel()->text(),
             u"Белки-10,0г, Жиры-5,0г, Углеводы-30,5г, Калорийность-204ккал"_s);
    QVERIFY(f.prompter.boxes.isEmpty());

    w.weightBox()->setText(u"300"_s);
    // The second change is the test's own setText. A larger count would mean that the handler
    // writes the box again while it handles the change.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(w.compositionLabel()->text(),
             u"Белки-20,0г, Жиры-10,0г, Углеводы-61,0г, Калорийность-408ккал"_s);
    QVERIFY(f.prompter.boxes.isEmpty());
}

void TestCalcWindow::weightBoxKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");

    // A dropped key leaves the text as it was; the characters that pass in these rows are digits,
    // the slash, the backslash and the comma.
    QTest::newRow("letters are dropped") << u"abcю"_s << QString();
    QTest::newRow("main and side part") << u"150/50"_s << u"150/50"_s;
    QTest::newRow("backslash") << u"150\\50"_s << u"150\\50"_s;
    QTest::newRow("decimal comma") << u"12,5"_s << u"12,5"_s;
    // Only the unwanted characters are dropped, not the whole input: -12.5 leaves 1, 2 and 5, so
    // the text is 125.
    QTest::newRow("point and minus are dropped") << u"-12.5"_s << u"125"_s;
}

void TestCalcWindow::weightBoxKeys()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);

    CalculationFixture f;
    CalculationWindow& w = f.window();
    QVERIFY(showActive(w));
    w.weightBox()->setFocus();
    typeText(w.weightBox(), typed);
    QCOMPARE(w.weightBox()->text(), text);

    // A digit typed with Alt held is an access key, not a weight.
    QTest::sendKeyEvent(QTest::Click, w.weightBox(), Qt::Key_5, u"5"_s, Qt::AltModifier);
    // The event carried the text 5 explicitly, so an unchanged box shows that the Alt modifier was
    // looked at and not just the character.
    QCOMPARE(w.weightBox()->text(), text);

    // Backspace is a control character: it passes.
    QTest::keyClick(w.weightBox(), Qt::Key_Backspace);
    // For the row whose text is empty the length is -1, and QString::left returns the whole string
    // for a negative length: still empty, as expected.
    QCOMPARE(w.weightBox()->text(), text.left(text.size() - 1));

    // Keys as the desktop types them: Ctrl+A is a control code and passes; Ctrl+Backspace types
    // DEL and Escape 27, which the filter drops.
    w.weightBox()->setText(u"150/50"_s);
    // Position 6 is the end of 150/50. Ctrl+Backspace there would normally delete back over a
    // word, so unchanged text proves that the key was dropped.
    w.weightBox()->setCursorPosition(6);
    QTest::keyClick(w.weightBox(), Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(w.weightBox(), Qt::Key_Escape);
    QCOMPARE(w.weightBox()->text(), u"150/50"_s);
    QTest::keyClick(w.weightBox(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.weightBox()->selectedText(), u"150/50"_s);
}

void TestCalcWindow::enterKeys()
{
    CalculationFixture f;
    CalculationWindow& w = f.window();
    f.host.basesReceived(u"Супы"_s);
    f.host.dishesReceived(u"Щи"_s);
    QVERIFY(showActive(w));
    // Choosing the dish sends a request, and the composition is then delivered by hand. The record
    // is cleared after both, so what is sent later comes from the Enter keys.
    w.dishesList()->setCurrentRow(0);
    f.host.compositionReceived(shchiComposition());
    f.clearSent();

    // Enter in the bases only moves on to the dishes.
    w.basesList()->setFocus();
    QTest::keyClick(w.basesList(), Qt::Key_Return);
    QVERIFY(w.dishesList()->hasFocus());
    QVERIFY(f.sent().isEmpty());
    QCOMPARE(w.addButton()->text(), u"&Добавить"_s);

    // Enter in the dishes adds and goes back to the bases.
    QTest::keyClick(w.dishesList(), Qt::Key_Enter);
    // The caption counts the dishes in the basket, so it serves here as proof that the add took
    // place.
    QCOMPARE(w.addButton()->text(), u"Добавить (1)"_s);
    QVERIFY(w.basesList()->hasFocus());

    // Enter in the weight box adds at the typed weight.
    w.weightBox()->setFocus();
    // Selecting first makes the typed digits replace the yield; otherwise they would be added to
    // the 150 already there.
    w.weightBox()->selectAll();
    typeText(w.weightBox(), u"300"_s);
    QTest::keyClick(w.weightBox(), Qt::Key_Return);
    QCOMPARE(w.addButton()->text(), u"Добавить (2)"_s);
    QCOMPARE(f.dishes.basket.entries()[1].yield, u"300"_s);
    // 204 kcal at a yield of 150 becomes 204 * 300 / 150 = 408 for the entry added at 300.
    QCOMPARE(f.dishes.basket.entries()[1].kcal, 408.0);
    QVERIFY(w.basesList()->hasFocus());
    // Adding works from the composition already loaded, so nothing is asked of the server.
    QVERIFY(f.sent().isEmpty());
}

void TestCalcWindow::quickSearchInDishes()
{
    CalculationFixture f;
    CalculationWindow& w = f.window();
    f.host.basesReceived(u"Супы"_s);
    f.host.dishesReceived(u"Каша<BL>Гороховый суп<BL>Борщ<BL>Суп-лапша"_s);
    QVERIFY(showActive(w));
    f.clearSent();
    // The focus alone chooses no dish.
    w.dishesList()->setFocus();
    QVERIFY(f.sent().isEmpty());

    // The search ignores case and finds the text anywhere in a name. The first letter already
    // leads to row 1, since Каша has no such letter; the next two letters stay there, so a single
    // request goes out.
    typeText(w.dishesList(), u"суп"_s);
    QCOMPARE(w.dishesSearchLabel()->text(), u"Суп"_s);
    QCOMPARE(w.dishesList()->currentRow(), 1);
    QCOMPARE(f.sent(), QStringList{u"$GetHSDishes=Супы<Str>Гороховый суп"_s});

    // Down: the list moves one on, the search on to the next soup.
    QTest::keyClick(w.dishesList(), Qt::Key_Down);
    // From row 1 the key leads to row 2, Борщ, which does not match, and the search carries on to
    // row 3. Only the last command is checked after this.
    QCOMPARE(w.dishesList()->currentRow(), 3);
    QCOMPARE(f.sent().last(), u"$GetHSDishes=Супы<Str>Суп-лапша"_s);

    QTest::keyClick(w.dishesList(), Qt::Key_Escape);
    // Escape empties the search and returns to the first row.
    QCOMPARE(w.dishesSearchLabel()->text(), QString());
    QCOMPARE(w.dishesList()->currentRow(), 0);

    typeText(w.dishesList(), u"б"_s);
    QCOMPARE(w.dishesSearchLabel()->text(), u"Б"_s);
    // A letter typed with Alt held is no part of the search.
    QTest::sendKeyEvent(QTest::Click, w.dishesList(), Qt::Key(u'З'), u"з"_s, Qt::AltModifier);
    QCOMPARE(w.dishesSearchLabel()->text(), u"Б"_s);
    // Leaving and coming back starts the search afresh.
    w.basesList()->setFocus();
    w.dishesList()->setFocus();
    QCOMPARE(w.dishesSearchLabel()->text(), QString());

    // The bases have a search of their own, shown under them.
    w.basesList()->setFocus();
    typeText(w.basesList(), u"с"_s);
    QCOMPARE(w.basesSearchLabel()->text(), u"С"_s);
    QCOMPARE(w.dishesSearchLabel()->text(), QString());
}

void TestCalcWindow::basketButtons()
{
    CalculationFixture f;
    CalculationWindow& w = f.window();

    w.addButton()->click();
    // The box may come only after click() has returned, so the test waits for it.
    QTRY_COMPARE(f.prompter.texts(), QStringList{u"Не загружена рецептура!"_s});
    QCOMPARE(f.prompter.boxes[0].title, u"Tavrel"_s);
    QCOMPARE(f.prompter.boxes[0].icon, BoxIcon::None);
    QCOMPARE(w.addButton()->text(), u"&Добавить"_s);

    f.host.compositionReceived(shchiComposition());
    w.addButton()->click();
    // The same dish again is a second entry, not a merged one.
    w.addButton()->click();
    QCOMPARE(w.addButton()->text(), u"Добавить (2)"_s);
    w.clearBasketButton()->click();
    // After clearing, the caption has neither a count nor the ampersand of the one the window
    // starts with.
    QCOMPARE(w.addButton()->text(), u"Добавить"_s);
    QVERIFY(f.dishes.basket.isEmpty());
}

// Each refusal of the basket has its box; the caption and the basket stay as they were.
void TestCalcWindow::addRefusals_data()
{
    QTest::addColumn<QString>("composition"); // empty: none has arrived
    QTest::addColumn<QString>("weight");      // typed before the add; empty: the dish's yield
    QTest::addColumn<int>("before");          // dishes added first
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("errorBox"); // the standard error box rather than a plain one

    // The first two columns rely on empty meaning "skip this step"; an empty composition is not
    // delivered, since that would raise a box of its own.
    QTest::newRow("no dish") << QString() << QString() << 0 << u"Не загружена рецептура!"_s
                             << false;
    // 25 adds fill the basket to its limit, and the test's own click is the 26th.
    QTest::newRow("full") << shchiComposition() << QString() << 25
                          << u"Один отчет может содержать не больше 25 рецептур!"_s << true;
    // Three figures before the Str mark where a complete composition, such as the one in the zero
    // yield row, has four.
    QTest::newRow("malformed") << u"10<Sc>5<Sc>20<Str>Щи<Sc>150"_s << QString() << 0
                               << u"Рецептура загружена с ошибкой, добавить её в отчет нельзя!"_s
                               << false;
    // Two commas make the weight no number, so there is no factor to scale the dish by.
    QTest::newRow("weight unreadable")
        << shchiComposition() << u"1,2,3"_s << 0
        << u"Выход указан неверно: пересчитать рецептуру на него нельзя!"_s << false;
    // Scaling divides by the yield: 300 / 0 has no result, so the dish is refused once another
    // weight is given.
    QTest::newRow("zero yield")
        << u"10<Sc>5<Sc>20<Sc>10,5<Str>Щи<Sc>0"_s << u"300"_s << 0
        << u"Выход рецептуры равен нулю: пересчитать её на указанный выход нельзя!"_s << false;
}

void TestCalcWindow::addRefusals()
{
    QFETCH(QString, composition);
    QFETCH(QString, weight);
    QFETCH(int, before);
    QFETCH(QString, text);
    QFETCH(bool, errorBox);

    CalculationFixture f;
    CalculationWindow& w = f.window();
    if (!composition.isEmpty())
        f.host.compositionReceived(composition);
    for (int i = 0; i < before; ++i)
        w.addButton()->click();
    if (!weight.isEmpty())
        w.weightBox()->setText(weight);
    // Caption and basket are kept from just before the refused add; in the full row both already
    // reflect 25 dishes.
    const QString caption = w.addButton()->text();
    const QList<BasketEntry> entries = f.dishes.basket.entries();
    // Drops any box that the preparation raised, so that the one counted below belongs to the
    // refused add.
    f.prompter.clear();

    w.addButton()->click();
    QTRY_COMPARE(f.prompter.boxes.size(), 1);
    const ScriptedPrompter::Box& box = f.prompter.boxes[0];
    if (errorBox) {
        // The error box adds its own tail with a code to the text and has another title and icon;
        // a plain box shows the text as it is.
        QCOMPARE(box.text, text + u"\n\n\nКод: 0"_s);
        QCOMPARE(box.title, u"Кводима"_s);
        QCOMPARE(box.icon, BoxIcon::Critical);
    } else {
        QCOMPARE(box.text, text);
        QCOMPARE(box.title, u"Tavrel"_s);
        QCOMPARE(box.icon, BoxIcon::None);
    }
    QCOMPARE(box.buttons, BoxButtons::Ok);
    QCOMPARE(w.addButton()->text(), caption);
    QCOMPARE(f.dishes.basket.entries(), entries);
}

void TestCalcWindow::normsFillChoosers()
{
    CalculationFixture f;
    const QString table = u"0<Sc>Группа I<Sc>1,4<Sc>18-29<Sc>2450<Str>"
                          "0<Sc>Группа I<Sc>1,4<Sc>30-39<Sc>2350<Str>"
                          "0<Sc>Группа II<Sc>1,6<Sc>18-29<Sc>2800"_s;
    // The norms may be the first thing to arrive: the window is made for them.
    f.host.normTableReceived(table);
    QVERIFY(f.host.existingWindow());
    CalculationWindow& w = f.window();
    // Three records, but only two KFA values: 1,4 occurs twice and is listed once. The ages shown
    // are those of the chosen value, hence two for 1,4.
    QCOMPARE(entries(w.activityBox()), (QStringList{u"1,4"_s, u"1,6"_s}));
    QCOMPARE(w.activityBox()->currentIndex(), 0);
    QCOMPARE(entries(w.ageBox()), (QStringList{u"18-29"_s, u"30-39"_s}));
    QCOMPARE(w.ageBox()->currentIndex(), 0);

    w.activityBox()->setCurrentIndex(1);
    // Choosing 1,6 rebuilds the ages from its only record, whose energy, 2800, then becomes the
    // daily need.
    QCOMPARE(entries(w.ageBox()), QStringList{u"18-29"_s});
    QCOMPARE(w.groupText(), u"Мужчины Группа II (1,6), 18-29 лет (2800 ккал)"_s);
    QCOMPARE(w.dailyEnergyNeed(), 2800.0);

    // A cut record: a box, the KFA values before it, nothing selected.
    f.host.normTableReceived(u"0<Sc>Г<Sc>1,9<Sc>18-29<Sc>2000<Str>"_s);
    // The separator at the end starts a record without fields, which is the cut one; 1,9 from the
    // complete record before it stays listed.
    QCOMPARE(f.prompter.texts(),
             QStringList{u"Ошибка загрузки дополнительного массива физиологических норм!"_s});
    QCOMPARE(entries(w.activityBox()), QStringList{u"1,9"_s});
    QCOMPARE(w.activityBox()->currentIndex(), -1);
    QCOMPARE(entries(w.ageBox()), QStringList{u"18-29"_s}); // not rebuilt

    // An empty table leaves both choosers alone.
    f.host.normTableReceived(QString());
    QCOMPARE(entries(w.activityBox()), QStringList{u"1,9"_s});
    // With no KFA value chosen, the text has only the gender part and its trailing space.
    QCOMPARE(w.groupText(), u"Мужчины "_s);
}

// A new table whose KFA values are those shown: the first is chosen again, and the ages and
// the group follow the new table.
void TestCalcWindow::normsRefillSameChoices()
{
    CalculationFixture f;
    // Builds tables that differ only in the second age and the first energy. QString::arg fills
    // the lowest numbered marker first, so the age goes to %1 and the energy to %2, although %2
    // stands earlier in the text.
    const auto table = [](const QString& secondAge, int energy) {
        return u"0<Sc>Группа I<Sc>1,4<Sc>18-29<Sc>%2<Str>0<Sc>Группа I<Sc>1,4<Sc>%1<Sc>2350<Str>"
               "0<Sc>Группа II<Sc>1,6<Sc>18-29<Sc>2800"_s.arg(secondAge)
                   .arg(energy);
    };
    f.host.normTableReceived(table(u"30-39"_s, 2450));
    CalculationWindow& w = f.window();

    f.host.normTableReceived(table(u"40-59"_s, 2450));
    QCOMPARE(entries(w.activityBox()), (QStringList{u"1,4"_s, u"1,6"_s}));
    // The index is 0 both before and after, so the ages can't depend on a change of index alone:
    // they must follow the new table anyway.
    QCOMPARE(w.activityBox()->currentIndex(), 0);
    QCOMPARE(entries(w.ageBox()), (QStringList{u"18-29"_s, u"40-59"_s}));
    QCOMPARE(w.ageBox()->currentIndex(), 0);

    // Starts from the second age, to show that a new table goes back to the first one and takes
    // its new energy, 2200, even with equal ages.
    w.ageBox()->setCurrentIndex(1);
    f.host.normTableReceived(table(u"40-59"_s, 2200));
    QCOMPARE(w.ageBox()->currentIndex(), 0);
    QCOMPARE(w.groupText(), u"Мужчины Группа I (1,4), 18-29 лет (2200 ккал)"_s);

    // Likewise for the activity: from 1,6, which has one age, the refill returns to 1,4 and its
    // two ages.
    w.activityBox()->setCurrentIndex(1);
    f.host.normTableReceived(table(u"40-59"_s, 2100));
    QCOMPARE(w.activityBox()->currentIndex(), 0);
    QCOMPARE(entries(w.ageBox()), (QStringList{u"18-29"_s, u"40-59"_s}));
    QCOMPARE(w.dailyEnergyNeed(), 2100.0);
    QVERIFY(f.prompter.texts().isEmpty());
}

void TestCalcWindow::layoutFollowsWindow()
{
    CalculationFixture f;
    CalculationWindow& w = f.window();
    // Taken before the first show, to prove below that showing the window changes the width.
    const int designedDishesWidth = w.dishesList()->width();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Laid out at the first show, from the window's outer size.
    const QRect outer = w.frameGeometry();
    QVERIFY(w.dishesList()->width() != designedDishesWidth);
    // The third is taken in twips and only then turned into pixels. Dividing the pixels instead
    // could round to another value.
    QCOMPARE(w.basesList()->width(),
             twips::toPixelsX(twips::fromPixelsX(outer.width(), &w) / 3, &w));
    const int right = w.dishesList()->geometry().right() + 1;
    // QRect::right() is one less than x plus width, hence the 1 added above. One pixel of
    // difference is allowed for rounding.
    QVERIFY(qAbs(right - (outer.width() - twips::toPixelsX(200, &w))) <= 1);
    QCOMPARE(w.printButton()->geometry().bottom() + 1, outer.height() - twips::toPixelsY(700, &w));
    QCOMPARE(w.clearBasketButton()->geometry().bottom() + 1, w.printButton()->y());
    QCOMPARE(w.basesSearchLabel()->y(),
             w.basesList()->geometry().bottom() + 1 + twips::toPixelsY(50, &w));

    // Too low for the lists: they keep their height, and what is under them stays under them.
    const int listHeight = w.basesList()->height();
    w.resize(w.width(), twips::toPixelsY(4000, &w));
    // The layout follows the resize event, which may arrive later, so this waits. The button keeps
    // its 700 twips from the bottom of the window's outer frame.
    QTRY_COMPARE(w.printButton()->geometry().bottom() + 1,
                 w.frameGeometry().height() - twips::toPixelsY(700, &w));
    QCOMPARE(w.basesList()->height(), listHeight);
    QCOMPARE(w.basesSearchLabel()->y(),
             w.basesList()->geometry().bottom() + 1 + twips::toPixelsY(50, &w));
    // In a window this low the controls could slide over each other; the weight box must stay
    // below the search label.
    QVERIFY(w.weightBox()->y() > w.basesSearchLabel()->y());
}

void TestCalcWindow::storesWindowState()
{
    CalculationFixture f;
    CalculationWindow& w = f.window();
    w.show();
    // The stored codes are 0 for normal, 1 for minimised and 2 for maximised. Each is read right
    // after the change, so it must be written then and not only when the window closes.
    QCOMPARE(f.storedSetting(u"TavrelResizeStatus"_s), u"0"_s);
    w.showMaximized();
    QCOMPARE(f.storedSetting(u"TavrelResizeStatus"_s), u"2"_s);
    w.showMinimized();
    QCOMPARE(f.storedSetting(u"TavrelResizeStatus"_s), u"1"_s);
    w.showNormal();
    QCOMPARE(f.storedSetting(u"TavrelResizeStatus"_s), u"0"_s);
}

void TestCalcWindow::closeDialogue_data()
{
    QTest::addColumn<BoxAnswer>("answer");
    QTest::newRow("yes ends the program") << BoxAnswer::Yes;
    QTest::newRow("no closes only this window") << BoxAnswer::No;
}

void TestCalcWindow::closeDialogue()
{
    QFETCH(BoxAnswer, answer);

    CalculationFixture f;
    f.host.basesReceived(u"Супы"_s);
    f.host.compositionReceived(shchiComposition());
    // A QPointer turns null once the window is destroyed, which is what the test waits for after
    // closing.
    QPointer<CalculationWindow> w = f.host.calculationWindow();
    w->addButton()->click();
    QVERIFY(w->isVisible());

    // Queued beforehand, because the question is asked and answered inside close().
    f.prompter.queueAnswer(answer);
    QVERIFY(w->close()); // never refused
    QCOMPARE(f.prompter.boxes.size(), 1);
    QCOMPARE(f.prompter.boxes[0], (ScriptedPrompter::Box{u"Закрыть всю программу?"_s, u"Tavrel"_s,
                                                         BoxIcon::Question, BoxButtons::YesNo}));
    // Yes and No lead to different callbacks, and exactly one of them runs, once. The window
    // closes either way.
    QCOMPARE(f.ended, answer == BoxAnswer::Yes ? 1 : 0);
    QCOMPARE(f.restored, answer == BoxAnswer::No ? 1 : 0);
    // The host must forget the window at once, while the object itself may be destroyed a little
    // later.
    QVERIFY(!f.host.existingWindow());
    QTRY_VERIFY(w.isNull());

    // Made afresh when next needed: empty basket, the font stored meanwhile, men's norms.
    f.storeSetting(u"Quosten.FontSize"_s, u"14"_s);
    f.clearSent();
    CalculationWindow& again = f.window();
    // The dish added before closing is gone: the basket belongs to the fixture and outlives the
    // window, so the new window has to reset it.
    QVERIFY(f.dishes.basket.isEmpty());
    QCOMPARE(again.addButton()->text(), u"&Добавить"_s);
    QCOMPARE(again.basesList()->font().pointSizeF(), 14.0);
    QCOMPARE(f.sent(), QStringList{kManNorm});
}

// Pressed through the accessibility interface, the basket and print buttons return at once: their
// box (and the preview) come after control is back in the event loop, each once.
void TestCalcWindow::pressActionsReturnBeforeBoxes()
{
    CalculationFixture f;
    CalculationWindow& w = f.window();
    w.show();
    // A QVERIFY that fails inside the lambda returns from the lambda only; the failure is
    // recorded, but the test body goes on.
    const auto press = [](QWidget* button) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        QVERIFY(face && face->actionInterface());
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    press(w.addButton());
    // Checked before the event loop has run again, so a box opened within the press itself would
    // be seen here.
    QVERIFY(f.prompter.boxes.isEmpty());
    QTRY_COMPARE(f.prompter.texts(), QStringList{u"Не загружена рецептура!"_s});

    f.prompter.clear();
    press(w.printButton());
    QVERIFY(f.prompter.boxes.isEmpty());
    QTRY_COMPARE(f.prompter.texts(), QStringList{u"Не выбраны рецептуры!"_s});
    // Gives a second box time to appear; QTRY_COMPARE stops at the first match and would miss it.
    QTest::qWait(50);
    QCOMPARE(f.prompter.boxes.size(), 1);
    // The preview is a top-level widget of its own. Left open, it would be counted by
    // printOpensPreviews, which looks for the same object name.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == u"fPreView"_s)
            delete top;
}

void TestCalcWindow::printOpensPreviews()
{
    CalculationFixture f;
    CalculationWindow& w = f.window();
    w.show();
    w.printButton()->click();
    w.printButton()->click();

    QList<QWidget*> previews;
    // The lookup is repeated while the test waits, so the list is emptied each time; otherwise the
    // same previews would be counted again.
    const auto findPreviews = [&] {
        previews.clear();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == u"fPreView"_s && top->isVisible())
                previews.append(top);
        return previews.size();
    };
    QTRY_COMPARE(findPreviews(), 2);
    QVERIFY(previews[0]->isMaximized());
    // The previews are not modal, so the calculation window stays usable beside them.
    QVERIFY(!previews[0]->isModal());
    QVERIFY(w.isVisible());
    // Each one warned about the empty basket.
    QCOMPARE(f.prompter.texts(),
             (QStringList{u"Не выбраны рецептуры!"_s, u"Не выбраны рецептуры!"_s}));
    // Deleted by hand, as they would otherwise stay open for the tests that follow.
    qDeleteAll(previews);
}

void TestCalcWindow::emptyCompositionCreatesNoWindow()
{
    CalculationFixture f;
    // Goes through the host without asking the fixture for a window, since that call would itself
    // create one.
    f.host.compositionReceived(QString());
    QCOMPARE(f.prompter.texts(), QStringList{u"Рецептура не загружена\n\n\nКод: 0"_s});
    QVERIFY(!f.host.existingWindow());
    QVERIFY(f.sent().isEmpty());
}

void TestCalcWindow::longDishListInOneInsertion()
{
    CalculationFixture f;
    CalculationWindow& w = f.window();
    QStringList names;
    for (int i = 0; i < 20000; ++i)
        names.append(u"Блюдо № "_s + QString::number(i));
    // The spies watch the model, which is what the view listens to; they are set up before the
    // list arrives.
    const QAbstractItemModel* model = w.dishesList()->model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    // The view hears of the emptying and of the whole new list, not of every entry.
    f.host.dishesReceived(names.join(u"<BL>"_s));
    // One signal for the emptying and one for the new content. Adding entry by entry would give
    // about 20000, each with work for the view.
    QVERIFY(inserted.size() + reset.size() + changed.size() <= 2);
    QCOMPARE(w.dishesList()->count(), 20000);
    QCOMPARE(w.dishesList()->text(19999), names.last());
    // If the filling switches painting off, it must switch it on again, or the list would stay
    // blank.
    QVERIFY(w.dishesList()->updatesEnabled());
}

// Supplies main() with a QApplication, which widgets need. The moc include below is required
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestCalcWindow)
#include "test_calc_window.moc"
