#include "PageRecorder.h"
#include "ReportFixtures.h"
#include "ReportPage.h"

#include <QMap>
#include <QtTest>

Q_DECLARE_METATYPE(BasketEntry)

using Cells = QMap<int, QString>; // x -> text of one row

namespace {

const QDate kToday(2026, 12, 22);

QString spaces(int n)
{
    return QString(n, u' ');
}
QString rule()
{
    return QString(96, u'_');
}

QString header1()
{
    return QStringLiteral("Выход,") + spaces(15) + QStringLiteral("Пищевая ценность") + spaces(14) +
           QStringLiteral("Калорийность,") + spaces(3) + QStringLiteral("Удовлетворение");
}

QString header2Right()
{
    return QStringLiteral("Белки,г") + spaces(4) + QStringLiteral("Жиры, г") + spaces(4) +
           QStringLiteral("Углеводы,г") + spaces(10) + QStringLiteral("ккал") + spaces(15) +
           QStringLiteral("суточной потребности, %");
}

QString header2Left()
{
    return QStringLiteral("Изделие (блюдо)") + spaces(39) + u'г';
}

struct Expected {
    QString text;
    double x;
    double top;
    int pointSize = 10;
    bool bold = false;
};

void compareTexts(const QList<PrintedText>& actual, const QList<Expected>& expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        const PrintedText& a = actual[i];
        const Expected& e = expected[i];
        QCOMPARE(a.text, e.text);
        QCOMPARE(a.family, QStringLiteral("Times New Roman"));
        QCOMPARE(a.pointSize, double(e.pointSize));
        QCOMPARE(a.bold, e.bold);
        QCOMPARE(a.x, e.x);
        QCOMPARE(a.top, e.top);
    }
}

// The header every page starts with; rowsTop receives the top of the first dish row.
QList<Expected> header(const QString& group, double* rowsTop)
{
    const int h14 = lineHeight(14);
    const int h10 = lineHeight(10);
    const double y = 70 + h14;
    *rowsTop = y + 6 * h10;
    return {
        {QStringLiteral("Расчет калорийности"), 300, 70, 14},
        {QStringLiteral("Дата посещения: 22 декабря 2026 г.") + spaces(10) +
             QStringLiteral("предприятие: Ресторан Вельмира"),
         70, y},
        {QStringLiteral("группа: ") + group, 70, y + h10},
        {rule(), 70, y + 2 * h10},
        {header1(), 270, y + 3 * h10},
        {header2Right(), 320, y + 4 * h10},
        {header2Left(), 70, y + 4 * h10},
        {rule(), 70, y + 5 * h10},
    };
}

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

void TestReportPage::wrapsEveryThirtyCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("indent");
    QTest::addColumn<QString>("wrapped");

    const QString a30(30, u'а');
    const QString b30(30, u'б');
    const QString cr = QStringLiteral("\r");
    QTest::newRow("empty") << QString() << 24 << QString();
    QTest::newRow("29 kept as it is") << QString(29, u'я') << 24 << QString(29, u'я');
    QTest::newRow("30 ends with a line of spaces") << a30 << 24 << a30 + cr + spaces(24);
    QTest::newRow("31 carries one character") << a30 + u'в' << 24 << a30 + cr + spaces(24) + u'в';
    QTest::newRow("60 gives three lines")
        << a30 + b30 << 24 << a30 + cr + spaces(24) + b30 + cr + spaces(24);
    QTest::newRow("65 without indent") << a30 + b30 + QStringLiteral("12345") << 0
                                       << a30 + cr + b30 + cr + QStringLiteral("12345");
    QTest::newRow("cut inside words")
        << QStringLiteral("Салат из свежих овощей с зеленью и сметаной") << 2
        << QStringLiteral("Салат из свежих овощей с зелен\r  ью и сметаной");
}

void TestReportPage::wrapsEveryThirtyCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, indent);
    QFETCH(QString, wrapped);
    QCOMPARE(wrapDishName(text, indent), wrapped);
}

