/*
 * Checks three small helpers by their exact results: a sum typed as parts between slashes, the
 * text and look of an error box, and the growing log of server lines. A _data slot fills a table,
 * and Qt Test runs the slot it is named after once per row, with QFETCH taking the row's values by
 * column name. No state passes between cases, since each test makes its own ScriptedPrompter or
 * ServerLog. The prompter records the boxes it is asked for and QSignalSpy records what the log
 * announces, so the tests compare plain values.
 */
#include "Amount.h"
#include "ErrorBox.h"
#include "ScriptedPrompter.h"
#include "ServerLog.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

using Amount = std::optional<double>;
// Lets a table column hold an Amount, so a row can expect no value at all, which is different from
// expecting 0.
Q_DECLARE_METATYPE(Amount)

class TestCommon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseAmount_data();
    void parseAmount();
    void showError_data();
    void showError();
    void serverLogLines();
    void serverLogKeepsItsLastLines();
    void serverLogCapsALongLine_data();
    void serverLogCapsALongLine();
};

void TestCommon::parseAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Amount>("amount");

    QTest::newRow("slash") << u"150/50"_s << Amount(200);
    QTest::newRow("backslash") << u"150\\50"_s << Amount(200);
    // Both separators may mix in one text and the parts are added: 150 + 50 + 10 = 210.
    QTest::newRow("both separators") << u"150/50\\10"_s << Amount(210);
    QTest::newRow("point and comma") << u"12.5/2,5"_s << Amount(15);
    // An empty part counts as 0, so even an empty text gives 0 and not a missing amount.
    QTest::newRow("empty last part") << u"150/"_s << Amount(150);
    QTest::newRow("empty middle part") << u"150//50"_s << Amount(200);
    QTest::newRow("empty text") << u""_s << Amount(0);
    QTest::newRow("lone slash") << u"/"_s << Amount(0);
    QTest::newRow("single number") << u"250"_s << Amount(250);
    QTest::newRow("blanks around parts") << u" 150 / 50 "_s << Amount(200);
    QTest::newRow("letters") << u"abc"_s << Amount();
    QTest::newRow("two commas") << u"1,2,3"_s << Amount();
    QTest::newRow("two points") << u"1.2.3"_s << Amount();
    // One unreadable part voids the whole sum: the 200 from the good parts is not returned.
    QTest::newRow("a bad part after good ones") << u"150/50/г"_s << Amount();
    QTest::newRow("blank inside a part") << u"1 50/50"_s << Amount();
}

void TestCommon::parseAmount()
{
    QFETCH(QString, text);
    QFETCH(Amount, amount);
    // The :: picks the free function; inside the class the plain name means this slot.
    QCOMPARE(::parseAmount(text), amount);
}

void TestCommon::showError_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("run-time failure")
        << u"Ошибка отправки запроса!\nнет связи"_s << u"Dish_Cli"_s << u"SendCommand"_s << 10053
        << u"Ошибка отправки запроса!\nнет связи\nDish_Cli\nSendCommand\nКод: 10053"_s;
    // Empty source and procedure keep their lines, so the code stays on the fourth line.
    QTest::newRow("notice with empty source and procedure")
        << u"Необходимо выбрать группу!"_s << QString() << QString() << 0
        << u"Необходимо выбрать группу!\n\n\nКод: 0"_s;
    QTest::newRow("negative code") << u"m"_s << u"s"_s << u"p"_s << -1 << u"m\ns\np\nКод: -1"_s;
}

void TestCommon::showError()
{
    QFETCH(QString, message);
    QFETCH(QString, source);
    QFETCH(QString, procedure);
    QFETCH(int, code);
    QFETCH(QString, text);

    ScriptedPrompter prompter;
    ::showError(prompter, message, source, procedure, code);
    QCOMPARE(prompter.boxes.size(), 1);
    // QCOMPARE leaves the test on a mismatch, so front() is reached only with one box in the list.
    const ScriptedPrompter::Box box = prompter.boxes.front();
    QCOMPARE(box, (ScriptedPrompter::Box{text, u"Кводима"_s, BoxIcon::Critical, BoxButtons::Ok}));
    QCOMPARE(errorBoxText(message, source, procedure, code), text);
}

