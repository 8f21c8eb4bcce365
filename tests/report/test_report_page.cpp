/*
 * Draws report pages from fixture dishes, records the texts painted, and checks their wording,
 * fonts and places against positions worked out here. A shared header builder supplies the
 * expected top block and passes back where the first dish row begins; the row checks count down
 * from there in body line heights. Two tests compare the whole text list in drawing order, while
 * others pick texts by position or test pairs of rectangles for overlap. Positions are compared as
 * exact numbers, so expected tops must be summed from the same line heights as the page's.
 */
#include "PageRecorder.h"
#include "ReportFixtures.h"
#include "ReportPage.h"

#include <QMap>
#include <QtTest>

using namespace Qt::StringLiterals;

// Makes the dish type known to Qt's meta-type system, which QTest uses to store and fetch the
// QList<BasketEntry> columns below.
Q_DECLARE_METATYPE(BasketEntry)

using Cells = QMap<int, QString>; // x -> text of one row

namespace {

// Fixed so that the pages do not depend on the clock; the header's expected text spells out this
// same day, so the two must change together.
const QDate kToday(2026, 12, 22);

QString spaces(int n)
{
    return QString(n, u' ');
}
// The line is a text of 96 underscores, so it is recorded like other texts and takes a body line
// of its own in the height sums.
QString rule()
{
    return QString(96, u'_');
}

// One string spans several columns, held apart only by runs of spaces. The counts are part of the
// compared text: one space more or less fails the test.
QString header1()
{
    return u"Выход,"_s + spaces(15) + u"Пищевая ценность"_s + spaces(14) + u"Калорийность,"_s +
           spaces(3) + u"Удовлетворение"_s;
}

// Shares its line with header2Left: both have the same top, but this part starts at x = 320 and
// comes first in the drawing order.
QString header2Right()
{
    return u"Белки,г"_s + spaces(4) + u"Жиры, г"_s + spaces(4) + u"Углеводы,г"_s + spaces(10) +
           u"ккал"_s + spaces(15) + u"суточной потребности, %"_s;
}

QString header2Left()
{
    return u"Изделие (блюдо)"_s + spaces(39) + u'г';
}

// One text as it should be recorded, with its left edge and top in page pixels. The defaults fit
// plain body text, so only the title, the totals and the footer name a size or weight.
struct Expected {
    QString text;
    double x;
    double top;
    int pointSize = 10;
    bool bold = false;
};

// Order matters: item i is held against item i. Sizes are compared first so that a missing text
// cannot lead to reading past the end. A failing QCOMPARE returns from this helper only, not from
// the test that called it, so callers keep it as their last step.
void compareTexts(const QList<PrintedText>& actual, const QList<Expected>& expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        const PrintedText& a = actual[i];
        const Expected& e = expected[i];
        QCOMPARE(a.text, e.text);
        QCOMPARE(a.family, u"Times New Roman"_s);
        QCOMPARE(a.pointSize, double(e.pointSize));
        QCOMPARE(a.bold, e.bold);
        QCOMPARE(a.x, e.x);
        QCOMPARE(a.top, e.top);
    }
}

// The header every page starts with; rowsTop receives the top of the first dish row.
QList<Expected> header(const QString& group, double* rowsTop)
{
    // Six body lines lie between the title and the dishes: date, group, rule, two heading lines
    // and a second rule. If the line heights were 21 and 15, the date would stand at 70 + 21 = 91
    // and the first dish at 91 + 6 * 15 = 181.
    const int h14 = lineHeight(14);
    const int h10 = lineHeight(10);
    const double y = 70 + h14;
    *rowsTop = y + 6 * h10;
    return {
        {u"Расчет калорийности"_s, 300, 70, 14},
        {u"Дата посещения: 22 декабря 2026 г."_s + spaces(10) + u"предприятие: Ресторан Вельмира"_s,
         70, y},
        {u"группа: "_s + group, 70, y + h10},
        {rule(), 70, y + 2 * h10},
        {header1(), 270, y + 3 * h10},
        {header2Right(), 320, y + 4 * h10},
        {header2Left(), 70, y + 4 * h10},
        {rule(), 70, y + 5 * h10},
    };
}

