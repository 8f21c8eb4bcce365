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

// Drives the connection window from outside and checks what a user, the server and the settings
// store would see. Each test builds a fresh fixture, acts through widgets, socket signals or bytes
// from a loopback peer, then compares controls, log text, recorded message boxes and stored
// values. Settings and scripted answers go in before the step that reads them. The window's log
// box and much of the network traffic move only when the event loop turns, so checks made straight
// after a call see the state before that turn, and later ones wait or process events first.
const QByteArray kWireTerminator("<\xA5>");

// cCon, cDisCon, tray items 4 and 5.
struct Enabled {
    // The order of the flags is the order of the braces below and in enabledStates(); a swapped
    // pair would still compile, since all four are bool.
    bool connectButton, disconnectButton, itemOn, itemOff;
    bool operator==(const Enabled&) const = default;
};

// Reads the live widgets and tray actions on every call, so it can be polled in a wait. The
// buttons are used without a null check: the window's controls must have been built, which is why
// controlsFollowTheRequest() looks for tIP before calling it.
Enabled enabledStates(ProgramFixture& fx)
{
    return {button(fx.window, "cCon")->isEnabled(), button(fx.window, "cDisCon")->isEnabled(),
            trayAction(fx.tray, u"on"_s)->isEnabled(), trayAction(fx.tray, u"off"_s)->isEnabled()};
}

// Turns the four flags into text so that a failed comparison prints them all, not just that two
// structs differ. kConnected reads "cCon 0 cDisCon 1 item4 0 item5 1".
QString describe(const Enabled& e)
{
    return u"cCon %1 cDisCon %2 item4 %3 item5 %4"_s.arg(e.connectButton)
        .arg(e.disconnectButton)
        .arg(e.itemOn)
        .arg(e.itemOff);
}

// An open connection leaves only the way out enabled: the disconnect button and the tray's off
// item.
const Enabled kConnected{false, true, false, true};
// The reverse of kConnected, reached by the user's disconnect or by the server closing an open
// connection.
const Enabled kDisconnected{true, false, true, false};
// Holds until a connection first opens. A refused or unusable attempt does not leave this state,
// because nothing was opened or closed.
const Enabled kAsCreated{true, true, true, true};

// A macro and not a function: QCOMPARE returns from the function it stands in, so here a failure
// ends the test slot itself and reports the line of that test.
#define COMPARE_STATES(fixture, expected)                                                          \
    QCOMPARE(describe(enabledStates(fixture)), describe(expected))

// QString::count() gives a qsizetype, while QCOMPARE wants both sides of one type; the cast lets
// callers compare with plain int literals.
int countOf(const QString& text, const QString& part)
{
    return int(text.count(part));
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is no test
// of its own: it fills the table for the slot of the same name, which then runs once for each row,
// with a new fixture each time.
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

// Looks at the window before anything is loaded, started or shown, so these are the values that
// building alone gives.
void TestConnectionWindow::windowAsDesigned()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    QCOMPARE(w.windowTitle(), u"Клиент"_s);
    QCOMPARE(w.windowIconText(), u"Клиент"_s);
    QCOMPARE(w.objectName(), u"fFeat"_s);
    // The design is in twips, 1440 to the inch, so the pixel size depends on the screen. At 96
    // dots an inch 15 twips make a pixel, and 7335 by 4575 becomes 489 by 305.
    QCOMPARE(w.size(), twips::toPixels(0, 0, 7335, 4575, &w).size());
    QVERIFY(w.toolTip().isEmpty());
    // The question before closing is off until the program starts; startUp() checks that it is on
    // afterwards.
    QVERIFY(!w.asksBeforeClosing());

    auto* log = textBox(w, "lStatus");
    QVERIFY(log->isReadOnly());
    QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Labels end before the boxes they name.
    QVERIFY(w.findChild<QLabel*>(u"Label1"_s)->geometry().right() < lineBox(w, "tIP")->x());
    QVERIFY(w.findChild<QLabel*>(u"Label2"_s)->geometry().right() < lineBox(w, "tPort")->x());
    QVERIFY(w.findChild<QLabel*>(u"lFont"_s)->geometry().right() < lineBox(w, "tFont")->x());
    QVERIFY(button(w, "cCon")->isEnabled());
    QVERIFY(button(w, "cDisCon")->isEnabled());
}

