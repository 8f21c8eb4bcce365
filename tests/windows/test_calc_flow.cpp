// The calculation window against a scripted server on 127.0.0.1, through the real connection
// window, its socket and its receive loop.
#include "CalcList.h"
#include "CalculationWindow.h"
#include "Codec1251.h"
#include "KeyTyping.h"
#include "ProgramFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString kEnd = QStringLiteral("<Ґ>");

// The program connected by the user: the address and port typed into the connection window.
struct Program : ConnectedFixture {
    Program()
        : ConnectedFixture(controlsAtOnce())
    {
    }
    static Options controlsAtOnce()
    {
        Options options;
        options.controlsAtOnce = true;
        return options;
    }

    ConnectionWindow& connection = program.connectionWindow();
    CalculationHost& host = program.host();
    DishState& dishes = program.dishes();

    bool connect()
    {
        if (!peer.listen())
            return false;
        connection.findChild<QLineEdit*>(QStringLiteral("tIP"))
            ->setText(QStringLiteral("127.0.0.1"));
        connection.findChild<QLineEdit*>(QStringLiteral("tPort"))->setText(peer.portText());
        connection.findChild<QPushButton*>(QStringLiteral("cCon"))->click();
        return peer.waitForClient() && waitFor({QStringLiteral("$GetDishTables")});
    }

