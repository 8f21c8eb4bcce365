// The connection window's tray commands: the icon with its tip and menu, the menu's commands
// and the mouse on the icon, driven through the icon's activations and the real popup menu.
#include "ConnectionFixture.h"

#include "ClientProgram.h"
#include "PrinterAccess.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Three bytes: "<", the single byte 0xA5 and ">". The hex escape ends at ">" because that is not a
// hex digit. With it, "$Marker" makes 10 bytes on the wire.
const QByteArray kWireTerminator("<\xA5>");

// Sends a known text through the window's own box and button, so it travels on the same connection
// as the command under test and arrives after whatever that command sent. sendMessage() uses it to
// show that a command sent nothing without having to wait for silence.
void sendMarker(ConnectionWindow& w)
{
    textBox(w, "tCom")->setPlainText(u"$Marker"_s);
    button(w, "cSend")->click();
}

// The open tray menu, once the icon's activation has been handled.
QMenu* openedMenu(ProgramTray& tray)
{
    QMenu* menu = tray.icon()->menu();
    // Waiting runs the event loop, which the menu needs, as it opens only after the activation has
    // returned. After 2000 ms without a visible menu the result is nullptr, so callers check it
    // before use.
    return QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000) ? menu : nullptr;
}

// Clicks the middle of the entry's rectangle, in the menu's own coordinates, so the choice goes
// through the menu's mouse handling and closes it, unlike a bare trigger(). The menu has to be
// open already.
void clickAction(QMenu* menu, QAction* action)
{
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

} // namespace

// Lets the activation reason be stored in a QVariant, which is how the data columns of
// mousePress() carry it from the table to QFETCH.
Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)

class TestConnectionWindowTray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds these slots through the meta-object and runs them by name. A slot ending in
    // _data fills the table for its namesake, which then runs once for each row.
    void initTestCase();
    void cleanup();
    void iconAndTip();
    void menuAsBuilt_data();
    void menuAsBuilt();
    void menuCommands_data();
    void menuCommands();
    void onAndOff();
    void sendMessage_data();
    void sendMessage();
    void closeCommand_data();
    void closeCommand();
    void mousePress_data();
    void mousePress();
    void chooseFromTheMenu_data();
    void chooseFromTheMenu();
    void leavingFromTheTrayMenu();
    void doubleClickShowsTheWindow();
    void everyWayBackShowsTheHiddenWindow_data();
    void everyWayBackShowsTheHiddenWindow();
    void rightPressLeavesAHiddenWindowHidden();
    void menuFollowsTheSocketBeforeEachShowing();
    void trayComesAndGoes();
};

// Runs once, before the first test. Without an application icon the windows here would have none
// to hand on, and iconAndTip() needs a real one to compare.
void TestConnectionWindowTray::initTestCase()
{
    // The program's icon, as the application gives it to its windows.
    QPixmap pixmap(16, 16);
    // A new pixmap's pixels are uninitialised until it is filled.
    pixmap.fill(Qt::darkGreen);
    QApplication::setWindowIcon(QIcon(pixmap));
}

// Runs after each test and each data row, failed ones included. A failing check returns from its
// slot at once and can leave the menu open, which would upset the next row's check that no popup
// is active.
void TestConnectionWindowTray::cleanup()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

void TestConnectionWindowTray::iconAndTip()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    // Building the program creates no icon: icon() stays null until show().
    QVERIFY(!fx.tray.icon());
    fx.tray.show();
    TrayIcon* tray = fx.tray.icon();
    QVERIFY(tray);
    QCOMPARE(tray->toolTip(), u"Сервер рецептур :: 1.0.0"_s);
    // Checked before the cache keys, since two null icons would have equal keys and the comparison
    // would prove nothing.
    QVERIFY(!tray->icon().isNull());
    QCOMPARE(tray->icon().cacheKey(), w.windowIcon().cacheKey());
    QVERIFY(tray->isVisible());
    QCOMPARE(tray->objectName(), u"fTray"_s);
}