// The row's name is also the control's object name: the test looks the widget up by it, so
// renaming a row breaks the lookup. Where sizesToCaption is true only left and top of the
// rectangle are compared, and the width and height there merely record the design.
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

    const QString label = u"QLabel"_s;
    const QString line = u"QLineEdit"_s;
    const QString multi = u"QPlainTextEdit"_s;
    const QString push = u"QPushButton"_s;
    const QString none;
    // clang-format off
    QTest::newRow("Label1") << label << u"IP-сервера:"_s << none << none
                            << QRect(120, 120, 870, 195) << true << false << true;
    QTest::newRow("tIP") << line << QString() << none << none
                         << QRect(1560, 120, 2415, 285) << false << true << true;
    QTest::newRow("cLocal") << push << u"Локально"_s << none << none
                            << QRect(4080, 120, 1335, 375) << false << true << true;
    QTest::newRow("Label2") << label << u"Порт сервера:"_s << none << none
                            << QRect(120, 480, 1095, 195) << true << false << true;
    QTest::newRow("tPort") << line << u"400"_s << none << none
                           << QRect(1560, 480, 2415, 285) << false << true << true;
    QTest::newRow("cCon") << push << u"Подключить"_s << none << none
                          << QRect(2760, 840, 1215, 375) << false << true << true;
    QTest::newRow("cDisCon") << push << u"Отключить"_s << none << none
                             << QRect(4080, 840, 1215, 375) << false << true << true;
    // The initial text ends in a line feed, so the box starts with two lines, the heading and an
    // empty one. Tests that count lines or compare the whole log rely on both.
    QTest::newRow("lStatus") << multi << u"Лог сервера:\n"_s << none << none
                             << QRect(0, 1320, 7215, 2775) << false << true << true;
    QTest::newRow("lFont") << label << u"Размер шрифта"_s << none << none
                           << QRect(0, 4200, 1215, 195) << true << false << true;
    QTest::newRow("tFont") << line << QString() << none << none
                           << QRect(1320, 4200, 1215, 285) << false << true << true;
    QTest::newRow("Label3") << label << u"пт."_s << none << none
                            << QRect(2640, 4200, 210, 195) << true << false << true;
    QTest::newRow("lSend") << label << u"Отсылка команд:"_s << none << none
                           << QRect(4680, 6360, 1335, 195) << false << false << false;
    QTest::newRow("tCom") << multi << QString() << none << none
                          << QRect(4680, 6600, 3615, 855) << false << true << false;
    QTest::newRow("cSend") << push << u"Send!"_s << none << none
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
    // isVisible() on a child is true only when its window is shown too, so the window has to be up
    // before the shown column can be checked.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget* control = w.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);
    // Compares the exact class name, not the inheritance: a subclass with its own Q_OBJECT would
    // report another name and fail here, though the casts below would accept it.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);

    QString text;
    QKeySequence key;
    bool framed = false;
    // Caption, access key and border are read differently for each class. A label's key comes from
    // the ampersand in its text, a button's from its shortcut; the two kinds of edit box have
    // none, so their key stays empty.
    if (auto* l = qobject_cast<QLabel*>(control)) {
        text = l->text();
        // With the automatic format a caption that looks like markup would be rendered as rich
        // text; plain text shows it as written.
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
    // Such a label takes its size from its font and text, so a fixed width would differ between
    // systems; its own size hint is the measure instead.
    if (sizesToCaption) {
        QCOMPARE(control->pos(), designed.topLeft());
        QCOMPARE(control->size(), control->sizeHint());
    } else {
        QCOMPARE(control->geometry(), designed);
    }
    // Their tops are at 6360, 6600 and 7560 twips, below the window's height of 4575.
    if (!shown)
        QVERIFY(!w.rect().contains(control->geometry()));
}

void TestConnectionWindow::startUp_data()
{
    QTest::addColumn<bool>("tray");
    QTest::newRow("desktop with a tray") << true;
    QTest::newRow("desktop without a tray") << false;
}

// Checks start-up in two stages: first what start() has done by the time it returns, then what the
// open connection adds. Only the second stage needs the event loop.
void TestConnectionWindow::startUp()
{
    QFETCH(bool, tray);
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ConnectionFixture fx(tray);
    ConnectionWindow& w = fx.window;
    // Has to come before start(), which connects to the stored address and port; the log line
    // below names this very port.
    fx.storeServer(peer.port());
    fx.program.start();

    // Each logged line is put behind a line feed. The initial text already ends in one, hence the
    // empty line between the heading and the first entry.
    const QString log = u"Лог сервера:\n\n"_s + connectingLine(peer.port());
    QCOMPARE(fx.link.log().text(), log);
    QVERIFY(w.asksBeforeClosing());
    QVERIFY(w.isMinimized());
    // A minimised window is hidden when there is a tray icon to bring it back, and stays in the
    // task bar when there is none. The same check at the end shows that connecting does not bring
    // it up.
    QCOMPARE(w.isVisible(), !tray);
    QCOMPARE(fx.tray.icon()->toolTip(), u"Сервер рецептур :: 1.0.0"_s);
    QVERIFY(fx.tray.icon()->isVisible());

    // The connection opens and the bases are asked for at once.
    QVERIFY(peer.waitForBytes(17));
    // The request is 14 characters and the terminator 3 bytes, which makes the 17 bytes waited for
    // here and in the other tests.
    QCOMPARE(peer.received(), QByteArray("$GetDishTables") + kWireTerminator);
    QVERIFY(QTest::qWaitFor([&] { return button(w, "cDisCon")->isEnabled(); }));
    QCOMPARE(fx.link.log().text(), log + u"\nПодключислись к серверу!"_s);
    QVERIFY(fx.prompter.boxes.isEmpty());
    QCOMPARE(w.isVisible(), !tray);
}

// The rows cover both ways the window can be minimised, both outcomes of the connection attempt,
// and a tray that turns up after start-up.
void TestConnectionWindow::controlsFollowTheRequest_data()
{
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("serverListens");
    // A tray comes before the window is brought back, which hides the minimised window first.
    QTest::addColumn<bool>("trayComes");
    QTest::newRow("tray, connected") << true << true << false;
    QTest::newRow("no tray, connected") << false << true << false;
    QTest::newRow("no tray, refused") << false << false << false;
    QTest::newRow("no tray, connected, then a tray") << false << true << true;
}