// Collects the cells of the line at exactly this top. Texts at x = 70 are left out: dish names,
// the totals label and rules. Should two texts share an x, the later one replaces the earlier in
// the map.
Cells cellsAt(const QList<PrintedText>& texts, double top)
{
    Cells cells;
    for (const PrintedText& t : texts) {
        if (t.top == top && t.x != 70)
            cells.insert(int(t.x), t.text);
    }
    return cells;
}

} // namespace

// QTest runs the private slots as tests. A slot with the _data suffix fills the table for the test
// of the same name, which then runs once per row, so the two names must be changed together.
class TestReportPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wrapsEveryThirtyCharacters_data();
    void wrapsEveryThirtyCharacters();
    void emptyBasketStopsAfterTheHeader();
    void oneDishPage();
    void wrappedNamesMakeTallerRows_data();
    void wrappedNamesMakeTallerRows();
    void cellValues_data();
    void cellValues();
    void wideYieldsGoOnOverTheRow_data();
    void wideYieldsGoOnOverTheRow();
    void nothingOverlaps_data();
    void nothingOverlaps();
};

// A break is a carriage return plus the indent, put after each full 30 characters even when
// nothing follows. So 29 characters get none, 30 get one and end in a line of spaces, and 65 get
// two with five characters left over.
void TestReportPage::wrapsEveryThirtyCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("indent");
    QTest::addColumn<QString>("wrapped");

    const QString a30(30, u'а');
    const QString b30(30, u'б');
    const QString cr = u"\r"_s;
    QTest::newRow("empty") << QString() << 24 << QString();
    QTest::newRow("29 kept as it is") << QString(29, u'я') << 24 << QString(29, u'я');
    QTest::newRow("30 ends with a line of spaces") << a30 << 24 << a30 + cr + spaces(24);
    QTest::newRow("31 carries one character") << a30 + u'в' << 24 << a30 + cr + spaces(24) + u'в';
    QTest::newRow("60 gives three lines")
        << a30 + b30 << 24 << a30 + cr + spaces(24) + b30 + cr + spaces(24);
    QTest::newRow("65 without indent")
        << a30 + b30 + u"12345"_s << 0 << a30 + cr + b30 + cr + u"12345"_s;
    QTest::newRow("cut inside words") << u"Салат из свежих овощей с зеленью и сметаной"_s << 2
                                      << u"Салат из свежих овощей с зелен\r  ью и сметаной"_s;
}

void TestReportPage::wrapsEveryThirtyCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, indent);
    QFETCH(QString, wrapped);
    QCOMPARE(wrapDishName(text, indent), wrapped);
}

// With no dishes the text list must end at the header's second rule: no totals, note or footer.
// The row position handed back is not needed here.
void TestReportPage::emptyBasketStopsAfterTheHeader()
{
    const ReportSource source = reportOf({});
    double rowsTop = 0;
    compareTexts(recordTexts(drawReportPage(source, kToday)), header(source.group, &rowsTop));
}

// Counting from the dish row at y: rule one line down, totals two, then the closing rule after the
// height of a bold line, which may differ from a plain one. The list follows the drawing order, in
// which a dish's name comes after its numbers but the totals label comes before them.
void TestReportPage::oneDishPage()
{
    const ReportSource source = reportOf({borsch()});
    const int h10 = lineHeight(10);
    double y = 0;
    QList<Expected> expected = header(source.group, &y);
    expected += {
        {u"250/10"_s, 280, y},
        {u"10,0"_s, 320, y},
        {u"5,0"_s, 380, y},
        {u"30,5"_s, 450, y},
        {u"204"_s, 520, y},
        {u"8%"_s, 620, y},
        {u"Борщ"_s, 70, y},
        {rule(), 70, y + h10},
        {u"Итого:"_s, 70, y + 2 * h10, 10, true},
        {u"10,0"_s, 320, y + 2 * h10, 10, true},
        {u"5,0"_s, 380, y + 2 * h10, 10, true},
        {u"30,5"_s, 450, y + 2 * h10, 10, true},
        {u"204"_s, 520, y + 2 * h10, 10, true},
        {u"8%"_s, 620, y + 2 * h10, 10, true},
        {rule(), 70, y + 2 * h10 + lineHeight(10, true)},
        {u"Примечание. Примерное распределение калорийности по приемам: завтрак - "
         u"25%, обед - 35%, полдник - 15%, ужин - 25%."_s,
         70, y + 3 * h10 + lineHeight(10, true)},
        // An empty line, then the footer 2 pt smaller.
        {u"Отчет подготовлен в программе 'Кводима для общественного питания', "
         u"в.5.ХХ"_s,
         70, y + 5 * h10 + lineHeight(10, true), 8},
    };
    compareTexts(recordTexts(drawReportPage(source, kToday)), expected);
}

