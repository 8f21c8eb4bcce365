// The connection window: start-up, the socket events with their boxes, the buttons' states,
// the close request, the minimise rule and the settings boxes.
#include "ConnectionFixture.h"

#include "AccessibleWalk.h"
#include "Twips.h"

#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kWireTerminator("<\xA5>");

// cCon, cDisCon, tray items 4 and 5.
struct Enabled {
    bool connectButton, disconnectButton, itemOn, itemOff;
    bool operator==(const Enabled&) const = default;
};

Enabled enabledStates(ProgramFixture& fx)
{
    return {button(fx.window, "cCon")->isEnabled(), button(fx.window, "cDisCon")->isEnabled(),
            trayAction(fx.tray, QStringLiteral("on"))->isEnabled(),
            trayAction(fx.tray, QStringLiteral("off"))->isEnabled()};
}

QString describe(const Enabled& e)
{
    return QStringLiteral("cCon %1 cDisCon %2 item4 %3 item5 %4")
        .arg(e.connectButton)
        .arg(e.disconnectButton)
        .arg(e.itemOn)
        .arg(e.itemOff);
}

const Enabled kConnected{false, true, false, true};
const Enabled kDisconnected{true, false, true, false};
const Enabled kAsCreated{true, true, true, true};

#define COMPARE_STATES(fixture, expected)                                                          \
    QCOMPARE(describe(enabledStates(fixture)), describe(expected))

int countOf(const QString& text, const QString& part)
{
    return int(text.count(part));
}

} // namespace

class TestConnectionWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowAsDesigned();
    void controlsAsDesigned_data();
    void controlsAsDesigned();
    void startUp_data();
    void startUp();
    void controlsFollowTheRequest_data();
    void controlsFollowTheRequest();
    void logBoxFollowsTheLog();
    void logBoxShowsABurstInOneTurn();
    void logBoxKeepsItsLastLines_data();
    void logBoxKeepsItsLastLines();
    void longServerLineIsCutAndTheNextFollows();
    void everyReachableControlIsNamed_data();
    void everyReachableControlIsNamed();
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

void TestConnectionWindow::windowAsDesigned()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Клиент"));
    QCOMPARE(w.windowIconText(), QStringLiteral("Клиент"));
    QCOMPARE(w.objectName(), QStringLiteral("fFeat"));
    QCOMPARE(w.size(), twips::toPixels(0, 0, 7335, 4575, &w).size());
    QVERIFY(w.toolTip().isEmpty());
    QVERIFY(!w.asksBeforeClosing());

    auto* log = textBox(w, "lStatus");
    QVERIFY(log->isReadOnly());
    QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Labels end before the boxes they name.
    QVERIFY(w.findChild<QLabel*>(QStringLiteral("Label1"))->geometry().right() <
            lineBox(w, "tIP")->x());
    QVERIFY(w.findChild<QLabel*>(QStringLiteral("Label2"))->geometry().right() <
            lineBox(w, "tPort")->x());
    QVERIFY(w.findChild<QLabel*>(QStringLiteral("lFont"))->geometry().right() <
            lineBox(w, "tFont")->x());
    QVERIFY(button(w, "cCon")->isEnabled());
    QVERIFY(button(w, "cDisCon")->isEnabled());
}

