#include "ReportBasket.h"

#include <QtTest>

namespace {

QString dish(const QString& yield = u"150"_qs) {
    return u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ<Sc>"_qs + yield;
}

} // namespace

class TestRecipesBasket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storedEntry_data();
    void storedEntry();
    void accessors();
    void defaults_data();
    void defaults();
    void lifecycle();
    void full();
    void refusals_data();
    void refusals();
};

void TestRecipesBasket::storedEntry_data() {
    QTest::addColumn<QString>("curDish");
    QTest::addColumn<QString>("outText");
    QTest::addColumn<QString>("entry");

    QTest::newRow("doubled") << dish() << u"300"_qs << u"20<Sc>10<Sc>40<Sc>21<Str>Борщ<Sc>300"_qs;
    QTest::newRow("fifteen significant digits")
        << dish() << u"125"_qs
        << u"8,33333333333333<Sc>4,16666666666667<Sc>16,6666666666667<Sc>8,75<Str>Борщ<Sc>125"_qs;
    QTest::newRow("amounts on both sides") << dish(u"150/50"_qs) << u"100/50"_qs
                                           << u"7,5<Sc>3,75<Sc>15<Sc>7,875<Str>Борщ<Sc>100/50"_qs;
    QTest::newRow("zero yield kept in the box: unscaled")
        << dish(u"0"_qs) << u"0"_qs << u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ<Sc>0"_qs;
    QTest::newRow("weight as typed, point read as comma")
        << dish() << u"75.0"_qs << u"5<Sc>2,5<Sc>10<Sc>5,25<Str>Борщ<Sc>75.0"_qs;
    QTest::newRow("further fields: numbers scaled, others kept, third half dropped")
        << u"10<Sc>5<Sc>20<Sc>10,5<Sc><Sc>нет<Sc>3<Str>Борщ<Sc>150<Sc>доп<Str>хвост"_qs << u"300"_qs
        << u"20<Sc>10<Sc>40<Sc>21<Sc><Sc>нет<Sc>6<Str>Борщ<Sc>300<Sc>доп"_qs;
}

void TestRecipesBasket::storedEntry() {
    QFETCH(QString, curDish);
    QFETCH(QString, outText);
    QFETCH(QString, entry);

    ReportBasket basket;
    QVERIFY(basket.add(curDish, outText).added());
    QCOMPARE(basket.entry(1), entry);
}

void TestRecipesBasket::accessors() {
    ReportBasket basket;
    basket.add(dish(), u"300"_qs);
    basket.add(u"1<Sc>2<Sc>3<Sc>4<Str>Щи<Sc>200"_qs, u"100/100"_qs);

    QCOMPARE(basket.GetRepName(1), u"Борщ"_qs);
    QCOMPARE(basket.GetRepKkal(1), 408.0); // 408,1 rounded
    QCOMPARE(basket.GetRepProtein(1), 20.0);
    QCOMPARE(basket.GetRepFat(1), 10.0);
    QCOMPARE(basket.GetRepCarb1(1), 40.0);
    QCOMPARE(basket.GetRepCarb2(1), 21.0);
    QCOMPARE(basket.GetRepOut(1), u"300"_qs);

    QCOMPARE(basket.GetRepName(2), u"Щи"_qs);
    QCOMPARE(basket.GetRepKkal(2), 50.0); // 18 + 4 + 11,4 + 16,4 = 49,8
    QCOMPARE(basket.GetRepCarb2(2), 4.0);
    QCOMPARE(basket.GetRepOut(2), u"100/100"_qs);

    ReportBasket fine;
    fine.add(dish(), u"125"_qs);
    QCOMPARE(fine.GetRepProtein(1), 10.0 * 125 / 150);
}

void TestRecipesBasket::defaults_data() {
    QTest::addColumn<int>("dishes");
    QTest::addColumn<int>("index");

    QTest::newRow("empty basket, slot 1") << 0 << 1;
    QTest::newRow("above the upper bound") << 1 << 2;
    QTest::newRow("index 0") << 1 << 0;
    QTest::newRow("after clear") << -1 << 1;
}