// A name of exactly 30 characters already makes a row of two lines, since wrapping leaves a line
// of spaces after it. That line has no visible text, so its row checks only the height.
void TestReportPage::wrappedNamesMakeTallerRows_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("secondLine"); // drawn at x = 0 below the first; empty: none

    QTest::newRow("29") << 29 << 1 << QString();
    QTest::newRow("30") << 30 << 2 << QString();
    QTest::newRow("31") << 31 << 2 << spaces(24) + u"Я"_s;
}

void TestReportPage::wrappedNamesMakeTallerRows()
{
    QFETCH(int, length);
    QFETCH(int, lines);
    QFETCH(QString, secondLine);

    // Yields 29 or 30 equal letters, or 30 and a different last one, so the carried character is
    // recognisable on the second line.
    const QString name =
        QString(30, u'щ').left(std::min(length, 30)) + QString(length > 30 ? 1 : 0, u'Я');
    const ReportSource source =
        reportOf({{name, u"200"_s, 1, 1, 1, 1, 17}, {u"Чай"_s, u"200"_s, 0, 0, 15, 0, 57}});
    // Called only for the row position; the returned texts are dropped.
    double y = 0;
    header(source.group, &y);
    const int h10 = lineHeight(10);
    const QList<PrintedText> texts = recordTexts(drawReportPage(source, kToday));

    // Returns all texts at the spot, not the first one, so a text drawn twice fails against a
    // one-item list just as a missing one does.
    const auto at = [&](double x, double top) {
        QStringList found;
        for (const PrintedText& t : texts) {
            if (t.x == x && t.top == top)
                found.append(t.text);
        }
        return found;
    };
    QCOMPARE(at(70, y), QStringList{name.left(30)});
    QCOMPARE(at(520, y), QStringList{u"17"_s});
    if (!secondLine.isEmpty())
        QCOMPARE(at(0, y + h10), QStringList{secondLine});
    // The next row starts below the name's last line.
    QCOMPARE(at(70, y + lines * h10), QStringList{u"Чай"_s});
    QCOMPARE(at(520, y + lines * h10), QStringList{u"57"_s});
    // The second dish takes one line, so after a two-line name the rule is expected three lines
    // below y.
    QCOMPARE(at(70, y + (lines + 1) * h10), QStringList{rule()});
}

void TestReportPage::cellValues_data()
{
    QTest::addColumn<QList<BasketEntry>>("dishes");
    QTest::addColumn<double>("need");
    QTest::addColumn<QList<Cells>>("rows");
    QTest::addColumn<Cells>("totals");

    // Each row shows its stored 100 kcal, but the total comes from the proteins: 2 * 25.1 g * 4 =
    // 200.8, shown as 201 rather than 200. Its share is 200.8 / 2000, shown as 10%.
    const BasketEntry kkal100_4{u"Каша"_s, u"100"_s, 25.1, 0, 0, 0, 100};
    QTest::newRow("rows rounded, total from the nutrients")
        << QList<BasketEntry>{kkal100_4, kkal100_4} << 2000.0
        << QList<Cells>{{{520, u"100"_s}}, {{520, u"100"_s}}}
        << Cells{{320, u"50,2"_s}, {520, u"201"_s}, {620, u"10%"_s}};
    QTest::newRow("500 of 2000") << QList<BasketEntry>{{u"Плов"_s, u"300"_s, 125, 0, 0, 0, 500}}
                                 << 2000.0 << QList<Cells>{{{620, u"25%"_s}}}
                                 << Cells{{520, u"500"_s}, {620, u"25%"_s}};
    // The carbohydrates cell adds two figures of the entry: 1.25 + 1.2 = 2.45, shown as 2,5.
    QTest::newRow("one decimal, halves away from zero")
        << QList<BasketEntry>{{u"Суп"_s, u"250"_s, 12.345, 0.05, 1.25, 1.2, 67}} << 2450.0
        << QList<Cells>{{{320, u"12,3"_s}, {380, u"0,1"_s}, {450, u"2,5"_s}}}
        << Cells{{320, u"12,3"_s}, {380, u"0,1"_s}, {450, u"2,5"_s}};
    // Each 0.04 g shows as 0,0, yet the total is 0.08 and shows as 0,1; adding the rounded cells
    // would give 0,0.
    const BasketEntry tiny{u"Соль"_s, u"1"_s, 0.04, 0, 0, 0, 0};
    QTest::newRow("totals sum unrounded nutrients")
        << QList<BasketEntry>{tiny, tiny} << 2450.0
        << QList<Cells>{{{320, u"0,0"_s}}, {{320, u"0,0"_s}}}
        << Cells{{320, u"0,1"_s}, {620, u"0%"_s}};
    // 24,6 kcal: the row's share from its rounded 25, the total's from the unrounded sum.
    QTest::newRow("total share from the unrounded total")
        << QList<BasketEntry>{{u"Чай"_s, u"200"_s, 6.15, 0, 0, 0, 25}} << 1000.0
        << QList<Cells>{{{520, u"25"_s}, {620, u"3%"_s}}} << Cells{{520, u"25"_s}, {620, u"2%"_s}};
    QTest::newRow("no daily need: dashes, no inf or nan")
        << QList<BasketEntry>{{u"Плов"_s, u"300"_s, 125, 0, 0, 0, 500}} << 0.0
        << QList<Cells>{{{520, u"500"_s}, {620, u"—"_s}}} << Cells{{520, u"500"_s}, {620, u"—"_s}};
}