void TestConnectionWindow::controlsAsDesigned_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption"); // or initial text
    QTest::addColumn<QString>("accessKey");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QRect>("twipRect"); // left, top, width, height
    QTest::addColumn<bool>("sizesToCaption");
    QTest::addColumn<bool>("border");
    QTest::addColumn<bool>("shown");

    const QString label = QStringLiteral("QLabel");
    const QString line = QStringLiteral("QLineEdit");
    const QString multi = QStringLiteral("QPlainTextEdit");
    const QString push = QStringLiteral("QPushButton");
    const QString none;
    // clang-format off
    QTest::newRow("Label1") << label << QStringLiteral("IP-сервера:") << none << none
                            << QRect(120, 120, 870, 195) << true << false << true;
    QTest::newRow("tIP") << line << QString() << none << none
                         << QRect(1560, 120, 2415, 285) << false << true << true;
    QTest::newRow("cLocal") << push << QStringLiteral("Локально") << none << none
                            << QRect(4080, 120, 1335, 375) << false << true << true;
    QTest::newRow("Label2") << label << QStringLiteral("Порт сервера:") << none << none
                            << QRect(120, 480, 1095, 195) << true << false << true;
    QTest::newRow("tPort") << line << QStringLiteral("400") << none << none
                           << QRect(1560, 480, 2415, 285) << false << true << true;
    QTest::newRow("cCon") << push << QStringLiteral("Подключить") << none << none
                          << QRect(2760, 840, 1215, 375) << false << true << true;
    QTest::newRow("cDisCon") << push << QStringLiteral("Отключить") << none << none
                             << QRect(4080, 840, 1215, 375) << false << true << true;
    QTest::newRow("lStatus") << multi << QStringLiteral("Лог сервера:\n") << none << none
                             << QRect(0, 1320, 7215, 2775) << false << true << true;
    QTest::newRow("lFont") << label << QStringLiteral("Размер шрифта") << none << none
                           << QRect(0, 4200, 1215, 195) << true << false << true;
    QTest::newRow("tFont") << line << QString() << none << none
                           << QRect(1320, 4200, 1215, 285) << false << true << true;
    QTest::newRow("Label3") << label << QStringLiteral("пт.") << none << none
                            << QRect(2640, 4200, 210, 195) << true << false << true;
    QTest::newRow("lSend") << label << QStringLiteral("Отсылка команд:") << none << none
                           << QRect(4680, 6360, 1335, 195) << false << false << false;
    QTest::newRow("tCom") << multi << QString() << none << none
                          << QRect(4680, 6600, 3615, 855) << false << true << false;
    QTest::newRow("cSend") << push << QStringLiteral("Send!") << none << none
                           << QRect(7320, 7560, 975, 375) << false << true << false;
    // clang-format on
}

// Every control of the window: its kind, caption, access key, tooltip, place, border and
// whether it shows. The three hidden ones lie outside the window.
void TestConnectionWindow::controlsAsDesigned()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QString, accessKey);
    QFETCH(QString, toolTip);
    QFETCH(QRect, twipRect);
    QFETCH(bool, sizesToCaption);
    QFETCH(bool, border);
    QFETCH(bool, shown);

    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget* control = w.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);

    QString text;
    QKeySequence key;
    bool framed = false;
    if (auto* l = qobject_cast<QLabel*>(control)) {
        text = l->text();
        QCOMPARE(l->textFormat(), Qt::PlainText);
        key = QKeySequence::mnemonic(text);
        framed = l->frameShape() != QFrame::NoFrame;
    } else if (auto* b = qobject_cast<QPushButton*>(control)) {
        text = b->text();
        key = b->shortcut();
        framed = !b->isFlat();
    } else if (auto* e = qobject_cast<QLineEdit*>(control)) {
        text = e->text();
        framed = e->hasFrame();
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(control)) {
        text = m->toPlainText();
        framed = m->frameShape() != QFrame::NoFrame;
    }
    QCOMPARE(text, caption);
    QCOMPARE(key.toString(), accessKey);
    QCOMPARE(control->toolTip(), toolTip);
    QCOMPARE(framed, border);
    QCOMPARE(control->isVisible(), shown);

    const QRect designed =
        twips::toPixels(twipRect.x(), twipRect.y(), twipRect.width(), twipRect.height(), control);
    if (sizesToCaption) {
        QCOMPARE(control->pos(), designed.topLeft());
        QCOMPARE(control->size(), control->sizeHint());
    } else {
        QCOMPARE(control->geometry(), designed);
    }
    if (!shown)
        QVERIFY(!w.rect().contains(control->geometry()));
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
    fx.storeServer(peer.port());
    fx.program.start();

    const QString log = QStringLiteral("Лог сервера:\n\n") + connectingLine(peer.port());
    QCOMPARE(fx.link.log().text(), log);
    QVERIFY(w.asksBeforeClosing());
    QVERIFY(w.isMinimized());
    QCOMPARE(w.isVisible(), !tray);
    QCOMPARE(fx.tray.icon()->toolTip(), QStringLiteral("Сервер рецептур :: 1.0.0"));
    QVERIFY(fx.tray.icon()->isVisible());

    // The connection opens and the bases are asked for at once.
    QVERIFY(peer.waitForBytes(17));
    QCOMPARE(peer.received(), QByteArray("$GetDishTables") + kWireTerminator);
    QVERIFY(QTest::qWaitFor([&] { return button(w, "cDisCon")->isEnabled(); }));
    QCOMPARE(fx.link.log().text(), log + QStringLiteral("\nПодключислись к серверу!"));
    QVERIFY(fx.prompter.boxes.isEmpty());
    QCOMPARE(w.isVisible(), !tray);
}

