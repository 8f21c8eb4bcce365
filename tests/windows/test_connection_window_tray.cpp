// The connection window's tray commands: the icon and its menu, the menu's commands and the
// mouse on the icon, driven through the shell's callbacks and the real popup menu.
#include "test_connection_window_fixture.h"

#include "Handles.h"
#include "PopupMenuControl.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

const QByteArray kWireTerminator("<\xA5>");

quint32 iconWindow(const RecordingShell& shell)
{
    return notify::IconRecord::fromBytes(shell.requests.value(0).record)
        .value_or(notify::IconRecord{})
        .hWnd;
}

// The shell reporting a mouse message over the icon.
void mouseOverIcon(RecordingShell& shell, quint32 mouseMessage)
{
    Q_EMIT shell.callback(iconWindow(shell), notify::MouseMove, mouseMessage);
}

QAction* actionNamed(QMenu* menu, const QString& caption)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == caption)
            return a;
    }
    return nullptr;
}

// Watches for the popup menu while a handler runs, hands it to `act` once, and closes it
// unless `act` already has.
class PopupWatcher {
public:
    explicit PopupWatcher(std::function<void(QMenu*)> act)
        : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible() || m_seen)
                return;
            m_seen = true;
            m_act(menu);
            if (menu->isVisible())
                menu->close();
        });
        m_timer.start(10);
    }
    bool seen() const { return m_seen; }

private:
    std::function<void(QMenu*)> m_act;
    QTimer m_timer;
    bool m_seen = false;
};

void sendMarker(ConnectionWindow& w)
{
    textBox(w, "tCom")->setPlainText(QStringLiteral("$Marker"));
    button(w, "cSend")->click();
}

} // namespace

class TestConnectionWindowTray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void iconTipAndMenu();
    void menuKeys_data();
    void menuKeys();
    void onAndOff();
    void sendMessage_data();
    void sendMessage();
    void closeCommand_data();
    void closeCommand();
    void mousePress_data();
    void mousePress();
    void chooseFromTheMenu_data();
    void chooseFromTheMenu();
    void doubleClickShowsTheWindow();
};

void TestConnectionWindowTray::initTestCase()
{
    // The program's icon, as the application gives it to its windows.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkGreen);
    QApplication::setWindowIcon(QIcon(pixmap));
}

void TestConnectionWindowTray::iconTipAndMenu()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.Show_Tray();
    TrayIcon* tray = w.trayIcon();
    QVERIFY(tray);
    QCOMPARE(tray->ToolTip(), QStringLiteral("Сервер рецептур :: 1.0.0"));
    QCOMPARE(tray->IconHandle(), iconHandle(w.windowIcon()));
    QCOMPARE(fx.shell.messages().value(0), notify::Add);
    const auto last = notify::IconRecord::fromBytes(fx.shell.requests.last().record);
    QVERIFY(last);
    QCOMPARE(last->tipText(), QStringLiteral("Сервер рецептур :: 1.0.0"));
    QCOMPARE(last->hIcon, iconHandle(w.windowIcon()));

    const QStringList captions = {QStringLiteral("О программе..."),
                                  QStringLiteral("-"),
                                  QStringLiteral("Настройки"),
                                  QStringLiteral("Включить"),
                                  QStringLiteral("Выключить"),
                                  QStringLiteral("-"),
                                  QStringLiteral("Отправить сообщение администратору"),
                                  QStringLiteral("-"),
                                  QStringLiteral("Выход")};
    const QStringList keys = {
        QStringLiteral("about"), QString(), QStringLiteral("feat"),      QStringLiteral("on"),
        QStringLiteral("off"),   QString(), QStringLiteral("send_mess"), QString(),
        QStringLiteral("close")};
    PopupMenuControl* menu = tray->PopupMenuObject();
    QCOMPARE(menu->EntryCount(), 9);
    for (int i = 1; i <= 9; ++i) {
        QCOMPARE(menu->EntryCaption(i), captions[i - 1]);
        QCOMPARE(menu->EntryKey(i), keys[i - 1]);
        QCOMPARE(menu->IsEntryDefault(i), i == 3);
        QCOMPARE(menu->EntryItemData(i), 0);
        QCOMPARE(menu->EntryParentIndex(i), 0);
        QCOMPARE(menu->EntryIconIndex(i), -1);
        QVERIFY(!menu->IsEntryChecked(i));
        QVERIFY(menu->IsEntryEnabled(i));
    }
}