void TestRecipesBasket::defaults() {
    QFETCH(int, dishes);
    QFETCH(int, index);

    ReportBasket basket;
    for (int i = 0; i < std::abs(dishes); ++i)
        basket.add(dish(), u"300"_qs);
    if (dishes < 0)
        basket.clear();

    QCOMPARE(basket.GetRepName(index), QString());
    QCOMPARE(basket.GetRepKkal(index), 0.0);
    QCOMPARE(basket.GetRepProtein(index), 0.0);
    QCOMPARE(basket.GetRepFat(index), 0.0);
    QCOMPARE(basket.GetRepCarb1(index), 0.0);
    QCOMPARE(basket.GetRepCarb2(index), 0.0);
    QCOMPARE(basket.GetRepOut(index), u"0"_qs);
}

void TestRecipesBasket::lifecycle() {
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
    QCOMPARE(basket.entry(2), basket.entry(1));
    QCOMPARE(basket.caption(), u"Добавить (2)"_qs);

    QCOMPARE(basket.clear(), u"Добавить"_qs);
    QCOMPARE(basket.caption(), u"Добавить"_qs);
    QVERIFY(basket.isEmpty());
    QCOMPARE(basket.upperBound(), 1);

    QCOMPARE(basket.add(dish(), u"125"_qs).caption, u"Добавить (1)"_qs);
    QCOMPARE(basket.GetRepOut(1), u"125"_qs);

    basket.reset();
    QVERIFY(basket.isEmpty());
    QCOMPARE(basket.caption(), u"&Добавить"_qs);
}

void TestRecipesBasket::full() {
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
    QCOMPARE(basket.GetRepOut(25), u"25"_qs);
}

// A refused add leaves the basket's shape and caption alone, whether it is empty or not.
void TestRecipesBasket::refusals_data() {
    QTest::addColumn<QString>("curDish");
    QTest::addColumn<QString>("outText");
    QTest::addColumn<AddRefusal>("refusal");

    const QString huge(308, u'9'); // reads, but ten times it does not fit a double
    QTest::newRow("no dish") << QString() << u"300"_qs << AddRefusal::NoDish;
    QTest::newRow("no <Str>") << u"10<Sc>5<Sc>20<Sc>10,5"_qs << u"300"_qs << AddRefusal::Malformed;
    QTest::newRow("no yield field")
        << u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ"_qs << u"300"_qs << AddRefusal::Malformed;
    QTest::newRow("three values") << u"10<Sc>5<Sc>20<Str>Борщ<Sc>150"_qs << u"300"_qs
                                  << AddRefusal::Malformed;
    QTest::newRow("value not a number")
        << u"10<Sc>мало<Sc>20<Sc>10,5<Str>Борщ<Sc>150"_qs << u"300"_qs << AddRefusal::Malformed;
    QTest::newRow("unreadable yield") << dish(u"много"_qs) << u"300"_qs << AddRefusal::Malformed;
    QTest::newRow("unreadable weight") << dish() << u"1,2,3"_qs << AddRefusal::WeightUnreadable;
    QTest::newRow("scaled value overflows") << dish() << huge << AddRefusal::WeightUnreadable;
    QTest::newRow("empty yield") << dish(QString()) << u"300"_qs << AddRefusal::ZeroYield;
    QTest::newRow("zero yield") << dish(u"0/0"_qs) << u"300"_qs << AddRefusal::ZeroYield;
}

void TestRecipesBasket::refusals() {
    QFETCH(QString, curDish);
    QFETCH(QString, outText);
    QFETCH(AddRefusal, refusal);

    ReportBasket empty;
    const AddResult onEmpty = empty.add(curDish, outText);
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
    const QString before = holding.entry(1);
    QCOMPARE(holding.add(curDish, outText).refusal, refusal);
    QCOMPARE(holding.upperBound(), 1);
    QCOMPARE(holding.entry(1), before);
    QCOMPARE(holding.caption(), u"Добавить (1)"_qs);
}

QTEST_MAIN(TestRecipesBasket)
#include "test_recipes_basket.moc"
