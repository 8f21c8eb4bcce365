/*
 * Checks that splitting and joining undo each other and that the view-based readers agree with
 * them. One table drives it all: splitAndJoin() splits the row's text, joins the expected pieces
 * back into that text, then holds forEachPiece(), countSeparators() and leadingFields() to the
 * same list.
 */
#include "TextSplit.h"
#include "TextViews.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTextSplit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitAndJoin_data();
    void splitAndJoin();
};

void TestTextSplit::splitAndJoin_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("empty text gives no pieces") << QString() << sep::BL.toString() << QStringList();
    QTest::newRow("no separator") << u"Борщ"_s << sep::BL.toString() << QStringList{u"Борщ"_s};
    QTest::newRow("one separator, two pieces")
        << u"Борщ<BL>Щи"_s << sep::BL.toString() << QStringList{u"Борщ"_s, u"Щи"_s};
    // A separator has a piece on both sides, even if empty: two empty strings joined by "<Str>"
    // give the text back, while a single one would give an empty text.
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
    QTest::newRow("the separator's first letter alone, and doubled")
        << u"a<<BL>b<B<BL><"_s << sep::BL.toString() << QStringList{u"a<"_s, u"b<B"_s, u"<"_s};
}

void TestTextSplit::splitAndJoin()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, pieces);

    QCOMPARE(SplitText(text, separator), pieces);
    // Holds only while empty pieces are kept: "<Sc>a<Sc><Sc>b<Sc>" splits into five pieces, and
    // joining five puts back its four separators.
    QCOMPARE(JoinText(pieces, separator), text);

    // The views that large payloads are read through split the same way.
    QStringList viewed;
    forEachPiece(text, separator, [&](QStringView piece) { viewed << piece.toString(); });
    QCOMPARE(viewed, pieces);
    QCOMPARE(countSeparators(text, separator), std::max<qsizetype>(pieces.size() - 1, 0));
    const LeadingFields<2> leading = leadingFields<2>(text, separator);
    // min() covers rows with fewer than two pieces: empty text gives 0, a text without its
    // separator 1. The loop then reads no entry past count.
    QCOMPARE(leading.count, std::min<qsizetype>(pieces.size(), 2));
    for (qsizetype i = 0; i < leading.count; ++i)
        QCOMPARE(leading.at[i].toString(), pieces[i]);
}

QTEST_MAIN(TestTextSplit)
#include "tst_text_split.moc"
