// Windows that fit: a message box at least as wide as its title, and a window that never opens
// larger than its screen's available area or off it.
#include "Prompter.h"
#include "ScreenFit.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestWindowFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boxIsAsWideAsItsTitle_data();
    void boxIsAsWideAsItsTitle();
    void windowKeptWithinTheScreen_data();
    void windowKeptWithinTheScreen();
};

void TestWindowFit::boxIsAsWideAsItsTitle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("the exit question") << u"Выходим. Уверены?"_s << u"Сервер рецептур"_s;
    QTest::newRow("a short text under a long title")
        << u"Да?"_s << u"Сервер рецептур :: Фитнесс-расчет :: Клиентская часть"_s;
}

// The window manager draws the title in a title-bar font, likely bold, beside the window's
// icon and three buttons about as wide as the bar is high.
void TestWindowFit::boxIsAsWideAsItsTitle()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int needed = metrics.horizontalAdvance(title) + 4 * metrics.height();

    int width = 0;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        QPointer<QWidget> box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        poll.stop();
        width = box->width();
        box->close();
    });
    poll.start();
    QtPrompter prompter;
    prompter.message(text, title, BoxIcon::Question, BoxButtons::YesNo);
    QVERIFY2(width >= needed, qPrintable(u"%1 < %2"_s.arg(width).arg(needed)));
}

void TestWindowFit::windowKeptWithinTheScreen_data()
{
    // In the screen's available area's width and height.
    QTest::addColumn<QSizeF>("designed");
    QTest::addColumn<QPointF>("place"); // (-1, -1): left to the window manager
    // The calculation window's design at a scale of 2 on a 1080-pixel screen.
    QTest::newRow("larger than the screen") << QSizeF(1.4, 0.95) << QPointF(-1, -1);
    QTest::newRow("placed off the screen") << QSizeF(0.3, 0.3) << QPointF(0.9, 0.9);
    QTest::newRow("fits as it is") << QSizeF(0.3, 0.3) << QPointF(-1, -1);
}

void TestWindowFit::windowKeptWithinTheScreen()
{
    QFETCH(QSizeF, designed);
    QFETCH(QPointF, place);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(int(designed.width() * area.width()), int(designed.height() * area.height()));

    QWidget window;
    window.resize(size);
    if (place.x() >= 0)
        window.move(int(place.x() * area.width()), int(place.y() * area.height()));
    keepWithinScreen(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The whole window, with room for a title bar and borders, lies in the available area.
    const QRect outer = window.frameGeometry();
    QVERIFY2(
        area.contains(outer),
        qPrintable(
            u"%1,%2 %3x%4"_s.arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())));
    QVERIFY(window.height() + window.style()->pixelMetric(QStyle::PM_TitleBarHeight) <=
            area.height());
    if (designed.width() < 0.5)
        QCOMPARE(window.size(), size);
}

QTEST_MAIN(TestWindowFit)
#include "test_window_fit.moc"