void TestConnectionWindow::controlsFollowTheRequest_data()
{
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("serverListens");
    QTest::newRow("tray, connected") << true << true;
    QTest::newRow("no tray, connected") << false << true;
    QTest::newRow("no tray, refused") << false << false;
}

// Start-up in a window whose controls are not built yet: the connection starts from the stored
// address and port, and the controls built afterwards show what an earlier build would show.
void TestConnectionWindow::controlsFollowTheRequest()
{
    QFETCH(bool, tray);
    QFETCH(bool, serverListens);
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx(tray, false);
    ConnectionWindow& w = fx.window;
    const quint16 port = serverListens ? peer.port() : LoopbackPeer::closedPort();
    fx.storeServer(port);
    fx.prompter.queueAnswer(BoxAnswer::No);
    fx.program.start();

    // Until the event loop turns, the window has no controls: their fonts would hold up the
    // request.
    QVERIFY(!lineBox(w, "tIP"));
    const QString log = u"Лог сервера:\n\n"_s + connectingLine(port);
    QCOMPARE(fx.link.log().text(), log);
    QVERIFY(w.asksBeforeClosing());
    QVERIFY(w.isMinimized());
    QCOMPARE(w.isVisible(), !tray);
    QVERIFY(fx.tray.icon()->isVisible());

    QString shownLog = log;
    if (serverListens) {
        QVERIFY(peer.waitForBytes(17));
        QCOMPARE(peer.received(), QByteArray("$GetDishTables") + kWireTerminator);
        QVERIFY(
            QTest::qWaitFor([&] { return lineBox(w, "tIP") && enabledStates(fx) == kConnected; }));
        shownLog += u"\nПодключислись к серверу!"_s;
        QVERIFY(fx.prompter.boxes.isEmpty());
    } else {
        QVERIFY(QTest::qWaitFor([&] { return !fx.prompter.boxes.isEmpty() && lineBox(w, "tIP"); }));
        QVERIFY(fx.prompter.texts()[0].startsWith(u"Соединение не установлено!"_s));
        COMPARE_STATES(fx, kAsCreated);
    }
    QCOMPARE(fx.link.log().text(), shownLog);
    QApplication::processEvents();

    QCOMPARE(lineBox(w, "tIP")->text(), u"127.0.0.1"_s);
    QCOMPARE(lineBox(w, "tPort")->text(), QString::number(port));
    QCOMPARE(lineBox(w, "tFont")->text(), u"24"_s);
    QCOMPARE(fx.value(u"User/DefaultIPQuosten"_s), u"127.0.0.1"_s);
    QCOMPARE(fx.value(u"Data/Server.Port"_s), QString::number(port));
    QCOMPARE(fx.value(u"UserInterface/Quosten.FontSize"_s), u"24"_s);
    QPlainTextEdit* box = textBox(w, "lStatus");
    QCOMPARE(box->toPlainText(), shownLog);
    QCOMPARE(box->textCursor().position(), box->document()->characterCount() - 1);
    // In a window shown minimised the controls show with it, all but the hidden three.
    QCOMPARE(lineBox(w, "tIP")->isVisible(), !tray);
    QVERIFY(!textBox(w, "tCom")->isVisible());

    w.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (const char* name : {"Label1", "tIP", "cLocal", "tPort", "cCon", "lStatus", "tFont"})
        QVERIFY2(w.findChild<QWidget*>(QString::fromLatin1(name))->isVisible(), name);
    for (const char* name : {"lSend", "tCom", "cSend"})
        QVERIFY2(!w.findChild<QWidget*>(QString::fromLatin1(name))->isVisible(), name);
}

