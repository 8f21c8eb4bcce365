#include "Composition.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// 10 g proteins, 5 g fats, 20 + 10,5 g carbohydrates for a yield of 150 g: 204,05 kcal.
QString dish(const QString& yield = u"150"_s)
{
    return u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ<Sc>"_s + yield;
}

// The caption adds the two carbohydrate amounts, 20 + 10,5 = 30,5, and shows grams with one
// decimal and a comma, but the energy as a whole number.
const QString kLine150 = u"Белки-10,0г, Жиры-5,0г, Углеводы-30,5г, Калорийность-204ккал"_s;
const QString kLine300 = u"Белки-20,0г, Жиры-10,0г, Углеводы-61,0г, Калорийность-408ккал"_s;

} // namespace

// A test data column and QFETCH need the state to be a meta-type; the macro has to stand at global
// scope.
Q_DECLARE_METATYPE(CurrentDish::State)

class TestRecipesComposition : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void energy_data();
    void energy();
    void read_data();
    void read();
    void readsLongHalves();
    void line_data();
    void line();
    void refused_data();
    void refused();
    void weightBoxSettles_data();
    void weightBoxSettles();
};

void TestRecipesComposition::energy_data()
{
    QTest::addColumn<double>("protein");
    QTest::addColumn<double>("fat");
    QTest::addColumn<double>("carbs38");
    QTest::addColumn<double>("carbs41");
    QTest::addColumn<double>("kcal");
    QTest::addColumn<double>("rounded");

    // 4 × 10 + 9 × 5 + 3,8 × 20 + 4,1 × 10,5 = 40 + 45 + 76 + 43,05 = 204,05.
    QTest::newRow("the dish") << 10.0 << 5.0 << 20.0 << 10.5 << 204.05 << 204.0;
    QTest::newRow("scaled entry") << 20.0 << 10.0 << 40.0 << 21.0 << 408.1 << 408.0;
    // 9 × 0,5 = 4,5 goes to 5, where rounding halves to even would give 4.
    QTest::newRow("half rounds up") << 0.0 << 0.5 << 0.0 << 0.0 << 4.5 << 5.0;
    QTest::newRow("half of a negative rounds away") << 0.0 << -0.5 << 0.0 << 0.0 << -4.5 << -5.0;
    // 0,8 + 5,7 sums to a hair below 6,5 in binary; the "0" display rounds the 15-digit decimal
    // form to 7, and the report's rounded energy must agree with it.
    QTest::newRow("decimal half, binary below") << 0.2 << 0.0 << 1.5 << 0.0 << 0.8 + 5.7 << 7.0;
    // One gram at a time isolates each factor. Both carbohydrate factors round to 4, so only the
    // unrounded column would show them swapped.
    QTest::newRow("proteins") << 1.0 << 0.0 << 0.0 << 0.0 << 4.0 << 4.0;
    QTest::newRow("fats") << 0.0 << 1.0 << 0.0 << 0.0 << 9.0 << 9.0;
    QTest::newRow("first carbohydrates") << 0.0 << 0.0 << 1.0 << 0.0 << 3.8 << 4.0;
    QTest::newRow("second carbohydrates") << 0.0 << 0.0 << 0.0 << 1.0 << 4.1 << 4.0;
}

void TestRecipesComposition::energy()
{
    QFETCH(double, protein);
    QFETCH(double, fat);
    QFETCH(double, carbs38);
    QFETCH(double, carbs41);
    QFETCH(double, kcal);
    QFETCH(double, rounded);

    const double energy = energyKcal(Nutrients{protein, fat, carbs38, carbs41});
    QCOMPARE(energy, kcal);
    // Rounds the computed energy, not the column's value, so the binary sum that energyKcal()
    // really produces is what gets tested. QCOMPARE above allows doubles a tiny relative
    // difference.
    QCOMPARE(roundedKcal(energy), rounded);
}