void TestReportPage::emptyBasketStopsAfterTheHeader()
{
    const ReportSource source = reportOf({});
    double rowsTop = 0;
    compareTexts(recordTexts(drawReportPage(source, kToday)), header(source.group, &rowsTop));
}

void TestReportPage::oneDishPage()
{
    const ReportSource source = reportOf({borsch()});
    const int h10 = lineHeight(10);
    double y = 0;
    QList<Expected> expected = header(source.group, &y);
    expected += {
        {QStringLiteral("250/10"), 280, y},
        {QStringLiteral("10,0"), 320, y},
        {QStringLiteral("5,0"), 380, y},
        {QStringLiteral("30,5"), 450, y},
        {QStringLiteral("204"), 520, y},
        {QStringLiteral("8%"), 620, y},
        {QStringLiteral("Борщ"), 70, y},
        {rule(), 70, y + h10},
        {QStringLiteral("Итого:"), 70, y + 2 * h10, 10, true},
        {QStringLiteral("10,0"), 320, y + 2 * h10, 10, true},
        {QStringLiteral("5,0"), 380, y + 2 * h10, 10, true},
        {QStringLiteral("30,5"), 450, y + 2 * h10, 10, true},
        {QStringLiteral("204"), 520, y + 2 * h10, 10, true},
        {QStringLiteral("8%"), 620, y + 2 * h10, 10, true},
        {rule(), 70, y + 2 * h10 + lineHeight(10, true)},
        {QStringLiteral("Примечание. Примерное распределение калорийности по приемам: завтрак - "
                        "25%, обед - 35%, полдник - 15%, ужин - 25%."),
         70, y + 3 * h10 + lineHeight(10, true)},
        // An empty line, then the footer 2 pt smaller.
        {QStringLiteral("Отчет подготовлен в программе 'Кводима для общественного питания', "
                        "в.5.ХХ"),
         70, y + 5 * h10 + lineHeight(10, true), 8},
    };
    compareTexts(recordTexts(drawReportPage(source, kToday)), expected);
}

void TestReportPage::wrappedNamesMakeTallerRows_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("secondLine"); // drawn at x = 0 below the first; empty: none

    QTest::newRow("29") << 29 << 1 << QString();
    QTest::newRow("30") << 30 << 2 << QString();
    QTest::newRow("31") << 31 << 2 << spaces(24) + QStringLiteral("Я");
}

void TestReportPage::wrappedNamesMakeTallerRows()
{
    QFETCH(int, length);
    QFETCH(int, lines);
    QFETCH(QString, secondLine);

    const QString name =
        QString(30, u'щ').left(std::min(length, 30)) + QString(length > 30 ? 1 : 0, u'Я');
    const ReportSource source =
        reportOf({{name, QStringLiteral("200"), 1, 1, 1, 1, 17},
                  {QStringLiteral("Чай"), QStringLiteral("200"), 0, 0, 15, 0, 57}});
    double y = 0;
    header(source.group, &y);
    const int h10 = lineHeight(10);
    const QList<PrintedText> texts = recordTexts(drawReportPage(source, kToday));

    const auto at = [&](double x, double top) {
        QStringList found;
        for (const PrintedText& t : texts) {
            if (t.x == x && t.top == top)
                found.append(t.text);
        }
        return found;
    };
    QCOMPARE(at(70, y), QStringList{name.left(30)});
    QCOMPARE(at(520, y), QStringList{QStringLiteral("17")});
    if (!secondLine.isEmpty())
        QCOMPARE(at(0, y + h10), QStringList{secondLine});
    // The next row starts below the name's last line.
    QCOMPARE(at(70, y + lines * h10), QStringList{QStringLiteral("Чай")});
    QCOMPARE(at(520, y + lines * h10), QStringList{QStringLiteral("57")});
    QCOMPARE(at(70, y + (lines + 1) * h10), QStringList{rule()});
}

