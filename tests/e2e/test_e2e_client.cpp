// The whole client program, as main() builds it, against a real quosten-demo process serving
// its sample data on 127.0.0.1. Expected figures are worked out by hand from dishes.tsv and
// norms.tsv: energy = 9 F + 4 P + 3,8 C1 + 4,1 C2.
#include "CalculationHost.h"
#include "CalculationWindow.h"
#include "ClientProgram.h"
#include "ConnectionFixture.h"
#include "PageRecorder.h"
#include "PrinterAccess.h"
#include "ReportPage.h"
#include "TextList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;
#endif

namespace {

QStringList womensKfa()
{
    return {u"1,4"_s, u"1,6"_s, u"1,9"_s, u"2,2"_s, u"—"_s};
}

QStringList mensKfa()
{
    return {u"1,4"_s, u"1,6"_s, u"1,9"_s, u"2,2"_s, u"2,5"_s, u"—"_s};
}

QStringList workingAges()
{
    return {u"18-29"_s, u"30-39"_s, u"40-59"_s};
}

// The texts of one line of the page as "x: text", from left to right.
QStringList cells(const QMap<int, QString>& byX)
{
    QStringList out;
    for (auto it = byX.cbegin(); it != byX.cend(); ++it)
        out.append(QString::number(it.key()) + u": "_s + it.value());
    return out;
}

QStringList comboTexts(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

// The program as main() builds it, over a settings file of its own that points at the server,
// scripted boxes and a PDF folder in place of a printer.
struct Client : ProgramFixture {
    explicit Client(quint16 port) { storeServer(port); }

    CalculationWindow* calculationWindow() { return program.host().existingWindow(); }
    const QString& currentDishName() { return program.dishes().currentDish.dish.name; }
};

// A click on the entry's row, as the user makes it.
void clickEntry(TextList* list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

} // namespace

class TestE2eClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startUpFillsBasesDishesAndNorms();
    void dishShowsItsComposition_data();
    void dishShowsItsComposition();
    void basketOfThreeDishes();
    void reportPageOfTheBasket();
    void womensBoxBringsWomensNorms();

private:
    // Picks the base (if it isn't the selected one) and the dish, and waits for its composition.
    bool chooseDish(const QString& base, const QString& dish);
    // Replaces the weight box's text by typing, as the user does.
    bool typeWeight(const QString& weight);
    // Soup at 300 g (typed, Enter), mashed potatoes at their yield (cAdd), goulash at 100/100
    // (typed, Enter); each typed weight rescales the composition line.
    void fillBasket();

    QProcess m_server;
    quint16 m_port = 0;
    std::unique_ptr<Client> m_client;
};

void TestE2eClient::initTestCase()
{
    m_server.setProgram(QString::fromUtf8(QUOSTEN_DEMO_EXECUTABLE));
    m_server.setArguments(
        {u"--listen"_s, u"127.0.0.1:0"_s, u"--data"_s, QString::fromUtf8(QUOSTEN_DEMO_DATA_DIR)});
#ifdef Q_OS_LINUX
    // The server keeps serving when its input closes; if this test dies, it must go too.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    m_server.start(); // its standard input stays open: closing it is no reason to stop
    QVERIFY2(m_server.waitForStarted(), qPrintable(m_server.errorString()));
    while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) {
    }
    const QString first = QString::fromUtf8(m_server.readLine()).trimmed();
    const QRegularExpressionMatch match =
        QRegularExpression(u"^listening on 127\\.0\\.0\\.1:(\\d+)$"_s).match(first);
    QVERIFY2(match.hasMatch(),
             qPrintable(first + u' ' + QString::fromUtf8(m_server.readAllStandardError())));
    m_port = match.captured(1).toUShort();
    QVERIFY(m_port != 0);
    // The server reports every connection on its output; nobody reads it from here on.
    connect(&m_server, &QProcess::readyReadStandardOutput, this,
            [this] { m_server.readAllStandardOutput(); });
}

void TestE2eClient::cleanupTestCase()
{
    m_server.kill();
    m_server.waitForFinished(5000);
}

void TestE2eClient::init()
{
    m_client = std::make_unique<Client>(m_port);
    m_client->program.start();
    // Bases, the first base's dishes and the men's norms, all from the server.
    QVERIFY(QTest::qWaitFor([this] {
        const CalculationWindow* w = m_client->calculationWindow();
        return w && w->basesList()->count() > 0 && w->dishesList()->count() > 0 &&
               w->activityBox()->count() > 0 && w->ageBox()->count() > 0;
    }));
}

void TestE2eClient::cleanup()
{
    // No path of these cases has any reason to show a box.
    const QStringList boxes = m_client ? m_client->prompter.texts() : QStringList();
    m_client.reset();
    QCOMPARE(boxes, QStringList());
}