void TestConnectionWindowTray::menuAsBuilt_data()
{
    // Position in the menu counted from 0, while the row names count from 1: "3 settings" is row
    // 2.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("caption"); // empty: a separator
    QTest::addColumn<QString>("key");     // the action's objectName
    QTest::addColumn<bool>("isDefault");

    const QString separator;
    QTest::newRow("1 about") << 0 << u"О программе..."_s << u"about"_s << false;
    QTest::newRow("2 separator") << 1 << separator << QString() << false;
    QTest::newRow("3 settings") << 2 << u"Настройки"_s << u"feat"_s << true;
    QTest::newRow("4 connect") << 3 << u"Включить"_s << u"on"_s << false;
    QTest::newRow("5 disconnect") << 4 << u"Выключить"_s << u"off"_s << false;
    QTest::newRow("6 separator") << 5 << separator << QString() << false;
    QTest::newRow("7 message") << 6 << u"Отправить сообщение администратору"_s << u"send_mess"_s
                               << false;
    QTest::newRow("8 separator") << 7 << separator << QString() << false;
    QTest::newRow("9 exit") << 8 << u"Выход"_s << u"close"_s << false;
}

void TestConnectionWindowTray::menuAsBuilt()
{
    QFETCH(int, row);
    QFETCH(QString, caption);
    QFETCH(QString, key);
    QFETCH(bool, isDefault);

    ConnectionFixture fx;
    fx.tray.show();
    QMenu* menu = fx.tray.icon()->menu();
    // The count comes first because at(row) needs a valid index; it also catches an entry added at
    // the end, which no row would look at.
    QCOMPARE(menu->actions().size(), 9);
    QAction* action = menu->actions().at(row);

    // A separator is a line: no caption of its own that a style could draw.
    QCOMPARE(action->isSeparator(), caption.isEmpty());
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->objectName(), key);
    QVERIFY(action->isEnabled());
    QVERIFY(action->isVisible());
    QVERIFY(!action->isCheckable());
    QVERIFY(!action->menu());
    QVERIFY(action->icon().isNull());
    // Comparing two truth values tests both directions: row 2 has to be the default entry, and the
    // other eight must not be.
    QCOMPARE(menu->defaultAction() == action, isDefault);
    QCOMPARE(action->font().bold(), isDefault);
}

void TestConnectionWindowTray::menuCommands_data()
{
    // The row triggered, the texts of the message boxes it must bring up, and whether the
    // connection window is visible afterwards.
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("shown");
    QTest::newRow("about") << 0
                           << QStringList{u"Сервер рецептур :: Фитнесс-расчет\nКлиентская часть"_s}
                           << false;
    QTest::newRow("settings") << 2 << QStringList() << true;
    // Triggering a separator must have no effect: no box, no window.
    QTest::newRow("a separator") << 1 << QStringList() << false;
}

void TestConnectionWindowTray::menuCommands()
{
    QFETCH(int, row);
    QFETCH(QStringList, boxes);
    QFETCH(bool, shown);
    // With a tray available the window starts out hidden, so its visibility afterwards is the
    // command's own doing.
    ConnectionFixture fx(true);
    ConnectionWindow& w = fx.window;
    fx.tray.show();
    fx.tray.icon()->menu()->actions().at(row)->trigger();
    QCOMPARE(fx.prompter.texts(), boxes);
    // The title, icon and buttons can be read only where a box is expected; the list is empty for
    // the other rows.
    if (!boxes.isEmpty()) {
        QCOMPARE(fx.prompter.boxes[0].title, u"Кводима для о.п. 5 версия"_s);
        QCOMPARE(fx.prompter.boxes[0].icon, BoxIcon::Information);
        QCOMPARE(fx.prompter.boxes[0].buttons, BoxButtons::Ok);
    }
    QCOMPARE(w.isVisible(), shown);
    // The log still holds just its heading, so none of these commands started a connection
    // attempt.
    QCOMPARE(fx.link.log().text(), u"Лог сервера:\n"_s);
}

