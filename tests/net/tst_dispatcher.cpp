/*
 * Feeds single server messages to ParseServerCommand and compares everything that follows with an
 * expected list of steps. The target, the prompter and the log all append to one string list, so a
 * row checks the order between them as well as the calls. A row holds the full trace, which means
 * that an extra call, box or log line fails the test just as a missing one does.
 */
#include "ScriptedPrompter.h"
#include "ServerCommands.h"
#include "ServerLog.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records every call, log line and box into one trace, so the tests see their order.
class RecordingTarget final : public ServerCommandTarget {
public:
    // The list is held by reference, so it must outlive the target.
    explicit RecordingTarget(QStringList& trace)
        : m_trace(trace)
    {
    }

    void form_Bases_Bl(const QString& payload) override
    {
        m_trace << u"form_Bases_Bl(%1)"_s.arg(payload);
    }
    void form_Dishes(const QString& payload) override
    {
        m_trace << u"form_Dishes(%1)"_s.arg(payload);
    }
    void setCurDish(const QString& payload) override
    {
        // Stored as well as traced, so that curDish() returns the payload last set.
        m_curDish = payload;
        m_trace << u"sCurDish=%1"_s.arg(payload);
    }
    const QString& curDish() const override { return m_curDish; }
    void form_HSDish(const QString& payload, bool fromServer) override
    {
        m_trace << u"form_HSDish(%1, %2)"_s.arg(payload, fromServer ? u"true"_s : u"false"_s);
    }
    void loadNorm(const QString& payload) override { m_trace << u"loadNorm(%1)"_s.arg(payload); }

private:
    QStringList& m_trace;
    QString m_curDish;
};

QString iconName(BoxIcon icon)
{
    // There is no default label, so a compiler can warn about an enumerator without a case. The
    // empty string below is reached only by a value outside those listed.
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
    return {};
}

const QString kUnknown = u"log:Неизвестная команда сервера: "_s;
const QString kNoNorms = u"box(no icon, Tavrel, Ok):На сервере нет базы физиологических норм! \r"
                         u"Обновите программу, чтобы использовать эту функцию."_s;

} // namespace

class TestDispatcher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routesByKeyword_data();
    void routesByKeyword();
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
    // Only the keyword at the start decides the route; $BB= is part of the text here.
    QTest::newRow("text holding another keyword")
        << u"$MESS=$BB=x"_s << QStringList{u"box(information, Tavrel, Ok):$BB=x"_s};
    QTest::newRow("bases, further = kept") << u"$BB=x=y"_s << QStringList{u"form_Bases_Bl(x=y)"_s};
    QTest::newRow("bases, empty") << u"$bb="_s << QStringList{u"form_Bases_Bl()"_s};
    // The payload is stored before the form is called, so curDish() already returns the new
    // composition while form_HSDish runs.
    QTest::newRow("composition: log line, then sCurDish, then shown")
        << u"$HSDishes=Суп<Sc>1<Str>2"_s
        << QStringList{u"log:Получили ХС рецептуры... "_s, u"sCurDish=Суп<Sc>1<Str>2"_s,
                       u"form_HSDish(Суп<Sc>1<Str>2, true)"_s};
    QTest::newRow("composition, empty") << u"$hsdishes="_s
                                        << QStringList{u"log:Получили ХС рецептуры... "_s,
                                                       u"sCurDish="_s, u"form_HSDish(, true)"_s};
    QTest::newRow("dish list") << u"$Dishes=a<BL>b"_s << QStringList{u"form_Dishes(a<BL>b)"_s};
    // Upper-casing turns ı into I, so $Dıshes= matches as $DISHES=. Lower-casing both sides would
    // leave ı different from i.
    QTest::newRow("upper case of a dotless i is I")
        << u"$Dıshes=a"_s << QStringList{u"form_Dishes(a)"_s};
    QTest::newRow("no norm database") << u"$No_Fiz_NormDB"_s << QStringList{kNoNorms};
    QTest::newRow("no norm database, lower case") << u"$no_fiz_normdb"_s << QStringList{kNoNorms};
    // This command carries no payload, so the whole message has to match, and one more character,
    // even a blank, makes it unknown.
    QTest::newRow("no norm database and more")
        << u"$No_Fiz_NormDBx"_s << QStringList{kUnknown + u"$No_Fiz_NormDBx"_s};
    QTest::newRow("no norm database and a blank")
        << u"$no_fiz_normdb "_s << QStringList{kUnknown + u"$no_fiz_normdb "_s};
    QTest::newRow("men's norms") << u"$Man_Norm=1<Sc>2"_s << QStringList{u"loadNorm(1<Sc>2)"_s};
    QTest::newRow("women's norms") << u"$GIRL_NORM=3"_s << QStringList{u"loadNorm(3)"_s};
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
    // Runs while the box is open, so the box takes its place in the trace when it is shown.
    prompter.whileOpen = [&seen](const ScriptedPrompter::Box& box) {
        seen << u"box(%1, %2, %3):%4"_s.arg(iconName(box.icon), box.title,
                                            box.buttons == BoxButtons::Ok ? u"Ok"_s : u"YesNo"_s,
                                            box.text);
    };
    ServerLog log;
    // The log and this object live in one thread, so the lambda runs inside the signal and the
    // line keeps its place among the calls.
    connect(&log, &ServerLog::appended, this, [&seen](const QString& piece) {
        // A leading line break is cut off: \r\nabc is recorded as log:abc, and a piece without one
        // is kept whole.
        seen << u"log:"_s + piece.mid(piece.startsWith(u"\r\n"_s) ? 2 : 0);
    });

    ParseServerCommand(message, target, prompter, log);
    QCOMPARE(seen, trace);
}

QTEST_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
