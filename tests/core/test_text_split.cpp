/*
 * Pins down the splitting and line-end rules with data tables. A row of pieces_data() goes through
 * forEachPiece(), countSeparators() and the three-field leadingFields(), so one expected list
 * holds all three to the same rule. lineFeeds_data() does the same for withLineFeeds(). Qt Test
 * runs a _data slot before its test, and QFETCH then reads the columns by name.
 */
#include "TextSplit.h"
#include "TextViews.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTextSplit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pieces_data();
    void pieces();
    void leadingFields();
    void lineFeeds_data();
    void lineFeeds();
};

void TestTextSplit::pieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("empty text gives no pieces") << QString() << sep::BL.toString() << QStringList();
    QTest::newRow("no separator") << u"Борщ"_s << sep::BL.toString() << QStringList{u"Борщ"_s};
    QTest::newRow("one separator, two pieces")
        << u"Борщ<BL>Щи"_s << sep::BL.toString() << QStringList{u"Борщ"_s, u"Щи"_s};
    QTest::newRow("separator alone")
        << u"<Str>"_s << sep::Str.toString() << QStringList{QString(), QString()};
    QTest::newRow("empty pieces kept")
        << u"<Sc>a<Sc><Sc>b<Sc>"_s << sep::Sc.toString()
        << QStringList{QString(), u"a"_s, QString(), u"b"_s, QString()};
    QTest::newRow("case-sensitive")
        << u"a<bl>b"_s << sep::BL.toString() << QStringList{u"a<bl>b"_s};
    QTest::newRow("other separators untouched")
        << u"A<TB>1<EB>B<TB>2"_s << sep::EB.toString() << QStringList{u"A<TB>1"_s, u"B<TB>2"_s};
    QTest::newRow("unfinished separator")
        << u"a<Str"_s << sep::Str.toString() << QStringList{u"a<Str"_s};
    // The second "<" of "a<<BL>" ends a failed match and also starts the real separator, so it
    // must be examined again; skipping it would lose that split.
    QTest::newRow("the separator's first letter alone, and doubled")
        << u"a<<BL>b<B<BL><"_s << sep::BL.toString() << QStringList{u"a<"_s, u"b<B"_s, u"<"_s};
}

// The splitting rule every payload reader follows.
void TestTextSplit::pieces()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, pieces);

    QStringList taken;
    forEachPiece(text, separator, [&](QStringView piece) { taken.append(piece.toString()); });
    QCOMPARE(taken, pieces);
    // Between n pieces lie n - 1 separators. Empty text has no pieces, and max() lifts its -1 to
    // 0.
    QCOMPARE(countSeparators(text, separator), std::max<qsizetype>(pieces.size() - 1, 0));

    // The leading fields are the first pieces, as many as there are.
    const auto fields = ::leadingFields<3>(text, separator);
    QCOMPARE(fields.count, std::min<qsizetype>(3, pieces.size()));
    for (qsizetype i = 0; i < fields.count; ++i)
        QCOMPARE(fields.at[std::size_t(i)].toString(), pieces[i]);
}

void TestTextSplit::leadingFields()
{
    // The :: is needed because the test slot of the same name hides the free function here. The
    // text has three fields but two are asked for, so count stops at 2 and index 2 is absent.
    const auto fields = ::leadingFields<2>(u"a<Sc>b<Sc>c"_s, sep::Sc);
    QCOMPARE(fields.count, 2);
    QVERIFY(fields.has(1));
    QVERIFY(!fields.has(2));
    QCOMPARE(fields.at[1].toString(), u"b"_s);
}

void TestTextSplit::lineFeeds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("program");

    QTest::newRow("CR LF") << u"a\r\nb"_s << u"a\nb"_s;
    QTest::newRow("lone CR") << u"a\rb\r\rc"_s << u"a\nb\n\nc"_s;
    QTest::newRow("LF stays") << u"a\nb"_s << u"a\nb"_s;
    // Only CR followed by LF counts as one line end. In the reverse order the LF stays and the CR
    // becomes a second LF.
    QTest::newRow("LF CR is two ends") << u"a\n\rb"_s << u"a\n\nb"_s;
    QTest::newRow("none") << u"Щи"_s << u"Щи"_s;
}

void TestTextSplit::lineFeeds()
{
    QFETCH(QString, text);
    QFETCH(QString, program);
    QCOMPARE(withLineFeeds(text), program);
}

QTEST_MAIN(TestTextSplit)
#include "test_text_split.moc"