// Switches an open connection off and on again from the menu, checking that the window's buttons
// and the menu's entries change together.
void TestConnectionWindowTray::onAndOff()
{
    ConnectedFixture fx(connectionOptions());
    LoopbackPeer& peer = fx.peer;
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.start());
    QAction* on = trayAction(fx.tray, u"on"_s);
    QAction* off = trayAction(fx.tray, u"off"_s);
    // Kept from before the commands, so the later comparisons show exactly what each one adds:
    // nothing for "off", a single line for "on".
    const QString log = fx.link.log().text();

    off->trigger();
    QCOMPARE(fx.link.socket().state(), ServerSocket::State::Closed);
    QVERIFY(button(w, "cCon")->isEnabled());
    QVERIFY(!button(w, "cDisCon")->isEnabled());
    QVERIFY(on->isEnabled());
    QVERIFY(!off->isEnabled());
    QCOMPARE(fx.link.log().text(), log);

    on->trigger();
    // Compared straight after the trigger, with no event-loop turn between, so the line has to be
    // written when the attempt begins and not when it succeeds.
    QCOMPARE(fx.link.log().text(), log + u"\n"_s + connectingLine(peer.port()));
    QVERIFY(peer.waitForBytes(17));
    // The entries swap only when the connection is open, which takes event-loop turns, hence the
    // wait.
    QVERIFY(QTest::qWaitFor([&] { return !on->isEnabled() && off->isEnabled(); }));
    QVERIFY(!button(w, "cCon")->isEnabled());
    QVERIFY(fx.prompter.boxes.isEmpty());
}

void TestConnectionWindowTray::sendMessage_data()
{
    // The optional tells a confirmed empty text, which holds an empty string, from a cancelled
    // box, which holds nothing. Both must send no bytes.
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<QByteArray>("sent");
    // The Cyrillic letters go out as one byte each in Windows-1251, "Н" as 0xCD for example, and
    // "<Str>" inside the text passes unchanged. The whole message is 6 + 15 + 3 = 24 bytes.
    QTest::newRow("a text") << std::optional<QString>(u"Нет хлеба <Str>"_s)
                            << QByteArray("$Mess=\xCD\xE5\xF2 \xF5\xEB\xE5\xE1\xE0 <Str>") +
                                   kWireTerminator;
    QTest::newRow("empty") << std::optional<QString>(QString()) << QByteArray();
    QTest::newRow("cancelled") << std::optional<QString>() << QByteArray();
}

void TestConnectionWindowTray::sendMessage()
{
    QFETCH(std::optional<QString>, typed);
    QFETCH(QByteArray, sent);
    ConnectedFixture fx(connectionOptions());
    LoopbackPeer& peer = fx.peer;
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.start());
    // Drops what the peer got while the connection was being opened, so the final comparison sees
    // only this test's bytes.
    peer.clearReceived();

    // Queued first, because the command asks its question while trigger() is still running.
    fx.prompter.queueInput(typed);
    trayAction(fx.tray, u"send_mess"_s)->trigger();
    QCOMPARE(fx.prompter.boxes.size(), 1);
    QVERIFY(fx.prompter.boxes[0].isInput);
    QCOMPARE(fx.prompter.boxes[0].text, u"Введите текст сообщения:"_s);
    QCOMPARE(fx.prompter.boxes[0].title, u"Отправка сообщения администратору"_s);

    // What arrives before the marker is what the command sent.
    sendMarker(w);
    // For the empty and cancelled rows only the 10 marker bytes remain; for the text row it is 24
    // + 10 = 34. Anything sent wrongly would stand before the marker and break the comparison.
    const QByteArray expected = sent + QByteArray("$Marker") + kWireTerminator;
    QVERIFY(peer.waitForBytes(expected.size()));
    QCOMPARE(peer.received(), expected);
}

