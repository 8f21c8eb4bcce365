#include "ReportBasket.h"

#include <QtTest>

namespace {

CurrentDish dish(const QString& yield = u"150"_qs)
{
    return readComposition(u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ<Sc>"_qs + yield);
}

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
    void defaults_data();
    void defaults();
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

    const QString borsch = u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ<Sc>"_qs;
    QTest::newRow("doubled") << borsch + u"150"_qs << u"300"_qs << u"300"_qs
                             << QList<double>{20, 10, 40, 21, 408}; // 408,1 rounded
    // 9 × 4,16666666666667 + 4 × 8,33333333333333 + 3,8 × 16,6666666666667 + 4,1 × 8,75
    QTest::newRow("fifteen significant digits")
        << borsch + u"150"_qs << u"125"_qs << u"125"_qs
        << QList<double>{8.33333333333333, 4.16666666666667, 16.6666666666667, 8.75, 170};
    QTest::newRow("amounts on both sides") << borsch + u"150/50"_qs << u"100/50"_qs << u"100/50"_qs
                                           << QList<double>{7.5, 3.75, 15, 7.875, 153};
    QTest::newRow("zero yield kept in the box: unscaled")
        << borsch + u"0"_qs << u"0"_qs << u"0"_qs << QList<double>{10, 5, 20, 10.5, 204};
    QTest::newRow("weight as typed, point read as comma")
        << borsch + u"150"_qs << u"75.0"_qs << u"75.0"_qs << QList<double>{5, 2.5, 10, 5.25, 102};
    QTest::newRow("further fields and a third half don't count")
        << u"10<Sc>5<Sc>20<Sc>10,5<Sc><Sc>нет<Sc>3<Str>Борщ<Sc>150<Sc>доп<Str>хвост"_qs << u"300"_qs
        << u"300"_qs << QList<double>{20, 10, 40, 21, 408};
    QTest::newRow("more digits than fifteen from the server")
        << u"10,123456789012345678<Sc>0<Sc>0<Sc>0<Str>Борщ<Sc>150"_qs << u"150"_qs << u"150"_qs
        << QList<double>{10.1234567890123, 0, 0, 0, 40};
}

void TestRecipesBasket::storedEntry()
{
    QFETCH(QString, composition);
    QFETCH(QString, weight);
    QFETCH(QString, yield);
    QFETCH(QList<double>, figures);

    ReportBasket basket;
    QVERIFY(basket.add(readComposition(composition), weight).added());
    const BasketEntry entry = basket.entry(1);
    QCOMPARE(entry.name, u"Борщ"_qs);
    QCOMPARE(entry.yield, yield);
    QCOMPARE(::figures(entry), figures);
}

void TestRecipesBasket::entries()
{
    ReportBasket basket;
    basket.add(dish(), u"300"_qs);
    basket.add(readComposition(u"1<Sc>2<Sc>3<Sc>4<Str>Щи<Sc>200"_qs), u"100/100"_qs);

    QCOMPARE(basket.entries().size(), 2);
    QCOMPARE(basket.upperBound(), 2);
    QVERIFY(basket.entries()[0] == basket.entry(1));
    QVERIFY(basket.entries()[1] == basket.entry(2));
    QCOMPARE(basket.entry(1).name, u"Борщ"_qs);
    QCOMPARE(basket.entry(2).name, u"Щи"_qs);
    QCOMPARE(basket.entry(2).kcal, 50.0); // 18 + 4 + 11,4 + 16,4 = 49,8
    QCOMPARE(basket.entry(2).carbs41, 4.0);
    QCOMPARE(basket.entry(2).yield, u"100/100"_qs);
}

void TestRecipesBasket::defaults_data()
{
    QTest::addColumn<int>("dishes");
    QTest::addColumn<int>("index");

    QTest::newRow("empty basket, slot 1") << 0 << 1;
    QTest::newRow("above the upper bound") << 1 << 2;
    QTest::newRow("index 0") << 1 << 0;
    QTest::newRow("after clear") << -1 << 1;
}

void TestRecipesBasket::defaults()
{
    QFETCH(int, dishes);
    QFETCH(int, index);

    ReportBasket basket;
    for (int i = 0; i < std::abs(dishes); ++i)
        basket.add(dish(), u"300"_qs);
    if (dishes < 0)
        basket.clear();

    const BasketEntry entry = basket.entry(index);
    QCOMPARE(entry.name, QString());
    QCOMPARE(entry.yield, u"0"_qs);
    QCOMPARE(figures(entry), (QList<double>{0, 0, 0, 0, 0}));
}

void TestRecipesBasket::lifecycle()
{
    ReportBasket basket;
    QCOMPARE(basket.upperBound(), 1);
    QVERIFY(basket.isEmpty());
    QCOMPARE(basket.caption(), u"&Добавить"_qs);

    AddResult first = basket.add(dish(), u"300"_qs);
    QCOMPARE(first.caption, u"Добавить (1)"_qs);
    QCOMPARE(basket.upperBound(), 1);
    QVERIFY(!basket.isEmpty());

    QCOMPARE(basket.add(dish(), u"300"_qs).caption, u"Добавить (2)"_qs);
    QCOMPARE(basket.upperBound(), 2);
    QVERIFY(basket.entry(2) == basket.entry(1));
    QCOMPARE(basket.caption(), u"Добавить (2)"_qs);

    QCOMPARE(basket.clear(), u"Добавить"_qs);
    QCOMPARE(basket.caption(), u"Добавить"_qs);
    QVERIFY(basket.isEmpty());
    QCOMPARE(basket.upperBound(), 1);

    QCOMPARE(basket.add(dish(), u"125"_qs).caption, u"Добавить (1)"_qs);
    QCOMPARE(basket.entry(1).yield, u"125"_qs);

    basket.reset();
    QVERIFY(basket.isEmpty());
    QCOMPARE(basket.caption(), u"&Добавить"_qs);
}

void TestRecipesBasket::full()
{
    ReportBasket basket;
    for (int i = 1; i <= ReportBasket::kMaxDishes; ++i)
        QVERIFY(basket.add(dish(), QString::number(i)).added());
    QCOMPARE(basket.caption(), u"Добавить (25)"_qs);

    const AddResult refused = basket.add(dish(), u"300"_qs);
    QCOMPARE(refused.refusal, AddRefusal::Full);
    QCOMPARE(refused.box, RefusalBox::Error);
    QCOMPARE(refused.text, u"Один отчет может содержать не больше 25 рецептур!"_qs);
    QVERIFY(refused.caption.isEmpty());
    QCOMPARE(basket.caption(), u"Добавить (25)"_qs);
    QCOMPARE(basket.upperBound(), 25);
    QCOMPARE(basket.entry(25).yield, u"25"_qs);
}

// A refused add leaves the basket's shape and caption alone, whether it is empty or not.
void TestRecipesBasket::refusals_data()
{
    QTest::addColumn<QString>("composition");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<AddRefusal>("refusal");

    const QString borsch = u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ<Sc>"_qs;
    const QString huge(308, u'9'); // reads, but ten times it does not fit a double
    QTest::newRow("no dish") << QString() << u"300"_qs << AddRefusal::NoDish;
    QTest::newRow("no <Str>") << u"10<Sc>5<Sc>20<Sc>10,5"_qs << u"300"_qs << AddRefusal::Malformed;
    QTest::newRow("no yield field")
        << u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ"_qs << u"300"_qs << AddRefusal::Malformed;
    QTest::newRow("three values") << u"10<Sc>5<Sc>20<Str>Борщ<Sc>150"_qs << u"300"_qs
                                  << AddRefusal::Malformed;
    QTest::newRow("value not a number")
        << u"10<Sc>мало<Sc>20<Sc>10,5<Str>Борщ<Sc>150"_qs << u"300"_qs << AddRefusal::Malformed;
    QTest::newRow("unreadable yield") << borsch + u"много"_qs << u"300"_qs << AddRefusal::Malformed;
    QTest::newRow("unreadable weight")
        << borsch + u"150"_qs << u"1,2,3"_qs << AddRefusal::WeightUnreadable;
    QTest::newRow("scaled value overflows")
        << borsch + u"150"_qs << huge << AddRefusal::WeightUnreadable;
    QTest::newRow("empty yield") << borsch << u"300"_qs << AddRefusal::ZeroYield;
    QTest::newRow("zero yield") << borsch + u"0/0"_qs << u"300"_qs << AddRefusal::ZeroYield;
}

void TestRecipesBasket::refusals()
{
    QFETCH(QString, composition);
    QFETCH(QString, weight);
    QFETCH(AddRefusal, refusal);
    const CurrentDish current = readComposition(composition);

    ReportBasket empty;
    const AddResult onEmpty = empty.add(current, weight);
    QCOMPARE(onEmpty.refusal, refusal);
    QCOMPARE(onEmpty.box, RefusalBox::Plain);
    QVERIFY(!onEmpty.text.isEmpty());
    QVERIFY(onEmpty.caption.isEmpty());
    QVERIFY(empty.isEmpty());
    QCOMPARE(empty.caption(), u"&Добавить"_qs);
    if (refusal == AddRefusal::NoDish)
        QCOMPARE(onEmpty.text, u"Не загружена рецептура!"_qs);

    ReportBasket holding;
    holding.add(dish(), u"300"_qs);
    const BasketEntry before = holding.entry(1);
    QCOMPARE(holding.add(current, weight).refusal, refusal);
    QCOMPARE(holding.upperBound(), 1);
    QVERIFY(holding.entry(1) == before);
    QCOMPARE(holding.caption(), u"Добавить (1)"_qs);
}

QTEST_MAIN(TestRecipesBasket)
#include "test_recipes_basket.moc"