// What a composition message gives, read once: the state, and for a loaded dish its name, yield
// and the four values.
void TestRecipesComposition::read_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<CurrentDish::State>("state");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("yield");
    // The yield is kept twice: as the text received, which goes into the weight box, and as the
    // summed amount used for scaling.
    QTest::addColumn<double>("yieldAmount");
    QTest::addColumn<QList<double>>("values");

    using S = CurrentDish::State;
    const QList<double> borsch{10, 5, 20, 10.5};
    QTest::newRow("the dish") << dish() << S::Loaded << u"Борщ"_s << u"150"_s << 150.0 << borsch;
    QTest::newRow("further fields and a third half ignored")
        << u"10<Sc>5<Sc>20<Sc>10,5<Sc>999<Sc>x<Str>Борщ<Sc>150<Sc>y<Str>z<Sc>1"_s << S::Loaded
        << u"Борщ"_s << u"150"_s << 150.0 << borsch;
    QTest::newRow("yield of two amounts")
        << dish(u"150/50"_s) << S::Loaded << u"Борщ"_s << u"150/50"_s << 200.0 << borsch;
    QTest::newRow("backslash joins amounts too")
        << dish(u"150\\50"_s) << S::Loaded << u"Борщ"_s << u"150\\50"_s << 200.0 << borsch;
    // A yield field that is present but empty still loads the dish, with an amount of zero; a
    // missing field makes it malformed, see the rows below.
    QTest::newRow("empty yield reads as zero")
        << dish(QString()) << S::Loaded << u"Борщ"_s << QString() << 0.0 << borsch;
    // Blanks around a number don't stop it being read, but the yield text keeps them: " 150 " has
    // the amount 150.
    QTest::newRow("empty name, blanks kept")
        << u" 1 <Sc>2<Sc>3<Sc>4<Str><Sc> 150 "_s << S::Loaded << QString() << u" 150 "_s << 150.0
        << QList<double>{1, 2, 3, 4};
    // An empty payload means no dish, a state apart from a malformed one.
    QTest::newRow("empty") << QString() << S::None << QString() << QString() << 0.0
                           << QList<double>{0, 0, 0, 0};

    const QList<double> none{0, 0, 0, 0};
    // A malformed payload must leave the name, yield and values at their empty defaults, even
    // where some of its parts could be read.
    const auto malformed = [&](const char* row, const QString& payload) {
        QTest::newRow(row) << payload << S::Malformed << QString() << QString() << 0.0 << none;
    };
    malformed("no <Str>", u"10<Sc>5<Sc>20<Sc>10,5"_s);
    malformed("three values", u"10<Sc>5<Sc>20<Str>Борщ<Sc>150"_s);
    malformed("value not a number", u"10<Sc>мало<Sc>20<Sc>10,5<Str>Борщ<Sc>150"_s);
    malformed("empty value", u"10<Sc><Sc>20<Sc>10,5<Str>Борщ<Sc>150"_s);
    // The four values accept a comma only, unlike a typed weight, where the basket tests have 75.0
    // read as 75.
    malformed("decimal point in a value", u"10<Sc>5<Sc>20<Sc>10.5<Str>Борщ<Sc>150"_s);
    malformed("no yield field", u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ"_s);
    // The second half exists but is empty, so it has no yield field either.
    malformed("empty description", u"10<Sc>5<Sc>20<Sc>10,5<Str>"_s);
    malformed("unreadable yield", dish(u"много"_s));
    // The small-letter tag doesn't split, so the first half has three fields, "10<sc>5", "20" and
    // "10,5", instead of four values.
    malformed("separators are case-sensitive", u"10<sc>5<Sc>20<Sc>10,5<Str>Борщ<Sc>150"_s);
}

void TestRecipesComposition::read()
{
    QFETCH(QString, payload);
    QFETCH(CurrentDish::State, state);
    QFETCH(QString, name);
    QFETCH(QString, yield);
    QFETCH(double, yieldAmount);
    QFETCH(QList<double>, values);

    const CurrentDish current = readComposition(payload);
    QCOMPARE(current.state, state);
    QCOMPARE(current.dish.name, name);
    QCOMPARE(current.dish.yield, yield);
    QCOMPARE(current.dish.yieldAmount, yieldAmount);
    const Nutrients& n = current.dish.nutrients;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QList<double>{n.protein, n.fat, n.carbs38, n.carbs41}), values);
}

// 200,000 further fields in each half: the four values, the name and the yield are still found.
void TestRecipesComposition::readsLongHalves()
{
    constexpr int kFields = 200000;
    QStringList values{u"10"_s, u"5"_s, u"20"_s, u"10,5"_s};
    QStringList description{u"Борщ"_s, u"150"_s};
    // The filler goes after the needed fields, which are found by position: the first four values,
    // then the name and the yield.
    for (int i = 0; i < kFields; ++i) {
        values.append(QString::number(i));
        description.append(u"поле "_s + QString::number(i));
    }
    const QString payload = values.join(u"<Sc>"_s) + u"<Str>"_s + description.join(u"<Sc>"_s);

    const CurrentDish current = readComposition(payload);
    QCOMPARE(current.state, CurrentDish::State::Loaded);
    QCOMPARE(current.dish.name, u"Борщ"_s);
    QCOMPARE(current.dish.yield, u"150"_s);
    QCOMPARE(current.dish.nutrients.carbs41, 10.5);
    QCOMPARE(compositionLine(current, false, u"300"_s).caption, kLine300);
}

