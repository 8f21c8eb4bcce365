#include "StripScrollBar.h"

#include <QScrollBar>
#include <QtTest>

#include <memory>

// The preview's scroll bars paint at rest through clips and strips of their own: what they show
// must be what a plain QScrollBar shows, pixel for pixel, at rest and when the mouse lights a part.
class TestStripScrollBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void samePixelsAsQScrollBar_data();
    void samePixelsAsQScrollBar();
    void hoveredPartStaysLit();
};

namespace {

// A window holding a plain bar and a strip bar of the same geometry and settings, side by side,
// away from the window's corner (where the pointer of a headless screen rests).
struct Pair {
    QWidget window;
    QScrollBar* plain;
    QScrollBar* strip; // a StripScrollBar

    Pair(Qt::Orientation orientation, QSize size, int value)
    {
        plain = new QScrollBar(orientation, &window);
        strip = new StripScrollBar(orientation, &window);
        const bool vertical = orientation == Qt::Vertical;
        plain->setGeometry(QRect(QPoint(40, 40), size));
        strip->setGeometry(QRect(vertical ? QPoint(80, 40) : QPoint(40, 80), size));
        for (QScrollBar* bar : {plain, strip}) {
            bar->setRange(0, 32767);
            bar->setPageStep(10000);
            bar->setValue(value);
        }
        window.resize(size + QSize(120, 120));
        window.show();
    }
};

QImage shown(QWidget* w)
{
    return w->grab().toImage();
}

} // namespace

void TestStripScrollBar::samePixelsAsQScrollBar_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("value");
    // Tall bars span several strips, the last one short; a short bar is one clip.
    QTest::newRow("vertical, top") << int(Qt::Vertical) << QSize(17, 540) << 0;
    QTest::newRow("vertical, middle") << int(Qt::Vertical) << QSize(17, 540) << 16000;
    QTest::newRow("vertical, bottom") << int(Qt::Vertical) << QSize(17, 541) << 32767;
    QTest::newRow("vertical, one strip and a row")
        << int(Qt::Vertical) << QSize(17, StripScrollBar::kStripRows + 1) << 100;
    QTest::newRow("horizontal, left") << int(Qt::Horizontal) << QSize(780, 17) << 0;
    QTest::newRow("horizontal, right") << int(Qt::Horizontal) << QSize(780, 17) << 32767;
    QTest::newRow("horizontal, thick") << int(Qt::Horizontal) << QSize(300, 90) << 100;
}

void TestStripScrollBar::samePixelsAsQScrollBar()
{
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QFETCH(int, value);
    Pair pair(Qt::Orientation(orientation), size, value);
    QVERIFY(QTest::qWaitForWindowExposed(&pair.window));
    QVERIFY(!pair.strip->underMouse());
    QCOMPARE(shown(pair.strip), shown(pair.plain));
}

void TestStripScrollBar::hoveredPartStaysLit()
{
    Pair pair(Qt::Vertical, QSize(17, 540), 16000);
    QVERIFY(QTest::qWaitForWindowExposed(&pair.window));
    const QImage atRest = shown(pair.strip);
    // The pointer over each bar's lower arrow, in turn: each lights it as QScrollBar does.
    QImage plainLit;
    for (QScrollBar* bar : {pair.plain, pair.strip}) {
        const QPoint arrow(bar->width() / 2, bar->height() - 4);
        QTest::mouseMove(bar, arrow);
        QTRY_VERIFY(bar->underMouse());
        if (bar == pair.plain)
            plainLit = shown(bar);
        else
            QCOMPARE(shown(bar), plainLit);
    }
    QVERIFY(plainLit != atRest);
}

QTEST_MAIN(TestStripScrollBar)
#include "test_strip_scroll_bar.moc"
