// The calculation window for keyboard and screen-reader users: Enter on a focused button, the
// first arrow in a list nobody has chosen in, a held arrow, Ctrl+H in the search, the focus made
// plain to see, and what a screen reader is told about the choosers and the basket.
#include "CalculationFixture.h"

#include "Announcer.h"
#include "FocusFrameStyle.h"
#include "TextList.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"0<Sc>Группа I<Sc>1,4<Sc>18-29<Sc>2450<Str>"
                       "0<Sc>Группа I<Sc>1,4<Sc>30-39<Sc>2350<Str>"
                       "0<Sc>Группа II<Sc>1,6<Sc>18-29<Sc>2800"_s;

// The dishes of the first base, "Супы".
const QStringList kDishes = {u"Щи"_s,   u"Суп гороховый"_s, u"Каша"_s,      u"Борщ"_s,
                             u"Плов"_s, u"Рагу"_s,          u"Суп рыбный"_s};

// The composition requests sent since `from`, by dish.
QStringList requestedDishes(CalculationFixture& f, qsizetype from = 0)
{
    const QStringList sent = f.sent();
    QStringList dishes;
    for (qsizetype i = from; i < sent.size(); ++i)
        if (sent[i].startsWith(u"$GetHSDishes=Супы<Str>"_s))
            dishes.append(sent[i].mid(22));
    return dishes;
}

void sendKey(QWidget* to, QEvent::Type type, int key, bool autoRepeat)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(to, &event);
}

// A window with the soups and their dishes, shown and active, with nothing chosen yet in the
// dish list.
struct SoupsFixture : CalculationFixture {
    CalculationWindow& w = window();
    bool ready()
    {
        host.basesReceived(u"Супы<EB>Салаты"_s);
        host.dishesReceived(kDishes.join(u"<BL>"_s));
        return showActive(w);
    }
    QString announced() const
    {
        auto* announcer = w.findChild<Announcer*>();
        if (!announcer || !announcer->isVisible())
            return QString();
        return QAccessible::queryAccessibleInterface(announcer)->text(QAccessible::Name);
    }
};

// How many pixels of an image of the widget have the colour, or one within tolerance of it (a
// style may shade a selection).
int pixelsOf(QWidget* widget, const QColor& colour, const QRect& area = QRect(), int tolerance = 40)
{
    const auto close = [&colour, tolerance](const QColor& c) {
        return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                   std::abs(c.blue() - colour.blue()) <=
               tolerance;
    };
    const QImage image = widget->grab().toImage();
    const QRect within = area.isNull() ? image.rect() : area;
    int count = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            count += close(image.pixelColor(x, y));
    return count;
}

} // namespace

class TestCalcKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void firstArrowFromNoSelection_data();
    void firstArrowFromNoSelection();
    void heldArrowMovesOnceAtTheRelease();
    void ctrlHIsBackspaceInTheSearch();
    void listSelectionShowsTheFocus();
    void focusedButtonsAndBoxesFramed();
    void choosersTellTheirValue();
    void addingAnnouncesTheCount_data();
    void addingAnnouncesTheCount();
};

void TestCalcKeyboard::initTestCase()
{
    // The program's own style, as it runs.
    QApplication::setStyle(new FocusFrameStyle);
}

void TestCalcKeyboard::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    for (const QString& name : {u"cClear"_s, u"cAdd"_s, u"cClearall"_s, u"cPrint"_s}) {
        QTest::addRow("%s Return", qPrintable(name)) << name << int(Qt::Key_Return);
        QTest::addRow("%s Enter", qPrintable(name)) << name << int(Qt::Key_Enter);
    }
}

void TestCalcKeyboard::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    SoupsFixture f;
    QVERIFY(f.ready());
    auto* pressed = f.w.findChild<QPushButton*>(button);
    QVERIFY(pressed);
    // Clicks of the add and print buttons open no box and no preview before the test ends.
    pressed->disconnect(&f.w);
    QSignalSpy clicks(pressed, &QPushButton::clicked);
    pressed->setFocus();
    QTest::keyClick(pressed, Qt::Key(key));
    QCOMPARE(clicks.size(), 1);
}

void TestCalcKeyboard::firstArrowFromNoSelection_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("down: the first") << int(Qt::Key_Down) << kDishes.first();
    QTest::newRow("up: the last") << int(Qt::Key_Up) << kDishes.last();
}