// Start-up in a window whose controls are not built yet: the connection starts from the stored
// address and port, and the controls built afterwards show what an earlier build would show.
void TestConnectionWindow::controlsFollowTheRequest()
{
    QFETCH(bool, tray);
    QFETCH(bool, serverListens);
    QFETCH(bool, trayComes);
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    // The second argument leaves the controls unbuilt, so the test can tell what start() does by
    // itself from what the later build adds.
    ConnectionFixture fx(tray, false);
    ConnectionWindow& w = fx.window;
    const quint16 port = serverListens ? peer.port() : LoopbackPeer::closedPort();
    fx.storeServer(port);
    // Answers the question that a refusal asks, so that no second attempt starts. In the rows
    // where the server listens no box opens and the answer stays unused.
    fx.prompter.queueAnswer(BoxAnswer::No);
    fx.program.start();

    // Until the event loop turns, the window has no controls: their fonts would hold up the
    // request.
    QVERIFY(!lineBox(w, "tIP"));
    // The log belongs to the link and not to the window, so the line is there although no box
    // exists yet to show it.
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
        // The refusal and the building of the controls both come from the event loop, and either
        // may be first, so the wait asks for both.
        QVERIFY(QTest::qWaitFor([&] { return !fx.prompter.boxes.isEmpty() && lineBox(w, "tIP"); }));
        QVERIFY(fx.prompter.texts()[0].startsWith(u"Соединение не установлено!"_s));
        COMPARE_STATES(fx, kAsCreated);
    }
    QCOMPARE(fx.link.log().text(), shownLog);
    // Gives the log box a turn to take up lines logged since its last update, before its text is
    // compared.
    QApplication::processEvents();

    QCOMPARE(lineBox(w, "tIP")->text(), u"127.0.0.1"_s);
    QCOMPARE(lineBox(w, "tPort")->text(), QString::number(port));
    QCOMPARE(lineBox(w, "tFont")->text(), u"24"_s);
    // Filling the boxes must leave the address and port in the store as they were. The font size
    // was not stored by this test; 24 is the default, written back on loading.
    QCOMPARE(fx.value(u"User/DefaultIPQuosten"_s), u"127.0.0.1"_s);
    QCOMPARE(fx.value(u"Data/Server.Port"_s), QString::number(port));
    QCOMPARE(fx.value(u"UserInterface/Quosten.FontSize"_s), u"24"_s);
    QPlainTextEdit* box = textBox(w, "lStatus");
    QCOMPARE(box->toPlainText(), shownLog);
    // characterCount() includes the separator that ends the last paragraph, so the last caret
    // position is one less: a document holding "ab" counts 3 and ends at position 2.
    QCOMPARE(box->textCursor().position(), box->document()->characterCount() - 1);
    // A window shown minimised shows none of its controls until it is restored.
    QVERIFY(!lineBox(w, "tIP")->isVisible());
    QVERIFY(!textBox(w, "tCom")->isVisible());

    if (trayComes) {
        w.setTrayAvailable(true);
        QVERIFY(!w.isVisible());
        // The window is now both minimised and hidden, and present() has to undo both, or the
        // controls checked below would not count as visible.
        w.present();
    } else {
        w.showNormal();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (const char* name : {"Label1", "tIP", "cLocal", "tPort", "cCon", "lStatus", "tFont"})
        QVERIFY2(w.findChild<QWidget*>(QString::fromLatin1(name))->isVisible(), name);
    // Restoring the window must not show the controls that are hidden by design.
    for (const char* name : {"lSend", "tCom", "cSend"})
        QVERIFY2(!w.findChild<QWidget*>(QString::fromLatin1(name))->isVisible(), name);
}

// Follows the box through one burst while it is shown and another while it is hidden. Both times
// the view has to end at the last line.
void TestConnectionWindow::logBoxFollowsTheLog()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Sixty lines are more than the box can show at once, so the scroll bar gets a range; without
    // one, value and maximum would both be 0 and the check for the end would prove nothing.
    for (int i = 0; i < 60; ++i)
        fx.link.log().addLine(u"строка %1"_s.arg(i));
    fx.link.log().addLine(u"Неизвестная команда сервера: a\rb"_s);
    QApplication::processEvents();

    // The box shows the log's own lines; the server's CR is a line end of the program's.
    const QString shown = fx.link.log().text();
    QVERIFY(shown.endsWith(u"\nНеизвестная команда сервера: a\nb"_s));
    QCOMPARE(textBox(w, "lStatus")->toPlainText(), shown);
    QVERIFY(
        textBox(w, "lStatus")->toPlainText().startsWith(u"Лог сервера:\n\nстрока 0\nстрока 1\n"_s));
    QCOMPARE(textBox(w, "lStatus")->textCursor().position(),
             textBox(w, "lStatus")->document()->characterCount() - 1);
    QScrollBar* bar = textBox(w, "lStatus")->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // Lines logged while the window is hidden are at hand when it shows again.
    w.hide();
    // These lines arrive while nothing is laid out on screen. The scroll position is compared only
    // after the window is exposed again and the events are through.
    for (int i = 0; i < 60; ++i)
        fx.link.log().addLine(u"скрыто %1"_s.arg(i));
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
    // Attached after the window is up, so changes made while building and showing it are not
    // counted.
    QSignalSpy changes(box->document(), &QTextDocument::contentsChange);
    for (int i = 0; i < 200; ++i)
        fx.link.log().addLine(u"строка %1"_s.arg(i));
    // Logging by itself does not touch the box; the update waits for the event loop. An update for
    // every line would give 200 changes here and as many layouts.
    QCOMPARE(changes.size(), 0);
    QApplication::processEvents();
    QCOMPARE(changes.size(), 1);
    // The heading, the empty line after it and the 200 logged lines.
    QCOMPARE(box->document()->blockCount(), 202);
    QCOMPARE(box->document()->lastBlock().text(), u"строка 199"_s);
    QScrollBar* bar = box->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
}