void TestConnectionWindow::logBoxFollowsTheLog()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < 60; ++i)
        fx.link.log().addLine(QStringLiteral("строка %1").arg(i));
    fx.link.log().addLine(QStringLiteral("Неизвестная команда сервера: a\rb"));
    QApplication::processEvents();

    // The box shows the log's own lines; the server's CR is a line end of the program's.
    const QString shown = fx.link.log().text();
    QVERIFY(shown.endsWith(u"\nНеизвестная команда сервера: a\nb"_s));
    QCOMPARE(textBox(w, "lStatus")->toPlainText(), shown);
    QVERIFY(textBox(w, "lStatus")
                ->toPlainText()
                .startsWith(QStringLiteral("Лог сервера:\n\nстрока 0\nстрока 1\n")));
    QCOMPARE(textBox(w, "lStatus")->textCursor().position(),
             textBox(w, "lStatus")->document()->characterCount() - 1);
    QScrollBar* bar = textBox(w, "lStatus")->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // Lines logged while the window is hidden are at hand when it shows again.
    w.hide();
    for (int i = 0; i < 60; ++i)
        fx.link.log().addLine(QStringLiteral("скрыто %1").arg(i));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    QCOMPARE(bar->value(), bar->maximum());
}

// Many lines logged in one go reach the box together at the next turn of the event loop: one
// change of its text, so one layout, and the view at the end.
void TestConnectionWindow::logBoxShowsABurstInOneTurn()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QPlainTextEdit* box = textBox(w, "lStatus");
    QSignalSpy changes(box->document(), &QTextDocument::contentsChange);
    for (int i = 0; i < 200; ++i)
        fx.link.log().addLine(QStringLiteral("строка %1").arg(i));
    QCOMPARE(changes.size(), 0);
    QApplication::processEvents();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(box->document()->blockCount(), 202);
    QCOMPARE(box->document()->lastBlock().text(), QStringLiteral("строка 199"));
    QScrollBar* bar = box->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
}

void TestConnectionWindow::logBoxKeepsItsLastLines_data()
{
    QTest::addColumn<QList<int>>("linesPerTurn");
    const int max = int(ServerLog::kMaxLines);
    QTest::newRow("all in one turn") << QList<int>{max + 50};
    QTest::newRow("the box full, then more") << QList<int>{max - 10, 60};
    QTest::newRow("a second overflow") << QList<int>{max + 1, 5, max};
}

void TestConnectionWindow::logBoxKeepsItsLastLines()
{
    QFETCH(QList<int>, linesPerTurn);
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    QPlainTextEdit* box = textBox(w, "lStatus");
    int logged = 0;
    for (const int lines : linesPerTurn) {
        for (int i = 0; i < lines; ++i)
            fx.link.log().addLine(QString::number(logged++));
        QApplication::processEvents();
        QCOMPARE(box->toPlainText(), fx.link.log().text());
    }
    QCOMPARE(box->document()->blockCount(), int(ServerLog::kMaxLines));
    QCOMPARE(box->document()->lastBlock().text(), QString::number(logged - 1));
}

// An unknown command of a megabyte is logged by its first 2,000 characters and its length;
// the messages behind it are dispatched and logged in the same read.
void TestConnectionWindow::longServerLineIsCutAndTheNextFollows()
{
    ConnectedFixture fx(connectionOptions());
    LoopbackPeer& peer = fx.peer;
    ConnectionWindow& w = fx.window;
    RecordingTarget target;
    fx.link.setCommandTarget(&target);
    QVERIFY(fx.start());

    const QString command = u'$' + QString(1 << 20, u'ж');
    peer.sendText(command + u"<Ґ>$Dishes=Чай<Ґ>$Дальше<Ґ>"_s);
    QVERIFY(QTest::qWaitFor([&] { return fx.link.log().text().endsWith(u"$Дальше"_s); }));
    QCOMPARE(target.dishes, QStringList{u"Чай"_s});

    const QString logged = u"Неизвестная команда сервера: "_s + command;
    const QString cut = logged.left(2000) + u"… (%1 знаков)"_s.arg(logged.size());
    QVERIFY(
        fx.link.log().text().endsWith(u"\n"_s + cut + u"\nНеизвестная команда сервера: $Дальше"_s));
    QApplication::processEvents();
    const QTextDocument* shown = textBox(w, "lStatus")->document();
    QCOMPARE(shown->lastBlock().previous().text(), cut);
    QCOMPARE(shown->lastBlock().text(), u"Неизвестная команда сервера: $Дальше"_s);
}

