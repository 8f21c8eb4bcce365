// The calculation window against a scripted server on 127.0.0.1, through the real connection
// window, its socket and its receive loop.
#include "CalculationWindow.h"
#include "Codec1251.h"
#include "KeyTyping.h"
#include "ProgramFixture.h"
#include "TextList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Ends every message in both directions: serverSends() appends it and commands() splits on it.
const QString kEnd = u"<Ґ>"_s;

// The program connected by the user: the address and port typed into the connection window.
struct Program : ConnectedFixture {
    Program()
        : ConnectedFixture(controlsAtOnce())
    {
    }
    // Static because it is called to build the base's argument, before any part of Program exists.
    static Options controlsAtOnce()
    {
        Options options;
        options.controlsAtOnce = true;
        return options;
    }

    // These refer into the program that the base owns, so they are bound after it is made and are
    // valid as long as the fixture lives.
    ConnectionWindow& connection = program.connectionWindow();
    CalculationHost& host = program.host();
    DishState& dishes = program.dishes();

    // The peer listens before the click, so the client has something to reach. True means that the
    // client connected and that $GetDishTables is the one command it has sent so far.
    bool connect()
    {
        if (!peer.listen())
            return false;
        connection.findChild<QLineEdit*>(u"tIP"_s)->setText(u"127.0.0.1"_s);
        connection.findChild<QLineEdit*>(u"tPort"_s)->setText(peer.portText());
        connection.findChild<QPushButton*>(u"cCon"_s)->click();
        return peer.waitForClient() && waitFor({u"$GetDishTables"_s});
    }

    // The commands the client has sent since the last clear, without their terminators.
    QStringList commands() const
    {
        // "A<Ґ>B<Ґ>" splits into A, B and an empty tail. The last piece is dropped as it is either
        // that tail or a command still arriving; with nothing received the split still gives one
        // empty piece, so there is something to remove.
        QStringList out = codec1251::decode(peer.received()).split(kEnd);
        out.removeLast();
        return out;
    }
    // Waits for enough commands, then wants exactly these in this order, counted from the last
    // clear. An extra command already received fails the check, so tests clear the record before
    // each new step.
    bool waitFor(const QStringList& expected)
    {
        return QTest::qWaitFor([&] { return commands().size() >= expected.size(); }) &&
               commands() == expected;
    }
    void serverSends(const QString& message) { peer.sendText(message + kEnd); }
};

} // namespace

class TestCalcFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void browseChooseAndCollect();
    void closeDialogue();
};

// One session from start to end: each step works on the window, the chosen dish and the basket
// left by the step before, so the order can't be changed.
void TestCalcFlow::browseChooseAndCollect()
{
    Program p;
    QVERIFY(p.connect());
    p.peer.clearReceived();

    // The bases bring the window, the men's norms request once, and the first base's dishes.
    p.serverSends(u"$BB=Супы<TB>1<EB>Салаты<TB>2"_s);
    QVERIFY(p.waitFor({u"$Get_Man_Norm"_s, u"$GetDishes=Супы"_s}));
    CalculationWindow* w = p.host.existingWindow();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(p.program.link().log().text().contains(
        u"Отправили запрос на физиологические нормы для мужчин..."_s));

    // One record of five fields, which gives one entry in each chooser: 1,4 for the activity and
    // 18-29 for the age.
    p.serverSends(u"$Man_Norm=0<Sc>Группа I<Sc>1,4<Sc>18-29<Sc>2450"_s);
    QVERIFY(QTest::qWaitFor(
        [&] { return w->activityBox()->count() == 1 && w->ageBox()->count() == 1; }));

    p.serverSends(u"$Dishes=Борщ<BL>Щи"_s);
    QVERIFY(QTest::qWaitFor([&] { return w->dishesList()->count() == 2; }));
    p.peer.clearReceived();

    // A click on a dish asks for its composition.
    const QModelIndex shchi = w->dishesList()->model()->index(1, 0);
    // An item view takes mouse events on its viewport, and visualRect() is in the viewport's
    // coordinates. Row 1 is Щи, the second dish sent.
    QTest::mouseClick(w->dishesList()->viewport(), Qt::LeftButton, {},
                      w->dishesList()->visualRect(shchi).center());
    QVERIFY(p.waitFor({u"$GetHSDishes=Супы<Str>Щи"_s}));

    // The third and fourth values are summed for the carbohydrates: 20 + 10,5 = 30,5.
    p.serverSends(u"$HSDishes=10<Sc>5<Sc>20<Sc>10,5<Str>Щи<Sc>150"_s);
    QVERIFY(QTest::qWaitFor([&] { return w->weightBox()->text() == u"150"_s; }));
    QCOMPARE(w->compositionLabel()->text(),
             u"Белки-10,0г, Жиры-5,0г, Углеводы-30,5г, Калорийность-204ккал"_s);

    // Focus needs an active window, and the old 150 is selected so that the typed digits replace
    // it. The figures then scale by 300 / 150 = 2, so 204 kcal becomes 408.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->weightBox()->setFocus();
    w->weightBox()->selectAll();
    typeText(w->weightBox(), u"300"_s);
    QCOMPARE(w->compositionLabel()->text(),
             u"Белки-20,0г, Жиры-10,0г, Углеводы-61,0г, Калорийность-408ккал"_s);

    // Return in the weight box adds the dish and hands the focus to the bases list for the next
    // choice. The basket keeps the yield as typed, not the 150 that the server sent.
    QTest::keyClick(w->weightBox(), Qt::Key_Return);
    QCOMPARE(w->addButton()->text(), u"Добавить (1)"_s);
    QVERIFY(w->basesList()->hasFocus());
    QCOMPARE(p.dishes.basket.entries().front().yield, u"300"_s);

    // Starts at 2 because Return has added the first: 24 clicks make 25 entries, the same dish
    // counting each time. The limit itself raises no box; the 26th click does, and leaves the
    // basket as it was.
    for (int i = 2; i <= 25; ++i)
        w->addButton()->click();
    QCOMPARE(w->addButton()->text(), u"Добавить (25)"_s);
    QVERIFY(p.prompter.boxes.isEmpty());
    w->addButton()->click();
    QTRY_COMPARE(p.prompter.texts(),
                 QStringList{u"Один отчет может содержать не больше 25 рецептур!\n\n\nКод: 0"_s});
    QCOMPARE(w->addButton()->text(), u"Добавить (25)"_s);
    QCOMPARE(p.dishes.basket.size(), 25);

    // One click on the women's box asks twice.
    p.peer.clearReceived();
    w->womenBox()->click();
    QVERIFY(p.waitFor({u"$Get_Girl_Norm"_s, u"$Get_Girl_Norm"_s}));
    QVERIFY(w->womenBox()->isChecked());
    QVERIFY(!w->menBox()->isChecked());
    // The log is counted over the whole session, so both requests must have left a line of their
    // own.
    QCOMPARE(p.program.link().log().text().count(
                 u"Отправили запрос на физиологические нормы для женщин..."_s),
             2);
}