// The rows reach the limit in different ways. In the second, max - 10 lines and the two initial
// ones make max - 8, so the next 60 go 52 past the limit. In the third, the first turn overflows,
// a few lines then meet a full box, and the last turn alone brings enough to replace everything.
void TestConnectionWindow::logBoxKeepsItsLastLines_data()
{
    QTest::addColumn<QList<int>>("linesPerTurn");
    const int max = int(ServerLog::kMaxLines);
    QTest::newRow("all in one turn") << QList<int>{max + 50};
    QTest::newRow("the box full, then more") << QList<int>{max - 10, 60};
    QTest::newRow("a second overflow") << QList<int>{max + 1, 5, max};
}

// The lines are consecutive numbers, so one that is lost, repeated or out of order shows in the
// comparison. The window is not shown here: the box has to keep up all the same.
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
        // Compared after every turn and not only at the end, since box and log must drop the same
        // old lines each time.
        QCOMPARE(box->toPlainText(), fx.link.log().text());
    }
    QCOMPARE(box->document()->blockCount(), int(ServerLog::kMaxLines));
    QCOMPARE(box->document()->lastBlock().text(), QString::number(logged - 1));
}

// An unknown command of a megabyte is logged by its first 2,000 characters and its length, and
// only those are kept while it arrives; the messages behind it are dispatched and logged in the
// same read.
void TestConnectionWindow::longServerLineIsCutAndTheNextFollows()
{
    ConnectedFixture fx(connectionOptions());
    LoopbackPeer& peer = fx.peer;
    ConnectionWindow& w = fx.window;
    RecordingTarget target;
    // Set before the connection starts, so the target is in place for the first message.
    fx.link.setCommandTarget(&target);
    QVERIFY(fx.start());

    // The dollar sign and 1,048,576 letters, with no terminator yet, so the link has to treat all
    // of it as one unfinished message.
    const QString command = u'$' + QString(1 << 20, u'ж');
    peer.sendText(command);
    QVERIFY(QTest::qWaitFor([&] { return fx.link.receiveBuffer() == command.left(2000); }));
    // Ends the long command and brings two whole messages behind it: one for the target, then an
    // unknown one whose log line marks the end of the wait.
    peer.sendText(u"<Ґ>$Dishes=Чай<Ґ>$Дальше<Ґ>"_s);
    QVERIFY(QTest::qWaitFor([&] { return fx.link.log().text().endsWith(u"$Дальше"_s); }));
    QCOMPARE(target.dishes, QStringList{u"Чай"_s});

    // The limit applies to the whole log line. Its introduction takes 29 characters, so 1,971 of
    // the command's remain, and the length given is 29 + 1,048,577 = 1,048,606: the full count,
    // although the rest of the text was not kept.
    const QString logged = u"Неизвестная команда сервера: "_s + command;
    const QString cut = logged.left(2000) + u"… (%1 знаков)"_s.arg(logged.size());
    QVERIFY(
        fx.link.log().text().endsWith(u"\n"_s + cut + u"\nНеизвестная команда сервера: $Дальше"_s));
    QApplication::processEvents();
    const QTextDocument* shown = textBox(w, "lStatus")->document();
    // The two unknown commands are neighbours in the box: the dishes message between them went to
    // the target and left no line in the log.
    QCOMPARE(shown->lastBlock().previous().text(), cut);
    QCOMPARE(shown->lastBlock().text(), u"Неизвестная команда сервера: $Дальше"_s);
}

void TestConnectionWindow::everyReachableControlIsNamed_data()
{
    QTest::addColumn<bool>("minimised");
    QTest::newRow("shown") << false;
    QTest::newRow("minimised in the task bar") << true;
}

// Walks the window's accessibility tree as a screen reader would, once with the window shown and
// once minimised. The settings are loaded first, so the boxes hold text as they do in use.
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

    // Keyed by object name, so nodes sharing one, such as those with none, overwrite each other;
    // only the controls looked up below matter.
    QMap<QString, QString> names;
    for (const AccessibleNode& node : accessibleTree(&w))
        names.insert(node.objectName, node.name);
    QCOMPARE(names.value(u"fFeat"_s), u"Клиент"_s);
    // The boxes are named by the labels in front of them.
    QCOMPARE(names.value(u"tIP"_s), u"IP-сервера:"_s);
    QCOMPARE(names.value(u"tPort"_s), u"Порт сервера:"_s);
    QCOMPARE(names.value(u"tFont"_s), u"Размер шрифта"_s);
    // This box has no label in front of it, so its name is its own, without the colon that the
    // others take over from their labels.
    QCOMPARE(names.value(u"lStatus"_s), u"Лог сервера"_s);
}