// Only the columns listed in a data row are checked. A cell that was not drawn reads as an empty
// string and so fails the comparison.
void TestReportPage::cellValues()
{
    QFETCH(QList<BasketEntry>, dishes);
    QFETCH(double, need);
    QFETCH(QList<Cells>, rows);
    QFETCH(Cells, totals);

    const ReportSource source = reportOf(dishes, need);
    const QList<PrintedText> texts = recordTexts(drawReportPage(source, kToday));
    double y = 0;
    header(source.group, &y);
    const int h10 = lineHeight(10);
    // Row r is sought r lines below y, which holds only while names and yields in the table fit on
    // one line.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const Cells row = cellsAt(texts, y + r * h10);
        for (auto it = rows[r].cbegin(); it != rows[r].cend(); ++it)
            QCOMPARE(row.value(it.key()), it.value());
    }
    // The extra line is the rule between the last dish and the totals: with two dishes the totals
    // stand at y + 3 * h10.
    const Cells total = cellsAt(texts, y + (rows.size() + 1) * h10);
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        QCOMPARE(total.value(it.key()), it.value());
}

// A yield is broken after a separator, which stays at the end of its line: 200/15/7 becomes 200/
// and 15/7. Type is made smaller only where a single part is too wide by itself.
void TestReportPage::wideYieldsGoOnOverTheRow_data()
{
    QTest::addColumn<QString>("yield");
    QTest::addColumn<QStringList>("lines"); // empty: only the general rules are checked
    QTest::addColumn<bool>("smaller");

    QTest::newRow("two parts fit") << u"250/10"_s << QStringList{u"250/10"_s} << false;
    QTest::newRow("the tea") << u"200/15/7"_s << QStringList{u"200/"_s, u"15/7"_s} << false;
    QTest::newRow("the herring") << u"50/20/5"_s << QStringList{u"50/20/"_s, u"5"_s} << false;
    QTest::newRow("one part too wide") << u"1234567"_s << QStringList{u"1234567"_s} << true;
    QTest::newRow("backslashes break too")
        << u"200\\15\\7"_s << QStringList{u"200\\"_s, u"15\\7"_s} << false;
    QTest::newRow("many parts") << u"1/2/3/4/5/6/7/8/9/10/11/12"_s << QStringList() << false;
    QTest::newRow("a long part among short ones") << u"100/123456789/5"_s << QStringList() << true;
    // Forty digits without a separator must still keep to the column at no less than 6 pt, so they
    // have to be spread over several lines.
    QTest::newRow("too long for any size") << QString(40, u'8') << QStringList() << true;
}

