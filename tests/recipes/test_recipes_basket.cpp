/*
 * Checks how ReportBasket turns a dish read by readComposition() and a typed weight into a stored
 * entry, and when it refuses one. A successful add() returns std::nullopt and appends a scaled
 * entry; otherwise it returns the reason and the basket stays as it was. The data rows feed raw
 * composition payloads through the same reader, so they cover reading, scaling and refusal
 * together. Other tests cover order, clearing and the size limit.
 */
#include "ReportBasket.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Gives a dish with 10 g proteins, 5 g fats and 20 + 10,5 g carbohydrates for the yield passed in.
CurrentDish dish(const QString& yield = u"150"_s)
{
    return readComposition(u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ<Sc>"_s + yield);
}

// The order must match the "figures" column in storedEntry_data(), as the lists are compared by
// position.
QList<double> figures(const BasketEntry& e)
{
    return {e.protein, e.fat, e.carbs38, e.carbs41, e.kcal};
}

} // namespace

class TestRecipesBasket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedEntry_data();
    void storedEntry();
    void entries();
    void lifecycle();
    void full();
    void refusals_data();
    void refusals();
};

// The entry an add stores: the dish's name, the weight as typed, and the four figures scaled to
// it at 15 significant digits with the energy of those figures, rounded.
void TestRecipesBasket::storedEntry_data()
{
    QTest::addColumn<QString>("composition");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("yield");
    QTest::addColumn<QList<double>>("figures"); // proteins, fats, carbohydrates 3.8 and 4.1, kcal

    const QString borsch = u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ<Sc>"_s;
    // The factor is typed weight over yield, 300 / 150 = 2; the entry's yield text is the typed
    // weight, not the dish's own.
    QTest::newRow("doubled") << borsch + u"150"_s << u"300"_s << u"300"_s
                             << QList<double>{20, 10, 40, 21, 408}; // 408,1 rounded
    // 9 × 4,16666666666667 + 4 × 8,33333333333333 + 3,8 × 16,6666666666667 + 4,1 × 8,75
    QTest::newRow("fifteen significant digits")
        << borsch + u"150"_s << u"125"_s << u"125"_s
        << QList<double>{8.33333333333333, 4.16666666666667, 16.6666666666667, 8.75, 170};
    // Amounts joined by a slash are summed on each side: 150 / 200 = 0,75, so 10 g proteins become
    // 7,5 g.
    QTest::newRow("amounts on both sides") << borsch + u"150/50"_s << u"100/50"_s << u"100/50"_s
                                           << QList<double>{7.5, 3.75, 15, 7.875, 153};
    // A zero yield can't be divided by; with a weight of zero too, the figures are stored as they
    // came. With a weight of 300 the same yield is refused, see refusals_data().
    QTest::newRow("zero yield kept in the box: unscaled")
        << borsch + u"0"_s << u"0"_s << u"0"_s << QList<double>{10, 5, 20, 10.5, 204};
    // The factor is 75 / 150 = 0,5, yet the stored text keeps its point.
    QTest::newRow("weight as typed, point read as comma")
        << borsch + u"150"_s << u"75.0"_s << u"75.0"_s << QList<double>{5, 2.5, 10, 5.25, 102};
    QTest::newRow("further fields and a third half don't count")
        << u"10<Sc>5<Sc>20<Sc>10,5<Sc><Sc>нет<Sc>3<Str>Борщ<Sc>150<Sc>доп<Str>хвост"_s << u"300"_s
        << u"300"_s << QList<double>{20, 10, 40, 21, 408};
    // The factor is 1 here, so this shows that the cut to 15 digits happens even when scaling
    // changes nothing.
    QTest::newRow("more digits than fifteen from the server")
        << u"10,123456789012345678<Sc>0<Sc>0<Sc>0<Str>Борщ<Sc>150"_s << u"150"_s << u"150"_s
        << QList<double>{10.1234567890123, 0, 0, 0, 40};
}

void TestRecipesBasket::storedEntry()
{
    QFETCH(QString, composition);
    QFETCH(QString, weight);
    QFETCH(QString, yield);
    QFETCH(QList<double>, figures);

    ReportBasket basket;
    QCOMPARE(basket.add(readComposition(composition), weight), std::nullopt);
    QCOMPARE(basket.size(), 1);
    const BasketEntry entry = basket.entries().front();
    QCOMPARE(entry.name, u"Борщ"_s);
    QCOMPARE(entry.yield, yield);
    // The fetched local hides the helper of the same name, hence the leading colons.
    QCOMPARE(::figures(entry), figures);
}