// A read need not end where a message ends. The first text holds three whole messages and the
// start of a fourth; the whole ones are dispatched at once and the rest waits in the buffer for
// its terminator.
void TestConnectionWindow::serverMessagesAreDispatched()
{
    ConnectedFixture fx(connectionOptions());
    LoopbackPeer& peer = fx.peer;
    RecordingTarget target;
    fx.link.setCommandTarget(&target);
    QVERIFY(fx.start());

    peer.sendText(u"$Mess=Здравствуйте<Ґ>$BB=База<TB>1<Ґ>$Неведомо<Ґ>$Dishes=Ча"_s);
    // The buffer holds just this tail once the three messages before it have been taken out, so
    // their effects can be checked straight away.
    QVERIFY(QTest::qWaitFor([&] { return fx.link.receiveBuffer() == u"$Dishes=Ча"; }));
    QCOMPARE(fx.prompter.texts(), QStringList{u"Здравствуйте"_s});
    QCOMPARE(fx.prompter.boxes[0].icon, BoxIcon::Information);
    // The prefix and the terminator are removed; the field mark <TB> is left for the target to
    // split.
    QCOMPARE(target.bases, QStringList{u"База<TB>1"_s});
    QVERIFY(fx.link.log().text().endsWith(u"\nНеизвестная команда сервера: $Неведомо"_s));

    peer.sendText(u"й<Ґ>"_s);
    QVERIFY(QTest::qWaitFor([&] { return !target.dishes.isEmpty(); }));
    QCOMPARE(target.dishes, QStringList{u"Чай"_s});
    QCOMPARE(fx.link.receiveBuffer(), QString());
}

// Takes one connection through its life: opened, an error that leaves it open, closed by the user,
// closed again, reopened with the button and at last dropped by the server.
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
    Q_EMIT fx.link.socket().errorOccurred(10049, u"адрес"_s);
    COMPARE_STATES(fx, kConnected);

    button(w, "cDisCon")->click();
    COMPARE_STATES(fx, kDisconnected);
    QCOMPARE(fx.link.socket().state(), ServerSocket::State::Closed);
    // Disconnecting a second time must change nothing, since the user can ask for it when the
    // socket is already closed.
    fx.link.disconnectFromServer();
    COMPARE_STATES(fx, kDisconnected);

    // Connecting changes nothing until the connection is open.
    peer.clearReceived();
    button(w, "cCon")->click();
    COMPARE_STATES(fx, kDisconnected);
    QVERIFY(peer.waitForBytes(17));
    QVERIFY(QTest::qWaitFor([&] { return enabledStates(fx) == kConnected; }));

    // Earlier boxes are cleared so the wait below sees the new one, and the answer No keeps the
    // lost connection from being opened again.
    fx.prompter.clear();
    fx.prompter.queueAnswer(BoxAnswer::No);
    peer.closeClient();
    QVERIFY(QTest::qWaitFor([&] { return !fx.prompter.boxes.isEmpty(); }));
    COMPARE_STATES(fx, kDisconnected);
    // One line from start() and one from the cCon click; neither the error nor the loss led to
    // another attempt.
    QCOMPARE(countOf(fx.link.log().text(), u"Подключаемся"_s), 2);
}

