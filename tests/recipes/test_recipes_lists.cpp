/*
 * Checks the two list readers: readBases() splits a payload into records and keeps each one's
 * first field as a name, while readDishes() splits a payload into names or recognises a marker for
 * no dishes. They treat empty pieces differently: an empty base record is reported as a failure
 * with its position, but an empty dish piece is kept as a name. The row tests pin these edge
 * cases, and a last test runs both readers over long lists.
 */
#include "DishLists.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using Failures = QList<QPair<qsizetype, qsizetype>>; // record, names listed before it

class TestRecipesLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bases_data();
    void bases();
    void dishes_data();
    void dishes();
    void longLists();
};

void TestRecipesLists::bases_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Failures>("failures");

    QTest::newRow("two records, extra fields dropped")
        << u"A<TB>x<EB>B<TB>y"_s << QStringList{u"A"_s, u"B"_s} << Failures{};
    QTest::newRow("empty payload") << QString() << QStringList{} << Failures{};
    // The separator after B opens a third, empty record: index 2, with two names listed before it.
    QTest::newRow("trailing separator")
        << u"A<EB>B<EB>"_s << QStringList{u"A"_s, u"B"_s} << Failures{{2, 2}};
    QTest::newRow("leading separator") << u"<EB>A"_s << QStringList{u"A"_s} << Failures{{0, 0}};
    QTest::newRow("two adjacent in the middle")
        << u"A<EB><EB>B"_s << QStringList{u"A"_s, u"B"_s} << Failures{{1, 1}};
    // Two separators bound three empty records, and the count of names before each stays 0.
    QTest::newRow("only separators")
        << u"<EB><EB>"_s << QStringList{} << Failures{{0, 0}, {1, 0}, {2, 0}};
    // A record fails only when it is wholly empty; one that starts with a field separator gives an
    // empty name.
    QTest::newRow("empty name before a field is a name")
        << u"<TB>x<EB>B"_s << QStringList{QString(), u"B"_s} << Failures{};
    QTest::newRow("names untouched")
        << u" Супы <EB>Салаты"_s << QStringList{u" Супы "_s, u"Салаты"_s} << Failures{};
    QTest::newRow("separators are case-sensitive")
        << u"A<tb>x<eb>B"_s << QStringList{u"A<tb>x<eb>B"_s} << Failures{};
}

void TestRecipesLists::bases()
{
    QFETCH(QString, payload);
    QFETCH(QStringList, names);
    QFETCH(Failures, failures);

    const BaseList read = readBases(payload);
    QCOMPARE(read.names, names);
    Failures got;
    for (const BaseRecordFailure& f : read.failures) {
        // The code is the same in every failure, so it is checked here and the rows list only the
        // positions.
        QCOMPARE(f.code, 9);
        got.append({f.record, f.namesBefore});
    }
    QCOMPARE(got, failures);
}

void TestRecipesLists::dishes_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("noDishes");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("marker") << u"$NO_DISHES"_s << true << QStringList{};
    // Letter case doesn't matter for the marker, though it does for the separators of the base
    // list.
    QTest::newRow("marker in small letters") << u"$no_dishes"_s << true << QStringList{};
    QTest::newRow("marker in mixed letters") << u"$No_Dishes"_s << true << QStringList{};
    // The marker counts only as the whole payload; with a blank or further names it is an ordinary
    // name.
    QTest::newRow("marker with a blank is a name")
        << u" $NO_DISHES"_s << false << QStringList{u" $NO_DISHES"_s};
    QTest::newRow("marker among names")
        << u"$NO_DISHES<BL>Борщ"_s << false << QStringList{u"$NO_DISHES"_s, u"Борщ"_s};
    QTest::newRow("empty piece kept")
        << u"x<BL><BL>y"_s << false << QStringList{u"x"_s, QString(), u"y"_s};
    QTest::newRow("trailing separator") << u"x<BL>"_s << false << QStringList{u"x"_s, QString()};
    QTest::newRow("no trimming") << u" Борщ <BL>Щи"_s << false << QStringList{u" Борщ "_s, u"Щи"_s};
    // An empty payload gives no names at all, not one empty name, and does not count as the
    // marker.
    QTest::newRow("empty payload") << QString() << false << QStringList{};
}

void TestRecipesLists::dishes()
{
    QFETCH(QString, payload);
    QFETCH(bool, noDishes);
    QFETCH(QStringList, names);

    const DishList read = readDishes(payload);
    QCOMPARE(read.noDishes, noDishes);
    QCOMPARE(read.names, names);
}

// 200,000 records of each list: every one read, in order, the failing ones at their places.
void TestRecipesLists::longLists()
{
    constexpr int kRecords = 200000;
    QStringList names;
    QStringList records;
    for (int i = 0; i < kRecords; ++i) {
        names.append(u"Блюдо № "_s + QString::number(i));
        // Every thousandth base record is empty.
        records.append(i % 1000 == 999 ? QString() : names.last() + u"<TB>поле"_s);
    }

    const DishList dishes = readDishes(names.join(u"<BL>"_s));
    QCOMPARE(dishes.names, names);

    const BaseList bases = readBases(records.join(u"<EB>"_s));
    // 200 of the 200,000 records are empty, which leaves 199,800 names.
    QCOMPARE(bases.names.size(), kRecords - kRecords / 1000);
    QCOMPARE(bases.failures.size(), kRecords / 1000);
    for (qsizetype f = 0; f < bases.failures.size(); ++f) {
        // Failures sit at records 999, 1999 and so on. Each block of 1000 adds 999 names, so the
        // second failure has 1998 names before it.
        QCOMPARE(bases.failures[f].record, 1000 * f + 999);
        QCOMPARE(bases.failures[f].namesBefore, 999 * (f + 1));
    }
    QCOMPARE(bases.names.front(), names.front());
    // The last record, 199,999, is an empty one, so the last name read is the one before it.
    QCOMPARE(bases.names.back(), names[kRecords - 2]);
}

QTEST_MAIN(TestRecipesLists)
#include "test_recipes_lists.moc"
