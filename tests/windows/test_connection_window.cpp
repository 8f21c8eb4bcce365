// The connection window: start-up, the socket events with their boxes, the buttons' states,
// the close request, the minimise rule and the settings boxes.
#include "test_connection_window_fixture.h"

#include "Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray kWireTerminator("<\xA5>");

// cCon, cDisCon, tray items 4 and 5.
struct Enabled {
    bool cCon, cDisCon, item4, item5;
    bool operator==(const Enabled&) const = default;
};

Enabled enabledStates(ConnectionWindow& w)
{
    return {w.cCon->isEnabled(), w.cDisCon->isEnabled(),
            trayAction(w, QStringLiteral("on"))->isEnabled(),
            trayAction(w, QStringLiteral("off"))->isEnabled()};
}

QString describe(const Enabled& e)
{
    return QStringLiteral("cCon %1 cDisCon %2 item4 %3 item5 %4")
        .arg(e.cCon)
        .arg(e.cDisCon)
        .arg(e.item4)
        .arg(e.item5);
}

const Enabled kConnected{false, true, false, true};
const Enabled kDisconnected{true, false, true, false};
const Enabled kAsCreated{true, true, true, true};

#define COMPARE_STATES(window, expected)                                                           \
    QCOMPARE(describe(enabledStates(window)), describe(expected))

int countOf(const QString& text, const QString& part)
{
    return int(text.count(part));
}

} // namespace

class TestConnectionWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controlsAsDesigned();
    void startUp_data();
    void startUp();
    void logBoxFollowsTheLog();
    void serverMessagesAreDispatched();

    void enabledStatesFollowTheConnection();
    void refusedAsksToRetry_data();
    void refusedAsksToRetry();
    void errorRows_data();
    void errorRows();
    void serverClose_data();
    void serverClose();
    void secondConnectAbandonsTheFirst();
    void unusablePortIsReported();
    void localAndSendButtons();

    void closeRequest_data();
    void closeRequest();
    void minimiseRule_data();
    void minimiseRule();

    void firstStartStoresAddressAndFont();
    void storedPort_data();
    void storedPort();
    void clearedPortIsStoredEmpty();
    void storedFontSize_data();
    void storedFontSize();
    void fontBoxKeys_data();
    void fontBoxKeys();
    void fontBoxShortcutsPass();
    void focusSelectsAll_data();
    void focusSelectsAll();
};

void TestConnectionWindow::controlsAsDesigned()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Клиент"));
    QCOMPARE(w.objectName(), QStringLiteral("fFeat"));
    QCOMPARE(w.size(), twips::toPixels(0, 0, 7335, 4575, &w).size());

    const QList<std::pair<QString, QString>> captions = {
        {QStringLiteral("Label1"), QStringLiteral("IP-сервера:")},
        {QStringLiteral("cLocal"), QStringLiteral("Локально")},
        {QStringLiteral("Label2"), QStringLiteral("Порт сервера:")},
        {QStringLiteral("cCon"), QStringLiteral("Подключить")},
        {QStringLiteral("cDisCon"), QStringLiteral("Отключить")},
        {QStringLiteral("lFont"), QStringLiteral("Размер шрифта")},
        {QStringLiteral("Label3"), QStringLiteral("пт.")},
        {QStringLiteral("lSend"), QStringLiteral("Отсылка команд:")},
        {QStringLiteral("cSend"), QStringLiteral("Send!")},
    };
    for (const auto& [name, caption] : captions) {
        QWidget* control = w.findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        const QString text = qobject_cast<QLabel*>(control)
                                 ? qobject_cast<QLabel*>(control)->text()
                                 : qobject_cast<QPushButton*>(control)->text();
        QCOMPARE(text, caption);
    }
    QCOMPARE(w.tPort->text(), QStringLiteral("400"));
    QCOMPARE(w.lStatus->toPlainText(), QStringLiteral("Лог сервера:\n"));
    QVERIFY(w.lStatus->isReadOnly());
    QCOMPARE(w.lStatus->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(w.tIP->geometry(), twips::toPixels(1560, 120, 2415, 285, w.tIP));
    QCOMPARE(w.lStatus->geometry(), twips::toPixels(0, 1320, 7215, 2775, w.lStatus));
    // Labels take their captions' size at their designed place.
    QCOMPARE(w.Label2->pos(), twips::toPixels(120, 480, 0, 0, w.Label2).topLeft());
    QCOMPARE(w.Label2->size(), w.Label2->sizeHint());
    // ...and still end before the boxes they name.
    QVERIFY(w.Label1->geometry().right() < w.tIP->x());
    QVERIFY(w.Label2->geometry().right() < w.tPort->x());
    QVERIFY(w.lFont->geometry().right() < w.tFont->x());

    // The command field and its button are hidden and lie outside the window.
    const QRect area = w.rect();
    for (QWidget* hidden : {static_cast<QWidget*>(w.lSend), static_cast<QWidget*>(w.tCom),
                            static_cast<QWidget*>(w.cSend)}) {
        QVERIFY(hidden->isHidden());
        QVERIFY(!area.contains(hidden->geometry()));
    }
    QVERIFY(w.cCon->isEnabled());
    QVERIFY(w.cDisCon->isEnabled());
    QVERIFY(!w.bUnLoadQues);
}

