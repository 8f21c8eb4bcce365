/*
 * Pins down the number and date formats: a decimal comma, no grouping of digits, and dates with
 * Russian month names. Reading gives an optional that is empty for any text refused, and
 * isNumeric() must agree with it in each row. The two number formatters differ in rounding:
 * formatFixed() keeps a given count of decimals, while formatGeneral() keeps up to 15 significant
 * digits and may turn to an exponent. Both give an empty text for infinity and NaN.
 */
#include "Regional.h"

#include <QTest>

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

using Number = std::optional<double>;
// Makes the optional usable as a column type in readNumber_data().
Q_DECLARE_METATYPE(Number)

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

// The tests run under LANG=C: every comma below proves the rules ignore the machine's locale.
class TestRegional : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readNumber_data();
    void readNumber();
    void formatFixed_data();
    void formatFixed();
    void formatGeneral_data();
    void formatGeneral();
    void longDate_data();
    void longDate();
};

void TestRegional::readNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Number>("value");

    QTest::newRow("decimal comma") << u"12,5"_s << Number(12.5);
    QTest::newRow("blanks around and sign") << u"  -3,25 "_s << Number(-3.25);
    QTest::newRow("tab and no-break space") << u"\t4\u00A0"_s << Number(4);
    QTest::newRow("plus sign") << u"+7"_s << Number(7);
    // A leading zero does not switch to octal, where 8 would not even be a digit.
    QTest::newRow("leading zero") << u"018"_s << Number(18);
    // Digits may be missing on one side of the comma but not on both: a comma alone is refused
    // further down.
    QTest::newRow("no integer digits") << u",5"_s << Number(0.5);
    QTest::newRow("no fraction digits") << u"5,"_s << Number(5);
    QTest::newRow("exponent") << u"1,5E+3"_s << Number(1500);
    QTest::newRow("small exponent") << u"2e-2"_s << Number(0.02);

    QTest::newRow("empty") << u""_s << Number();
    QTest::newRow("blanks only") << u"   "_s << Number();
    QTest::newRow("nan") << u"nan"_s << Number();
    QTest::newRow("inf") << u"inf"_s << Number();
    QTest::newRow("-inf") << u"-inf"_s << Number();
    QTest::newRow("decimal point") << u"1.5"_s << Number();
    QTest::newRow("two commas") << u"1,2,3"_s << Number();
    QTest::newRow("letters") << u"abc"_s << Number();
    QTest::newRow("blank between digits") << u" 1 2"_s << Number();
    QTest::newRow("unit after the number") << u"150г"_s << Number();
    QTest::newRow("sign alone") << u"-"_s << Number();
    QTest::newRow("comma alone") << u","_s << Number();
    QTest::newRow("exponent without digits") << u"1e"_s << Number();
    QTest::newRow("exponent without mantissa") << u"e5"_s << Number();
    QTest::newRow("hexadecimal") << u"0x10"_s << Number();
    // The largest double is about 1.8e308. A number beyond it is refused, not turned into
    // infinity.
    QTest::newRow("overflow") << u"1e400"_s << Number();
}

void TestRegional::readNumber()
{
    QFETCH(QString, text);
    QFETCH(Number, value);
    // The optionals are compared exactly, so 2e-2 has to give the very double that the literal
    // 0.02 stands for.
    QCOMPARE(regional::readNumber(text), value);
    QCOMPARE(regional::isNumeric(text), value.has_value());
}