void TestConnectionWindowTray::closeCommand_data()
{
    QTest::addColumn<BoxAnswer>("answer");
    QTest::newRow("yes") << BoxAnswer::Yes;
    QTest::newRow("no") << BoxAnswer::No;
}

void TestConnectionWindowTray::closeCommand()
{
    QFETCH(BoxAnswer, answer);
    ConnectedFixture fx(connectionOptions());
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.start());
    // The spy has to exist before the trigger, as the signal comes during it.
    QSignalSpy ended(&w, &ConnectionWindow::programEnded);
    fx.prompter.queueAnswer(answer);
    // Holds the icon object itself: after "yes" the tray's icon() is null, yet the object's
    // visibility is still checked below.
    const QPointer<TrayIcon> tray = fx.tray.icon();

    trayAction(fx.tray, u"close"_s)->trigger();
    QCOMPARE(fx.prompter.texts(), QStringList{u"Выходим. Уверены?"_s});
    const bool yes = answer == BoxAnswer::Yes;
    QCOMPARE(ended.size(), yes ? 1 : 0);
    QCOMPARE(fx.link.socket().state(),
             yes ? ServerSocket::State::Closed : ServerSocket::State::Connected);
    QCOMPARE(fx.tray.icon() != nullptr, !yes);
    // The icon may leave the screen only on a later event-loop turn, although icon() changes at
    // once.
    QApplication::processEvents();
    QCOMPARE(tray->isVisible(), !yes);
}

void TestConnectionWindowTray::mousePress_data()
{
    // Each of the four socket states is tried with a right and a left press, eight rows in all.
    // connectEnabled is the state expected of the "on" entry; "off" must be its opposite.
    QTest::addColumn<QString>("socket");
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("connectEnabled");
    QTest::addColumn<bool>("menuShown");
    const QList<std::pair<QString, bool>> states = {
        {u"closed"_s, true},
        {u"connecting"_s, false},
        {u"connected"_s, false},
        {u"refused"_s, true},
    };
    for (const auto& [socket, connectEnabled] : states) {
        QTest::addRow("%s, right", qPrintable(socket))
            << socket << QSystemTrayIcon::Context << connectEnabled << true;
        QTest::addRow("%s, left", qPrintable(socket))
            << socket << QSystemTrayIcon::Trigger << connectEnabled << false;
    }
}