void TestConnectionWindow::refusedAsksToRetry_data()
{
    QTest::addColumn<bool>("retry");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// Each refusal asks whether to try again. Yes leads to one more attempt, which is refused as well
// and asks again, so that row ends with two boxes and the other with one.
void TestConnectionWindow::refusedAsksToRetry()
{
    QFETCH(bool, retry);
    ConnectionFixture fx;
    const quint16 port = LoopbackPeer::closedPort();
    fx.storeServer(port);
    QList<ServerSocket::State> statesInBox;
    // Runs while the box is open. The socket must be closed by then, so that the answer Yes can
    // start a new attempt from a clean state.
    fx.prompter.whileOpen = [&](const ScriptedPrompter::Box&) {
        statesInBox.append(fx.link.socket().state());
    };
    if (retry)
        fx.prompter.queueAnswer(BoxAnswer::Yes); // the second refusal is answered No
    fx.program.start();

    const int boxes = retry ? 2 : 1;
    QVERIFY(QTest::qWaitFor([&] { return fx.prompter.boxes.size() == boxes; }));
    for (const ScriptedPrompter::Box& box : fx.prompter.boxes) {
        QCOMPARE(box,
                 (ScriptedPrompter::Box{u"Соединение не установлено!\nВозможно сервер занят или "
                                        u"недоступен\n\nПовторить попытку подключения?"_s,
                                        u"Tavrel"_s, BoxIcon::Question, BoxButtons::YesNo}));
    }
    QCOMPARE(statesInBox, QList<ServerSocket::State>(boxes, ServerSocket::State::Closed));
    // One connecting line for each box: every attempt is logged, the repeated one too.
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
    const QString description = u"Описание"_s;
    QTest::newRow("10053 aborted")
        << 10053 << u"Сервер отклонил соединение\n(Описание)\nfConnect\nwC_Error\nКод: 10053"_s
        << u"Кводима"_s << true;
    // The only row whose text leaves out the socket's description; the other two include it.
    QTest::newRow("10060 timed out")
        << 10060
        << u"Истекло время ожидания\nВозможно сервер занят или недоступен\n"
           u"Повторите попытку подключения позже\nfConnect\nwC_Error\nКод: 10060"_s
        << u"Кводима"_s << true;
    QTest::newRow("any other") << 10065 << u"10065\nОписание"_s << u"Ошибка!"_s << false;
}

// The error is raised by emitting the socket's signal, so any number can be tested on a healthy
// connection. The closes column tells whether the window then closes the socket itself.
void TestConnectionWindow::errorRows()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(bool, closes);
    ConnectedFixture fx(connectionOptions());
    LoopbackPeer& peer = fx.peer;
    QVERIFY(fx.start());

    Q_EMIT fx.link.socket().errorOccurred(number, u"Описание"_s);
    QCOMPARE(fx.prompter.boxes.size(), 1);
    QCOMPARE(fx.prompter.boxes[0],
             (ScriptedPrompter::Box{text, title, BoxIcon::Critical, BoxButtons::Ok}));
    QCOMPARE(fx.link.socket().state() == ServerSocket::State::Closed, closes);
    // Closing on this side is seen at once, but the peer learns of it through the network, so its
    // state needs a wait.
    if (closes)
        QVERIFY(QTest::qWaitFor(
            [&] { return peer.client()->state() != QAbstractSocket::ConnectedState; }));
    // An error leaves the buttons and tray items as they were, also in the rows where it closes
    // the socket.
    COMPARE_STATES(fx, kConnected);
    QCOMPARE(countOf(fx.link.log().text(), u"Подключаемся"_s), 1);
}

void TestConnectionWindow::serverClose_data()
{
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// The server drops an open connection, and the window asks whether to connect again. Unlike a
// refusal, this moves the buttons to the disconnected state.
void TestConnectionWindow::serverClose()
{
    QFETCH(bool, reconnect);
    ConnectedFixture fx(connectionOptions());
    LoopbackPeer& peer = fx.peer;
    QVERIFY(fx.start());

    QList<Enabled> inBox;
    // Records the states while the question is still open: they must change before it is asked,
    // not after it is answered.
    fx.prompter.whileOpen = [&](const ScriptedPrompter::Box&) { inBox.append(enabledStates(fx)); };
    fx.prompter.queueAnswer(reconnect ? BoxAnswer::Yes : BoxAnswer::No);
    // Kept only to be compared with the later client, which shows that a second connection was
    // made; it is not used as a socket again after the close.
    QTcpSocket* first = peer.client();
    peer.closeClient();
    QVERIFY(QTest::qWaitFor([&] { return !fx.prompter.boxes.isEmpty(); }));

    const ScriptedPrompter::Box box = fx.prompter.boxes[0];
    QCOMPARE(box,
             (ScriptedPrompter::Box{u"Потеряно соединение с сервером!\nВозможно сервер занят или "
                                    u"недоступен\n\nПодключиться повторно?"_s,
                                    u"Tavrel"_s, BoxIcon::Question, BoxButtons::YesNo}));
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
        QCOMPARE(countOf(fx.link.log().text(), u"Подключаемся"_s), 1);
    }
}

// The click comes before the event loop has turned, so the first attempt is still pending when the
// second begins. The first must be dropped silently.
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
    // Both attempts are logged as begun, but only one as opened; a second line here would mean
    // that the abandoned socket still reports to the window.
    QCOMPARE(countOf(fx.link.log().text(), u"Подключислись к серверу!"_s), 1);
    QVERIFY(fx.prompter.boxes.isEmpty());
}

// The port is taken as typed, so a name that cannot be resolved reaches the socket and comes back
// as an error, shown in the box for errors without a text of their own.
void TestConnectionWindow::unusablePortIsReported()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    fx.tray.show();
    lineBox(w, "tIP")->setText(u"127.0.0.1"_s);
    lineBox(w, "tPort")->setText(u"abc"_s);
    button(w, "cCon")->click();
    QVERIFY(QTest::qWaitFor([&] { return !fx.prompter.boxes.isEmpty(); }));
    const ScriptedPrompter::Box box = fx.prompter.boxes[0];
    // The socket's own number and description, on two lines.
    const QStringList lines = box.text.split(u'\n');
    QCOMPARE(lines.size(), 2);
    bool numeric = false;
    // The number is the system's, so the test asks only for a positive one. The left side of && is
    // evaluated first, so toInt() has set the flag by the time it is read.
    QVERIFY(lines[0].toInt(&numeric) > 0 && numeric);
    QVERIFY(lines[1].contains(u"abc"_s));
    QCOMPARE(box.title, u"Ошибка!"_s);
    QCOMPARE(box.icon, BoxIcon::Critical);
    QVERIFY(fx.link.log().text().endsWith(u"через порт abc"_s));
    COMPARE_STATES(fx, kAsCreated);
}