void TestReportPage::cellValues_data()
{
    QTest::addColumn<QList<BasketEntry>>("dishes");
    QTest::addColumn<double>("need");
    QTest::addColumn<QList<Cells>>("rows");
    QTest::addColumn<Cells>("totals");

    const BasketEntry kkal100_4{QStringLiteral("Каша"), QStringLiteral("100"), 25.1, 0, 0, 0, 100};
    QTest::newRow("rows rounded, total from the nutrients")
        << QList<BasketEntry>{kkal100_4, kkal100_4} << 2000.0
        << QList<Cells>{{{520, QStringLiteral("100")}}, {{520, QStringLiteral("100")}}}
        << Cells{{320, QStringLiteral("50,2")},
                 {520, QStringLiteral("201")},
                 {620, QStringLiteral("10%")}};
    QTest::newRow("500 of 2000") << QList<BasketEntry>{{QStringLiteral("Плов"),
                                                        QStringLiteral("300"), 125, 0, 0, 0, 500}}
                                 << 2000.0 << QList<Cells>{{{620, QStringLiteral("25%")}}}
                                 << Cells{{520, QStringLiteral("500")},
                                          {620, QStringLiteral("25%")}};
    QTest::newRow("one decimal, halves away from zero")
        << QList<BasketEntry>{{QStringLiteral("Суп"), QStringLiteral("250"), 12.345, 0.05, 1.25,
                               1.2, 67}}
        << 2450.0
        << QList<Cells>{{{320, QStringLiteral("12,3")},
                         {380, QStringLiteral("0,1")},
                         {450, QStringLiteral("2,5")}}}
        << Cells{{320, QStringLiteral("12,3")},
                 {380, QStringLiteral("0,1")},
                 {450, QStringLiteral("2,5")}};
    const BasketEntry tiny{QStringLiteral("Соль"), QStringLiteral("1"), 0.04, 0, 0, 0, 0};
    QTest::newRow("totals sum unrounded nutrients")
        << QList<BasketEntry>{tiny, tiny} << 2450.0
        << QList<Cells>{{{320, QStringLiteral("0,0")}}, {{320, QStringLiteral("0,0")}}}
        << Cells{{320, QStringLiteral("0,1")}, {620, QStringLiteral("0%")}};
    // 24,6 kcal: the row's share from its rounded 25, the total's from the unrounded sum.
    QTest::newRow("total share from the unrounded total")
        << QList<BasketEntry>{{QStringLiteral("Чай"), QStringLiteral("200"), 6.15, 0, 0, 0, 25}}
        << 1000.0 << QList<Cells>{{{520, QStringLiteral("25")}, {620, QStringLiteral("3%")}}}
        << Cells{{520, QStringLiteral("25")}, {620, QStringLiteral("2%")}};
    QTest::newRow("no daily need: dashes, no inf or nan")
        << QList<BasketEntry>{{QStringLiteral("Плов"), QStringLiteral("300"), 125, 0, 0, 0, 500}}
        << 0.0 << QList<Cells>{{{520, QStringLiteral("500")}, {620, QStringLiteral("—")}}}
        << Cells{{520, QStringLiteral("500")}, {620, QStringLiteral("—")}};
}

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
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const Cells row = cellsAt(texts, y + r * h10);
        for (auto it = rows[r].cbegin(); it != rows[r].cend(); ++it)
            QCOMPARE(row.value(it.key()), it.value());
    }
    const Cells total = cellsAt(texts, y + (rows.size() + 1) * h10);
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        QCOMPARE(total.value(it.key()), it.value());
}