void TestConnectionWindow::startUp_data()
{
    QTest::addColumn<bool>("tray");
    QTest::newRow("desktop with a tray") << true;
    QTest::newRow("desktop without a tray") << false;
}

void TestConnectionWindow::startUp()
{
    QFETCH(bool, tray);
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx(tray);
    ConnectionWindow& w = fx.window;
    fx.storeServer(peer);
    w.startUp();

    const QString log = QStringLiteral("Лог сервера:\r\n\r\n") + connectingLine(peer.port());
    QCOMPARE(w.serverLog().text(), log);
    QVERIFY(w.bUnLoadQues);
    QVERIFY(w.isMinimized());
    QCOMPARE(w.isVisible(), !tray);
    QCOMPARE(w.trayIcon()->toolTip(), QStringLiteral("Сервер рецептур :: 1.0.0"));
    QVERIFY(w.trayIcon()->isVisible());

    // The connection opens and the bases are asked for at once.
    QVERIFY(peer.waitForBytes(17));
    QCOMPARE(peer.received(), QByteArray("$GetDishTables") + kWireTerminator);
    QVERIFY(waitUntil([&] { return w.cDisCon->isEnabled(); }));
    QCOMPARE(w.serverLog().text(), log + QStringLiteral("\r\nПодключислись к серверу!"));
    QVERIFY(fx.prompter.boxes.isEmpty());
    QCOMPARE(w.isVisible(), !tray);
}

void TestConnectionWindow::logBoxFollowsTheLog()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < 60; ++i)
        w.serverLog().LogStatus(QStringLiteral("строка %1").arg(i));
    w.serverLog().LogStatus(QStringLiteral("Неизвестная команда сервера: a\rb"));
    QApplication::processEvents();

    QString shown = w.serverLog().text();
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QCOMPARE(w.lStatus->toPlainText(), shown);
    QVERIFY(w.lStatus->toPlainText().startsWith(
        QStringLiteral("Лог сервера:\n\nстрока 0\nстрока 1\n")));
    QCOMPARE(w.lStatus->textCursor().position(), w.lStatus->document()->characterCount() - 1);
    QScrollBar* bar = w.lStatus->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // Lines logged while the window is hidden are at hand when it shows again.
    w.hide();
    for (int i = 0; i < 60; ++i)
        w.serverLog().LogStatus(QStringLiteral("скрыто %1").arg(i));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    QCOMPARE(bar->value(), bar->maximum());
}

void TestConnectionWindow::serverMessagesAreDispatched()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    RecordingTarget target;
    w.setCommandTarget(&target);
    QVERIFY(fx.startConnected(peer));

    peer.sendText(QStringLiteral("$Mess=Здравствуйте<Ґ>$BB=База<TB>1<Ґ>$Неведомо<Ґ>$Dishes=Ча"));
    QVERIFY(waitUntil([&] { return w.sRecvBuffer() == u"$Dishes=Ча"; }));
    QCOMPARE(fx.prompter.texts(), QStringList{QStringLiteral("Здравствуйте")});
    QCOMPARE(fx.prompter.boxes[0].icon, BoxIcon::Information);
    QCOMPARE(target.bases, QStringList{QStringLiteral("База<TB>1")});
    QVERIFY(w.serverLog().text().endsWith(
        QStringLiteral("\r\nНеизвестная команда сервера: $Неведомо")));

    peer.sendText(QStringLiteral("й<Ґ>"));
    QVERIFY(waitUntil([&] { return !target.dishes.isEmpty(); }));
    QCOMPARE(target.dishes, QStringList{QStringLiteral("Чай")});
    QCOMPARE(w.sRecvBuffer(), QString());
}

