#include "Composition.h"

#include <QtTest>

namespace {

// 10 g proteins, 5 g fats, 20 + 10,5 g carbohydrates for a yield of 150 g: 204,05 kcal.
QString dish(const QString& yield = u"150"_qs) {
    return u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ<Sc>"_qs + yield;
}

const QString kLine150 = u"Белки-10,0г, Жиры-5,0г, Углеводы-30,5г, Калорийность-204ккал"_qs;
const QString kLine300 = u"Белки-20,0г, Жиры-10,0г, Углеводы-61,0г, Калорийность-408ккал"_qs;

} // namespace

class TestRecipesComposition : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void calcKkal_data();
    void calcKkal();
    void line_data();
    void line();
    void refused_data();
    void refused();
    void weightBoxSettles_data();
    void weightBoxSettles();
};

void TestRecipesComposition::calcKkal_data() {
    QTest::addColumn<QString>("values");
    QTest::addColumn<bool>("rounding");
    QTest::addColumn<double>("kcal");

    QTest::newRow("unrounded") << u"10;5;20;10,5"_qs << false << 204.05;
    QTest::newRow("rounded down") << u"10;5;20;10,5"_qs << true << 204.0;
    QTest::newRow("scaled entry") << u"20;10;40;21"_qs << true << 408.0;
    QTest::newRow("half rounds up") << u"0;0,5;0;0"_qs << true << 5.0;
    QTest::newRow("half of a negative rounds away") << u"0;-0,5;0;0"_qs << true << -5.0;
    // 0,8 + 5,7 sums to a hair below 6,5 in binary; the "0" display rounds the 15-digit decimal
    // form to 7, and the report's rounded energy must agree with it.
    QTest::newRow("decimal half, binary below") << u"0,2;0;1,5;0"_qs << true << 7.0;
    QTest::newRow("coefficient per field") << u"1;0;0;0"_qs << false << 4.0;
    QTest::newRow("fats") << u"0;1;0;0"_qs << false << 9.0;
    QTest::newRow("first carbohydrates") << u"0;0;1;0"_qs << false << 3.8;
    QTest::newRow("second carbohydrates") << u"0;0;0;1"_qs << false << 4.1;
    QTest::newRow("further fields ignored") << u"10;5;20;10,5;999;x"_qs << false << 204.05;
}

void TestRecipesComposition::calcKkal() {
    QFETCH(QString, values);
    QFETCH(bool, rounding);
    QFETCH(double, kcal);
    QCOMPARE(Calc_Kkal(values.split(u';'), rounding), kcal);
}

void TestRecipesComposition::line_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("fromServer");
    QTest::addColumn<QString>("outText");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("caption");

    QTest::newRow("arrives with the box empty")
        << dish() << true << QString() << u"150"_qs << kLine150;
    QTest::newRow("arrives while the box holds 300")
        << dish() << true << u"300"_qs << u"150"_qs << kLine150;
    QTest::newRow("nested call finds the yield")
        << dish() << false << u"150"_qs << u"150"_qs << kLine150;
    QTest::newRow("300 typed") << dish() << false << u"300"_qs << u"300"_qs << kLine300;
    QTest::newRow("box emptied gets the yield back")
        << dish() << false << QString() << u"150"_qs << kLine150;
    QTest::newRow("yield 150/50, 100 typed: factor 0,5")
        << dish(u"150/50"_qs) << false << u"100"_qs << u"100"_qs
        << u"Белки-5,0г, Жиры-2,5г, Углеводы-15,3г, Калорийность-102ккал"_qs;
    QTest::newRow("backslash joins amounts too")
        << dish(u"150\\50"_qs) << false << u"100"_qs << u"100"_qs
        << u"Белки-5,0г, Жиры-2,5г, Углеводы-15,3г, Калорийность-102ккал"_qs;
    QTest::newRow("100/100 typed for 200: factor 1")
        << dish(u"200"_qs) << false << u"100/100"_qs << u"100/100"_qs << kLine150;
    QTest::newRow("decimal weight")
        << dish() << false << u"75,0"_qs << u"75,0"_qs
        << u"Белки-5,0г, Жиры-2,5г, Углеводы-15,3г, Калорийность-102ккал"_qs;
    QTest::newRow("further fields in both halves")
        << u"10<Sc>5<Sc>20<Sc>10,5<Sc>x<Str>Борщ<Sc>150<Sc>y<Str>z"_qs << false << u"300"_qs
        << u"300"_qs << kLine300;
    QTest::newRow("empty yield from the server: stored values")
        << dish(QString()) << true << u"300"_qs << QString() << kLine150;
    QTest::newRow("zero yield in the box from the server")
        << dish(u"0"_qs) << true << u"300"_qs << u"0"_qs << kLine150;
    QTest::newRow("zero yield, box holds it")
        << dish(u"0"_qs) << false << u"0"_qs << u"0"_qs << kLine150;
    QTest::newRow("zero weight") << dish() << false << u"0"_qs << u"0"_qs
                                 << u"Белки-0,0г, Жиры-0,0г, Углеводы-0,0г, Калорийность-0ккал"_qs;
}