bool TestE2eClient::chooseDish(const QString& base, const QString& dish)
{
    CalculationWindow* w = m_client->calculationWindow();
    const int baseRow = w->basesList()->entries().indexOf(base);
    if (baseRow < 0)
        return false;
    if (w->basesList()->selectedRow() != baseRow) {
        clickEntry(w->basesList(), baseRow);
        if (!QTest::qWaitFor([&] { return w->dishesList()->entries().contains(dish); }))
            return false;
    }
    clickEntry(w->dishesList(), w->dishesList()->entries().indexOf(dish));
    return QTest::qWaitFor([&] { return m_client->currentDishName() == dish; });
}

bool TestE2eClient::typeWeight(const QString& weight)
{
    CalculationWindow* w = m_client->calculationWindow();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        return false;
    w->weightBox()->setFocus();
    w->weightBox()->selectAll();
    QTest::keyClicks(w->weightBox(), weight);
    return w->weightBox()->text() == weight;
}

void TestE2eClient::fillBasket()
{
    CalculationWindow* w = m_client->calculationWindow();
    QVERIFY(chooseDish(u"Первые блюда"_s, u"Суп гороховый"_s));
    QVERIFY(typeWeight(u"300"_s));
    QCOMPARE(w->compositionLabel()->text(),
             u"Белки-8,2г, Жиры-6,6г, Углеводы-24,1г, Калорийность-190ккал"_s);
    QTest::keyClick(w->weightBox(), Qt::Key_Return);

    QVERIFY(chooseDish(u"Гарниры"_s, u"Картофельное пюре"_s));
    QCOMPARE(w->weightBox()->text(), u"150"_s);
    QTest::mouseClick(w->addButton(), Qt::LeftButton);

    QVERIFY(chooseDish(u"Вторые блюда"_s, u"Гуляш из говядины"_s));
    QVERIFY(typeWeight(u"100/100"_s));
    QCOMPARE(w->compositionLabel()->text(),
             u"Белки-27,2г, Жиры-28,0г, Углеводы-6,3г, Калорийность-386ккал"_s);
    QTest::keyClick(w->weightBox(), Qt::Key_Return);
}

void TestE2eClient::startUpFillsBasesDishesAndNorms()
{
    const CalculationWindow* w = m_client->calculationWindow();
    QVERIFY(w->isVisible());
    QCOMPARE(w->basesList()->entries(),
             QStringList({u"Первые блюда"_s, u"Вторые блюда"_s, u"Гарниры"_s, u"Салаты и закуски"_s,
                          u"Каши и молочные блюда"_s, u"Напитки и выпечка"_s}));
    QCOMPARE(w->basesList()->selectedRow(), 0);
    QCOMPARE(w->dishesList()->entries(),
             QStringList(
                 {u"Борщ с капустой и картофелем со сметаной"_s,
                  u"Щи из свежей капусты с картофелем"_s, u"Рассольник ленинградский со сметаной"_s,
                  u"Суп гороховый"_s, u"Солянка сборная мясная"_s,
                  u"Суп картофельный с макаронными изделиями на курином "
                  u"бульоне"_s,
                  u"Суп-лапша домашняя с курицей"_s, u"Суп молочный с макаронными изделиями"_s}));
    QVERIFY(w->dishesList()->isEnabled());
    QVERIFY(w->menBox()->isChecked());
    QCOMPARE(comboTexts(w->activityBox()), mensKfa());
    QCOMPARE(w->activityBox()->currentText(), u"1,4"_s);
    QCOMPARE(comboTexts(w->ageBox()), workingAges());
    QCOMPARE(w->ageBox()->currentText(), u"18-29"_s);
}

void TestE2eClient::dishShowsItsComposition_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("dish");
    QTest::addColumn<QString>("yield");
    QTest::addColumn<QString>("line");

    // 9 * 5,5 + 4 * 6,8 + 3,8 * 2,8 + 4,1 * 17,3 = 158,27
    QTest::newRow("first base") << u"Первые блюда"_s << u"Суп гороховый"_s << u"250"_s
                                << u"Белки-6,8г, Жиры-5,5г, Углеводы-20,1г, Калорийность-158ккал"_s;
    // 49,5 + 13,6 + 43,7 + 6,15 = 112,95; "ё" crosses the wire both ways
    QTest::newRow("another base, ё")
        << u"Гарниры"_s << u"Капуста тушёная"_s << u"150"_s
        << u"Белки-3,4г, Жиры-5,5г, Углеводы-13,0г, Калорийность-113ккал"_s;
    // 110,7 + 26 + 38,38 + 56,17 = 231,25
    QTest::newRow("guillemets, two-part yield")
        << u"Каши и молочные блюда"_s << u"Каша овсяная «Геркулес» молочная с маслом"_s
        << u"200/10"_s << u"Белки-6,5г, Жиры-12,3г, Углеводы-23,8г, Калорийность-231ккал"_s;
}