void TestConnectionWindow::everyReachableControlIsNamed_data()
{
    QTest::addColumn<bool>("minimised");
    QTest::newRow("shown") << false;
    QTest::newRow("minimised in the task bar") << true;
}

void TestConnectionWindow::everyReachableControlIsNamed()
{
    QFETCH(bool, minimised);
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.loadConnectionSettings();
    w.loadFontSize();
    w.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (minimised) {
        w.showMinimized();
        QApplication::processEvents();
        QVERIFY(w.isMinimized());
    }

    const QStringList unnamed = unnamedReachableNodes(&w);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u"; "_s)));

    QMap<QString, QString> names;
    for (const AccessibleNode& node : accessibleTree(&w))
        names.insert(node.objectName, node.name);
    QCOMPARE(names.value(u"fFeat"_s), u"Клиент"_s);
    // The boxes are named by the labels in front of them.
    QCOMPARE(names.value(u"tIP"_s), u"IP-сервера:"_s);
    QCOMPARE(names.value(u"tPort"_s), u"Порт сервера:"_s);
    QCOMPARE(names.value(u"tFont"_s), u"Размер шрифта"_s);
    QCOMPARE(names.value(u"lStatus"_s), u"Лог сервера"_s);
}

void TestConnectionWindow::serverMessagesAreDispatched()
{
    ConnectedFixture fx(connectionOptions());
    LoopbackPeer& peer = fx.peer;
    RecordingTarget target;
    fx.link.setCommandTarget(&target);
    QVERIFY(fx.start());

    peer.sendText(QStringLiteral("$Mess=Здравствуйте<Ґ>$BB=База<TB>1<Ґ>$Неведомо<Ґ>$Dishes=Ча"));
    QVERIFY(QTest::qWaitFor([&] { return fx.link.receiveBuffer() == u"$Dishes=Ча"; }));
    QCOMPARE(fx.prompter.texts(), QStringList{QStringLiteral("Здравствуйте")});
    QCOMPARE(fx.prompter.boxes[0].icon, BoxIcon::Information);
    QCOMPARE(target.bases, QStringList{QStringLiteral("База<TB>1")});
    QVERIFY(
        fx.link.log().text().endsWith(QStringLiteral("\nНеизвестная команда сервера: $Неведомо")));

    peer.sendText(QStringLiteral("й<Ґ>"));
    QVERIFY(QTest::qWaitFor([&] { return !target.dishes.isEmpty(); }));
    QCOMPARE(target.dishes, QStringList{QStringLiteral("Чай")});
    QCOMPARE(fx.link.receiveBuffer(), QString());
}

