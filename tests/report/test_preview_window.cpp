/*
 * Drives the preview window as a user does, by keys, clicks, resizing, activation and closing, and
 * checks the scroll positions, message boxes, print jobs and PDF files that follow. A test
 * prepares the report and the fake printers first and then calls open(), which hands both to a new
 * window. Printing and learning the printers go on in the background, so their results are awaited
 * through the event loop. Boxes are not shown but gathered by the scripted prompter. The tests
 * share one temporary folder, which cleanup() empties of files.
 */
#include "FakePrinters.h"
#include "PageRecorder.h"
#include "PageView.h"
#include "PreviewWindow.h"
#include "ReportFixtures.h"
#include "ScriptedPrompter.h"

#include <QAccessible>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

// Lets BoxIcon travel in a QVariant, which a QTest data column needs. The macro has to stand at
// global scope, ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(BoxIcon)

namespace {

// Gives the texts in drawing order, so the first and last entries are the first and last things on
// the page. The window need not be shown for it.
QStringList pageTexts(PreviewWindow* window)
{
    QStringList out;
    for (const PrintedText& t : recordTexts(window->findChild<PageView*>(u"PI"_s)->page()))
        out.append(t.text);
    return out;
}

} // namespace

class TestPreviewWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensMaximisedAndNotModal();
    void shownFromAQueuedCallPaintsThePageOnce();
    void emptyBasketWarnsOnceAndShowsTheHeader();
    void scrollSettingsAtLoad();
    void arrowKeys_data();
    void arrowKeys();
    void trackClicksAndDragging();
    void escClosesWhateverHasTheFocus_data();
    void escClosesWhateverHasTheFocus();
    void layoutOnResize_data();
    void layoutOnResize();
    void tooltipNamesThePrinterOnEveryActivation();
    void withoutDefaultPrinterSaysWhy_data();
    void withoutDefaultPrinterSaysWhy();
    void pressActionReturnsBeforeTheBox();
    void printsOnTheDefaultPrinter();
    void withoutPrinterWritesAPdf();
    void unwritablePdfFolderIsReported();
    void eachPreviewKeepsItsPage();

private:
    PreviewWindow* open();

    // Lives as long as the test object, not one test, so files left in it would be seen by the
    // next test.
    QTemporaryDir m_dir;
    ReportSource m_source;
    ScriptedPrompter m_prompter;
    std::unique_ptr<FakePrinters> m_printers;
    // Windows delete themselves when closed; the guarded pointers then read null instead of
    // dangling.
    QList<QPointer<PreviewWindow>> m_windows;
};

void TestPreviewWindow::init()
{
    QVERIFY(m_dir.isValid());
    m_source = reportOf({borsch()});
    m_prompter.clear();
    // No default printer is set here, so a test that sets none gets its reports as PDF files in
    // this folder.
    m_printers = std::make_unique<FakePrinters>(m_dir.path());
}

void TestPreviewWindow::cleanup()
{
    // A window that has already closed gives a null pointer, and deleting that does nothing. The
    // windows go before the printers they were given are replaced.
    for (const QPointer<PreviewWindow>& w : std::as_const(m_windows))
        delete w.data();
    m_windows.clear();
    // Some tests expect the folder to be empty or count its files, so each must start without
    // leftovers.
    for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files))
        QFile::remove(QDir(m_dir.path()).filePath(name));
}

// The window is returned hidden. It takes the report and printers as they are now, so a test
// changes or replaces them before this call.
PreviewWindow* TestPreviewWindow::open()
{
    auto* window = new PreviewWindow(m_source, m_prompter, *m_printers);
    m_windows.append(window);
    return window;
}

void TestPreviewWindow::opensMaximisedAndNotModal()
{
    PreviewWindow* w = open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), u"Предварительный просмотр "_s);
    // A plain show() has to be enough: the window maximises itself.
    QVERIFY(w->isMaximized());
    QVERIFY(!w->isModal());
    // The tests hold windows by guarded pointer because of this attribute.
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(m_prompter.boxes.isEmpty());
    auto* print = w->findChild<QToolButton*>(u"cmdPrint"_s);
    QVERIFY(print->text().isEmpty());
    QVERIFY(!print->icon().isNull());
}