    // The commands the client has sent since the last clear, without their terminators.
    QStringList commands() const
    {
        QStringList out = codec1251::decode(peer.received()).split(kEnd);
        out.removeLast();
        return out;
    }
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

void TestCalcFlow::browseChooseAndCollect()
{
    Program p;
    QVERIFY(p.connect());
    p.peer.clearReceived();

    // The bases bring the window, the men's norms request once, and the first base's dishes.
    p.serverSends(QStringLiteral("$BB=Супы<TB>1<EB>Салаты<TB>2"));
    QVERIFY(p.waitFor({QStringLiteral("$Get_Man_Norm"), QStringLiteral("$GetDishes=Супы")}));
    CalculationWindow* w = p.host.existingWindow();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(p.program.link().log().text().contains(
        QStringLiteral("Отправили запрос на физиологические нормы для мужчин...")));

    p.serverSends(QStringLiteral("$Man_Norm=0<Sc>Группа I<Sc>1,4<Sc>18-29<Sc>2450"));
    QVERIFY(QTest::qWaitFor(
        [&] { return w->activityBox()->count() == 1 && w->ageBox()->count() == 1; }));

    p.serverSends(QStringLiteral("$Dishes=Борщ<BL>Щи"));
    QVERIFY(QTest::qWaitFor([&] { return w->dishesList()->count() == 2; }));
    p.peer.clearReceived();

    // A click on a dish asks for its composition.
    const QModelIndex shchi = w->dishesList()->model()->index(1, 0);
    QTest::mouseClick(w->dishesList()->viewport(), Qt::LeftButton, {},
                      w->dishesList()->visualRect(shchi).center());
    QVERIFY(p.waitFor({QStringLiteral("$GetHSDishes=Супы<Str>Щи")}));

    p.serverSends(QStringLiteral("$HSDishes=10<Sc>5<Sc>20<Sc>10,5<Str>Щи<Sc>150"));
    QVERIFY(QTest::qWaitFor([&] { return w->weightBox()->text() == QStringLiteral("150"); }));
    QCOMPARE(w->compositionLabel()->text(),
             QStringLiteral("Белки-10,0г, Жиры-5,0г, Углеводы-30,5г, Калорийность-204ккал"));

    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->weightBox()->setFocus();
    w->weightBox()->selectAll();
    typeText(w->weightBox(), QStringLiteral("300"));
    QCOMPARE(w->compositionLabel()->text(),
             QStringLiteral("Белки-20,0г, Жиры-10,0г, Углеводы-61,0г, Калорийность-408ккал"));

    QTest::keyClick(w->weightBox(), Qt::Key_Return);
    QCOMPARE(w->addButton()->text(), QStringLiteral("Добавить (1)"));
    QVERIFY(w->basesList()->hasFocus());
    QCOMPARE(p.dishes.basket.entries().front().yield, QStringLiteral("300"));

    for (int i = 2; i <= 25; ++i)
        w->addButton()->click();
    QCOMPARE(w->addButton()->text(), QStringLiteral("Добавить (25)"));
    QVERIFY(p.prompter.boxes.isEmpty());
    w->addButton()->click();
    QTRY_COMPARE(p.prompter.texts(),
                 QStringList{QStringLiteral(
                     "Один отчет может содержать не больше 25 рецептур!\n\n\nКод: 0")});
    QCOMPARE(w->addButton()->text(), QStringLiteral("Добавить (25)"));
    QCOMPARE(p.dishes.basket.size(), 25);

    // One click on the women's box asks twice.
    p.peer.clearReceived();
    w->womenBox()->click();
    QVERIFY(p.waitFor({QStringLiteral("$Get_Girl_Norm"), QStringLiteral("$Get_Girl_Norm")}));
    QVERIFY(w->womenBox()->isChecked());
    QVERIFY(!w->menBox()->isChecked());
    QCOMPARE(p.program.link().log().text().count(
                 QStringLiteral("Отправили запрос на физиологические нормы для женщин...")),
             2);
}

void TestCalcFlow::closeDialogue()
{
    Program p;
    QVERIFY(p.connect());
    p.connection.setAsksBeforeClosing(true);
    p.connection.setWindowState(Qt::WindowMinimized);
    p.store.setFontSize(QStringLiteral("12"));
    p.peer.clearReceived();
    p.serverSends(QStringLiteral("$BB=Супы"));
    QVERIFY(p.waitFor({QStringLiteral("$Get_Man_Norm"), QStringLiteral("$GetDishes=Супы")}));
    QPointer<CalculationWindow> w = p.host.existingWindow();
    p.serverSends(QStringLiteral("$HSDishes=10<Sc>5<Sc>20<Sc>10,5<Str>Щи<Sc>150"));
    QVERIFY(QTest::qWaitFor([&] { return w->weightBox()->text() == QStringLiteral("150"); }));
    w->addButton()->click();
    QCOMPARE(w->addButton()->text(), QStringLiteral("Добавить (1)"));

    // No: the connection window comes back, this one goes.
    p.prompter.queueAnswer(BoxAnswer::No);
    QSignalSpy ended(&p.connection, &ConnectionWindow::programEnded);
    QVERIFY(w->close());
    QCOMPARE(p.prompter.texts(), QStringList{QStringLiteral("Закрыть всю программу?")});
    QVERIFY(p.connection.isVisible());
    QVERIFY(!p.connection.isMinimized());
    QTRY_VERIFY(w.isNull());
    QCOMPARE(ended.size(), 0);

    // The next bases make it afresh: empty basket, the font stored meanwhile, men's norms.
    p.store.setFontSize(QStringLiteral("16"));
    p.peer.clearReceived();
    p.serverSends(QStringLiteral("$BB=Супы"));
    QVERIFY(p.waitFor({QStringLiteral("$Get_Man_Norm"), QStringLiteral("$GetDishes=Супы")}));
    w = p.host.existingWindow();
    QVERIFY(w);
    QVERIFY(p.dishes.basket.isEmpty());
    QCOMPARE(w->addButton()->text(), QStringLiteral("&Добавить"));
    QCOMPARE(w->weightBox()->font().pointSizeF(), 16.0);

    // Yes: the program ends without the connection window's own question.
    p.prompter.clear();
    p.prompter.queueAnswer(BoxAnswer::Yes);
    QVERIFY(w->close());
    QCOMPARE(ended.size(), 1);
    QCOMPARE(p.prompter.texts(), QStringList{QStringLiteral("Закрыть всю программу?")});
    QVERIFY(!p.connection.asksBeforeClosing());
}

QTEST_MAIN(TestCalcFlow)
#include "test_calc_flow.moc"
