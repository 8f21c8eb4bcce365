// The tray icon: its activations reach the host once control is back in the event loop, its
// menu opens at the cursor with the default action bold, and it leaves the notification area
// only after the handler that removed it has returned.
#include "TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QIcon someIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkGreen);
    return QIcon(pixmap);
}

// What the host hears of the icon, as text.
struct Heard : QObject {
    explicit Heard(TrayIcon& tray)
    {
        connect(&tray, &TrayIcon::pressed, this, [this](Qt::MouseButton button) {
            events << (button == Qt::LeftButton    ? u"pressed left"_s
                       : button == Qt::RightButton ? u"pressed right"_s
                                                   : u"pressed other"_s);
        });
        connect(&tray, &TrayIcon::doubleClicked, this, [this] { events << u"double-clicked"_s; });
    }
    QStringList events;
};

void clickAction(QMenu* menu, QAction* action)
{
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

} // namespace

Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)

class TestTrayIcon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void activations_data();
    void activations();
    void defaultActionIsBold();
    void menuOpensAtTheCursor_data();
    void menuOpensAtTheCursor();
    void choosingFromTheMenu_data();
    void choosingFromTheMenu();
    void removedFromInsideItsOwnHandler();
};

void TestTrayIcon::activations_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<QStringList>("heard");

    QTest::newRow("click") << QSystemTrayIcon::Trigger << QStringList{u"pressed left"_s};
    QTest::newRow("context") << QSystemTrayIcon::Context << QStringList{u"pressed right"_s};
    QTest::newRow("double click") << QSystemTrayIcon::DoubleClick
                                  << QStringList{u"double-clicked"_s};
    QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << QStringList();
    QTest::newRow("unknown") << QSystemTrayIcon::Unknown << QStringList();
}

void TestTrayIcon::activations()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(QStringList, heard);

    QMenu ownMenu;
    TrayIcon tray(ownMenu);
    Heard host(tray);
    // Qt emits this from inside the icon's own mouse handling; the host hears of it only
    // once that handling has returned.
    Q_EMIT tray.activated(reason);
    QVERIFY(host.events.isEmpty());
    QApplication::processEvents();
    QCOMPARE(host.events, heard);
}

void TestTrayIcon::defaultActionIsBold()
{
    QMenu ownMenu;
    TrayIcon tray(ownMenu);
    QAction* first = tray.menu()->addAction(u"Первое"_s);
    tray.menu()->addSeparator();
    QAction* second = tray.menu()->addAction(u"Второе"_s);

    tray.setDefaultAction(second);
    QCOMPARE(tray.menu()->defaultAction(), second);
    QVERIFY(second->font().bold());
    QVERIFY(!first->font().bold());

    tray.setDefaultAction(first);
    QCOMPARE(tray.menu()->defaultAction(), first);
    QVERIFY(first->font().bold());
    QVERIFY(!second->font().bold());
}

void TestTrayIcon::menuOpensAtTheCursor_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::newRow("middle of the screen") << QPoint(300, 200);
    QTest::newRow("near the top left") << QPoint(40, 30);
}

void TestTrayIcon::menuOpensAtTheCursor()
{
    QFETCH(QPoint, cursor);

    QMenu ownMenu;
    TrayIcon tray(ownMenu);
    tray.menu()->addAction(u"Настройки"_s);
    tray.menu()->addAction(u"Выход"_s);
    QCursor::setPos(cursor);
    QCOMPARE(QCursor::pos(), cursor);

    tray.showMenu();
    QMenu* menu = tray.menu();
    QVERIFY(menu->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), menu);
    QCOMPARE(menu->geometry().topLeft(), cursor);
    menu->close();
}

void TestTrayIcon::choosingFromTheMenu_data()
{
    QTest::addColumn<int>("row");        // the row clicked, -1 to dismiss the menu
    QTest::addColumn<bool>("disabled");  // the row's action switched off first
    QTest::addColumn<QString>("chosen"); // the action that triggered, if any
    QTest::addColumn<bool>("staysOpen");

    QTest::newRow("first") << 0 << false << u"a"_s << false;
    QTest::newRow("last") << 2 << false << u"b"_s << false;
    QTest::newRow("disabled") << 2 << true << QString() << true;
    // Qt closes a menu on a click on a separator; it still chooses nothing.
    QTest::newRow("separator") << 1 << false << QString() << false;
    QTest::newRow("dismissed") << -1 << false << QString() << false;
}

void TestTrayIcon::choosingFromTheMenu()
{
    QFETCH(int, row);
    QFETCH(bool, disabled);
    QFETCH(QString, chosen);
    QFETCH(bool, staysOpen);

    QMenu ownMenu;
    TrayIcon tray(ownMenu);
    QMenu* menu = tray.menu();
    menu->addAction(u"a"_s)->setObjectName(u"a"_s);
    menu->addSeparator();
    menu->addAction(u"b"_s)->setObjectName(u"b"_s);
    QStringList triggered;
    connect(menu, &QMenu::triggered, this,
            [&triggered](QAction* action) { triggered << action->objectName(); });
    if (disabled)
        menu->actions().at(row)->setEnabled(false);

    QCursor::setPos(200, 150);
    tray.showMenu();
    QVERIFY(menu->isVisible());
    if (row >= 0)
        clickAction(menu, menu->actions().at(row));
    else
        QTest::keyClick(menu, Qt::Key_Escape);
    QCOMPARE(menu->isVisible(), staysOpen);
    QCOMPARE(triggered, chosen.isEmpty() ? QStringList() : QStringList{chosen});
    menu->close();
}

void TestTrayIcon::removedFromInsideItsOwnHandler()
{
    QMenu ownMenu;
    TrayIcon tray(ownMenu);
    tray.setIcon(someIcon());
    tray.show();
    QVERIFY(tray.isVisible());

    bool visibleInHandler = false;
    connect(&tray, &TrayIcon::pressed, this, [&] {
        tray.remove();
        visibleInHandler = tray.isVisible();
    });
    Q_EMIT tray.activated(QSystemTrayIcon::Trigger);
    QVERIFY(tray.isVisible());
    // The handler runs on the next turn of the event loop and removes the icon; it goes on
    // the turn after that, once the handler has returned.
    QTRY_VERIFY(!tray.isVisible());
    QVERIFY(visibleInHandler);
}

QTEST_MAIN(TestTrayIcon)
#include "test_tray_icon.moc"