void TestConnectionWindow::enabledStatesFollowTheConnection()
{
    ConnectedFixture fx(connectionOptions());
    LoopbackPeer& peer = fx.peer;
    ConnectionWindow& w = fx.window;
    fx.tray.show();
    COMPARE_STATES(fx, kAsCreated);

    QVERIFY(fx.start());
    COMPARE_STATES(fx, kConnected);

    // An error that leaves the socket alone changes nothing.
    Q_EMIT fx.link.socket().errorOccurred(10049, QStringLiteral("адрес"));
    COMPARE_STATES(fx, kConnected);

    button(w, "cDisCon")->click();
    COMPARE_STATES(fx, kDisconnected);
    QCOMPARE(fx.link.socket().state(), ServerSocket::State::Closed);
    fx.link.disconnectFromServer();
    COMPARE_STATES(fx, kDisconnected);

    // Connecting changes nothing until the connection is open.
    peer.clearReceived();
    button(w, "cCon")->click();
    COMPARE_STATES(fx, kDisconnected);
    QVERIFY(peer.waitForBytes(17));
    QVERIFY(QTest::qWaitFor([&] { return enabledStates(fx) == kConnected; }));

    fx.prompter.clear();
    fx.prompter.queueAnswer(BoxAnswer::No);
    peer.closeClient();
    QVERIFY(QTest::qWaitFor([&] { return !fx.prompter.boxes.isEmpty(); }));
    COMPARE_STATES(fx, kDisconnected);
    QCOMPARE(countOf(fx.link.log().text(), QStringLiteral("Подключаемся")), 2);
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
    const quint16 port = LoopbackPeer::closedPort();
    fx.storeServer(port);
    QList<ServerSocket::State> statesInBox;
    fx.prompter.whileOpen = [&](const ScriptedPrompter::Box&) {
        statesInBox.append(fx.link.socket().state());
    };
    if (retry)
        fx.prompter.queueAnswer(BoxAnswer::Yes); // the second refusal is answered No
    fx.program.start();

    const int boxes = retry ? 2 : 1;
    QVERIFY(QTest::qWaitFor([&] { return fx.prompter.boxes.size() == boxes; }));
    for (const ScriptedPrompter::Box& box : fx.prompter.boxes) {
        QCOMPARE(box, (ScriptedPrompter::Box{
                          QStringLiteral("Соединение не установлено!\nВозможно сервер занят или "
                                         "недоступен\n\nПовторить попытку подключения?"),
                          QStringLiteral("Tavrel"), BoxIcon::Question, BoxButtons::YesNo}));
    }
    QCOMPARE(statesInBox, QList<ServerSocket::State>(boxes, ServerSocket::State::Closed));
    QCOMPARE(countOf(fx.link.log().text(), connectingLine(port)), boxes);
    COMPARE_STATES(fx, kAsCreated);
    QCOMPARE(fx.link.socket().state(), ServerSocket::State::Closed);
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
        << QStringLiteral("Сервер отклонил соединение\n(Описание)\nfConnect\nwC_Error\nКод: 10053")
        << QStringLiteral("Кводима") << true;
    QTest::newRow("10060 timed out")
        << 10060
        << QStringLiteral("Истекло время ожидания\nВозможно сервер занят или недоступен\n"
                          "Повторите попытку подключения позже\nfConnect\nwC_Error\nКод: 10060")
        << QStringLiteral("Кводима") << true;
    QTest::newRow("any other") << 10065 << QStringLiteral("10065\nОписание")
                               << QStringLiteral("Ошибка!") << false;
}

void TestConnectionWindow::errorRows()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(bool, closes);
    ConnectedFixture fx(connectionOptions());
    LoopbackPeer& peer = fx.peer;
    QVERIFY(fx.start());

    Q_EMIT fx.link.socket().errorOccurred(number, QStringLiteral("Описание"));
    QCOMPARE(fx.prompter.boxes.size(), 1);
    QCOMPARE(fx.prompter.boxes[0],
             (ScriptedPrompter::Box{text, title, BoxIcon::Critical, BoxButtons::Ok}));
    QCOMPARE(fx.link.socket().state() == ServerSocket::State::Closed, closes);
    if (closes)
        QVERIFY(QTest::qWaitFor(
            [&] { return peer.client()->state() != QAbstractSocket::ConnectedState; }));
    COMPARE_STATES(fx, kConnected);
    QCOMPARE(countOf(fx.link.log().text(), QStringLiteral("Подключаемся")), 1);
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
    ConnectedFixture fx(connectionOptions());
    LoopbackPeer& peer = fx.peer;
    QVERIFY(fx.start());

    QList<Enabled> inBox;
    fx.prompter.whileOpen = [&](const ScriptedPrompter::Box&) { inBox.append(enabledStates(fx)); };
    fx.prompter.queueAnswer(reconnect ? BoxAnswer::Yes : BoxAnswer::No);
    QTcpSocket* first = peer.client();
    peer.closeClient();
    QVERIFY(QTest::qWaitFor([&] { return !fx.prompter.boxes.isEmpty(); }));

    const ScriptedPrompter::Box box = fx.prompter.boxes[0];
    QCOMPARE(box, (ScriptedPrompter::Box{
                      QStringLiteral("Потеряно соединение с сервером!\nВозможно сервер занят или "
                                     "недоступен\n\nПодключиться повторно?"),
                      QStringLiteral("Tavrel"), BoxIcon::Question, BoxButtons::YesNo}));
    QCOMPARE(inBox.size(), 1);
    QCOMPARE(describe(inBox[0]), describe(kDisconnected));

    if (reconnect) {
        QVERIFY(QTest::qWaitFor(
            [&] { return peer.client() != first && peer.received().size() == 17; }));
        QVERIFY(QTest::qWaitFor([&] { return enabledStates(fx) == kConnected; }));
        QCOMPARE(countOf(fx.link.log().text(), connectingLine(peer.port())), 2);
    } else {
        QCOMPARE(fx.link.socket().state(), ServerSocket::State::Closed);
        COMPARE_STATES(fx, kDisconnected);
        QCOMPARE(countOf(fx.link.log().text(), QStringLiteral("Подключаемся")), 1);
    }
}