void TestCalcFlow::closeDialogue()
{
    Program p;
    QVERIFY(p.connect());
    // Set so that the check at the end means something: answering Yes has to switch this question
    // off. The window is minimized for the same reason, to show that answering No restores it.
    p.connection.setAsksBeforeClosing(true);
    p.connection.setWindowState(Qt::WindowMinimized);
    p.store.setFontSize(u"12"_s);
    p.peer.clearReceived();
    p.serverSends(u"$BB=Супы"_s);
    QVERIFY(p.waitFor({u"$Get_Man_Norm"_s, u"$GetDishes=Супы"_s}));
    // A QPointer turns null when the window is deleted, which is how the test sees that it has
    // gone. The deletion may come after close() returns, so it is waited for below.
    QPointer<CalculationWindow> w = p.host.existingWindow();
    p.serverSends(u"$HSDishes=10<Sc>5<Sc>20<Sc>10,5<Str>Щи<Sc>150"_s);
    QVERIFY(QTest::qWaitFor([&] { return w->weightBox()->text() == u"150"_s; }));
    w->addButton()->click();
    QCOMPARE(w->addButton()->text(), u"Добавить (1)"_s);

    // No: the connection window comes back, this one goes.
    p.prompter.queueAnswer(BoxAnswer::No);
    // One spy covers both closings: no signal after No, one after Yes.
    QSignalSpy ended(&p.connection, &ConnectionWindow::programEnded);
    QVERIFY(w->close());
    QCOMPARE(p.prompter.texts(), QStringList{u"Закрыть всю программу?"_s});
    QVERIFY(p.connection.isVisible());
    QVERIFY(!p.connection.isMinimized());
    QTRY_VERIFY(w.isNull());
    QCOMPARE(ended.size(), 0);

    // The next bases make it afresh: empty basket, the font stored meanwhile, men's norms.
    p.store.setFontSize(u"16"_s);
    // Drops the commands of the first window, so that the repeated men's norms request can only
    // come from the new one.
    p.peer.clearReceived();
    p.serverSends(u"$BB=Супы"_s);
    QVERIFY(p.waitFor({u"$Get_Man_Norm"_s, u"$GetDishes=Супы"_s}));
    w = p.host.existingWindow();
    QVERIFY(w);
    QVERIFY(p.dishes.basket.isEmpty());
    QCOMPARE(w->addButton()->text(), u"&Добавить"_s);
    QCOMPARE(w->weightBox()->font().pointSizeF(), 16.0);

    // Yes: the program ends without the connection window's own question.
    p.prompter.clear();
    // The record was cleared just before, so the comparison below sees this closing alone: a
    // second question from the connection window would show up as another text.
    p.prompter.queueAnswer(BoxAnswer::Yes);
    QVERIFY(w->close());
    // Compared without waiting: the signal has to be out by the time close() returns.
    QCOMPARE(ended.size(), 1);
    QCOMPARE(p.prompter.texts(), QStringList{u"Закрыть всю программу?"_s});
    QVERIFY(!p.connection.asksBeforeClosing());
}

QTEST_MAIN(TestCalcFlow)
#include "test_calc_flow.moc"