void TestConnectionWindowTray::mousePress()
{
    QFETCH(QString, socket);
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, connectEnabled);
    QFETCH(bool, menuShown);
    // Declared before the fixture and so destroyed after it: the peer outlives the program's end
    // of the connection.
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    if (socket == u"closed") {
        fx.tray.show();
    } else if (socket == u"refused") {
        fx.storeServer(LoopbackPeer::closedPort());
        fx.program.start();
        // The box reports the failed attempt, so once it is there the refusal has been handled.
        QVERIFY(QTest::qWaitFor([&] { return !fx.prompter.boxes.isEmpty(); }));
    } else {
        QVERIFY(fx.startConnected(peer));
        if (socket == u"connecting")
            fx.link.connectToServer(); // under way until the event loop runs again
    }
    // Minimised on purpose, so that the check near the end can show that either press restores the
    // window.
    w.setWindowState(Qt::WindowMinimized);
    w.show();
    // Remembered because the buttons need not match the socket at this moment: in the "connecting"
    // row the new attempt has had no event-loop turn yet.
    const bool cConBefore = button(w, "cCon")->isEnabled();
    const bool cDisConBefore = button(w, "cDisCon")->isEnabled();
    const QPoint cursor(330, 240);
    // Puts the pointer at a known place, as the menu's top left corner is expected exactly there.
    QCursor::setPos(cursor);
    QAction* on = trayAction(fx.tray, u"on"_s);
    QAction* off = trayAction(fx.tray, u"off"_s);
    if (socket == u"connecting") {
        // The menu's states come from the socket at the press, not from earlier events.
        on->setEnabled(true);
        // These are the reverse of what the "connecting" row expects, so it passes only if the
        // press itself sets both entries.
        off->setEnabled(false);
    }

    Q_EMIT fx.tray.icon()->activated(reason);
    if (menuShown) {
        QMenu* menu = openedMenu(fx.tray);
        QVERIFY(menu);
        // At the cursor, not at the screen's corner.
        QCOMPARE(menu->geometry().topLeft(), cursor);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QList<bool>{on->isEnabled(), off->isEnabled()}),
                 (QList<bool>{connectEnabled, !connectEnabled}));
        menu->close();
    } else {
        // Gives a menu opened by mistake time to appear; checking at once would pass too early.
        QTest::qWait(50);
        QVERIFY(!fx.tray.icon()->menu()->isVisible());
        QVERIFY(!QApplication::activePopupWidget());
    }
    // Holds for the left press too, which refreshes the entries although it shows no menu.
    QCOMPARE(on->isEnabled(), connectEnabled);
    QCOMPARE(off->isEnabled(), !connectEnabled);
    QVERIFY(!w.isMinimized());
    // The buttons follow the socket's events, not the press.
    QCOMPARE(::button(w, "cCon")->isEnabled(), cConBefore);
    QCOMPARE(::button(w, "cDisCon")->isEnabled(), cDisConBefore);
}

void TestConnectionWindowTray::chooseFromTheMenu_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Настройки") << u"feat"_s;
    QTest::newRow("Выход") << u"close"_s;
}

// Opens the menu by a right press and picks an entry with the mouse, covering the whole path that
// menuCommands() and closeCommand() shorten with trigger().
void TestConnectionWindowTray::chooseFromTheMenu()
{
    QFETCH(QString, key);
    ConnectionFixture fx(true);
    ConnectionWindow& w = fx.window;
    fx.tray.show();
    w.setAsksBeforeClosing(true);
    // Used only in the "close" row; for "feat" it stays queued, as no question may be asked.
    fx.prompter.queueAnswer(BoxAnswer::Yes);
    QSignalSpy ended(&w, &ConnectionWindow::programEnded);
    const QPointer<TrayIcon> tray = fx.tray.icon();

    Q_EMIT tray->activated(QSystemTrayIcon::Context);
    QMenu* menu = openedMenu(fx.tray);
    QVERIFY(menu);
    clickAction(menu, trayAction(fx.tray, key));
    QVERIFY(!menu->isVisible());

    if (key == u"feat") {
        QVERIFY(w.isVisible());
        QVERIFY(!w.isMinimized());
        QVERIFY(fx.prompter.boxes.isEmpty());
        QVERIFY(ended.isEmpty());
    } else {
        QCOMPARE(fx.prompter.texts(), QStringList{u"Выходим. Уверены?"_s});
        QCOMPARE(ended.size(), 1);
        QVERIFY(!fx.tray.icon());
        // icon() is null at once, but the old icon object hides later, so this polls until it has.
        QTRY_VERIFY(!tray->isVisible());
    }
}

