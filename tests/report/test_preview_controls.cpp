/*
 * Checks what the preview offers to eye and screen reader: the place and kind of its controls,
 * their accessible names, the pixels of the page and its date line. Each test gets new fake
 * printers from init() and a window of a one-dish report from open(), which leaves showing it to
 * the test. The window learns its printer in the background, so tooltips are waited for, not read
 * at once. cleanup() deletes the window before the next init() replaces the printers it was given.
 */
#include "AccessibleWalk.h"
#include "FakePrinters.h"
#include "PageRecorder.h"
#include "PageView.h"
#include "PreviewWindow.h"
#include "ReportFixtures.h"
#include "ScriptedPrompter.h"

#include <QAccessible>
#include <QFrame>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

// What a user sees of the preview's controls, and the page it shows and dates.
class TestPreviewControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void controlsAsDesigned_data();
    void controlsAsDesigned();
    void noOtherControls();
    void everyControlIsNamed();
    void pageIsDrawnOnScreen();
    void pageIsDatedToday();

private:
    PreviewWindow* open();

    ScriptedPrompter m_prompter;
    std::unique_ptr<FakePrinters> m_printers;
    // Becomes null if the window is destroyed by other means, so that cleanup() then deletes
    // nothing.
    QPointer<PreviewWindow> m_window;
};

namespace {

// The long date as the Russian regional settings write it: "22 декабря 2026 г.".
QString russianLongDate(const QDate& date)
{
    // Month names in the genitive, as they follow a day number. The array counts from 0, so
    // December, month 12, is months[11].
    static const char16_t* const months[] = {u"января",   u"февраля", u"марта",  u"апреля",
                                             u"мая",      u"июня",    u"июля",   u"августа",
                                             u"сентября", u"октября", u"ноября", u"декабря"};
    return u"%1 %2 %3 г."_s.arg(date.day())
        .arg(QString::fromUtf16(months[date.month() - 1]))
        .arg(date.year());
}

// Designed sizes are in twips, 1440 to the inch, which makes 15 to the pixel at 96 dpi: a width of
// 6735 becomes 449 pixels. The division is an integer one, so a value that is no multiple of 15
// would lose its fraction.
QRect fromTwips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

} // namespace

void TestPreviewControls::init()
{
    m_prompter.clear();
    m_printers = std::make_unique<FakePrinters>();
    m_printers->defaultName = u"Офис"_s;
    m_printers->names = {u"Офис"_s};
}

void TestPreviewControls::cleanup()
{
    delete m_window.data();
}

PreviewWindow* TestPreviewControls::open()
{
    m_window = new PreviewWindow(reportOf({borsch()}), m_prompter, *m_printers);
    return m_window;
}

void TestPreviewControls::controlsAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    // The coordinates are relative to the parent widget, as QWidget::geometry() gives them.
    QTest::addColumn<QRect>("twips"); // left, top, width, height; inside piBack for the last three
    QTest::addColumn<QString>("border");

    // The expected tooltip is the default printer's name from init(), so the two must change
    // together.
    QTest::newRow("cmdPrint") << u"cmdPrint"_s << u"picture button"_s << QString() << u"Офис"_s
                              << QRect(0, 0, 375, 375) << u"raised"_s;
    QTest::newRow("piBack") << u"piBack"_s << u"picture area"_s << QString() << QString()
                            << QRect(0, 480, 6735, 4815) << u"none"_s;
    QTest::newRow("VS") << u"VS"_s << u"vertical scroll bar"_s << QString() << QString()
                        << QRect(4200, 0, 255, 2655) << u"none"_s;
    QTest::newRow("HS") << u"HS"_s << u"horizontal scroll bar"_s << QString() << QString()
                        << QRect(0, 2880, 4455, 255) << u"none"_s;
    QTest::newRow("PI") << u"PI"_s << u"page"_s << QString() << QString()
                        << QRect(600, 360, 11610, 16905) << u"none"_s;
}

void TestPreviewControls::controlsAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QString, toolTip);
    QFETCH(QRect, twips);
    QFETCH(QString, border);

    // The division by 15 in fromTwips() holds at 96 dpi alone; on another screen the places below
    // would mean nothing.
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInchX(), 96.0);
    PreviewWindow* w = open();
    QCOMPARE(w->windowTitle(), u"Предварительный просмотр "_s);
    // The window asks for the printers when it is activated. It is not shown here, so the event is
    // sent by hand.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(w, &activate);

    // Before the window is shown and laid out, every control is at its designed place.
    QCOMPARE(w->size(), QSize(8100 / 15, 6075 / 15));
    // Looked up by object name, which makes these names part of what the test fixes.
    auto* control = w->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(),
             fromTwips(twips.left(), twips.top(), twips.width(), twips.height()));
    QTRY_COMPARE(control->toolTip(), toolTip); // the printers are learned in the background

    const auto* button = qobject_cast<QToolButton*>(control);
    const auto* bar = qobject_cast<QScrollBar*>(control);
    // The kind is told from the widget's class and properties. A control that fits no branch
    // leaves it empty and fails the comparison, and so does a subclass of QWidget in the place of
    // the plain picture area.
    QString actualKind;
    if (button)
        actualKind = button->icon().isNull() ? u"button"_s : u"picture button"_s;
    else if (bar)
        actualKind = bar->orientation() == Qt::Vertical ? u"vertical scroll bar"_s
                                                        : u"horizontal scroll bar"_s;
    else if (qobject_cast<PageView*>(control))
        actualKind = u"page"_s;
    else if (QByteArray(control->metaObject()->className()) == "QWidget")
        actualKind = u"picture area"_s;
    QCOMPARE(actualKind, kind);
    if (button) {
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }

    // A raised button, or nothing between the control's edge and its contents.
    const QString actualBorder =
        button ? (button->autoRaise() ? u"flat"_s : u"raised"_s)
               : (control->contentsRect() == control->rect() && !qobject_cast<QFrame*>(control)
                      ? u"none"_s
                      : u"framed"_s);
    QCOMPARE(actualBorder, border);
}