void TestConnectionWindow::secondConnectAbandonsTheFirst()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    fx.storeServer(peer.port());
    fx.program.start();
    button(w, "cCon")->click();
    QCOMPARE(countOf(fx.link.log().text(), connectingLine(peer.port())), 2);
    COMPARE_STATES(fx, kAsCreated);

    QVERIFY(QTest::qWaitFor([&] { return enabledStates(fx) == kConnected; }));
    QVERIFY(peer.waitForBytes(17));
    QCOMPARE(countOf(fx.link.log().text(), QStringLiteral("Подключислись к серверу!")), 1);
    QVERIFY(fx.prompter.boxes.isEmpty());
}

void TestConnectionWindow::unusablePortIsReported()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    fx.tray.show();
    lineBox(w, "tIP")->setText(QStringLiteral("127.0.0.1"));
    lineBox(w, "tPort")->setText(QStringLiteral("abc"));
    button(w, "cCon")->click();
    QVERIFY(QTest::qWaitFor([&] { return !fx.prompter.boxes.isEmpty(); }));
    const ScriptedPrompter::Box box = fx.prompter.boxes[0];
    // The socket's own number and description, on two lines.
    const QStringList lines = box.text.split(u'\n');
    QCOMPARE(lines.size(), 2);
    bool numeric = false;
    QVERIFY(lines[0].toInt(&numeric) > 0 && numeric);
    QVERIFY(lines[1].contains(QStringLiteral("abc")));
    QCOMPARE(box.title, QStringLiteral("Ошибка!"));
    QCOMPARE(box.icon, BoxIcon::Critical);
    QVERIFY(fx.link.log().text().endsWith(QStringLiteral("через порт abc")));
    COMPARE_STATES(fx, kAsCreated);
}

void TestConnectionWindow::localAndSendButtons()
{
    ConnectedFixture fx(connectionOptions());
    LoopbackPeer& peer = fx.peer;
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.start());
    const QString log = fx.link.log().text();

    button(w, "cLocal")->click();
    QCOMPARE(lineBox(w, "tIP")->text(), fx.link.socket().localAddress());
    QCOMPARE(fx.value(QStringLiteral("User/DefaultIPQuosten")), fx.link.socket().localAddress());
    QCOMPARE(fx.link.socket().state(), ServerSocket::State::Connected);
    QCOMPARE(fx.link.log().text(), log);

    // The hidden command field goes out as it is, in Windows-1251.
    peer.clearReceived();
    textBox(w, "tCom")->setPlainText(QStringLiteral("$Ping=Б <Str> x"));
    button(w, "cSend")->click();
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
    ConnectedFixture fx(connectionOptions());
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.start());
    w.setAsksBeforeClosing(ask);
    QSignalSpy ended(&w, &ConnectionWindow::programEnded);
    fx.prompter.queueAnswer(answer);
    const QPointer<TrayIcon> tray = fx.tray.icon();

    const bool result = viaCloseButton ? w.close() : w.requestClose();
    QCOMPARE(result, ends);
    if (ask) {
        QCOMPARE(fx.prompter.boxes.size(), 1);
        QCOMPARE(fx.prompter.boxes[0],
                 (ScriptedPrompter::Box{QStringLiteral("Выходим. Уверены?"),
                                        QStringLiteral("Сервер рецептур"), BoxIcon::Question,
                                        BoxButtons::YesNo}));
    } else {
        QVERIFY(fx.prompter.boxes.isEmpty());
    }
    QCOMPARE(ended.size(), ends ? 1 : 0);
    QCOMPARE(fx.tray.icon() == nullptr, ends);
    QApplication::processEvents();
    QCOMPARE(tray->isVisible(), !ends);
    if (ends) {
        QCOMPARE(fx.link.socket().state(), ServerSocket::State::Closed);
        // No second question once the program has ended.
        QVERIFY(w.requestClose());
        QCOMPARE(ended.size(), 1);
        QCOMPARE(fx.prompter.boxes.size(), ask ? 1 : 0);
    } else {
        QCOMPARE(fx.link.socket().state(), ServerSocket::State::Connected);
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
    w.loadFontSize();
    QCOMPARE(lineBox(w, "tIP")->text(), QStringLiteral("localhost"));
    QCOMPARE(lineBox(w, "tPort")->text(), QStringLiteral("400"));
    QCOMPARE(lineBox(w, "tFont")->text(), QStringLiteral("24"));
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
    fx.store.setServerPort(stored);
    fx.window.loadConnectionSettings();
    QCOMPARE(lineBox(fx.window, "tPort")->text(), shown);
    // Only the box falls back; the store keeps what it had.
    QCOMPARE(fx.value(QStringLiteral("Data/Server.Port")), stored);
}