void TestE2eClient::dishShowsItsComposition()
{
    QFETCH(QString, base);
    QFETCH(QString, dish);
    QFETCH(QString, yield);
    QFETCH(QString, line);

    QVERIFY(chooseDish(base, dish));
    const CalculationWindow* w = m_client->calculationWindow();
    QCOMPARE(w->weightBox()->text(), yield);
    QCOMPARE(w->compositionLabel()->text(), line);
}

void TestE2eClient::basketOfThreeDishes()
{
    fillBasket();
    if (QTest::currentTestFailed())
        return;
    const CalculationWindow* w = m_client->calculationWindow();
    QCOMPARE(w->addButton()->text(), u"Добавить (3)"_s);
    QVERIFY(w->basesList()->hasFocus());
}

void TestE2eClient::reportPageOfTheBasket()
{
    fillBasket();
    if (QTest::currentTestFailed())
        return;
    CalculationWindow* w = m_client->calculationWindow();
    // Men, KFA 1,6, 30-39: 2650 kcal a day.
    w->activityBox()->setCurrentIndex(w->activityBox()->findText(u"1,6"_s));
    QCOMPARE(comboTexts(w->ageBox()), workingAges());
    w->ageBox()->setCurrentIndex(w->ageBox()->findText(u"30-39"_s));

    const QList<PrintedText> texts =
        recordTexts(drawReportPage(w->takeReportSource(), QDate(2026, 3, 2)));

    QStringList groupLines;
    QList<qsizetype> rules;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (texts[i].text.startsWith(u"группа: "_s))
            groupLines.append(texts[i].text);
        if (texts[i].text == QString(96, u'_'))
            rules.append(i);
    }
    QCOMPARE(groupLines, QStringList{u"группа: Мужчины II группа (1,6), 30-39 лет (2650 ккал)"_s});
    // Above the header, below it, below the dishes, below the totals.
    QCOMPARE(rules.size(), 4);

    QList<QMap<int, QString>> rows;
    double top = -1;
    for (qsizetype i = rules[1] + 1; i < rules[2]; ++i) {
        QVERIFY(!texts[i].bold);
        if (texts[i].top != top) {
            rows.append(QMap<int, QString>());
            top = texts[i].top;
        }
        rows.last().insert(int(texts[i].x), texts[i].text);
    }
    // Scaled by 300/250, 1 and 200/150; each row's energy from its own scaled nutrients,
    // rounded, then its share of 2650.
    const QList<QStringList> expectedRows = {
        // 8,16 6,6 3,36+20,76; 189,924 kcal
        {u"70: Суп гороховый"_s, u"280: 300"_s, u"320: 8,2"_s, u"380: 6,6"_s, u"450: 24,1"_s,
         u"520: 190"_s, u"620: 7%"_s},
        // 131,87 kcal
        {u"70: Картофельное пюре"_s, u"280: 150"_s, u"320: 3,0"_s, u"380: 4,2"_s, u"450: 20,2"_s,
         u"520: 132"_s, u"620: 5%"_s},
        // 27,2 28 2,8+3,47; 385,65 kcal
        // A yield wider than its column goes on over the row's next line.
        {u"70: Гуляш из говядины"_s, u"280: 100/"_s, u"320: 27,2"_s, u"380: 28,0"_s, u"450: 6,3"_s,
         u"520: 386"_s, u"620: 15%"_s},
        {u"280: 100"_s},
    };
    QCOMPARE(rows.size(), expectedRows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(cells(rows[i]), expectedRows[i]);

    // From the summed nutrients: P 38,36, F 38,8, C1 8,66, C2 41,93; 707,45 kcal, 26,7 %.
    QMap<int, QString> totals;
    for (qsizetype i = rules[2] + 1; i < rules[3]; ++i) {
        QVERIFY(texts[i].bold);
        QCOMPARE(texts[i].top, texts[rules[2] + 1].top);
        totals.insert(int(texts[i].x), texts[i].text);
    }
    QCOMPARE(cells(totals), QStringList({u"70: Итого:"_s, u"320: 38,4"_s, u"380: 38,8"_s,
                                         u"450: 50,6"_s, u"520: 707"_s, u"620: 27%"_s}));
}

void TestE2eClient::womensBoxBringsWomensNorms()
{
    CalculationWindow* w = m_client->calculationWindow();
    QTest::mouseClick(w->womenBox(), Qt::LeftButton);
    QVERIFY(w->womenBox()->isChecked());
    QVERIFY(!w->menBox()->isChecked());
    QVERIFY(QTest::qWaitFor([w] { return comboTexts(w->activityBox()) == womensKfa(); }));
    QCOMPARE(w->activityBox()->currentText(), u"1,4"_s);
    QCOMPARE(comboTexts(w->ageBox()), workingAges());
    // The women's table, not the men's 2450.
    QCOMPARE(w->groupText(), u"Женщины I группа (1,4), 18-29 лет (2000 ккал)"_s);
    QCOMPARE(w->dailyEnergyNeed(), 2000.0);
}

QTEST_MAIN(TestE2eClient)
#include "test_e2e_client.moc"
