// The connection window's buttons for keyboard users: Return and Enter press the focused one,
// as Space does.
#include "ConnectionFixture.h"

#include <QSignalSpy>
#include <QtTest>

class TestConnectionKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
};

void TestConnectionKeys::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    for (const char* name : {"cLocal", "cCon", "cDisCon"}) {
        QTest::addRow("%s Return", name) << QString::fromLatin1(name) << int(Qt::Key_Return);
        QTest::addRow("%s Enter", name) << QString::fromLatin1(name) << int(Qt::Key_Enter);
    }
}

void TestConnectionKeys::enterPressesTheFocusedButton()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    ConnectionFixture f;
    f.window.showNormal();
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    auto* pressed = f.window.findChild<QPushButton*>(name);
    QVERIFY(pressed);
    pressed->setEnabled(true);
    // Only whether it is pressed: what its click does is not this test's business.
    pressed->disconnect(&f.window);
    QSignalSpy clicks(pressed, &QPushButton::clicked);
    pressed->setFocus();
    QVERIFY(pressed->hasFocus());
    QTest::keyClick(pressed, Qt::Key(key));
    QCOMPARE(clicks.size(), 1);
}

QTEST_MAIN(TestConnectionKeys)
#include "test_connection_keys.moc"
