/*
 * Checks where a server message ends up: with the target, in a box, in the log, or in two of these
 * in a fixed order. RecordingTarget, the prompter's whileOpen hook and the log's appended signal
 * write into one string list, which routesByKeyword() compares with the row's expected trace. The
 * same rows also check isWantedWhole(), which must agree with the dispatcher about the messages
 * whose full text matters. A separate case covers a message handed over already cut short.
 */
#include "ScriptedPrompter.h"
#include "ServerCommands.h"
#include "ServerLog.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records every payload handed on, log line and box into one trace, so the tests see their order.
class RecordingTarget final : public ServerCommandTarget {
public:
    // Keeps a reference to the list, so the list must outlive the target; the tests declare it
    // first.
    explicit RecordingTarget(QStringList& trace)
        : m_trace(trace)
    {
    }

    void basesReceived(QStringView payload) override { record(u"bases", payload); }
    void dishesReceived(QStringView payload) override { record(u"dishes", payload); }
    void compositionReceived(QStringView payload) override { record(u"composition", payload); }
    void normTableReceived(QStringView payload) override { record(u"norms", payload); }

private:
    void record(QStringView kind, QStringView payload)
    {
        // Copies the payload at once, so the trace doesn't depend on the viewed text staying
        // alive. The parentheses make an empty payload visible, as in "bases()".
        m_trace << kind.toString() + u'(' + payload.toString() + u')';
    }

    QStringList& m_trace;
};

QString iconName(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::None:
        return u"no icon"_s;
    case BoxIcon::Information:
        return u"information"_s;
    case BoxIcon::Question:
        return u"question"_s;
    case BoxIcon::Critical:
        return u"critical"_s;
    }
    // Reached only by a value outside the four cases. Without a default label the compiler can
    // still warn when an enumerator is added.
    return {};
}

// Rows append the message to this, so its closing blank counts. The "log:" prefix is the one the
// test's own log handler adds.
const QString kUnknown = u"log:Неизвестная команда сервера: "_s;
const QString kNoNorms = u"box(no icon, Tavrel, Ok):На сервере нет базы физиологических норм! \n"
                         u"Обновите программу, чтобы использовать эту функцию."_s;

} // namespace

class TestDispatcher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routesByKeyword_data();
    void routesByKeyword();
    void abridgedCommandIsLoggedWithItsWholeLength();
};

void TestDispatcher::routesByKeyword_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("trace");

    QTest::newRow("text for the user")
        << u"$Mess=Hi"_s << QStringList{u"box(information, Tavrel, Ok):Hi"_s};
    QTest::newRow("text keyword in lower case, text keeps its case")
        << u"$mess=Hi There"_s << QStringList{u"box(information, Tavrel, Ok):Hi There"_s};
    QTest::newRow("empty text") << u"$Mess="_s << QStringList{u"box(information, Tavrel, Ok):"_s};
    QTest::newRow("the server's line ends become lines")
        << u"$Mess=a\r\nb\rc"_s << QStringList{u"box(information, Tavrel, Ok):a\nb\nc"_s};
    QTest::newRow("text holding another keyword")
        << u"$MESS=$BB=x"_s << QStringList{u"box(information, Tavrel, Ok):$BB=x"_s};
    // The first "=" ends the keyword; later ones belong to the payload, so "x=y" arrives whole.
    QTest::newRow("bases, further = kept") << u"$BB=x=y"_s << QStringList{u"bases(x=y)"_s};
    QTest::newRow("bases, empty") << u"$bb="_s << QStringList{u"bases()"_s};
    QTest::newRow("composition: log line, then handed on")
        << u"$HSDishes=Суп<Sc>1<Str>2"_s
        << QStringList{u"log:Получили ХС рецептуры... "_s, u"composition(Суп<Sc>1<Str>2)"_s};
    QTest::newRow("composition, empty")
        << u"$hsdishes="_s << QStringList{u"log:Получили ХС рецептуры... "_s, u"composition()"_s};
    QTest::newRow("dish list") << u"$Dishes=a<BL>b"_s << QStringList{u"dishes(a<BL>b)"_s};
    QTest::newRow("upper case of a dotless i is I")
        << u"$Dıshes=a"_s << QStringList{u"dishes(a)"_s};
    QTest::newRow("no norm database") << u"$No_Fiz_NormDB"_s << QStringList{kNoNorms};
    QTest::newRow("no norm database, lower case") << u"$no_fiz_normdb"_s << QStringList{kNoNorms};
    // This command takes no payload and must match as a whole, so one extra letter, or the blank
    // in the next row, makes it unknown.
    QTest::newRow("no norm database and more")
        << u"$No_Fiz_NormDBx"_s << QStringList{kUnknown + u"$No_Fiz_NormDBx"_s};
    QTest::newRow("no norm database and a blank")
        << u"$no_fiz_normdb "_s << QStringList{kUnknown + u"$no_fiz_normdb "_s};
    QTest::newRow("men's norms") << u"$Man_Norm=1<Sc>2"_s << QStringList{u"norms(1<Sc>2)"_s};
    QTest::newRow("women's norms") << u"$GIRL_NORM=3"_s << QStringList{u"norms(3)"_s};
    QTest::newRow("empty message") << u""_s << QStringList{kUnknown};
    QTest::newRow("keyword without its =") << u"$Mess"_s << QStringList{kUnknown + u"$Mess"_s};
    QTest::newRow("leading blank is not trimmed")
        << u" $Mess=x"_s << QStringList{kUnknown + u" $Mess=x"_s};
    QTest::newRow("the client's own command")
        << u"$GetDishTables"_s << QStringList{kUnknown + u"$GetDishTables"_s};
}