void TestReportPage::wideYieldsGoOnOverTheRow_data()
{
    QTest::addColumn<QString>("yield");
    QTest::addColumn<QStringList>("lines"); // empty: only the general rules are checked
    QTest::addColumn<bool>("smaller");

    QTest::newRow("two parts fit")
        << QStringLiteral("250/10") << QStringList{u"250/10"_qs} << false;
    QTest::newRow("the tea") << QStringLiteral("200/15/7") << QStringList{u"200/"_qs, u"15/7"_qs}
                             << false;
    QTest::newRow("the herring") << QStringLiteral("50/20/5") << QStringList{u"50/20/"_qs, u"5"_qs}
                                 << false;
    QTest::newRow("one part too wide")
        << QStringLiteral("1234567") << QStringList{u"1234567"_qs} << true;
    QTest::newRow("backslashes break too")
        << QStringLiteral("200\\15\\7") << QStringList{u"200\\"_qs, u"15\\7"_qs} << false;
    QTest::newRow("many parts") << QStringLiteral("1/2/3/4/5/6/7/8/9/10/11/12") << QStringList()
                                << false;
    QTest::newRow("a long part among short ones")
        << QStringLiteral("100/123456789/5") << QStringList() << true;
    QTest::newRow("too long for any size") << QString(40, u'8') << QStringList() << true;
}

void TestReportPage::wideYieldsGoOnOverTheRow()
{
    QFETCH(QString, yield);
    QFETCH(QStringList, lines);
    QFETCH(bool, smaller);

    const ReportSource source = reportOf({{QStringLiteral("Чай"), yield, 0.1, 0, 15.2, 0, 58},
                                          {QStringLiteral("Кисель"), u"200"_qs, 0, 0, 30, 0, 114}});
    const QList<PrintedText> texts = recordTexts(drawReportPage(source, kToday));
    double y = 0;
    header(source.group, &y);
    const int h10 = lineHeight(10);

    QStringList drawn;
    bool anySmaller = false;
    for (const PrintedText& t : texts) {
        if (t.x != 280 || t.top < y || t.text == u"200"_qs)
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
    QCOMPARE(drawn.join(QString()), yield);
    QCOMPARE(anySmaller, smaller);
    // The row is as high as its yield: the next dish starts below the yield's last line.
    const Cells next = cellsAt(texts, y + drawn.size() * h10);
    QCOMPARE(next.value(280), u"200"_qs);
    QCOMPARE(next.value(520), u"114"_qs);
}

void TestReportPage::nothingOverlaps_data()
{
    QTest::addColumn<QList<BasketEntry>>("dishes");

    const QList<BasketEntry> sample = sampleDishes();
    QVERIFY(sample.size() > 25);
    QTest::newRow("sample dishes 1-25") << sample.mid(0, 25);
    QTest::newRow("sample dishes 26-") << sample.mid(25, 25);

    QList<BasketEntry> hostile;
    const auto add = [&](const QString& name, const QString& yield) {
        hostile.append({name, yield, 12345.67, 9876.54, 1234.5, 123.45, 99999});
    };
    add(QStringLiteral("Чай"), QStringLiteral("200/15/7"));
    QString longName; // the sample's longest, which wraps onto three lines
    for (const BasketEntry& row : sample)
        longName = row.name.size() > longName.size() ? row.name : longName;
    add(longName.left(30), QStringLiteral("1/2/3/4/5/6/7/8/9/10/11/12/13/14/15"));
    add(QStringLiteral("Суп"), QString(60, u'0'));
    add(longName, QStringLiteral("100/") + QString(20, u'5') + QStringLiteral("/7"));
    add(longName, QStringLiteral("100/100"));
    add(QStringLiteral("Сок"), QStringLiteral("//////////"));
    add(QStringLiteral("Хлеб"), QStringLiteral("\\\\\\50\\50\\50"));
    add(QStringLiteral("Вода"), QStringLiteral("200,5/15,25/7,125"));
    add(QStringLiteral("Торт"), QStringLiteral("🍰").repeated(12));
    QTest::newRow("hostile yields") << hostile;
}

void TestReportPage::nothingOverlaps()
{
    QFETCH(QList<BasketEntry>, dishes);
    const QList<PrintedText> texts = recordTexts(drawReportPage(reportOf(dishes), kToday));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            QVERIFY2(!texts[i].rect().intersects(texts[j].rect()),
                     qPrintable(texts[i].text + u" / "_qs + texts[j].text));
        }
    }
}

QTEST_MAIN(TestReportPage)
#include "test_report_page.moc"
