// What a second start shows: the calculation window when it is open, else the connection
// window, out of the minimised state and in front.
#include "CalculationWindow.h"
#include "ProgramFixture.h"

#include <QtTest>

class TestBringToFront : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectionWindowWithoutCalculationWindow();
    void calculationWindowWhenOpen_data();
    void calculationWindowWhenOpen();
};

void TestBringToFront::connectionWindowWithoutCalculationWindow()
{
    ProgramFixture p;
    ConnectionWindow& w = p.program.connectionWindow();
    w.setTrayAvailable(true);
    w.setWindowState(Qt::WindowMinimized);
    // The window starts both minimised and off the screen, so bringToFront() has two states to
    // undo.
    QVERIFY(!w.isVisible());

    p.program.bringToFront();
    QVERIFY(w.isVisible());
    QVERIFY(!w.isMinimized());
    // Events queued by the showing run here, so a late hide would fail the next check.
    QApplication::processEvents();
    // The minimise rule does not hide it again.
    QVERIFY(w.isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Qt Test pairs this with the test by name and runs the test once per row.
void TestBringToFront::calculationWindowWhenOpen_data()
{
    QTest::addColumn<Qt::WindowStates>("before");
    QTest::addColumn<Qt::WindowStates>("after");
    QTest::newRow("minimised") << Qt::WindowStates(Qt::WindowMinimized)
                               << Qt::WindowStates(Qt::WindowNoState);
    // Only the minimised flag may go: a restore straight to the normal state would fail this row.
    QTest::newRow("maximised, then minimised")
        << (Qt::WindowMaximized | Qt::WindowMinimized) << Qt::WindowStates(Qt::WindowMaximized);
    // The state has nothing to undo here, so the row rests on taking activation from the other
    // window.
    QTest::newRow("behind others")
        << Qt::WindowStates(Qt::WindowNoState) << Qt::WindowStates(Qt::WindowNoState);
}

void TestBringToFront::calculationWindowWhenOpen()
{
    QFETCH(Qt::WindowStates, before);
    QFETCH(Qt::WindowStates, after);
    ProgramFixture p;
    ConnectionWindow& connection = p.program.connectionWindow();
    connection.setTrayAvailable(true);
    CalculationWindow* calc = p.program.host().calculationWindow();
    calc->show();
    calc->setWindowState(before);
    // Another window becomes active first; otherwise the calculation window might already be
    // active and the wait after bringToFront() would prove nothing.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    p.program.bringToFront();
    QVERIFY(calc->isVisible());
    QCOMPARE(calc->windowState(), after);
    QVERIFY(QTest::qWaitForWindowActive(calc));
    // The open calculation window is brought forward instead of the connection window, not along
    // with it.
    QVERIFY(!connection.isVisible());
}

QTEST_MAIN(TestBringToFront)
#include "test_bring_to_front.moc"