void TestConnectionWindow::enabledStatesFollowTheConnection()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.createTrayIcon();
    COMPARE_STATES(w, kAsCreated);

    QVERIFY(fx.startConnected(peer));
    COMPARE_STATES(w, kConnected);

    // An error that leaves the socket alone changes nothing.
    Q_EMIT w.wC().Error(10049, QStringLiteral("адрес"));
    COMPARE_STATES(w, kConnected);

    w.cDisCon->click();
    COMPARE_STATES(w, kDisconnected);
    QCOMPARE(w.wC().State(), 0);
    w.disconnectAction();
    COMPARE_STATES(w, kDisconnected);

    // Connecting changes nothing until the connection is open.
    peer.clearReceived();
    w.cCon->click();
    COMPARE_STATES(w, kDisconnected);
    QVERIFY(peer.waitForBytes(17));
    QVERIFY(waitUntil([&] { return enabledStates(w) == kConnected; }));

    fx.prompter.clear();
    fx.prompter.queueAnswer(BoxAnswer::No);
    peer.closeClient();
    QVERIFY(waitUntil([&] { return !fx.prompter.boxes.isEmpty(); }));
    COMPARE_STATES(w, kDisconnected);
    QCOMPARE(countOf(w.serverLog().text(), QStringLiteral("Подключаемся")), 2);
}

void TestConnectionWindow::refusedAsksToRetry_data()
{
    QTest::addColumn<bool>("retry");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestConnectionWindow::refusedAsksToRetry()
{
    QFETCH(bool, retry);
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    const quint16 port = LoopbackPeer::closedPort();
    fx.storeServer(port);
    QList<int> statesInBox;
    fx.prompter.whileOpen = [&](const ScriptedPrompter::Box&) {
        statesInBox.append(w.wC().State());
    };
    if (retry)
        fx.prompter.queueAnswer(BoxAnswer::Yes); // the second refusal is answered No
    w.startUp();

    const int boxes = retry ? 2 : 1;
    QVERIFY(waitUntil([&] { return fx.prompter.boxes.size() == boxes; }));
    for (const ScriptedPrompter::Box& box : fx.prompter.boxes) {
        QCOMPARE(box.text, QStringLiteral("Соединение не установлено!\rВозможно сервер занят или "
                                          "недоступен\r\rПовторить попытку подключения?"));
        QCOMPARE(box.title, QStringLiteral("Tavrel"));
        QCOMPARE(box.icon, BoxIcon::Question);
        QCOMPARE(box.buttons, BoxButtons::YesNo);
    }
    QCOMPARE(statesInBox, QList<int>(boxes, 0));
    QCOMPARE(countOf(w.serverLog().text(), connectingLine(port)), boxes);
    COMPARE_STATES(w, kAsCreated);
    QCOMPARE(w.wC().State(), 0);
}

void TestConnectionWindow::errorRows_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("closes");
    const QString description = QStringLiteral("Описание");
    QTest::newRow("10053 aborted")
        << 10053
        << QStringLiteral("Сервер отклонил соединение\r(Описание)\rfConnect\rwC_Error\rКод: 10053")
        << QStringLiteral("Кводима") << true;
    QTest::newRow("10060 timed out")
        << 10060
        << QStringLiteral("Истекло время ожидания\rВозможно сервер занят или недоступен\r"
                          "Повторите попытку подключения позже\rfConnect\rwC_Error\rКод: 10060")
        << QStringLiteral("Кводима") << true;
    QTest::newRow("any other") << 10065 << QStringLiteral("10065\rОписание")
                               << QStringLiteral("Ошибка!") << false;
}

void TestConnectionWindow::errorRows()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(bool, closes);
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.startConnected(peer));

    Q_EMIT w.wC().Error(number, QStringLiteral("Описание"));
    QCOMPARE(fx.prompter.boxes.size(), 1);
    QCOMPARE(fx.prompter.boxes[0].text, text);
    QCOMPARE(fx.prompter.boxes[0].title, title);
    QCOMPARE(fx.prompter.boxes[0].icon, BoxIcon::Critical);
    QCOMPARE(fx.prompter.boxes[0].buttons, BoxButtons::Ok);
    QCOMPARE(w.wC().State() == 0, closes);
    if (closes)
        QVERIFY(
            waitUntil([&] { return peer.client()->state() != QAbstractSocket::ConnectedState; }));
    COMPARE_STATES(w, kConnected);
    QCOMPARE(countOf(w.serverLog().text(), QStringLiteral("Подключаемся")), 1);
}