void TestRecipesComposition::line_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("fromServer");
    QTest::addColumn<QString>("outText");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("caption");

    QTest::newRow("arrives with the box empty")
        << dish() << true << QString() << u"150"_s << kLine150;
    // A dish fresh from the server ignores what the box holds: the weight becomes the dish's own
    // yield and the values show unscaled.
    QTest::newRow("arrives while the box holds 300")
        << dish() << true << u"300"_s << u"150"_s << kLine150;
    // After the window writes the yield into the box, its change handler composes again with the
    // flag clear; the factor 150 / 150 = 1 gives the same line.
    QTest::newRow("nested call finds the yield")
        << dish() << false << u"150"_s << u"150"_s << kLine150;
    QTest::newRow("300 typed") << dish() << false << u"300"_s << u"300"_s << kLine300;
    QTest::newRow("box emptied gets the yield back")
        << dish() << false << QString() << u"150"_s << kLine150;
    // 100 / (150 + 50) = 0,5. Carbohydrates come to 15,25, shown as 15,3, and the energy to
    // 102,025, shown as 102.
    QTest::newRow("yield 150/50, 100 typed: factor 0,5")
        << dish(u"150/50"_s) << false << u"100"_s << u"100"_s
        << u"Белки-5,0г, Жиры-2,5г, Углеводы-15,3г, Калорийность-102ккал"_s;
    QTest::newRow("backslash joins amounts too")
        << dish(u"150\\50"_s) << false << u"100"_s << u"100"_s
        << u"Белки-5,0г, Жиры-2,5г, Углеводы-15,3г, Калорийность-102ккал"_s;
    // The typed amounts are summed only for the factor, 200 / 200; the box text stays "100/100".
    QTest::newRow("100/100 typed for 200: factor 1")
        << dish(u"200"_s) << false << u"100/100"_s << u"100/100"_s << kLine150;
    QTest::newRow("decimal weight")
        << dish() << false << u"75,0"_s << u"75,0"_s
        << u"Белки-5,0г, Жиры-2,5г, Углеводы-15,3г, Калорийность-102ккал"_s;
    QTest::newRow("further fields in both halves")
        << u"10<Sc>5<Sc>20<Sc>10,5<Sc>x<Str>Борщ<Sc>150<Sc>y<Str>z"_s << false << u"300"_s
        << u"300"_s << kLine300;
    // Without a yield there is nothing to scale by, so the stored values are shown and the box is
    // emptied, although it held 300.
    QTest::newRow("empty yield from the server: stored values")
        << dish(QString()) << true << u"300"_s << QString() << kLine150;
    QTest::newRow("zero yield in the box from the server")
        << dish(u"0"_s) << true << u"300"_s << u"0"_s << kLine150;
    // This is the repeat call after the row above has put "0" in the box. It must show the same
    // line; otherwise the zero-yield case in weightBoxSettles_data() would fail.
    QTest::newRow("zero yield, box holds it")
        << dish(u"0"_s) << false << u"0"_s << u"0"_s << kLine150;
    // A zero weight against a real yield is an ordinary factor of 0, unlike a zero yield, which
    // leaves the values unscaled.
    QTest::newRow("zero weight") << dish() << false << u"0"_s << u"0"_s
                                 << u"Белки-0,0г, Жиры-0,0г, Углеводы-0,0г, Калорийность-0ккал"_s;
}

void TestRecipesComposition::line()
{
    QFETCH(QString, payload);
    QFETCH(bool, fromServer);
    QFETCH(QString, outText);
    QFETCH(QString, weight);
    QFETCH(QString, caption);

    const CompositionLine result = compositionLine(readComposition(payload), fromServer, outText);
    QCOMPARE(result.outcome, LineOutcome::Show);
    QCOMPARE(result.weight, weight);
    QCOMPARE(result.caption, caption);
}