// Enter in the bases list, then an arrow in the freshly filled dish list.
void TestCalcKeyboard::firstArrowFromNoSelection()
{
    QFETCH(int, key);
    QFETCH(QString, chosen);
    SoupsFixture f;
    QVERIFY(f.ready());
    f.w.basesList()->setFocus();
    QTest::keyClick(f.w.basesList(), Qt::Key_Return);
    QVERIFY(f.w.dishesList()->hasFocus());
    QCOMPARE(f.w.dishesList()->selectedRow(), -1);
    const qsizetype before = f.sent().size();

    QTest::keyClick(f.w.dishesList(), Qt::Key(key));
    QCOMPARE(f.w.dishesList()->text(f.w.dishesList()->selectedRow()), chosen);
    QCOMPARE(requestedDishes(f, before), QStringList{chosen});
    // The next press moves on from there.
    QTest::keyClick(f.w.dishesList(), Qt::Key(key));
    QCOMPARE(requestedDishes(f, before),
             (QStringList{chosen, kDishes[key == Qt::Key_Down ? 1 : kDishes.size() - 2]}));
}

// A held ↓ with the search text "Суп": each repeat moves one down like a press, and only the
// real release moves on to the next match.
void TestCalcKeyboard::heldArrowMovesOnceAtTheRelease()
{
    SoupsFixture f;
    QVERIFY(f.ready());
    TextList* list = f.w.dishesList();
    list->setFocus();
    typeText(list, u"суп"_s);
    QCOMPARE(list->text(list->selectedRow()), u"Суп гороховый"_s);
    const qsizetype before = f.sent().size();

    sendKey(list, QEvent::KeyPress, Qt::Key_Down, false);
    for (int repeat = 0; repeat < 2; ++repeat) {
        sendKey(list, QEvent::KeyRelease, Qt::Key_Down, true);
        sendKey(list, QEvent::KeyPress, Qt::Key_Down, true);
    }
    QCOMPARE(requestedDishes(f, before), (QStringList{u"Каша"_s, u"Борщ"_s, u"Плов"_s}));
    sendKey(list, QEvent::KeyRelease, Qt::Key_Down, false);
    QCOMPARE(requestedDishes(f, before),
             (QStringList{u"Каша"_s, u"Борщ"_s, u"Плов"_s, u"Суп рыбный"_s}));
}

void TestCalcKeyboard::ctrlHIsBackspaceInTheSearch()
{
    SoupsFixture f;
    QVERIFY(f.ready());
    TextList* list = f.w.dishesList();
    list->setFocus();
    typeText(list, u"бо"_s);
    QCOMPARE(f.w.dishesSearchLabel()->text(), u"Бо"_s);
    // Ctrl+H types the Backspace character.
    QTest::sendKeyEvent(QTest::Click, list, Qt::Key_H, QString(QChar(8)), Qt::ControlModifier);
    QCOMPARE(f.w.dishesSearchLabel()->text(), u"Б"_s);
    QTest::sendKeyEvent(QTest::Click, list, Qt::Key_H, QString(QChar(8)), Qt::ControlModifier);
    QCOMPARE(f.w.dishesSearchLabel()->text(), QString());
}

// The selected row in the active colour while the list has the focus, in another otherwise.
void TestCalcKeyboard::listSelectionShowsTheFocus()
{
    SoupsFixture f;
    QVERIFY(f.ready());
    TextList* list = f.w.dishesList();
    list->setCurrentRow(0);
    const QRect row =
        list->visualRect(list->model()->index(0, 0)).translated(list->viewport()->pos());
    const QColor active = f.w.palette().color(QPalette::Active, QPalette::Highlight);
    QVERIFY(f.w.isActiveWindow());

    list->setFocus();
    QVERIFY(list->hasFocus());
    const int focused = pixelsOf(list, active, row);
    f.w.basesList()->setFocus();
    const int unfocused = pixelsOf(list, active, row);
    QVERIFY2(focused > row.width() * row.height() / 4, qPrintable(QString::number(focused)));
    QCOMPARE(unfocused, 0);
    // What the unfocused selection shows differs from the list's background.
    const QImage shot = list->grab().toImage();
    QVERIFY(shot.pixelColor(row.left() + 2, row.center().y()) !=
            list->palette().color(QPalette::Base));
}