void TestConnectionWindow::serverClose_data()
{
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestConnectionWindow::serverClose()
{
    QFETCH(bool, reconnect);
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.startConnected(peer));

    QList<Enabled> inBox;
    fx.prompter.whileOpen = [&](const ScriptedPrompter::Box&) { inBox.append(enabledStates(w)); };
    fx.prompter.queueAnswer(reconnect ? BoxAnswer::Yes : BoxAnswer::No);
    QTcpSocket* first = peer.client();
    peer.closeClient();
    QVERIFY(waitUntil([&] { return !fx.prompter.boxes.isEmpty(); }));

    const ScriptedPrompter::Box box = fx.prompter.boxes[0];
    QCOMPARE(box.text, QStringLiteral("Потеряно соединение с сервером!\rВозможно сервер занят или "
                                      "недоступен\r\rПодключиться повторно?"));
    QCOMPARE(box.title, QStringLiteral("Tavrel"));
    QCOMPARE(box.icon, BoxIcon::Question);
    QCOMPARE(box.buttons, BoxButtons::YesNo);
    QCOMPARE(inBox.size(), 1);
    QCOMPARE(describe(inBox[0]), describe(kDisconnected));

    if (reconnect) {
        QVERIFY(waitUntil([&] { return peer.client() != first && peer.received().size() == 17; }));
        QVERIFY(waitUntil([&] { return enabledStates(w) == kConnected; }));
        QCOMPARE(countOf(w.serverLog().text(), connectingLine(peer.port())), 2);
    } else {
        QCOMPARE(w.wC().State(), 0);
        COMPARE_STATES(w, kDisconnected);
        QCOMPARE(countOf(w.serverLog().text(), QStringLiteral("Подключаемся")), 1);
    }
}

void TestConnectionWindow::secondConnectAbandonsTheFirst()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    fx.storeServer(peer);
    w.startUp();
    w.cCon->click();
    QCOMPARE(countOf(w.serverLog().text(), connectingLine(peer.port())), 2);
    COMPARE_STATES(w, kAsCreated);

    QVERIFY(waitUntil([&] { return enabledStates(w) == kConnected; }));
    QVERIFY(peer.waitForBytes(17));
    QCOMPARE(countOf(w.serverLog().text(), QStringLiteral("Подключислись к серверу!")), 1);
    QVERIFY(fx.prompter.boxes.isEmpty());
}

void TestConnectionWindow::unusablePortIsReported()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.createTrayIcon();
    w.tIP->setText(QStringLiteral("127.0.0.1"));
    w.tPort->setText(QStringLiteral("abc"));
    w.cCon->click();
    QVERIFY(waitUntil([&] { return !fx.prompter.boxes.isEmpty(); }));
    const ScriptedPrompter::Box box = fx.prompter.boxes[0];
    // The socket's own number and description, on two lines.
    const QStringList lines = box.text.split(u'\r');
    QCOMPARE(lines.size(), 2);
    bool numeric = false;
    QVERIFY(lines[0].toInt(&numeric) > 0 && numeric);
    QVERIFY(lines[1].contains(QStringLiteral("abc")));
    QCOMPARE(box.title, QStringLiteral("Ошибка!"));
    QCOMPARE(box.icon, BoxIcon::Critical);
    QVERIFY(w.serverLog().text().endsWith(QStringLiteral("через порт abc")));
    COMPARE_STATES(w, kAsCreated);
}

void TestConnectionWindow::localAndSendButtons()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.startConnected(peer));
    const QString log = w.serverLog().text();

    w.cLocal->click();
    QCOMPARE(w.tIP->text(), w.wC().LocalIP());
    QCOMPARE(fx.value(QStringLiteral("User/DefaultIPQuosten")), w.wC().LocalIP());
    QCOMPARE(w.wC().State(), int(SocketComponent::Connected));
    QCOMPARE(w.serverLog().text(), log);

    // The hidden command field goes out as it is, in Windows-1251.
    peer.clearReceived();
    w.tCom->setPlainText(QStringLiteral("$Ping=Б <Str> x"));
    w.cSend->click();
    const QByteArray expected = QByteArray("$Ping=\xC1 <Str> x") + kWireTerminator;
    QVERIFY(peer.waitForBytes(expected.size()));
    QCOMPARE(peer.received(), expected);
}