void TestConnectionWindow::clearedPortIsStoredEmpty()
{
    ConnectionFixture fx;
    fx.window.loadConnectionSettings();
    lineBox(fx.window, "tPort")->setText(QStringLiteral("4001"));
    QCOMPARE(fx.value(QStringLiteral("Data/Server.Port")), QStringLiteral("4001"));
    lineBox(fx.window, "tPort")->clear();
    QVERIFY(fx.stored(QStringLiteral("Data/Server.Port")));
    QCOMPARE(fx.value(QStringLiteral("Data/Server.Port")), QString());

    ScriptedPrompter prompter;
    ServerLink nextLink(prompter);
    ConnectionWindow next(nextLink, prompter, fx.store);
    next.ensureControls();
    next.loadConnectionSettings();
    QCOMPARE(lineBox(next, "tPort")->text(), QStringLiteral("400"));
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
    fx.qsettings.setValue(QStringLiteral("UserInterface/Quosten.FontSize"), stored);
    fx.window.loadFontSize();
    QCOMPARE(lineBox(fx.window, "tFont")->text(), shown);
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
    w.loadFontSize();
    lineBox(w, "tFont")->selectAll();
    typeText(lineBox(w, "tFont"), typed);
    QCOMPARE(lineBox(w, "tFont")->text(), shown);
    QCOMPARE(fx.value(QStringLiteral("UserInterface/Quosten.FontSize")), stored);
}

void TestConnectionWindow::fontBoxShortcutsPass()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.loadFontSize();
    QTest::keyClick(lineBox(w, "tFont"), Qt::Key_Backspace);
    QCOMPARE(lineBox(w, "tFont")->text(), QStringLiteral("2"));
    // Ctrl+Backspace types DEL, which no numeric box takes.
    QTest::keyClick(lineBox(w, "tFont"), Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(lineBox(w, "tFont")->text(), QStringLiteral("2"));
    QTest::keyClick(lineBox(w, "tFont"), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(lineBox(w, "tFont")->selectedText(), QStringLiteral("2"));
    typeText(lineBox(w, "tFont"), QStringLiteral("7"));
    QCOMPARE(lineBox(w, "tFont")->text(), QStringLiteral("7"));
    QTest::keyClick(lineBox(w, "tFont"), Qt::Key_Home);
    QTest::keyClick(lineBox(w, "tFont"), Qt::Key_Delete);
    QCOMPARE(lineBox(w, "tFont")->text(), QString());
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
    w.loadFontSize();
    w.showNormal();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    button(w, "cCon")->setFocus();
    auto* edit = w.findChild<QLineEdit*>(box);
    QVERIFY(edit);
    // A click in the middle of the text would put the caret there; the selection wins.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() / 2, edit->height() / 2));
    QVERIFY(edit->hasFocus());
    QVERIFY(QTest::qWaitFor([&] { return edit->selectedText() == edit->text(); }, 1000));
    QVERIFY(!edit->text().isEmpty());
}

QTEST_MAIN(TestConnectionWindow)
#include "test_connection_window.moc"