// Both buttons are pressed on an open connection: cLocal must leave it and the log alone, cSend
// must write to it.
void TestConnectionWindow::localAndSendButtons()
{
    ConnectedFixture fx(connectionOptions());
    LoopbackPeer& peer = fx.peer;
    ConnectionWindow& w = fx.window;
    QVERIFY(fx.start());
    const QString log = fx.link.log().text();

    button(w, "cLocal")->click();
    QCOMPARE(lineBox(w, "tIP")->text(), fx.link.socket().localAddress());
    // Setting the box's text also writes the store, with no separate step to save.
    QCOMPARE(fx.value(u"User/DefaultIPQuosten"_s), fx.link.socket().localAddress());
    QCOMPARE(fx.link.socket().state(), ServerSocket::State::Connected);
    QCOMPARE(fx.link.log().text(), log);

    // The hidden command field goes out as it is, in Windows-1251.
    peer.clearReceived();
    textBox(w, "tCom")->setPlainText(u"$Ping=Б <Str> x"_s);
    button(w, "cSend")->click();
    // The Cyrillic letter is the single byte C1 in Windows-1251. A hex escape in C++ takes in
    // every hex digit that follows, so the space after it is what ends it. The text is 15 bytes,
    // 18 with the terminator.
    const QByteArray expected = QByteArray("$Ping=\xC1 <Str> x") + kWireTerminator;
    QVERIFY(peer.waitForBytes(expected.size()));
    QCOMPARE(peer.received(), expected);
}

// In the last row the answer No is queued but no question comes, and the program ends: the answer
// counts only when it is asked for.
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

// The window's close button and the program's own request must lead to the same question and the
// same end. close() returns whether the window accepted the event, so its result can stand beside
// that of requestClose().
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
    // The fixture's icon() becomes null when the program ends, so the object is remembered here to
    // ask afterwards whether it still shows.
    const QPointer<TrayIcon> tray = fx.tray.icon();

    const bool result = viaCloseButton ? w.close() : w.requestClose();
    QCOMPARE(result, ends);
    if (ask) {
        QCOMPARE(fx.prompter.boxes.size(), 1);
        QCOMPARE(fx.prompter.boxes[0],
                 (ScriptedPrompter::Box{u"Выходим. Уверены?"_s, u"Сервер рецептур"_s,
                                        BoxIcon::Question, BoxButtons::YesNo}));
    } else {
        QVERIFY(fx.prompter.boxes.isEmpty());
    }
    QCOMPARE(ended.size(), ends ? 1 : 0);
    QCOMPARE(fx.tray.icon() == nullptr, ends);
    QApplication::processEvents();
    QCOMPARE(tray->isVisible(), !ends);
    if (ends) {
        // Ending the program also closes the connection; a declined question, in the other branch,
        // leaves it open.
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

// Minimises the window twice, by showMinimized() and by setting the state directly. The rule has
// to follow the state change itself, not one particular call.
void TestConnectionWindow::minimiseRule()
{
    QFETCH(bool, tray);
    ConnectionFixture fx(tray);
    ConnectionWindow& w = fx.window;
    w.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.showMinimized();
    // The window is hidden in answer to an event, so its visibility is read after a turn.
    // isMinimized() stays true while it is hidden.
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

// With an empty store the defaults appear in the boxes, and the address and font size are written
// back. The port is not: 400 is the text the box was designed with, and the store gets no entry
// until the port is changed.
void TestConnectionWindow::firstStartStoresAddressAndFont()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.loadConnectionSettings();
    w.loadFontSize();
    QCOMPARE(lineBox(w, "tIP")->text(), u"localhost"_s);
    QCOMPARE(lineBox(w, "tPort")->text(), u"400"_s);
    QCOMPARE(lineBox(w, "tFont")->text(), u"24"_s);
    QCOMPARE(fx.value(u"User/DefaultIPQuosten"_s), u"localhost"_s);
    QCOMPARE(fx.value(u"UserInterface/Quosten.FontSize"_s), u"24"_s);
    QVERIFY(!fx.stored(u"Data/Server.Port"_s));
}

// A letter o is read as a zero, so "4oo" shows as "400", and an empty entry falls back to the
// designed 400. Blanks are kept as they are.
void TestConnectionWindow::storedPort_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a port") << u"4001"_s << u"4001"_s;
    QTest::newRow("o for zeros") << u"4oo"_s << u"400"_s;
    QTest::newRow("empty") << QString() << u"400"_s;
    QTest::newRow("blanks around a number") << u" 402 "_s << u" 402 "_s;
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
    QCOMPARE(fx.value(u"Data/Server.Port"_s), stored);
}

// An entry that is empty differs from one that is missing, so both stored() and value() are asked.
void TestConnectionWindow::clearedPortIsStoredEmpty()
{
    ConnectionFixture fx;
    fx.window.loadConnectionSettings();
    lineBox(fx.window, "tPort")->setText(u"4001"_s);
    QCOMPARE(fx.value(u"Data/Server.Port"_s), u"4001"_s);
    lineBox(fx.window, "tPort")->clear();
    QVERIFY(fx.stored(u"Data/Server.Port"_s));
    QCOMPARE(fx.value(u"Data/Server.Port"_s), QString());

    // A second window on the same store stands for the next start of the program. The link and the
    // prompter are declared before it, so they outlive the window that refers to them.
    ScriptedPrompter prompter;
    ServerLink nextLink(prompter);
    ConnectionWindow next(nextLink, prompter, fx.store);
    // Builds the controls now instead of at a later turn of the event loop, so that lineBox()
    // finds them.
    next.ensureControls();
    next.loadConnectionSettings();
    QCOMPARE(lineBox(next, "tPort")->text(), u"400"_s);
}

