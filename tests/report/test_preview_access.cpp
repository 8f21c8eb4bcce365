// The report page as a screen reader reads it: the preview's page view offers the page's texts
// through the accessible text interface, line by line from the top, with every character where
// it is drawn.
#include "FakePrinters.h"
#include "PageView.h"
#include "PreviewWindow.h"
#include "ReportFixtures.h"
#include "ScriptedPrompter.h"

#include <QAccessible>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestPreviewAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void pageReadsInOrder();
    void linesAndCharacterPlaces();
    void enterPressesThePrintButton_data();
    void enterPressesThePrintButton();

private:
    PageView* openPage(const ReportSource& source);

    ScriptedPrompter m_prompter;
    std::unique_ptr<FakePrinters> m_printers;
    QPointer<PreviewWindow> m_window;
};

void TestPreviewAccess::init()
{
    m_printers = std::make_unique<FakePrinters>();
    m_printers->defaultName = u"Офис"_s;
    m_printers->names = {u"Офис"_s};
}

void TestPreviewAccess::cleanup()
{
    delete m_window.data();
    m_printers.reset();
}

PageView* TestPreviewAccess::openPage(const ReportSource& source)
{
    m_window = new PreviewWindow(source, m_prompter, *m_printers);
    m_window->show();
    return m_window->findChild<PageView*>(u"PI"_s);
}

// The title, the group, every row with its figures and the totals, in that order.
void TestPreviewAccess::pageReadsInOrder()
{
    const BasketEntry shchi{u"Щи"_s, u"150"_s, 10, 5, 20, 10.5, 204};
    PageView* view = openPage(reportOf({borsch(), shchi}));
    QVERIFY(view);
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(view);
    QVERIFY(page);
    QCOMPARE(page->role(), QAccessible::Document);
    QCOMPARE(page->text(QAccessible::Name), u"Страница отчета"_s);
    QVERIFY(page->state().readOnly);
    QAccessibleTextInterface* text = page->textInterface();
    QVERIFY2(text, "the page offers no text");

    const QString all = text->text(0, text->characterCount());
    const QStringList lines = all.split(u'\n');
    QCOMPARE(lines.first(), u"Расчет калорийности"_s);
    // Each of these starts a later line than the one before it.
    const QStringList inOrder = {menGroup(), u"Изделие (блюдо)"_s, u"Борщ"_s,       u"250/10"_s,
                                 u"Щи"_s,    u"Итого:"_s,          u"Примечание."_s};
    qsizetype lastLine = 0;
    for (const QString& wanted : inOrder) {
        qsizetype line = -1;
        for (qsizetype i = lastLine; i < lines.size() && line < 0; ++i)
            if (lines[i].contains(wanted))
                line = i;
        QVERIFY2(line >= lastLine, qPrintable(wanted + u" not after line "_s +
                                              QString::number(lastLine) + u":\n"_s + all));
        lastLine = line;
    }
    // A row reads as one line, its figures from the left: the dish, its yield, proteins, fats,
    // carbohydrates, energy and share of the daily need.
    const QString borschLine = *std::find_if(
        lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(u"Борщ"_s); });
    QCOMPARE(borschLine, u"Борщ 250/10 10,0 5,0 30,5 204 8%"_s);
}

// A line through the text interface is the page's line, and each character's box lies where the
// page shows it, inside the page view on the screen.
void TestPreviewAccess::linesAndCharacterPlaces()
{
    PageView* view = openPage(reportOf({borsch()}));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(view)->textInterface();
    QVERIFY(text);
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end),
             u"Расчет калорийности\n"_s);
    QCOMPARE(start, 0);
    const QString second = text->textAfterOffset(3, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(start, 20);
    QVERIFY2(second.startsWith(u"Дата посещения"_s) && second.endsWith(u'\n'), qPrintable(second));
    QCOMPARE(text->textBeforeOffset(start, QAccessible::LineBoundary, &start, &end),
             u"Расчет калорийности\n"_s);

    const QString all = text->text(0, text->characterCount());
    const int borsch = int(all.indexOf(u"Борщ"_s));
    const QRect first = text->characterRect(borsch);
    const QRect next = text->characterRect(borsch + 1);
    const QRect viewOnScreen(view->mapToGlobal(QPoint(0, 0)), view->size());
    QVERIFY(first.isValid());
    QVERIFY(viewOnScreen.contains(first));
    QCOMPARE(next.top(), first.top());
    QVERIFY(next.left() > first.left());
    // The title, drawn above the row, has its boxes above.
    QVERIFY(text->characterRect(0).bottom() < first.top());
    QCOMPARE(text->offsetAtPoint(first.center()), borsch);
}

void TestPreviewAccess::enterPressesThePrintButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestPreviewAccess::enterPressesThePrintButton()
{
    QFETCH(int, key);
    openPage(reportOf({borsch()}));
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    auto* print = m_window->findChild<QToolButton*>(u"cmdPrint"_s);
    print->setFocus();
    QVERIFY(print->hasFocus());
    QTest::keyClick(print, Qt::Key(key));
    QTRY_COMPARE(m_printers->printedOn(), QStringList{u"Офис"_s});
    QVERIFY(m_window); // the key closes nothing
}

QTEST_MAIN(TestPreviewAccess)
#include "test_preview_access.moc"