void TestRecipesBasket::entries()
{
    ReportBasket basket;
    basket.add(dish(), u"300"_s);
    basket.add(readComposition(u"1<Sc>2<Sc>3<Sc>4<Str>Щи<Sc>200"_s), u"100/100"_s);

    QCOMPARE(basket.size(), 2);
    const QList<BasketEntry>& entries = basket.entries();
    QCOMPARE(entries[0].name, u"Борщ"_s);
    QCOMPARE(entries[1].name, u"Щи"_s);
    QCOMPARE(entries[1].kcal, 50.0); // 18 + 4 + 11,4 + 16,4 = 49,8
    QCOMPARE(entries[1].carbs41, 4.0);
    QCOMPARE(entries[1].yield, u"100/100"_s);
}

// Dishes stay in the order of adding, each as it was added, until the basket is cleared.
void TestRecipesBasket::lifecycle()
{
    ReportBasket basket;
    QVERIFY(basket.isEmpty());
    QCOMPARE(basket.size(), 0);

    QCOMPARE(basket.add(dish(), u"300"_s), std::nullopt);
    QCOMPARE(basket.size(), 1);
    QVERIFY(!basket.isEmpty());
    // Adding the same dish at the same weight again makes a second, equal entry; duplicates are
    // not merged.
    QCOMPARE(basket.add(dish(), u"300"_s), std::nullopt);
    QCOMPARE(basket.size(), 2);
    QVERIFY(basket.entries()[1] == basket.entries()[0]);

    basket.clear();
    QVERIFY(basket.isEmpty());
    QVERIFY(basket.entries().isEmpty());

    QCOMPARE(basket.add(dish(), u"125"_s), std::nullopt);
    QCOMPARE(basket.size(), 1);
    QCOMPARE(basket.entries().front().yield, u"125"_s);
}

void TestRecipesBasket::full()
{
    ReportBasket basket;
    // Each dish's weight is its position, so the last entry's yield text tells which add produced
    // it.
    for (int i = 1; i <= ReportBasket::kMaxDishes; ++i)
        QCOMPARE(basket.add(dish(), QString::number(i)), std::nullopt);

    QCOMPARE(basket.add(dish(), u"300"_s), AddRefusal::Full);
    // The literal pins the limit itself: changing kMaxDishes fails here. The last yield of 25
    // shows that the refused dish replaced nothing.
    QCOMPARE(basket.size(), 25);
    QCOMPARE(basket.entries().back().yield, u"25"_s);
}

// A refused add leaves the basket alone, whether it is empty or not.
void TestRecipesBasket::refusals_data()
{
    QTest::addColumn<QString>("composition");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<AddRefusal>("refusal");

    const QString borsch = u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ<Sc>"_s;
    const QString huge(308, u'9'); // reads, but ten times it does not fit a double
    QTest::newRow("no dish") << QString() << u"300"_s << AddRefusal::NoDish;
    QTest::newRow("no <Str>") << u"10<Sc>5<Sc>20<Sc>10,5"_s << u"300"_s << AddRefusal::Malformed;
    QTest::newRow("no yield field")
        << u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ"_s << u"300"_s << AddRefusal::Malformed;
    QTest::newRow("three values") << u"10<Sc>5<Sc>20<Str>Борщ<Sc>150"_s << u"300"_s
                                  << AddRefusal::Malformed;
    QTest::newRow("value not a number")
        << u"10<Sc>мало<Sc>20<Sc>10,5<Str>Борщ<Sc>150"_s << u"300"_s << AddRefusal::Malformed;
    QTest::newRow("unreadable yield") << borsch + u"много"_s << u"300"_s << AddRefusal::Malformed;
    QTest::newRow("unreadable weight")
        << borsch + u"150"_s << u"1,2,3"_s << AddRefusal::WeightUnreadable;
    // The refusal depends on multiplying by the weight before dividing by the yield: 10 times
    // nearly 1e308 overflows, while 10 / 150 times it would fit.
    QTest::newRow("scaled value overflows")
        << borsch + u"150"_s << huge << AddRefusal::WeightUnreadable;
    // The payload ends in a separator, so the yield field is there but empty and reads as zero;
    // without that separator the dish is malformed.
    QTest::newRow("empty yield") << borsch << u"300"_s << AddRefusal::ZeroYield;
    QTest::newRow("zero yield") << borsch + u"0/0"_s << u"300"_s << AddRefusal::ZeroYield;
}

void TestRecipesBasket::refusals()
{
    QFETCH(QString, composition);
    QFETCH(QString, weight);
    QFETCH(AddRefusal, refusal);
    const CurrentDish current = readComposition(composition);

    ReportBasket empty;
    QCOMPARE(empty.add(current, weight), refusal);
    QVERIFY(empty.isEmpty());

    ReportBasket holding;
    QCOMPARE(holding.add(dish(), u"300"_s), std::nullopt);
    // This has to be a copy: a reference would compare the basket's list with itself after the
    // refused add.
    const QList<BasketEntry> before = holding.entries();
    QCOMPARE(holding.add(current, weight), refusal);
    QCOMPARE(holding.entries(), before);
}

QTEST_MAIN(TestRecipesBasket)
#include "test_recipes_basket.moc"