void TestConnectionWindowTray::menuKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("shown");
    QTest::newRow("about") << QStringLiteral("about")
                           << QStringList{QStringLiteral(
                                  "Сервер рецептур :: Фитнесс-расчет\rКлиентская часть")}
                           << false;
    QTest::newRow("feat") << QStringLiteral("feat") << QStringList() << true;
    QTest::newRow("keys match exactly") << QStringLiteral("Feat") << QStringList() << false;
    QTest::newRow("upper case") << QStringLiteral("ABOUT") << QStringList() << false;
    QTest::newRow("a separator's key") << QString() << QStringList() << false;
}

void TestConnectionWindowTray::menuKeys()
{
    QFETCH(QString, key);
    QFETCH(QStringList, boxes);
    QFETCH(bool, shown);
    ConnectionFixture fx(true);
    ConnectionWindow& w = fx.window;
    w.Show_Tray();
    Q_EMIT w.trayIcon()->MenuClick(1, key);
    QCOMPARE(fx.prompter.texts(), boxes);
    if (!boxes.isEmpty()) {
        QCOMPARE(fx.prompter.boxes[0].title, QStringLiteral("Кводима для о.п. 5 версия"));
        QCOMPARE(fx.prompter.boxes[0].icon, BoxIcon::Information);
        QCOMPARE(fx.prompter.boxes[0].buttons, BoxButtons::Ok);
    }
    QCOMPARE(w.isVisible(), shown);
    QCOMPARE(w.serverLog().text(), QStringLiteral("Лог сервера:\r\n"));
}

void TestConnectionWindowTray::onAndOff()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.startConnected(peer));
    PopupMenuControl* menu = w.trayIcon()->PopupMenuObject();
    const QString log = w.serverLog().text();

    Q_EMIT w.trayIcon()->MenuClick(5, QStringLiteral("off"));
    QCOMPARE(w.socket().State(), 0);
    QVERIFY(button(w, "cCon")->isEnabled());
    QVERIFY(!button(w, "cDisCon")->isEnabled());
    QVERIFY(menu->IsEntryEnabled(4));
    QVERIFY(!menu->IsEntryEnabled(5));
    QCOMPARE(w.serverLog().text(), log);

    Q_EMIT w.trayIcon()->MenuClick(4, QStringLiteral("on"));
    QCOMPARE(w.serverLog().text(), log + QStringLiteral("\r\n") + connectingLine(peer.port()));
    QVERIFY(peer.waitForBytes(17));
    QVERIFY(waitUntil([&] { return !menu->IsEntryEnabled(4) && menu->IsEntryEnabled(5); }));
    QVERIFY(!button(w, "cCon")->isEnabled());
    QVERIFY(fx.prompter.boxes.isEmpty());
}

void TestConnectionWindowTray::sendMessage_data()
{
    QTest::addColumn<std::optional<QString>>("typed");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("a text") << std::optional<QString>(QStringLiteral("Нет хлеба <Str>"))
                            << QByteArray("$Mess=\xCD\xE5\xF2 \xF5\xEB\xE5\xE1\xE0 <Str>") +
                                   kWireTerminator;
    QTest::newRow("empty") << std::optional<QString>(QString()) << QByteArray();
    QTest::newRow("cancelled") << std::optional<QString>() << QByteArray();
}

void TestConnectionWindowTray::sendMessage()
{
    QFETCH(std::optional<QString>, typed);
    QFETCH(QByteArray, sent);
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.startConnected(peer));
    peer.clearReceived();

    fx.prompter.queueInput(typed);
    Q_EMIT w.trayIcon()->MenuClick(7, QStringLiteral("send_mess"));
    QCOMPARE(fx.prompter.boxes.size(), 1);
    QVERIFY(fx.prompter.boxes[0].isInput);
    QCOMPARE(fx.prompter.boxes[0].text, QStringLiteral("Введите текст сообщения:"));
    QCOMPARE(fx.prompter.boxes[0].title, QStringLiteral("Отправка сообщения администратору"));

    // What arrives before the marker is what the command sent.
    sendMarker(w);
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
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.startConnected(peer));
    QSignalSpy ended(&w, &ConnectionWindow::programEnded);
    fx.prompter.queueAnswer(answer);

    Q_EMIT w.trayIcon()->MenuClick(9, QStringLiteral("close"));
    QCOMPARE(fx.prompter.texts(), QStringList{QStringLiteral("Выходим. Уверены?")});
    const bool yes = answer == BoxAnswer::Yes;
    QCOMPARE(ended.size(), yes ? 1 : 0);
    QCOMPARE(fx.shell.messages().contains(notify::Delete), yes);
    QCOMPARE(w.socket().State(), yes ? 0 : int(SocketComponent::Connected));
    QCOMPARE(w.trayIcon() != nullptr, !yes);
}