void TestDispatcher::routesByKeyword()
{
    QFETCH(QString, message);
    QFETCH(QStringList, trace);

    QStringList seen;
    RecordingTarget target(seen);
    ScriptedPrompter prompter;
    // Recorded while the box is open, not after it closes, so its entry stands at the right place
    // among the log lines and payloads.
    prompter.whileOpen = [&seen](const ScriptedPrompter::Box& box) {
        seen << u"box(%1, %2, %3):%4"_s.arg(iconName(box.icon), box.title,
                                            box.buttons == BoxButtons::Ok ? u"Ok"_s : u"YesNo"_s,
                                            box.text);
    };
    ServerLog log;
    // The handler writes to seen by reference. The log is declared later and so destroyed first,
    // which keeps the reference valid for as long as the signal can fire.
    connect(&log, &ServerLog::appended, this, [&seen](const QString& piece) {
        // Strips one leading line break, so the expected text is the same whether or not the log
        // put one before the piece.
        seen << u"log:"_s + piece.mid(piece.startsWith(u'\n') ? 1 : 0);
    });

    dispatchServerCommand(message, target, prompter, log);
    QCOMPARE(seen, trace);

    // The receive path may keep only the start of a long message the dispatcher just logs, and
    // of no other.
    const bool onlyLogged = trace == QStringList{kUnknown + message};
    // Two kinds of message needn't be kept whole: unknown ones, which are only logged, and the
    // missing-norms notice, which has no payload. The empty message counts as unknown, since its
    // trace is kUnknown with nothing added.
    QCOMPARE(isWantedWhole(message), !onlyLogged && trace != QStringList{kNoNorms});
}

// Of an abridged unknown command the log shows its start and its whole length.
void TestDispatcher::abridgedCommandIsLoggedWithItsWholeLength()
{
    QStringList seen;
    RecordingTarget target(seen);
    ScriptedPrompter prompter;
    ServerLog log;
    // "$Junk=" has 6 characters, so the start is exactly kMaxLineLength long, and the log's own
    // words before it push the line over the maximum.
    const QString start = u"$Junk="_s + QString(ServerLog::kMaxLineLength - 6, u'ж');
    dispatchServerCommand(start, target, prompter, log, 1000000);

    const QString line = u"Неизвестная команда сервера: "_s + start;
    // The count covers the log's words too: they have 29 characters, so with a stated length of
    // 1000000 the line ends in 1000029. The start's real size is subtracted because the stated
    // length already includes it.
    QVERIFY(log.text().endsWith(line.left(ServerLog::kMaxLineLength) +
                                u"… (%1 знаков)"_s.arg(line.size() - start.size() + 1000000)));
    // The log isn't connected to seen in this case, so an empty list means that the target got
    // nothing.
    QVERIFY(seen.isEmpty());
    QVERIFY(prompter.boxes.isEmpty());
}

QTEST_MAIN(TestDispatcher)
#include "test_dispatcher.moc"