void TestRecipesComposition::line() {
    QFETCH(QString, payload);
    QFETCH(bool, fromServer);
    QFETCH(QString, outText);
    QFETCH(QString, weight);
    QFETCH(QString, caption);

    const HSDishResult result = ComposeHSDish(payload, fromServer, outText);
    QCOMPARE(result.outcome, HSDishOutcome::Show);
    QCOMPARE(result.weight, weight);
    QCOMPARE(result.caption, caption);
}

void TestRecipesComposition::refused_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("fromServer");
    QTest::addColumn<QString>("outText");
    QTest::addColumn<HSDishOutcome>("outcome");

    const auto notLoaded = HSDishOutcome::NotLoaded;
    const auto loadError = HSDishOutcome::LoadError;
    const auto keep = HSDishOutcome::Keep;
    const QString huge(308, u'9'); // each part reads, their sum overflows a double

    QTest::newRow("empty, from the server") << QString() << true << QString() << notLoaded;
    QTest::newRow("empty, typing") << QString() << false << u"300"_qs << notLoaded;
    QTest::newRow("no <Str>") << u"10<Sc>5<Sc>20<Sc>10,5"_qs << true << QString() << loadError;
    QTest::newRow("three values") << u"10<Sc>5<Sc>20<Str>Борщ<Sc>150"_qs << true << QString()
                                  << loadError;
    QTest::newRow("value not a number")
        << u"10<Sc>мало<Sc>20<Sc>10,5<Str>Борщ<Sc>150"_qs << true << QString() << loadError;
    QTest::newRow("empty value") << u"10<Sc><Sc>20<Sc>10,5<Str>Борщ<Sc>150"_qs << true << QString()
                                 << loadError;
    QTest::newRow("decimal point in a value")
        << u"10<Sc>5<Sc>20<Sc>10.5<Str>Борщ<Sc>150"_qs << true << QString() << loadError;
    QTest::newRow("no yield field")
        << u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ"_qs << true << QString() << loadError;
    QTest::newRow("unreadable yield, from the server")
        << dish(u"много"_qs) << true << QString() << loadError;
    QTest::newRow("unreadable yield, typing")
        << dish(u"много"_qs) << false << u"100"_qs << loadError;
    QTest::newRow("weight unreadable") << dish() << false << u"1,2,3"_qs << keep;
    QTest::newRow("empty yield, weight typed") << dish(QString()) << false << u"100"_qs << keep;
    QTest::newRow("zero yield, weight typed") << dish(u"0/0"_qs) << false << u"100"_qs << keep;
    QTest::newRow("weight overflows") << dish() << false << huge + u'/' + huge << keep;
}

void TestRecipesComposition::refused() {
    QFETCH(QString, payload);
    QFETCH(bool, fromServer);
    QFETCH(QString, outText);
    QFETCH(HSDishOutcome, outcome);

    const HSDishResult result = ComposeHSDish(payload, fromServer, outText);
    QCOMPARE(result.outcome, outcome);
    QVERIFY(result.caption.isEmpty());
}

// The window writes tOut only when its text changes, and every write runs the box's change
// handler, which composes again with fromServer clear. That nesting must settle after one
// write, with the same line from the inner and the outer call.
void TestRecipesComposition::weightBoxSettles_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("fromServer");
    QTest::addColumn<QString>("boxBefore");
    QTest::addColumn<int>("writes");
    QTest::addColumn<QString>("boxAfter");

    QTest::newRow("new dish over 300") << dish() << true << u"300"_qs << 1 << u"150"_qs;
    QTest::newRow("new dish, box already at its yield")
        << dish() << true << u"150"_qs << 0 << u"150"_qs;
    QTest::newRow("box emptied") << dish() << false << QString() << 1 << u"150"_qs;
    QTest::newRow("new dish of zero yield over 300")
        << dish(u"0"_qs) << true << u"300"_qs << 1 << u"0"_qs;
    QTest::newRow("typing") << dish() << false << u"300"_qs << 0 << u"300"_qs;
}

void TestRecipesComposition::weightBoxSettles() {
    QFETCH(QString, payload);
    QFETCH(bool, fromServer);
    QFETCH(QString, boxBefore);
    QFETCH(int, writes);
    QFETCH(QString, boxAfter);

    QString box = boxBefore;
    QStringList captions;
    int written = 0;
    std::function<void(bool)> compose = [&](bool server) {
        QVERIFY(written < 5);
        const HSDishResult r = ComposeHSDish(payload, server, box);
        QCOMPARE(r.outcome, HSDishOutcome::Show);
        if (box != r.weight) {
            box = r.weight;
            ++written;
            compose(false);
        }
        captions.append(r.caption);
    };
    compose(fromServer);

    QCOMPARE(written, writes);
    QCOMPARE(box, boxAfter);
    QCOMPARE(captions.size(), writes + 1);
    QCOMPARE(captions.last(), captions.first());
}

QTEST_MAIN(TestRecipesComposition)
#include "test_recipes_composition.moc"
