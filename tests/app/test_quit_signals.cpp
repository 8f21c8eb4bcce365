// The signals that end a session or stop a service reach the event loop as a request to quit,
// one at a time, and leave the signals as they found them.
#include "QuitSignals.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

class TestQuitSignals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSignalBecomesAQuitRequest_data();
    void aSignalBecomesAQuitRequest();
};

void TestQuitSignals::aSignalBecomesAQuitRequest_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestQuitSignals::aSignalBecomesAQuitRequest()
{
    QFETCH(int, number);
    struct sigaction before = {};
    QCOMPARE(::sigaction(number, nullptr, &before), 0);
    {
        QuitSignals quitSignals;
        QSignalSpy quit(&quitSignals, &QuitSignals::quitRequested);
        QCOMPARE(::raise(number), 0);
        // Not from inside the handler: only once the event loop runs.
        QCOMPARE(quit.size(), 0);
        QVERIFY(quit.wait(10000));
        QCOMPARE(quit.size(), 1);
        QCOMPARE(quit.at(0).at(0).toInt(), number);

        // After the first, the signals do what they did before: a second ends a hung end.
        struct sigaction after = {};
        QCOMPARE(::sigaction(number, nullptr, &after), 0);
        QVERIFY(after.sa_handler == before.sa_handler);
    }
    // A later object handles them again.
    QuitSignals again;
    QSignalSpy quit(&again, &QuitSignals::quitRequested);
    QCOMPARE(::raise(SIGTERM), 0);
    QVERIFY(quit.wait(10000));
    QCOMPARE(quit.at(0).at(0).toInt(), SIGTERM);
}

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "test_quit_signals.moc"