void TestConnectionWindow::closeRequest_data()
{
    QTest::addColumn<bool>("ask");
    QTest::addColumn<bool>("viaCloseButton");
    QTest::addColumn<BoxAnswer>("answer");
    QTest::addColumn<bool>("ends");
    QTest::newRow("question, yes") << true << false << BoxAnswer::Yes << true;
    QTest::newRow("question, no") << true << false << BoxAnswer::No << false;
    QTest::newRow("close button, yes") << true << true << BoxAnswer::Yes << true;
    QTest::newRow("close button, no") << true << true << BoxAnswer::No << false;
    QTest::newRow("no question") << false << false << BoxAnswer::No << true;
}

void TestConnectionWindow::closeRequest()
{
    QFETCH(bool, ask);
    QFETCH(bool, viaCloseButton);
    QFETCH(BoxAnswer, answer);
    QFETCH(bool, ends);
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.startConnected(peer));
    w.bUnLoadQues = ask;
    QSignalSpy ended(&w, &ConnectionWindow::programEnded);
    fx.prompter.queueAnswer(answer);
    const QPointer<TrayIcon> tray = w.trayIcon();

    const bool result = viaCloseButton ? w.close() : w.requestClose();
    QCOMPARE(result, ends);
    if (ask) {
        QCOMPARE(fx.prompter.boxes.size(), 1);
        QCOMPARE(fx.prompter.boxes[0].text, QStringLiteral("Выходим. Уверены?"));
        QCOMPARE(fx.prompter.boxes[0].title, QStringLiteral("Сервер рецептур"));
        QCOMPARE(fx.prompter.boxes[0].icon, BoxIcon::Question);
        QCOMPARE(fx.prompter.boxes[0].buttons, BoxButtons::YesNo);
    } else {
        QVERIFY(fx.prompter.boxes.isEmpty());
    }
    QCOMPARE(ended.size(), ends ? 1 : 0);
    QCOMPARE(w.trayIcon() == nullptr, ends);
    QApplication::processEvents();
    QCOMPARE(tray->isVisible(), !ends);
    if (ends) {
        QCOMPARE(w.wC().State(), 0);
        // No second question once the program has ended.
        QVERIFY(w.requestClose());
        QCOMPARE(ended.size(), 1);
        QCOMPARE(fx.prompter.boxes.size(), ask ? 1 : 0);
    } else {
        QCOMPARE(w.wC().State(), int(SocketComponent::Connected));
        QVERIFY(w.isVisible());
        QVERIFY(w.isMinimized());
    }
}

void TestConnectionWindow::minimiseRule_data()
{
    QTest::addColumn<bool>("tray");
    QTest::newRow("desktop with a tray") << true;
    QTest::newRow("desktop without a tray") << false;
}

void TestConnectionWindow::minimiseRule()
{
    QFETCH(bool, tray);
    ConnectionFixture fx(tray);
    ConnectionWindow& w = fx.window;
    w.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.showMinimized();
    QApplication::processEvents();
    QVERIFY(w.isMinimized());
    QCOMPARE(w.isVisible(), !tray);

    // Restored, it stays; minimised again, the rule holds again.
    w.showNormal();
    QApplication::processEvents();
    QVERIFY(w.isVisible());
    w.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    QCOMPARE(w.isVisible(), !tray);
}

void TestConnectionWindow::firstStartStoresAddressAndFont()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.loadConnectionSettings();
    w.Show_Font();
    QCOMPARE(w.tIP->text(), QStringLiteral("localhost"));
    QCOMPARE(w.tPort->text(), QStringLiteral("400"));
    QCOMPARE(w.tFont->text(), QStringLiteral("24"));
    QCOMPARE(fx.value(QStringLiteral("User/DefaultIPQuosten")), QStringLiteral("localhost"));
    QCOMPARE(fx.value(QStringLiteral("UserInterface/Quosten.FontSize")), QStringLiteral("24"));
    QVERIFY(!fx.stored(QStringLiteral("Data/Server.Port")));
}

void TestConnectionWindow::storedPort_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a port") << QStringLiteral("4001") << QStringLiteral("4001");
    QTest::newRow("o for zeros") << QStringLiteral("4oo") << QStringLiteral("400");
    QTest::newRow("empty") << QString() << QStringLiteral("400");
    QTest::newRow("blanks around a number") << QStringLiteral(" 402 ") << QStringLiteral(" 402 ");
}

void TestConnectionWindow::storedPort()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    ConnectionFixture fx;
    fx.store.WriteSetting(SettingsStore::Data, settingkey::serverPort(), stored);
    fx.window.loadConnectionSettings();
    QCOMPARE(fx.window.tPort->text(), shown);
    // Only the box falls back; the store keeps what it had.
    QCOMPARE(fx.value(QStringLiteral("Data/Server.Port")), stored);
}