void TestRegional::formatFixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    QTest::newRow("one decimal") << 12.345 << 1 << u"12,3"_s;
    QTest::newRow("whole") << 204.05 << 0 << u"204"_s;
    QTest::newRow("half up to one decimal") << 0.05 << 1 << u"0,1"_s;
    // Halves move away from zero. Rounding to the even neighbour would give -2 here and 2 in the
    // next row.
    QTest::newRow("negative half away from zero") << -2.5 << 0 << u"-3"_s;
    QTest::newRow("positive half away from zero") << 2.5 << 0 << u"3"_s;
    QTest::newRow("no grouping") << 1234567.0 << 0 << u"1234567"_s;
    QTest::newRow("no grouping with decimal") << 1234567.89 << 1 << u"1234567,9"_s;
    // Halves that binary doubles hold slightly low still round up, as their decimal form shows.
    QTest::newRow("0,15") << 0.15 << 1 << u"0,2"_s;
    QTest::newRow("1,45") << 1.45 << 1 << u"1,5"_s;
    QTest::newRow("sum 0,1 + 0,2") << 0.1 + 0.2 << 1 << u"0,3"_s;
    QTest::newRow("carry into a new digit") << 9.96 << 1 << u"10,0"_s;
    QTest::newRow("carry whole") << 99.5 << 0 << u"100"_s;
    QTest::newRow("zero with decimal") << 0.0 << 1 << u"0,0"_s;
    QTest::newRow("zero whole") << 0.0 << 0 << u"0"_s;
    QTest::newRow("tiny") << 0.004 << 1 << u"0,0"_s;
    // Rounding has to happen in one step: going by way of 0.45 and 0.5 would end at 1.
    QTest::newRow("just under a half") << 0.449 << 0 << u"0"_s;
    QTest::newRow("a half") << 0.5 << 0 << u"1"_s;
    // Larger than a 64-bit integer can hold, so the digits cannot be made through such a type.
    QTest::newRow("large") << 1e20 << 0 << u"100000000000000000000"_s;
    // 350 / 2800 * 100 is exactly 12.5, a half that goes up to 13.
    QTest::newRow("share of a daily need") << 350.0 / 2800 * 100 << 0 << u"13"_s;
    QTest::newRow("infinity is not shown") << kInf << 0 << QString();
    QTest::newRow("nan is not shown") << kNaN << 1 << QString();
}

void TestRegional::formatFixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(regional::formatFixed(value, decimals), text);
}

void TestRegional::formatGeneral_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // The value is 8.333 and so on, and 15 significant digits leave 14 after the comma.
    QTest::newRow("15 significant digits") << 10.0 * 125 / 150 << u"8,33333333333333"_s;
    QTest::newRow("20") << 20.0 << u"20"_s;
    QTest::newRow("21") << 21.0 << u"21"_s;
    QTest::newRow("0,5") << 0.5 << u"0,5"_s;
    QTest::newRow("-0,5") << -0.5 << u"-0,5"_s;
    QTest::newRow("12,5") << 12.5 << u"12,5"_s;
    QTest::newRow("zero") << 0.0 << u"0"_s;
    // The sign of a negative zero is dropped.
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
    // The zero before the comma is not a significant digit, so 15 digits follow it, the last one
    // rounded up.
    QTest::newRow("two thirds rounds") << 2.0 / 3 << u"0,666666666666667"_s;
    // The sum is about 0.30000000000000004. At 15 digits the excess disappears, and trailing zeros
    // are not written.
    QTest::newRow("sum 0,1 + 0,2") << 0.1 + 0.2 << u"0,3"_s;
    QTest::newRow("no grouping") << 1234567.125 << u"1234567,125"_s;
    QTest::newRow("largest plain") << 123456789012345.0 << u"123456789012345"_s;
    // 1e15 needs 16 digits, one more than the row above, so the exponent form begins here. The
    // exponent has a sign and at least two digits.
    QTest::newRow("exponent above 15 digits") << 1e15 << u"1E+15"_s;
    QTest::newRow("exponent with fraction") << 1.5e16 << u"1,5E+16"_s;
    // The lower edge of the plain form: 0.0001 is written out, and a tenth of it already takes an
    // exponent.
    QTest::newRow("smallest plain") << 0.0001 << u"0,0001"_s;
    QTest::newRow("small exponent") << 0.00001 << u"1E-05"_s;
    QTest::newRow("infinity is not shown") << kInf << QString();
    QTest::newRow("nan is not shown") << kNaN << QString();
}

void TestRegional::formatGeneral()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(regional::formatGeneral(value), text);
}

void TestRegional::longDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");

    // The month stands in the genitive case, as a Russian date requires, and the day has no
    // leading zero.
    QTest::newRow("December") << QDate(2026, 12, 22) << u"22 декабря 2026 г."_s;
    QTest::newRow("January, one-digit day") << QDate(2027, 1, 1) << u"1 января 2027 г."_s;
    QTest::newRow("May") << QDate(2026, 5, 9) << u"9 мая 2026 г."_s;
}

void TestRegional::longDate()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(regional::longDate(date), text);
}

// The Q_OBJECT class is defined in this .cpp, so its moc output is included below, where the class
// is already known.
QTEST_MAIN(TestRegional)
#include "test_regional.moc"