void TestCalcKeyboard::focusedButtonsAndBoxesFramed()
{
    SoupsFixture f;
    QVERIFY(f.ready());
    const QColor frame = f.w.palette().color(QPalette::Active, QPalette::Highlight);
    const QList<QWidget*> framedControls = {f.w.addButton(), f.w.menBox()};
    for (QWidget* c : framedControls) {
        // The frame runs round the whole control: its outermost pixel rows and columns.
        const int perimeter = 2 * (c->width() + c->height());
        c->setFocus();
        QVERIFY(c->hasFocus());
        // Two pixels wide, in the selection colour itself (the style's own faint outline is a
        // blend of it).
        const auto framed = [c, &frame](int ring) {
            const QRect edge = c->rect().adjusted(ring, ring, -ring, -ring);
            const auto exact = [&](const QRect& r) { return pixelsOf(c, frame, r, 0); };
            return exact(QRect(edge.topLeft(), QSize(edge.width(), 1))) +
                   exact(QRect(edge.bottomLeft(), QSize(edge.width(), 1))) +
                   exact(QRect(edge.topLeft(), QSize(1, edge.height()))) +
                   exact(QRect(edge.topRight(), QSize(1, edge.height())));
        };
        for (int ring = 0; ring < FocusFrameStyle::kFrameWidth; ++ring)
            QVERIFY2(framed(ring) > perimeter * 8 / 10,
                     qPrintable(c->objectName() + u": "_s + QString::number(framed(ring))));
        f.w.dishesList()->setFocus();
        QCOMPARE(framed(0), 0);
    }
}

// A chooser's value is its description, kept with the selection; a change the user makes is
// announced.
void TestCalcKeyboard::choosersTellTheirValue()
{
    SoupsFixture f;
    QVERIFY(f.ready());
    f.host.normTableReceived(kTable);
    const auto description = [](QWidget* c) {
        return QAccessible::queryAccessibleInterface(c)->text(QAccessible::Description);
    };
    QCOMPARE(description(f.w.activityBox()), u"1,4"_s);
    QCOMPARE(description(f.w.ageBox()), u"18-29"_s);
    QCOMPARE(f.announced(), QString()); // the program's own choice is not announced

    f.w.activityBox()->setFocus();
    QTest::keyClick(f.w.activityBox(), Qt::Key_Down);
    QCOMPARE(f.w.activityBox()->currentText(), u"1,6"_s);
    QCOMPARE(description(f.w.activityBox()), u"1,6"_s);
    QCOMPARE(f.announced(), u"1,6"_s);
    f.w.ageBox()->setFocus();
    QCOMPARE(description(f.w.ageBox()), u"18-29"_s);

    // Refilled without a choice (a cut record): no stale value, the tooltip describes it.
    f.host.normTableReceived(u"0<Sc>Г<Sc>1,9<Sc>18-29<Sc>2000<Str>"_s);
    QCOMPARE(f.w.activityBox()->currentIndex(), -1);
    QCOMPARE(description(f.w.activityBox()), f.w.activityBox()->toolTip());
}

void TestCalcKeyboard::addingAnnouncesTheCount_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter in the dish list") << u"enter"_s;
    QTest::newRow("the button pressed") << u"button"_s;
}

// The caption changes where the focus is not, or where the toolkit's event for it carries no
// text: the count is announced once control is back in the event loop.
void TestCalcKeyboard::addingAnnouncesTheCount()
{
    QFETCH(QString, how);
    SoupsFixture f;
    QVERIFY(f.ready());
    f.w.dishesList()->setFocus();
    QTest::keyClick(f.w.dishesList(), Qt::Key_Down);
    f.host.compositionReceived(shchiComposition());
    if (how == u"enter"_s) {
        QTest::keyClick(f.w.dishesList(), Qt::Key_Return);
        QVERIFY(f.w.basesList()->hasFocus());
    } else {
        f.w.addButton()->setFocus();
        QTest::keyClick(f.w.addButton(), Qt::Key_Space);
    }
    QCOMPARE(f.w.addButton()->text(), u"Добавить (1)"_s);
    QTRY_COMPARE(f.announced(), u"Добавить (1)"_s);
}

QTEST_MAIN(TestCalcKeyboard)
#include "test_calc_keyboard.moc"