void TestPreviewControls::noOtherControls()
{
    PreviewWindow* w = open();
    w->show();
    // Child widgets count as visible once their window is shown, so the collection waits for that.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QStringList visible;
    for (QWidget* child : w->findChildren<QWidget*>()) {
        if (child->isVisible())
            visible.append(child->objectName());
    }
    // Sorting makes the list independent of creation order; capitals sort before small letters,
    // hence HS, PI and VS come first. A visible child without an object name would add an empty
    // string and fail the comparison.
    visible.sort();
    QCOMPARE(visible, (QStringList{u"HS"_s, u"PI"_s, u"VS"_s, u"cmdPrint"_s, u"piBack"_s}));
    // The viewport is the system's workspace grey.
    auto* back = w->findChild<QWidget*>(u"piBack"_s);
    // A plain child widget paints its own palette colour when this is set; without it the colour
    // checked next would not show.
    QVERIFY(back->autoFillBackground());
    QCOMPARE(back->palette().color(QPalette::Window), w->palette().color(QPalette::Dark));
}

void TestPreviewControls::everyControlIsNamed()
{
    PreviewWindow* w = open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(w);
    QVERIFY(root);
    QCOMPARE(root->text(QAccessible::Name), w->windowTitle());

    // The two checks need each other: a tree with no nodes at all has no unnamed ones either, so
    // the five controls must also turn up among the named.
    const QStringList unnamed = unnamedReachableNodes(w);
    QStringList named;
    for (const AccessibleNode& node : accessibleTree(w))
        if (!node.name.trimmed().isEmpty())
            named.append(node.objectName);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", ")));
    for (const QString& name : {u"cmdPrint"_s, u"HS"_s, u"VS"_s, u"PI"_s, u"piBack"_s})
        QVERIFY2(named.contains(name), qPrintable(name));
    // The print button speaks what it does, not only the printer its tooltip names.
    QCOMPARE(QAccessible::queryAccessibleInterface(w->findChild<QToolButton*>(u"cmdPrint"_s))
                 ->text(QAccessible::Name),
             u"Печать"_s);
}

void TestPreviewControls::pageIsDrawnOnScreen()
{
    PreviewWindow* w = open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* view = w->findChild<PageView*>(u"PI"_s);
    // Both images are brought to the same format, so comparing them compares pixels and not
    // storage.
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The reference is painted the direct way: the view's size, white paper, antialiased text and
    // no scaling.
    QImage expected(view->size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::TextAntialiasing);
    view->page().paint(painter);
    painter.end();

    // The title's place holds ink, and the screen shows the page pixel for pixel.
    int ink = 0;
    // Counts dark pixels where the 14-point title lies. Without this a page that painted nothing
    // would pass, since two blank images are equal.
    for (int y = 70; y < 70 + lineHeight(14); ++y) {
        for (int x = 300; x < 450; ++x)
            ink += qGray(shown.pixel(x, y)) < 128;
    }
    QVERIFY2(ink > 100, qPrintable(QString::number(ink)));
    QCOMPARE(shown, expected);

    // A view's first paint draws the page straight and later ones copy an image of it: both
    // show the same pixels.
    PageView fresh;
    // The view is not shown, so nothing but grab() paints it and the loop's two passes are its
    // first and second paints.
    fresh.resize(view->size());
    fresh.setPage(view->page());
    for (const char* paint : {"first", "second"})
        QVERIFY2(fresh.grab().toImage().convertToFormat(QImage::Format_RGB32) == expected, paint);
}

void TestPreviewControls::pageIsDatedToday()
{
    // The date is taken on both sides of opening because midnight may fall in between: a page made
    // just before it carries the first date, one made just after it the second.
    const QDate before = QDate::currentDate();
    PreviewWindow* w = open();
    const QDate after = QDate::currentDate();
    QStringList dateLines;
    // The recorder joins the pieces of one drawn text, so the whole date line can be compared as a
    // single string.
    for (const PrintedText& t : recordTexts(w->findChild<PageView*>(u"PI"_s)->page())) {
        if (t.text.startsWith(u"Дата посещения: "_s))
            dateLines.append(t.text);
    }
    // Checked before first() is used below, which needs a list that is not empty.
    QCOMPARE(dateLines.size(), 1);
    const auto line = [](const QDate& d) {
        return u"Дата посещения: "_s + russianLongDate(d) + QString(10, u' ') +
               u"предприятие: Ресторан Вельмира"_s;
    };
    QVERIFY2(dateLines.first() == line(before) || dateLines.first() == line(after),
             qPrintable(dateLines.first()));
}

// Makes the application object and runs the private slots. The class is declared in a .cpp file,
// so its generated meta-object code has to be included after it.
QTEST_MAIN(TestPreviewControls)
#include "test_preview_controls.moc"