// "Выход" and "Да" from the real menu, with the box's own event loop: nothing of the icon goes
// while a handler of it runs, and the application's loop ends afterwards with status 0.
void TestConnectionWindowTray::leavingFromTheTrayMenu()
{
    ProgramFixture fx(connectionOptions(true, false));
    ClientProgram& program = fx.program;
    ScriptedPrompter& prompter = fx.prompter;
    // Ties the application's event loop to the end of the program; without it exec() below would
    // end only through the five-second guard.
    program.exitOnProgramEnd();
    ConnectionWindow& w = program.connectionWindow();
    program.tray().show();
    w.setAsksBeforeClosing(true);
    prompter.queueAnswer(BoxAnswer::Yes);
    // The question runs an event loop of its own, as a modal box does.
    prompter.whileOpen = [](const ScriptedPrompter::Box&) { QTest::qWait(30); };
    const QPointer<TrayIcon> tray = program.tray().icon();

    // This flag and the next start at the value that fails, so the test passes only if their
    // handlers have really run.
    bool menuInsideActivation = true;
    bool iconShownAtTheEnd = false;
    int loopAfterTheEnd = 0;
    // Samples the icon at the very moment the program reports its end, when it must still be on
    // screen.
    connect(&w, &ConnectionWindow::programEnded, this,
            [&] { iconShownAtTheEnd = tray && tray->isVisible(); });
    // Still inside the menu's handling, once the close request has returned: an exit already
    // made would keep any new event loop from running at all (exec() gives -1).
    connect(trayAction(program.tray(), u"close"_s), &QAction::triggered, this, [&] {
        // A short loop that ends itself with 7 through a zero timer. If the application had
        // already been told to exit, exec() would return -1 without running it.
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(7); });
        loopAfterTheEnd = probe.exec();
    });
    // Queued now but run only once the application's loop is going. The menu's visibility is read
    // right after the emit, since the menu must not open inside the activation.
    QTimer::singleShot(0, this, [&] {
        Q_EMIT tray->activated(QSystemTrayIcon::Context);
        menuInsideActivation = tray->menu()->isVisible();
    });
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, this, [&] {
        QMenu* menu = tray->menu();
        if (menu->isVisible()) {
            // Stopped before the click, because the click leads to a question with its own event
            // loop, in which another tick could click again.
            chooser.stop();
            clickAction(menu, trayAction(program.tray(), u"close"_s));
        }
    });
    chooser.start(10);
    // A guard against hanging: after five seconds the loop ends with 1 and the comparison with 0
    // fails.
    QTimer::singleShot(5000, this, [] { QCoreApplication::exit(1); });

    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!menuInsideActivation);
    QVERIFY(iconShownAtTheEnd);
    QVERIFY(loopAfterTheEnd != -1);
    QVERIFY(tray);
    QVERIFY(!tray->isVisible());
    QCOMPARE(prompter.texts(), QStringList{u"Выходим. Уверены?"_s});
}

void TestConnectionWindowTray::doubleClickShowsTheWindow()
{
    ConnectedFixture fx(connectionOptions(true));
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.start());
    QVERIFY(!w.isVisible());
    QVERIFY(w.isMinimized());

    Q_EMIT fx.tray.icon()->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(QTest::qWaitFor([&] { return w.isVisible(); }));
    QVERIFY(!w.isMinimized());
    // Handles events still pending, so that a late hide left over from the minimised state would
    // be noticed.
    QApplication::processEvents();
    QVERIFY(w.isVisible());

    // Maximised and minimised, it comes back in its normal state.
    w.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    QVERIFY(QTest::qWaitFor([&] { return !w.isVisible(); }));
    Q_EMIT fx.tray.icon()->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(QTest::qWaitFor([&] { return w.isVisible(); }));
    // The mask leaves only the two states of interest; other bits, such as the active one, may be
    // set.
    QCOMPARE(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowNoState);
    QVERIFY(!QApplication::activePopupWidget());
}