void TestReportPage::wideYieldsGoOnOverTheRow()
{
    QFETCH(QString, yield);
    QFETCH(QStringList, lines);
    QFETCH(bool, smaller);

    const ReportSource source = reportOf(
        {{u"Чай"_s, yield, 0.1, 0, 15.2, 0, 58}, {u"Кисель"_s, u"200"_s, 0, 0, 30, 0, 114}});
    const QList<PrintedText> texts = recordTexts(drawReportPage(source, kToday));
    double y = 0;
    header(source.group, &y);
    const int h10 = lineHeight(10);

    QStringList drawn;
    bool anySmaller = false;
    for (const PrintedText& t : texts) {
        // Keeps the first dish's yield lines: x = 280 is the yield column, a top above y belongs
        // to the header, and 200 is the second dish's yield. A tested yield must therefore never
        // produce a line reading exactly 200.
        if (t.x != 280 || t.top < y || t.text == u"200"_s)
            continue;
        drawn.append(t.text);
        anySmaller = anySmaller || t.pointSize < 10;
        QVERIFY2(t.pointSize >= 6, qPrintable(t.text));
        // Clear of the proteins column by 4 pixels, give or take the half pixel of rounding.
        QVERIFY2(t.rect().right() <= 316.5, qPrintable(t.text));
        // Each line on its own line of the row, on the body font's baseline.
        QVERIFY2(t.top >= y + (drawn.size() - 1) * h10 &&
                     t.top + t.height <= y + drawn.size() * h10 + 0.01,
                 qPrintable(t.text));
    }
    if (!lines.isEmpty())
        QCOMPARE(drawn, lines);
    // Joined without a gap, the pieces must give back the yield, so no character or separator is
    // lost, repeated or added by the breaking.
    QCOMPARE(drawn.join(QString()), yield);
    QCOMPARE(anySmaller, smaller);
    // The row is as high as its yield: the next dish starts below the yield's last line.
    const Cells next = cellsAt(texts, y + drawn.size() * h10);
    // Finding the second dish's yield and calories on this line shows that the whole row moved
    // down, not just one column.
    QCOMPARE(next.value(280), u"200"_s);
    QCOMPARE(next.value(520), u"114"_s);
}

void TestReportPage::nothingOverlaps_data()
{
    QTest::addColumn<QList<BasketEntry>>("dishes");

    const QList<BasketEntry> sample = sampleDishes();
    // Guards the split below: with 25 dishes or fewer the second table row would be an empty
    // basket and prove nothing.
    QVERIFY(sample.size() > 25);
    QTest::newRow("sample dishes 1-25") << sample.mid(0, 25);
    QTest::newRow("sample dishes 26-") << sample.mid(25, 25);

    QList<BasketEntry> hostile;
    // The figures are the same large ones for each dish, to fill the number columns while names
    // and yields vary.
    const auto add = [&](const QString& name, const QString& yield) {
        hostile.append({name, yield, 12345.67, 9876.54, 1234.5, 123.45, 99999});
    };
    add(u"Чай"_s, u"200/15/7"_s);
    QString longName; // the sample's longest, which wraps onto three lines
    for (const BasketEntry& row : sample)
        longName = row.name.size() > longName.size() ? row.name : longName;
    // Thirty characters give a name of two lines, the second blank, beside a yield of 15 parts
    // that needs more lines than that, so the yield sets the row height.
    add(longName.left(30), u"1/2/3/4/5/6/7/8/9/10/11/12/13/14/15"_s);
    add(u"Суп"_s, QString(60, u'0'));
    add(longName, u"100/"_s + QString(20, u'5') + u"/7"_s);
    add(longName, u"100/100"_s);
    add(u"Сок"_s, u"//////////"_s);
    add(u"Хлеб"_s, u"\\\\\\50\\50\\50"_s);
    add(u"Вода"_s, u"200,5/15,25/7,125"_s);
    // Each of these characters is two UTF-16 units in a QString, so the yield has a size of 24 and
    // a cut at an odd offset would split one.
    add(u"Торт"_s, u"🍰"_s.repeated(12));
    QTest::newRow("hostile yields") << hostile;
}

void TestReportPage::nothingOverlaps()
{
    QFETCH(QList<BasketEntry>, dishes);
    const QList<PrintedText> texts = recordTexts(drawReportPage(reportOf(dishes), kToday));
    // Compares each pair once, header, rules and footer included, so a row that grows too little
    // is caught wherever its text runs into a neighbour.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            QVERIFY2(!texts[i].rect().intersects(texts[j].rect()),
                     qPrintable(texts[i].text + u" / "_s + texts[j].text));
        }
    }
}

// Creates the application object before the tests run, as Qt's fonts need. The moc include after
// it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestReportPage)
#include "test_report_page.moc"