void TestConnectionWindow::clearedPortIsStoredEmpty()
{
    ConnectionFixture fx;
    fx.window.loadConnectionSettings();
    fx.window.tPort->setText(QStringLiteral("4001"));
    QCOMPARE(fx.value(QStringLiteral("Data/Server.Port")), QStringLiteral("4001"));
    fx.window.tPort->clear();
    QVERIFY(fx.stored(QStringLiteral("Data/Server.Port")));
    QCOMPARE(fx.value(QStringLiteral("Data/Server.Port")), QString());

    ScriptedPrompter prompter;
    ConnectionWindow next(prompter, fx.store);
    next.loadConnectionSettings();
    QCOMPARE(next.tPort->text(), QStringLiteral("400"));
}

void TestConnectionWindow::storedFontSize_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("leading zero") << QStringLiteral("018") << QStringLiteral("18");
    QTest::newRow("decimal comma") << QStringLiteral("12,50") << QStringLiteral("12,5");
    QTest::newRow("decimal point") << QStringLiteral("12.5") << QStringLiteral("24");
    QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("24");
    QTest::newRow("exponent") << QStringLiteral("1E1") << QStringLiteral("10");
}

void TestConnectionWindow::storedFontSize()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    ConnectionFixture fx;
    fx.store.WriteSetting(SettingsStore::UserInterface, settingkey::fontSize(), stored);
    fx.window.Show_Font();
    QCOMPARE(fx.window.tFont->text(), shown);
    QCOMPARE(fx.value(QStringLiteral("UserInterface/Quosten.FontSize")), shown);
}

void TestConnectionWindow::fontBoxKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    // Each key writes through when the text it leaves is a number.
    QTest::newRow("1/2 is no number")
        << QStringLiteral("1/2") << QStringLiteral("1/2") << QStringLiteral("1");
    QTest::newRow("backslash") << QStringLiteral("3\\4") << QStringLiteral("3\\4")
                               << QStringLiteral("3");
    QTest::newRow("decimal comma")
        << QStringLiteral("12,5") << QStringLiteral("12,5") << QStringLiteral("12,5");
    QTest::newRow("other keys dropped")
        << QStringLiteral("a1. я-5+e") << QStringLiteral("15") << QStringLiteral("15");
}

void TestConnectionWindow::fontBoxKeys()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.Show_Font();
    w.tFont->selectAll();
    typeText(w.tFont, typed);
    QCOMPARE(w.tFont->text(), shown);
    QCOMPARE(fx.value(QStringLiteral("UserInterface/Quosten.FontSize")), stored);
}

void TestConnectionWindow::fontBoxShortcutsPass()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.Show_Font();
    QTest::keyClick(w.tFont, Qt::Key_Backspace);
    QCOMPARE(w.tFont->text(), QStringLiteral("2"));
    QTest::keyClick(w.tFont, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.tFont->selectedText(), QStringLiteral("2"));
    typeText(w.tFont, QStringLiteral("7"));
    QCOMPARE(w.tFont->text(), QStringLiteral("7"));
    QTest::keyClick(w.tFont, Qt::Key_Home);
    QTest::keyClick(w.tFont, Qt::Key_Delete);
    QCOMPARE(w.tFont->text(), QString());
    // The empty text is no number: the last size stays stored.
    QCOMPARE(fx.value(QStringLiteral("UserInterface/Quosten.FontSize")), QStringLiteral("7"));
}

void TestConnectionWindow::focusSelectsAll_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("tIP") << QStringLiteral("tIP");
    QTest::newRow("tPort") << QStringLiteral("tPort");
    QTest::newRow("tFont") << QStringLiteral("tFont");
}

void TestConnectionWindow::focusSelectsAll()
{
    QFETCH(QString, box);
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.loadConnectionSettings();
    w.Show_Font();
    w.showNormal();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.cCon->setFocus();
    auto* edit = w.findChild<QLineEdit*>(box);
    QVERIFY(edit);
    // A click in the middle of the text would put the caret there; the selection wins.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() / 2, edit->height() / 2));
    QVERIFY(edit->hasFocus());
    QVERIFY(waitUntil([&] { return edit->selectedText() == edit->text(); }, 1000));
    QVERIFY(!edit->text().isEmpty());
}

QTEST_MAIN(TestConnectionWindow)
#include "test_connection_window.moc"