void TestConnectionWindowTray::everyWayBackShowsTheHiddenWindow_data()
{
    QTest::addColumn<QString>("way");
    // The names double as the data, and the test picks its action by comparing them.
    for (const char* way :
         {"click", "double click", "feat", "no to the close question", "second start"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

void TestConnectionWindowTray::everyWayBackShowsTheHiddenWindow()
{
    QFETCH(QString, way);
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx(true);
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.startConnected(peer));
    // Shown once, then minimised: hidden, its native window still minimised.
    w.present();
    QVERIFY(w.isVisible());
    w.setWindowState(Qt::WindowMinimized);
    // Hiding follows the change of state with some delay, so the way back is tried only once the
    // window is really gone.
    QVERIFY(QTest::qWaitFor([&] { return !w.isVisible(); }));

    if (way == u"click")
        Q_EMIT fx.tray.icon()->activated(QSystemTrayIcon::Trigger);
    else if (way == u"double click")
        Q_EMIT fx.tray.icon()->activated(QSystemTrayIcon::DoubleClick);
    else if (way == u"feat")
        trayAction(fx.tray, u"feat"_s)->trigger();
    else if (way == u"no to the close question")
        Q_EMIT fx.program.host().connectionWindowRequested();
    else
        fx.program.bringToFront();
    QVERIFY(QTest::qWaitFor([&] { return w.isVisible(); }));
    QCOMPARE(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowNoState);
    // The native window keeps a state of its own: the widget can count as restored while the
    // native one is still minimised.
    QCOMPARE(w.windowHandle()->windowStates() & Qt::WindowMinimized, Qt::WindowNoState);
    QVERIFY(!QApplication::activePopupWidget());
}

void TestConnectionWindowTray::rightPressLeavesAHiddenWindowHidden()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx(true);
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.startConnected(peer));
    // Once connected with a tray available, the window is hidden and minimised, and the right
    // press must leave both as they are.
    QVERIFY(!w.isVisible());
    Q_EMIT fx.tray.icon()->activated(QSystemTrayIcon::Context);
    QMenu* menu = openedMenu(fx.tray);
    QVERIFY(menu);
    QVERIFY(!w.isVisible());
    QVERIFY(w.isMinimized());
    menu->close();
}

void TestConnectionWindowTray::menuFollowsTheSocketBeforeEachShowing()
{
    // Hosts that draw the menu themselves say only that they are about to show it.
    ConnectionFixture fx(true);
    fx.storeServer(LoopbackPeer::closedPort());
    fx.program.start();
    QVERIFY(QTest::qWaitFor([&] { return !fx.prompter.boxes.isEmpty(); }));
    QAction* on = trayAction(fx.tray, u"on"_s);
    QAction* off = trayAction(fx.tray, u"off"_s);
    // The refused attempt left both entries as they were.
    QVERIFY(on->isEnabled() && off->isEnabled());
    // Emitted by hand with no activation before it, so the refresh must hang on this signal alone.
    // With the socket not connected, "off" has to turn disabled while "on" stays enabled.
    Q_EMIT fx.tray.icon()->menu()->aboutToShow();
    QVERIFY(on->isEnabled());
    QVERIFY(!off->isEnabled());
}

void TestConnectionWindowTray::trayComesAndGoes()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx(false);
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.startConnected(peer));
    // No tray: minimised in the task bar.
    QVERIFY(w.isVisible());
    QVERIFY(w.isMinimized());
    // A tray arrives: the minimised window leaves the task bar, and minimising hides again.
    w.setTrayAvailable(true);
    QVERIFY(!w.isVisible());
    // Brings the window back to normal first, so the minimising that follows is a real change of
    // state.
    w.present();
    QVERIFY(w.isVisible());
    w.setWindowState(Qt::WindowMinimized);
    QVERIFY(QTest::qWaitFor([&] { return !w.isVisible(); }));
    // It goes: the window is back in the task bar, minimised; minimising no longer hides.
    w.setTrayAvailable(false);
    QVERIFY(w.isVisible());
    QVERIFY(w.isMinimized());
    w.present();
    w.setWindowState(Qt::WindowMinimized);
    QTest::qWait(50);
    // A window minimised in the task bar still counts as visible to Qt; only a hidden one does
    // not. The wait above allows for a late hide.
    QVERIFY(w.isVisible());
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestConnectionWindowTray)
#include "test_connection_window_tray.moc"