void TestConnectionWindowTray::mousePress_data()
{
    QTest::addColumn<QString>("socket");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("item4");
    QTest::addColumn<bool>("menuShown");
    const QList<std::pair<QString, bool>> states = {
        {QStringLiteral("closed"), true},
        {QStringLiteral("connecting"), false},
        {QStringLiteral("connected"), false},
        {QStringLiteral("refused"), true},
    };
    for (const auto& [socket, item4] : states) {
        QTest::addRow("%s, right", qPrintable(socket))
            << socket << int(notify::RButtonDown) << item4 << true;
        QTest::addRow("%s, left", qPrintable(socket))
            << socket << int(notify::LButtonDown) << item4 << false;
    }
}

void TestConnectionWindowTray::mousePress()
{
    QFETCH(QString, socket);
    QFETCH(int, button);
    QFETCH(bool, item4);
    QFETCH(bool, menuShown);
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    if (socket == u"closed") {
        w.Show_Tray();
    } else if (socket == u"refused") {
        fx.storeServer(LoopbackPeer::closedPort());
        w.startUp();
        QVERIFY(waitUntil([&] { return !fx.prompter.boxes.isEmpty(); }));
    } else {
        QVERIFY(fx.startConnected(peer));
        if (socket == u"connecting")
            w.connectAction(); // under way until the event loop runs again
    }
    w.setWindowState(Qt::WindowMinimized);
    w.show();
    const bool cConBefore = ::button(w, "cCon")->isEnabled();
    const bool cDisConBefore = ::button(w, "cDisCon")->isEnabled();

    QList<bool> inMenu;
    PopupWatcher watcher([&](QMenu* menu) {
        inMenu = {actionNamed(menu, QStringLiteral("Включить"))->isEnabled(),
                  actionNamed(menu, QStringLiteral("Выключить"))->isEnabled()};
    });
    mouseOverIcon(fx.shell, quint32(button));

    QCOMPARE(watcher.seen(), menuShown);
    if (menuShown)
        QCOMPARE(inMenu, (QList<bool>{item4, !item4}));
    PopupMenuControl* menu = w.trayIcon()->PopupMenuObject();
    QCOMPARE(menu->IsEntryEnabled(4), item4);
    QCOMPARE(menu->IsEntryEnabled(5), !item4);
    QVERIFY(!w.isMinimized());
    // The buttons follow the socket's events, not the press.
    QCOMPARE(::button(w, "cCon")->isEnabled(), cConBefore);
    QCOMPARE(::button(w, "cDisCon")->isEnabled(), cDisConBefore);
}

void TestConnectionWindowTray::chooseFromTheMenu_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("Настройки") << QStringLiteral("Настройки");
    QTest::newRow("Выход") << QStringLiteral("Выход");
}

void TestConnectionWindowTray::chooseFromTheMenu()
{
    QFETCH(QString, caption);
    ConnectionFixture fx(true);
    ConnectionWindow& w = fx.window;
    w.Show_Tray();
    w.setAsksBeforeClosing(true);
    fx.prompter.queueAnswer(BoxAnswer::Yes);
    QSignalSpy ended(&w, &ConnectionWindow::programEnded);

    PopupWatcher watcher([&](QMenu* menu) {
        QAction* action = actionNamed(menu, caption);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    mouseOverIcon(fx.shell, notify::RButtonDown);
    QVERIFY(watcher.seen());

    if (caption == u"Настройки") {
        QVERIFY(w.isVisible());
        QVERIFY(!w.isMinimized());
        QVERIFY(fx.prompter.boxes.isEmpty());
    } else {
        // The component is released from inside its own menu handling.
        QCOMPARE(ended.size(), 1);
        QVERIFY(!w.trayIcon());
        QCOMPARE(fx.shell.messages().last(), notify::Delete);
        QApplication::processEvents();
        QVERIFY(!w.trayIcon());
    }
}

void TestConnectionWindowTray::doubleClickShowsTheWindow()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx(true);
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.startConnected(peer));
    QVERIFY(!w.isVisible());
    QVERIFY(w.isMinimized());

    mouseOverIcon(fx.shell, notify::LButtonDblClk);
    QVERIFY(w.isVisible());
    QVERIFY(!w.isMinimized());
    QApplication::processEvents();
    QVERIFY(w.isVisible());

    // Maximised and minimised, the right button's double-click brings it back as well.
    w.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    QVERIFY(waitUntil([&] { return !w.isVisible(); }));
    mouseOverIcon(fx.shell, notify::RButtonDblClk);
    QVERIFY(w.isVisible());
    QCOMPARE(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowNoState);
}

QTEST_MAIN(TestConnectionWindowTray)
#include "test_connection_window_tray.moc"