namespace {

// Counts the paints a widget gets.
class Paints : public QObject {
public:
    // The counter has to be attached before the widget is shown, or the first paint would be
    // missed. Qt drops the filter by itself when this object is destroyed.
    explicit Paints(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a paint and 0 for any other event. Returning false passes the
        // event on, so the widget still paints.
        count += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

void TestPreviewWindow::shownFromAQueuedCallPaintsThePageOnce()
{
    // The calculation window opens the preview from a queued call, once the click has returned:
    // the page is painted once, not once for the expose and again for the show's own request.
    PreviewWindow* w = open();
    Paints paints(w->findChild<PageView*>(u"PI"_s));
    QMetaObject::invokeMethod(
        w, [w] { w->show(); }, Qt::QueuedConnection);
    // Waits for the first paint alone; a surplus one could come later, hence the rounds below
    // before the exact count is taken.
    QTRY_VERIFY_WITH_TIMEOUT(paints.count > 0, 20000);
    // Whatever was queued by then has run: window system events, posted events, their paints.
    for (int i = 0; i < 3; ++i) {
        // Handling one event may queue another, so one round would not be enough to bring out a
        // late paint.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    QCOMPARE(paints.count, 1);
}

void TestPreviewWindow::emptyBasketWarnsOnceAndShowsTheHeader()
{
    // Has to precede open(), since the warning comes while the window is being built.
    m_source.rows.clear();
    PreviewWindow* w = open();
    // The box is there before show(); the same count is checked again afterwards, so showing must
    // not repeat it.
    QCOMPARE(m_prompter.boxes.size(), 1);
    const ScriptedPrompter::Box& box = m_prompter.boxes.first();
    QCOMPARE(box, (ScriptedPrompter::Box{u"Не выбраны рецептуры!"_s, u"Tavrel"_s, BoxIcon::None,
                                         BoxButtons::Ok}));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(m_prompter.boxes.size(), 1);

    const QStringList texts = pageTexts(w);
    // With no rows the page ends after its header, whose last text is a rule of 96 underscores.
    QCOMPARE(texts.size(), 8);
    QCOMPARE(texts.first(), u"Расчет калорийности"_s);
    QCOMPARE(texts.last(), QString(96, u'_'));
}

void TestPreviewWindow::scrollSettingsAtLoad()
{
    PreviewWindow* w = open();
    auto* hs = w->findChild<QScrollBar*>(u"HS"_s);
    auto* vs = w->findChild<QScrollBar*>(u"VS"_s);
    auto* page = w->findChild<PageView*>(u"PI"_s);
    // Bar values are twips. The minima are the page's designed offsets negated, 600 and 360. The
    // maxima equal page minus viewport plus a bar's thickness: 11610 - 6735 + 255 = 5130 across
    // and 16905 - 4815 + 255 = 12345 down.
    QCOMPARE(hs->minimum(), -600);
    QCOMPARE(hs->maximum(), 5130);
    // A tenth of the maximum: 5130 / 10 = 513, and for the vertical bar 12345 / 10 = 1234 with the
    // fraction dropped.
    QCOMPARE(hs->singleStep(), 513);
    QCOMPARE(hs->pageStep(), 10000);
    // The bar starts at 100 although the page still stands at its designed x of 40, which is no
    // position the bar's value would give.
    QCOMPARE(hs->value(), 100);
    QCOMPARE(vs->minimum(), -360);
    QCOMPARE(vs->maximum(), 12345);
    QCOMPARE(vs->singleStep(), 1234);
    QCOMPARE(vs->pageStep(), 1234);
    QCOMPARE(vs->value(), 0);
    // Until a bar first changes, the page keeps its design place.
    QCOMPARE(page->pos(), QPoint(40, 24));
    QCOMPARE(page->size(), QSize(774, 1127));
}

void TestPreviewWindow::arrowKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("hsValue");
    QTest::addColumn<int>("vsValue");
    QTest::addColumn<QPoint>("pagePos");

    // Twips of piBack, 15 to the pixel; the page's offset is minus the bar's value.
    QTest::newRow("first Right leaves the design place")
        << int(Qt::Key_Right) << 1 << 613 << 0 << QPoint(-41, 24);
    // From 100, twenty steps of 513 would reach 10360; the bar stops at 5130, and -5130 / 15 =
    // -342.
    QTest::newRow("Right stops at the maximum")
        << int(Qt::Key_Right) << 20 << 5130 << 0 << QPoint(-342, 24);
    // 100 - 5 * 513 = -2465 is held at the minimum of -600, which puts the page back at 600 / 15 =
    // 40.
    QTest::newRow("Left stops at the design place")
        << int(Qt::Key_Left) << 5 << -600 << 0 << QPoint(40, 24);
    QTest::newRow("Up stops at the design place")
        << int(Qt::Key_Up) << 3 << 100 << -360 << QPoint(40, 24);
    // Each bar moves its own axis: 1234 / 15 = 82.27 gives y = -82, while x keeps 40 because the
    // horizontal bar has not changed.
    QTest::newRow("one Down") << int(Qt::Key_Down) << 1 << 100 << 1234 << QPoint(40, -82);
    QTest::newRow("Down stops at the maximum")
        << int(Qt::Key_Down) << 20 << 100 << 12345 << QPoint(40, -823);
    // Page Down is a key the scroll bars know by themselves, so the row shows that the window does
    // not pass it on to them.
    QTest::newRow("other keys do nothing")
        << int(Qt::Key_PageDown) << 3 << 100 << 0 << QPoint(40, 24);
}

void TestPreviewWindow::arrowKeys()
{
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(int, hsValue);
    QFETCH(int, vsValue);
    QFETCH(QPoint, pagePos);

    // Every row opens its own window, so the bars start from 100 and 0.
    PreviewWindow* w = open();
    auto* page = w->findChild<PageView*>(u"PI"_s);
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(page, Qt::Key(key));
    QCOMPARE(w->findChild<QScrollBar*>(u"HS"_s)->value(), hsValue);
    QCOMPARE(w->findChild<QScrollBar*>(u"VS"_s)->value(), vsValue);
    QCOMPARE(page->pos(), pagePos);
}

void TestPreviewWindow::trackClicksAndDragging()
{
    PreviewWindow* w = open();
    auto* hs = w->findChild<QScrollBar*>(u"HS"_s);
    auto* vs = w->findChild<QScrollBar*>(u"VS"_s);
    auto* page = w->findChild<PageView*>(u"PI"_s);

    // A click in the empty track moves by 10000 twips, which reaches either end.
    hs->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // 100 + 10000 is held at the maximum; coming back, 5130 - 10000 is held at the minimum of
    // -600.
    QCOMPARE(hs->value(), 5130);
    QCOMPARE(page->x(), -342);
    hs->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(hs->value(), -600);
    QCOMPARE(page->x(), 40);

    // The page follows the thumb while it is dragged, before the value changes.
    vs->setTracking(false);
    // With tracking off, a slider that is held down reports its movement but keeps its value. It
    // has to be down before the position is set, or no drag would be reported.
    vs->setSliderDown(true);
    vs->setSliderPosition(3000);
    QCOMPARE(vs->value(), 0);
    // -3000 / 15 = -200: the page has moved although the value is still 0.
    QCOMPARE(page->y(), -200);
    // Letting go turns the position into the value. The page must not jump, as it is already
    // there.
    vs->setSliderDown(false);
    QCOMPARE(vs->value(), 3000);
    QCOMPARE(page->y(), -200);
}

void TestPreviewWindow::escClosesWhateverHasTheFocus_data()
{
    QTest::addColumn<QString>("control");
    // The first name is that of the window itself; the others are its controls.
    for (const char* name : {"fPreView", "PI", "piBack", "cmdPrint", "HS", "VS"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestPreviewWindow::escClosesWhateverHasTheFocus()
{
    QFETCH(QString, control);
    // The key press may destroy the window, so it is held by a pointer that turns null with it.
    QPointer<PreviewWindow> w = open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // findChild() looks among descendants and would not find the window itself.
    QWidget* target = w->objectName() == control ? w.data() : w->findChild<QWidget*>(control);
    QVERIFY(target);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    // The null test comes first because the window may be gone already, in which case it must not
    // be asked whether it is visible.
    QVERIFY(!w || !w->isVisible());
    // Deletion on close is deferred to the event loop. Outside of one, deferred deletes run when
    // they are sent by name like this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
}

void TestPreviewWindow::layoutOnResize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("ordinary") << QSize(700, 500);
    // At this size the margins use up more than the height, so the lower limits of 0 in the
    // expected geometry come into play.
    QTest::newRow("too small for the margins") << QSize(30, 30);
}

void TestPreviewWindow::layoutOnResize()
{
    QFETCH(QSize, size);
    PreviewWindow* w = open();
    // The window opens maximised by default; it has to be in the normal state for a resize to
    // hold.
    w->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->resize(size);
    // The window system may apply the size later, so the layout is read after it has arrived.
    QTRY_COMPARE(w->size(), size);

    auto* back = w->findChild<QWidget*>(u"piBack"_s);
    auto* hs = w->findChild<QScrollBar*>(u"HS"_s);
    auto* vs = w->findChild<QScrollBar*>(u"VS"_s);
    // The layout is reckoned from the outer size, with frame and title bar. If the frame adds
    // nothing, 700 x 500 gives a viewport of 690 x 458, a vertical bar at x 671 with height 416
    // and a horizontal bar at y 417 with width 671.
    const QSize outer = w->frameGeometry().size();
    const int backW = std::max(0, outer.width() - 10);
    // 32 pixels are kept above for the button's strip and 10 below. An outer height of 30 would
    // give -12, which becomes 0.
    const int backH = std::max(0, outer.height() - 32 - 10);
    QCOMPARE(back->geometry(), QRect(5, 32, backW, backH));
    QCOMPARE(vs->geometry(), QRect(backW - 17 - 2, 0, 17, std::max(0, backH - 17 - 25)));
    QCOMPARE(hs->geometry(), QRect(0, backH - 17 - 24, std::max(0, backW - 2 - 17), 17));
    // The page stays where it was, and the ranges stay as computed at load.
    QCOMPARE(w->findChild<PageView*>(u"PI"_s)->pos(), QPoint(40, 24));
    QCOMPARE(hs->maximum(), 5130);
    QCOMPARE(vs->maximum(), 12345);
}

void TestPreviewWindow::tooltipNamesThePrinterOnEveryActivation()
{
    m_printers->defaultName = u"Офис"_s;
    PreviewWindow* w = open();
    auto* print = w->findChild<QToolButton*>(u"cmdPrint"_s);
    QEvent activate(QEvent::WindowActivate);
    // Sent directly, as the window is not shown and would get no activation of its own.
    QCoreApplication::sendEvent(w, &activate);
    // Learned in the background: the tooltip follows once the service has answered.
    QTRY_COMPARE(print->toolTip(), u"Офис"_s);
    // The fake's settings have no lock, so they may change once no refresh is running. The tooltip
    // awaited above shows that the last one has finished.
    m_printers->defaultName = u"Бухгалтерия"_s;
    QCoreApplication::sendEvent(w, &activate);
    QTRY_COMPARE(print->toolTip(), u"Бухгалтерия"_s);
    // A service that stops answering leaves the tooltip saying so, not that there is no printer.
    m_printers->service = PrinterState::Service::NotAnswering;
    QCoreApplication::sendEvent(w, &activate);
    QTRY_COMPARE(print->toolTip(), u"Служба печати не отвечает"_s);
}

void TestPreviewWindow::printsOnTheDefaultPrinter()
{
    m_printers->defaultName = u"Офис"_s;
    m_printers->names = {u"Офис"_s};
    PreviewWindow* w = open();
    auto* print = w->findChild<QToolButton*>(u"cmdPrint"_s);
    // Two clicks in a row must make two jobs: the second is neither dropped nor merged while the
    // first is under way.
    QTest::mouseClick(print, Qt::LeftButton);
    QTest::mouseClick(print, Qt::LeftButton);
    QTRY_COMPARE(m_printers->printedOn(), (QStringList{u"Офис"_s, u"Офис"_s}));
    QCoreApplication::processEvents(); // a box would come now
    QVERIFY(m_prompter.boxes.isEmpty());
    // A report that was printed leaves no PDF behind.
    QVERIFY(QDir(m_dir.path()).isEmpty());

    // A printer that cannot take the page is reported, not passed over in silence.
    m_printers->printerWorks = false;
    // The fake records a job and settles its outcome under one lock, so both earlier jobs were
    // accepted before the printer was made to refuse.
    QTest::mouseClick(print, Qt::LeftButton);
    QTRY_COMPARE(m_prompter.boxes.size(), 1);
    QCOMPARE(m_prompter.boxes.first().icon, BoxIcon::Critical);
    QVERIFY(m_prompter.boxes.first().text.contains(
        u"Принтер Офис не принял отчет: принтер не принимает задания. Отчет "
        u"сохранен в файл:\n"_s));
    // The report is kept where the box says.
    const QString path = m_prompter.boxes.first().text.section(u'\n', 1, 1);
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(m_prompter.boxes.first().text));
}

void TestPreviewWindow::withoutPrinterWritesAPdf()
{
    // Reading the PDF back needs this tool, and without it the test is skipped, not failed.
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");

    PreviewWindow* w = open();
    auto* print = w->findChild<QToolButton*>(u"cmdPrint"_s);
    QTest::mouseClick(print, Qt::LeftButton);
    QTest::mouseClick(print, Qt::LeftButton);
    // Each click brings its own box, and waiting for both means that both files have been written.
    QTRY_COMPARE(m_prompter.boxes.size(), 2);

    const QStringList files = QDir(m_dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    // The name carries the time to the second. Two clicks within one second need the suffix " (2)"
    // to keep their files apart; clicks in different seconds do without it, so the suffix is
    // optional.
    const QRegularExpression name(
        uR"(^Расчет калорийности \d{4}-\d\d-\d\d \d\d-\d\d-\d\d( \(2\))?\.pdf$)"_s);
    for (const QString& file : files)
        QVERIFY2(name.match(file).hasMatch(), qPrintable(file));

    QCOMPARE(m_prompter.boxes.size(), 2);
    const ScriptedPrompter::Box& box = m_prompter.boxes.first();
    QCOMPARE(box.icon, BoxIcon::Information);
    QCOMPARE(box.title, u"Tavrel"_s);
    // Everything after the first line break is taken as the path.
    const QString path = box.text.section(u'\n', 1);
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(box.text));
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());

    QProcess reader;
    // The layout option keeps the columns of a table row on one text line, which the row pattern
    // below relies on.
    reader.start(pdftotext, {u"-layout"_s, path, u"-"_s});
    QVERIFY(reader.waitForFinished(30000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    QVERIFY2(text.contains(u"Расчет калорийности"_s), qPrintable(text));
    QVERIFY(text.contains(u"группа: "_s + m_source.group));
    // The third figure is both carbohydrates together, 20 + 10.5 = 30,5, and the share is 204 of
    // 2450 kcal, 8.3 percent, shown as 8%.
    const QRegularExpression row(uR"(Борщ\s+250/10\s+10,0\s+5,0\s+30,5\s+204\s+8%)"_s);
    QVERIFY2(row.match(text).hasMatch(), qPrintable(text));
}

void TestPreviewWindow::unwritablePdfFolderIsReported()
{
    // A folder cannot be made below an ordinary file, whatever rights the user has, so writing
    // fails for an administrator too.
    QFile blocker(m_dir.filePath(u"not a folder"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Replaced before open(), as the window takes the printers it is to use when it is made.
    m_printers = std::make_unique<FakePrinters>(blocker.fileName() + u"/reports"_s);
    PreviewWindow* w = open();
    QTest::mouseClick(w->findChild<QToolButton*>(u"cmdPrint"_s), Qt::LeftButton);
    QTRY_COMPARE(m_prompter.boxes.size(), 1);
    QCOMPARE(m_prompter.boxes.first().icon, BoxIcon::Critical);
    QVERIFY(m_prompter.boxes.first().text.contains(blocker.fileName()));
}

void TestPreviewWindow::withoutDefaultPrinterSaysWhy_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("boxStart");
    QTest::addColumn<BoxIcon>("icon");

    const QStringList none;
    const QStringList two{u"Canon"_s, u"HP"_s};
    // The tooltip depends on which printers are installed and not on the folder: whether the PDF
    // can be written shows when it is tried, so rows with the same printers expect the same
    // tooltip.
    const QString noneTip = u"Принтер не установлен: отчет будет сохранен в PDF"_s;
    const QString noDefaultTip = u"Принтер по умолчанию не задан: отчет будет сохранен в PDF"_s;
    QTest::newRow("no printer") << none << true << noneTip
                                << u"Принтер не установлен. Отчет сохранен в файл:\n"_s
                                << BoxIcon::Information;
    QTest::newRow("printers, none default")
        << two << true << noDefaultTip
        << u"Принтер по умолчанию не задан. Отчет сохранен в файл:\n"_s << BoxIcon::Information;
    QTest::newRow("no printer, PDF not written")
        << none << false << noneTip
        << u"Принтер не установлен, и не удалось сохранить отчет в файл:\n"_s << BoxIcon::Critical;
    QTest::newRow("printers, none default, PDF not written")
        << two << false << noDefaultTip
        << u"Принтер по умолчанию не задан, и не удалось сохранить отчет в файл:\n"_s
        << BoxIcon::Critical;
}

void TestPreviewWindow::withoutDefaultPrinterSaysWhy()
{
    QFETCH(QStringList, installed);
    QFETCH(bool, folderWritable);
    QFETCH(QString, toolTip);
    QFETCH(QString, boxStart);
    QFETCH(BoxIcon, icon);

    QString folder = m_dir.path();
    if (!folderWritable) {
        // The local object closes the file at the end of the block; the file itself stays on disk
        // until cleanup() and blocks the folder.
        QFile blocker(m_dir.filePath(u"not a folder"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        folder = blocker.fileName() + u"/reports"_s;
    }
    m_printers = std::make_unique<FakePrinters>(folder);
    // The default name stays empty, so the installed printers change the wording and not where the
    // report goes.
    m_printers->names = installed;
    PreviewWindow* w = open();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w, &activate);
    auto* print = w->findChild<QToolButton*>(u"cmdPrint"_s);
    // Besides checking the text, this waits until the refresh is done before a print is started.
    QTRY_COMPARE(print->toolTip(), toolTip);

    QTest::mouseClick(print, Qt::LeftButton);
    QTRY_COMPARE(m_prompter.boxes.size(), 1);
    const ScriptedPrompter::Box& box = m_prompter.boxes.first();
    QCOMPARE(box.icon, icon);
    QVERIFY2(box.text.contains(boxStart), qPrintable(box.text));
    // Where the PDF went, or was to go.
    QVERIFY2(box.text.contains(folder), qPrintable(box.text));
    // The fake records a job when there is a default printer, so an empty list shows that no
    // printer was tried.
    QVERIFY(m_printers->printedOn().isEmpty());
}

void TestPreviewWindow::pressActionReturnsBeforeTheBox()
{
    m_printers->defaultName = u"Офис"_s;
    m_printers->printerWorks = false; // so the click ends with a box
    PreviewWindow* w = open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* print = w->findChild<QToolButton*>(u"cmdPrint"_s);
    // Assistive tools press the button through this interface, without mouse or key events.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(print);
    QVERIFY(button && button->actionInterface());
    QVERIFY(button->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));

    // A box opened inside this call would hold up the caller until somebody closed it.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The action has returned; the page goes to the printer in the background and its box
    // comes through the event loop.
    QVERIFY(m_prompter.boxes.isEmpty());
    QTRY_COMPARE(m_prompter.boxes.size(), 1);
    // A refused job is recorded as well, so one entry means that one press made one job.
    QCOMPARE(m_printers->printedOn(), QStringList{u"Офис"_s});
    // Leaves time for a second box, which would show that the press was handled twice.
    QTest::qWait(50);
    QCOMPARE(m_prompter.boxes.size(), 1);
    QVERIFY(m_prompter.boxes.first().text.contains(u"Офис"_s));
}

void TestPreviewWindow::eachPreviewKeepsItsPage()
{
    PreviewWindow* first = open();
    // The source is changed while the first window is open; a window that read it again later
    // would show the wrong dish.
    m_source.rows = {{u"Плов"_s, u"300"_s, 125, 0, 0, 0, 500}};
    PreviewWindow* second = open();
    m_source.rows.clear();

    // The pages are read after the source has been emptied, so both have to come from what each
    // window kept for itself.
    const QStringList a = pageTexts(first);
    const QStringList b = pageTexts(second);
    // The list is searched for a whole text, not a part of one, so the dish name has to be drawn
    // as a text by itself.
    QVERIFY(a.contains(u"Борщ"_s));
    QVERIFY(!a.contains(u"Плов"_s));
    QVERIFY(b.contains(u"Плов"_s));
    QVERIFY(!b.contains(u"Борщ"_s));
    QVERIFY(b.contains(u"Итого:"_s));
}

// Supplies main() with an application object, which the widgets above need, and runs each test
// slot between init() and cleanup().
QTEST_MAIN(TestPreviewWindow)
#include "test_preview_window.moc"