void TestRecipesComposition::refused_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("fromServer");
    QTest::addColumn<QString>("outText");
    QTest::addColumn<LineOutcome>("outcome");

    const auto notLoaded = LineOutcome::NotLoaded;
    const auto loadError = LineOutcome::LoadError;
    // Expected when the dish itself reads but the typed weight can't scale it. An empty payload
    // gives NotLoaded and a malformed one LoadError, whichever way the call came.
    const auto keep = LineOutcome::Keep;
    const QString huge(308, u'9'); // each part reads, their sum overflows a double

    QTest::newRow("empty, from the server") << QString() << true << QString() << notLoaded;
    QTest::newRow("empty, typing") << QString() << false << u"300"_s << notLoaded;
    QTest::newRow("no <Str>") << u"10<Sc>5<Sc>20<Sc>10,5"_s << true << QString() << loadError;
    QTest::newRow("three values") << u"10<Sc>5<Sc>20<Str>Борщ<Sc>150"_s << true << QString()
                                  << loadError;
    QTest::newRow("value not a number")
        << u"10<Sc>мало<Sc>20<Sc>10,5<Str>Борщ<Sc>150"_s << true << QString() << loadError;
    QTest::newRow("empty value") << u"10<Sc><Sc>20<Sc>10,5<Str>Борщ<Sc>150"_s << true << QString()
                                 << loadError;
    QTest::newRow("decimal point in a value")
        << u"10<Sc>5<Sc>20<Sc>10.5<Str>Борщ<Sc>150"_s << true << QString() << loadError;
    QTest::newRow("no yield field")
        << u"10<Sc>5<Sc>20<Sc>10,5<Str>Борщ"_s << true << QString() << loadError;
    QTest::newRow("unreadable yield, from the server")
        << dish(u"много"_s) << true << QString() << loadError;
    QTest::newRow("unreadable yield, typing") << dish(u"много"_s) << false << u"100"_s << loadError;
    QTest::newRow("weight unreadable") << dish() << false << u"1,2,3"_s << keep;
    // A zero or empty yield is shown for a dish from the server or a box holding zero, but a real
    // weight such as 100 has no factor to give.
    QTest::newRow("empty yield, weight typed") << dish(QString()) << false << u"100"_s << keep;
    QTest::newRow("zero yield, weight typed") << dish(u"0/0"_s) << false << u"100"_s << keep;
    // Two numbers just under 1e308 add up to nearly 2e308, above a double's limit of about
    // 1.8e308.
    QTest::newRow("weight overflows") << dish() << false << huge + u'/' + huge << keep;
}

void TestRecipesComposition::refused()
{
    QFETCH(QString, payload);
    QFETCH(bool, fromServer);
    QFETCH(QString, outText);
    QFETCH(LineOutcome, outcome);

    const CompositionLine result = compositionLine(readComposition(payload), fromServer, outText);
    QCOMPARE(result.outcome, outcome);
    QVERIFY(result.caption.isEmpty());
}

// The window writes tOut only when its text changes, and every write runs the box's change
// handler, which composes again with fromServer clear. That nesting must settle after one
// write, with the same line from the inner and the outer call.
void TestRecipesComposition::weightBoxSettles_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("fromServer");
    QTest::addColumn<QString>("boxBefore");
    QTest::addColumn<int>("writes");
    QTest::addColumn<QString>("boxAfter");

    // The outer call returns 150 for a box holding 300, so it writes once; the nested call finds
    // 150 already there and stops.
    QTest::newRow("new dish over 300") << dish() << true << u"300"_s << 1 << u"150"_s;
    QTest::newRow("new dish, box already at its yield")
        << dish() << true << u"150"_s << 0 << u"150"_s;
    QTest::newRow("box emptied") << dish() << false << QString() << 1 << u"150"_s;
    QTest::newRow("new dish of zero yield over 300")
        << dish(u"0"_s) << true << u"300"_s << 1 << u"0"_s;
    QTest::newRow("typing") << dish() << false << u"300"_s << 0 << u"300"_s;
}

void TestRecipesComposition::weightBoxSettles()
{
    QFETCH(QString, payload);
    QFETCH(bool, fromServer);
    QFETCH(QString, boxBefore);
    QFETCH(int, writes);
    QFETCH(QString, boxAfter);

    const CurrentDish current = readComposition(payload);
    QString box = boxBefore;
    QStringList captions;
    int written = 0;
    // The function calls itself by name, which a lambda held in an auto variable could not do.
    std::function<void(bool)> compose = [&](bool server) {
        // Ends a recursion that doesn't settle: on failure the macro returns from this lambda
        // before another nested call.
        QVERIFY(written < 5);
        const CompositionLine r = compositionLine(current, server, box);
        QCOMPARE(r.outcome, LineOutcome::Show);
        if (box != r.weight) {
            // The box must change before the nested call, which reads it; with the old text each
            // level would write again.
            box = r.weight;
            ++written;
            compose(false);
        }
        // The nested call finishes first, so the innermost caption comes first in the list and the
        // outer call's comes last.
        captions.append(r.caption);
    };
    compose(fromServer);

    QCOMPARE(written, writes);
    QCOMPARE(box, boxAfter);
    // Each write causes exactly one further call, and each call adds one caption.
    QCOMPARE(captions.size(), writes + 1);
    QCOMPARE(captions.last(), captions.first());
}

QTEST_MAIN(TestRecipesComposition)
#include "test_recipes_composition.moc"