// Numbers are read with a decimal comma and written back in their shortest form: "12,50" becomes
// "12,5" and "1E1", 1 times 10, becomes "10". What does not parse, including a decimal point,
// gives 24.
void TestConnectionWindow::storedFontSize_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("leading zero") << u"018"_s << u"18"_s;
    QTest::newRow("decimal comma") << u"12,50"_s << u"12,5"_s;
    QTest::newRow("decimal point") << u"12.5"_s << u"24"_s;
    QTest::newRow("letters") << u"abc"_s << u"24"_s;
    QTest::newRow("exponent") << u"1E1"_s << u"10"_s;
}

void TestConnectionWindow::storedFontSize()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    ConnectionFixture fx;
    // Written past the store's own functions, so that any text, also one the window would not
    // save, can be there when it loads.
    fx.qsettings.setValue(u"UserInterface/Quosten.FontSize"_s, stored);
    fx.window.loadFontSize();
    QCOMPARE(lineBox(fx.window, "tFont")->text(), shown);
    // Unlike the port, the font size is corrected in the store too, not just in the box.
    QCOMPARE(fx.value(u"UserInterface/Quosten.FontSize"_s), shown);
}

void TestConnectionWindow::fontBoxKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    // Each key writes through when the text it leaves is a number.
    QTest::newRow("1/2 is no number") << u"1/2"_s << u"1/2"_s << u"1"_s;
    // The box takes the backslash, but "3\" and "3\4" are no numbers, so the 3 stored after the
    // first key remains.
    QTest::newRow("backslash") << u"3\\4"_s << u"3\\4"_s << u"3"_s;
    QTest::newRow("decimal comma") << u"12,5"_s << u"12,5"_s << u"12,5"_s;
    // Of these keys only 1 and 5 get through, so the box goes from "1" to "15" and each step is
    // stored.
    QTest::newRow("other keys dropped") << u"a1. я-5+e"_s << u"15"_s << u"15"_s;
}

void TestConnectionWindow::fontBoxKeys()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.loadFontSize();
    // The loaded "24" is selected, so the first accepted key replaces it instead of adding to it.
    lineBox(w, "tFont")->selectAll();
    typeText(lineBox(w, "tFont"), typed);
    QCOMPARE(lineBox(w, "tFont")->text(), shown);
    QCOMPARE(fx.value(u"UserInterface/Quosten.FontSize"_s), stored);
}

// The box filters typed characters, but the editing keys must still work. The steps build on each
// other: "24" loses its last digit, the remaining "2" is selected and replaced by "7", and that is
// deleted.
void TestConnectionWindow::fontBoxShortcutsPass()
{
    ConnectionFixture fx;
    ConnectionWindow& w = fx.window;
    w.loadFontSize();
    QTest::keyClick(lineBox(w, "tFont"), Qt::Key_Backspace);
    QCOMPARE(lineBox(w, "tFont")->text(), u"2"_s);
    // Ctrl+Backspace types DEL, which no numeric box takes.
    QTest::keyClick(lineBox(w, "tFont"), Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(lineBox(w, "tFont")->text(), u"2"_s);
    QTest::keyClick(lineBox(w, "tFont"), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(lineBox(w, "tFont")->selectedText(), u"2"_s);
    typeText(lineBox(w, "tFont"), u"7"_s);
    QCOMPARE(lineBox(w, "tFont")->text(), u"7"_s);
    QTest::keyClick(lineBox(w, "tFont"), Qt::Key_Home);
    QTest::keyClick(lineBox(w, "tFont"), Qt::Key_Delete);
    QCOMPARE(lineBox(w, "tFont")->text(), QString());
    // The empty text is no number: the last size stays stored.
    QCOMPARE(fx.value(u"UserInterface/Quosten.FontSize"_s), u"7"_s);
}

void TestConnectionWindow::focusSelectsAll_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("tIP") << u"tIP"_s;
    QTest::newRow("tPort") << u"tPort"_s;
    QTest::newRow("tFont") << u"tFont"_s;
}

// Clicks into each of the three boxes and expects the whole text selected, so that typing replaces
// it.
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
    // Puts the focus elsewhere first, so the click really moves it into the box; a box that
    // already had the focus would get no focus event.
    button(w, "cCon")->setFocus();
    auto* edit = w.findChild<QLineEdit*>(box);
    QVERIFY(edit);
    // A click in the middle of the text would put the caret there; the selection wins.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() / 2, edit->height() / 2));
    QVERIFY(edit->hasFocus());
    // The click itself sets the caret, so the selection may only follow at a later turn; the wait
    // allows a second for it.
    QVERIFY(QTest::qWaitFor([&] { return edit->selectedText() == edit->text(); }, 1000));
    // An empty box would pass the comparison above, its selection being empty too.
    QVERIFY(!edit->text().isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestConnectionWindow)
#include "test_connection_window.moc"