void TestCommon::serverLogLines()
{
    ServerLog log;
    QSignalSpy appended(&log, &ServerLog::appended);
    QCOMPARE(log.text(), u"Лог сервера:\n"_s);

    log.addLine(u"Подключислись к серверу!"_s);
    // The heading ends in a line break and an added line starts with one, hence the empty line
    // before the first entry.
    QCOMPARE(log.text(), u"Лог сервера:\n\nПодключислись к серверу!"_s);
    QCOMPARE(log.text().split(u"\n"_s),
             (QStringList{u"Лог сервера:"_s, QString(), u"Подключислись к серверу!"_s}));

    log.addLine(u"Неизвестная команда сервера: $X"_s);
    QCOMPARE(log.text(), u"Лог сервера:\n\nПодключислись к серверу!\n"
                         u"Неизвестная команда сервера: $X"_s);

    // Each signal carries just the added piece with its leading break: the starting text followed
    // by both pieces equals text().
    QCOMPARE(appended.size(), 2);
    QCOMPARE(appended[0][0].toString(), u"\nПодключислись к серверу!"_s);
    QCOMPARE(appended[1][0].toString(), u"\nНеизвестная команда сервера: $X"_s);
}

void TestCommon::serverLogKeepsItsLastLines()
{
    ServerLog log;
    // With the heading and the empty line this makes kMaxLines + 7 lines, so seven are dropped:
    // those two and the entries 0 to 4.
    for (int i = 0; i < ServerLog::kMaxLines + 5; ++i)
        log.addLine(QString::number(i));
    const QStringList lines = log.text().split(u"\n"_s);
    QCOMPARE(lines.size(), ServerLog::kMaxLines);
    // The heading and the empty line went first, then the oldest lines.
    QCOMPARE(lines.front(), u"5"_s);
    QCOMPARE(lines.back(), QString::number(ServerLog::kMaxLines + 4));
}

void TestCommon::serverLogCapsALongLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("logged");

    const QString atLimit = QString(ServerLog::kMaxLineLength, u'я');
    QTest::newRow("at the limit") << atLimit << atLimit;
    // The suffix gives the length of the whole line, not the number of characters cut off.
    QTest::newRow("one past") << atLimit + u'!'
                              << atLimit + u"… (%1 знаков)"_s.arg(ServerLog::kMaxLineLength + 1);
    const QString million = u"Неизвестная команда сервера: "_s + QString(1000000, u'x');
    QTest::newRow("a million") << million
                               << million.left(ServerLog::kMaxLineLength) +
                                      u"… (%1 знаков)"_s.arg(million.size());
    // A character outside the basic plane across the cut is not split in half.
    const QString astral = QString(ServerLog::kMaxLineLength - 1, u'a') + u"😀😀"_s;
    // The first pair starts at index kMaxLineLength - 1, so a cut at the limit would fall between
    // its halves; the cut moves back by one. The length counts UTF-16 units: kMaxLineLength - 1 +
    // 4 = kMaxLineLength + 3.
    QTest::newRow("surrogate pair across the cut")
        << astral
        << QString(ServerLog::kMaxLineLength - 1, u'a') +
               u"… (%1 знаков)"_s.arg(ServerLog::kMaxLineLength + 3);
}

void TestCommon::serverLogCapsALongLine()
{
    QFETCH(QString, line);
    QFETCH(QString, logged);
    ServerLog log;
    QSignalSpy appended(&log, &ServerLog::appended);
    log.addLine(line);
    log.addLine(u"следующая"_s);
    QCOMPARE(log.text(), u"Лог сервера:\n\n"_s + logged + u"\nследующая"_s);
    QCOMPARE(appended.size(), 2);
    QCOMPARE(appended[0][0].toString(), u"\n"_s + logged);

    // Given as a head and the rest, split anywhere (across the cut too), the line logs the same.
    for (const qsizetype split : {qsizetype(0), qsizetype(1), ServerLog::kMaxLineLength - 1,
                                  ServerLog::kMaxLineLength, line.size()}) {
        // first() and sliced() need a split inside the line, so a split past its end is left out.
        if (split > line.size())
            continue;
        ServerLog parts;
        parts.addLine(QStringView(line).first(split), QStringView(line).sliced(split));
        QCOMPARE(parts.text(), u"Лог сервера:\n\n"_s + logged);
    }
}

QTEST_MAIN(TestCommon)
#include "test_common.moc"
