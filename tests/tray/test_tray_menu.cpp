/*
 * Exercises the tray's popup menu through TrayIcon, with a shell that only records requests. Most
 * tests start from hostTray(), and the expected numbers in the data tables are 1-based positions
 * in its nine entries. ShowMenu() runs a nested event loop and returns when the menu has closed,
 * so a test that expects a popup sets up a MenuDriver beforehand and acts from inside that loop.
 */
#include "MenuDriver.h"
#include "PopupMenuControl.h"
#include "RecordingShell.h"
#include "TrayIcon.h"

#include <QtTest>

#include <memory>

namespace {

// The host's menu, with two extra entries: one whose key reads as a number and one that
// repeats a key.
std::unique_ptr<TrayIcon> hostTray(RecordingShell& shell)
{
    auto tray = std::make_unique<TrayIcon>(shell);
    // Has to come before the entries are added: without it AddMenuItem() returns 0 and adds
    // nothing, as menuBeforeInitialise() checks.
    tray->Initialise(0);
    // Separators count as positions: about is 1, on 4, off 5, the key 4 is at 7 and close at 9,
    // with separators at 2 and 6. The key feat is at 3 and again at 8. Changing this list shifts
    // the numbers in all the tables below.
    const QList<std::pair<const char16_t*, const char16_t*>> entries = {
        {u"О программе...", u"about"}, {u"-", u""},          {u"Настройки", u"feat"},
        {u"Включить", u"on"},         {u"Выключить", u"off"}, {u"-", u""},
        {u"Четыре", u"4"},            {u"Ещё раз", u"feat"},  {u"Выход", u"close"},
    };
    for (const auto& [caption, key] : entries)
        tray->AddMenuItem(QString::fromUtf16(caption), QString::fromUtf16(key),
                          QStringView(key) == u"feat", 0, 0, -1, false, true);
    return tray;
}

QList<int> checkedEntries(const TrayIcon& tray)
{
    QList<int> out;
    // Positions run from 1 to the count inclusive, unlike the 0-based list of QActions.
    for (int i = 1; i <= tray.PopupMenuObject()->EntryCount(); ++i) {
        if (tray.PopupMenuObject()->IsEntryChecked(i))
            out << i;
    }
    return out;
}

} // namespace

class TestTrayMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolveIndexOrKey_data();
    void resolveIndexOrKey();
    void indexChecks_data();
    void indexChecks();
    void defaultEntry();
    void menuBeforeInitialise();
    void showMenu_data();
    void showMenu();
    void unloadWhileMenuIsOpen_data();
    void unloadWhileMenuIsOpen();
};

void TestTrayMenu::resolveIndexOrKey_data()
{
    QTest::addColumn<QVariant>("vKey");
    QTest::addColumn<int>("index"); // 0: error 9

    QTest::newRow("number 1") << QVariant(1) << 1;
    QTest::newRow("number, the last") << QVariant(9) << 9;
    QTest::newRow("number 0") << QVariant(0) << 0;
    QTest::newRow("number above the last") << QVariant(10) << 0;
    QTest::newRow("negative") << QVariant(-1) << 0;
    // Text that reads as a number is taken as a position before any key is tried: this gives entry
    // 4 (on), although the entry whose key is 4 sits at 7.
    QTest::newRow("text 4 is an index, not the key 4") << QVariant(QStringLiteral("4")) << 4;
    QTest::newRow("text with blanks") << QVariant(QStringLiteral(" 5 ")) << 5;
    // The comma is the decimal separator, and halves go to the even neighbour: 2,5 becomes 2,
    // while 3,5 becomes 4.
    QTest::newRow("text 2,5 to even") << QVariant(QStringLiteral("2,5")) << 2;
    QTest::newRow("text 3,5 to even") << QVariant(QStringLiteral("3,5")) << 4;
    QTest::newRow("double 8.5 to even") << QVariant(8.5) << 8;
    // 9.5 rounds to 10, one past the last entry; the range check applies to the rounded number.
    QTest::newRow("double 9.5 rounds past the last") << QVariant(9.5) << 0;
    // Far outside the range of an int, so it has to be refused before or during conversion and not
    // wrap to some valid position.
    QTest::newRow("huge") << QVariant(1e20) << 0;
    // With a point the text isn't a number, so it is looked up as a key, and no entry has that
    // key.
    QTest::newRow("decimal point is no number") << QVariant(QStringLiteral("4.0")) << 0;
    QTest::newRow("key") << QVariant(QStringLiteral("close")) << 9;
    QTest::newRow("repeated key: the first") << QVariant(QStringLiteral("feat")) << 3;
    QTest::newRow("letter case counts") << QVariant(QStringLiteral("Feat")) << 0;
    QTest::newRow("empty key: the first separator") << QVariant(QString()) << 2;
    QTest::newRow("unknown key") << QVariant(QStringLiteral("nothing")) << 0;
    QTest::newRow("no value") << QVariant() << 0;
}

void TestTrayMenu::resolveIndexOrKey()
{
    QFETCH(QVariant, vKey);
    QFETCH(int, index);

    RecordingShell shell;
    auto tray = hostTray(shell);
    if (index == 0) {
        // Caught by hand because the error number has to be checked as well as the type.
        try {
            tray->setChecked(vKey, true);
            QFAIL("no error raised");
        } catch (const MenuIndexError& e) {
            QCOMPARE(e.number(), 9);
        }
        QVERIFY_THROWS_EXCEPTION(MenuIndexError, tray->Checked(vKey));
        QVERIFY_THROWS_EXCEPTION(MenuIndexError, tray->Default(vKey));
        // The refused setChecked() must not have marked some other entry on its way out.
        QVERIFY(checkedEntries(*tray).isEmpty());
        return;
    }
    QVERIFY(!tray->Checked(vKey));
    tray->setChecked(vKey, true);
    // Comparing the whole list shows that just one entry was touched: feat gives 3 alone, not 3
    // and 8.
    QCOMPARE(checkedEntries(*tray), QList<int>{index});
    QVERIFY(tray->Checked(vKey));
    tray->setChecked(vKey, false);
    QVERIFY(checkedEntries(*tray).isEmpty());
}

void TestTrayMenu::indexChecks_data()
{
    QTest::addColumn<bool>("remove"); // else enable
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("valid");

    // Both operations get the same four positions, the two ends of the range and the one just
    // outside each: 0, 1, 9 and 10.
    for (bool remove : {false, true}) {
        const char* op = remove ? "remove" : "enable";
        QTest::addRow("%s 0", op) << remove << 0 << false;
        QTest::addRow("%s 1", op) << remove << 1 << true;
        QTest::addRow("%s the last", op) << remove << 9 << true;
        QTest::addRow("%s above the last", op) << remove << 10 << false;
    }
}

void TestTrayMenu::indexChecks()
{
    QFETCH(bool, remove);
    QFETCH(int, index);
    QFETCH(bool, valid);

    RecordingShell shell;
    auto tray = hostTray(shell);
    PopupMenuControl* menu = tray->PopupMenuObject();
    // Wrapped so that the same call can stand inside the exception macro and also run plainly
    // further down.
    auto op = [&] {
        if (remove)
            tray->RemoveMenuItem(index);
        else
            tray->EnableMenuItem(index, false);
    };
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(MenuIndexError, op());
        // A refused index leaves the menu whole: still nine entries, all of them enabled.
        QCOMPARE(menu->EntryCount(), 9);
        for (int i = 1; i <= 9; ++i)
            QVERIFY(menu->IsEntryEnabled(i));
        return;
    }
    // Read before the removal, which moves the following entries down by one: after removing 1,
    // the old entry 2 answers at 1. For 9 this asks for position 10, past the end, just as
    // position 9 is past the end afterwards, so both must give the same answer.
    const QString nextKey = menu->EntryKey(index + 1);
    op();
    if (remove) {
        QCOMPARE(menu->EntryCount(), 8);
        QCOMPARE(menu->EntryKey(index), nextKey);
    } else {
        QVERIFY(!menu->IsEntryEnabled(index));
        tray->EnableMenuItem(index, true);
        QVERIFY(menu->IsEntryEnabled(index));
    }
}

void TestTrayMenu::defaultEntry()
{
    RecordingShell shell;
    auto tray = hostTray(shell);
    PopupMenuControl* menu = tray->PopupMenuObject();

    // Added with bDefault: "feat" twice, so the later one holds the flag.
    QVERIFY(tray->Default(8));
    QVERIFY(!tray->Default(3));
    // The tray counts from 1 and the action list from 0, so entry 8 is action 7.
    QVERIFY(menu->menu()->defaultAction() == menu->menu()->actions().at(7));
    QVERIFY(menu->menu()->actions().at(7)->font().bold());
    QVERIFY(!menu->menu()->actions().at(2)->font().bold());

    // Added without it: the flags stay as they were.
    QCOMPARE(tray->AddMenuItem(QStringLiteral("Ещё"), QStringLiteral("more"), false, 0, 0, -1,
                               false, true),
             10);
    QVERIFY(tray->Default(8));

    // Naming a new default takes the flag, and the bold font, away from entry 8.
    tray->setDefault(QStringLiteral("about"), true);
    QVERIFY(tray->Default(1));
    QVERIFY(!tray->Default(8));
    QVERIFY(!menu->menu()->actions().at(7)->font().bold());
    // Clearing the current default leaves the menu with none; it doesn't go back to an earlier
    // holder.
    tray->setDefault(1, false);
    QVERIFY(!tray->Default(1));
    QVERIFY(!menu->menu()->defaultAction());
    QVERIFY_THROWS_EXCEPTION(MenuIndexError, tray->setDefault(QStringLiteral("none"), true));
}

void TestTrayMenu::menuBeforeInitialise()
{
    RecordingShell shell;
    TrayIcon tray(shell);
    // 0 can't be a position, so it tells the caller that nothing was added. The entry's key is
    // unknown afterwards too.
    QCOMPARE(tray.AddMenuItem(QStringLiteral("a"), QStringLiteral("a"), true, 0, 0, -1, false,
                              true),
             0);
    QVERIFY_THROWS_EXCEPTION(MenuIndexError, tray.EnableMenuItem(1, true));
    QVERIFY_THROWS_EXCEPTION(MenuIndexError, tray.Checked(QStringLiteral("a")));
    QSignalSpy clicks(&tray, &TrayIcon::MenuClick);
    // No driver is waiting to close a menu here, so the call has to return without opening one.
    tray.ShowMenu();
    QVERIFY(clicks.isEmpty());
}

void TestTrayMenu::showMenu_data()
{
    QTest::addColumn<int>("click");    // 0: dismiss
    QTest::addColumn<int>("disabled"); // an entry switched off first, or 0
    QTest::addColumn<int>("index");    // MenuClick's index, 0 for none
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("staysOpen"); // after the click

    QTest::newRow("dismissed") << 0 << 0 << 0 << QString() << false;
    QTest::newRow("first entry") << 1 << 0 << 1 << QStringLiteral("about") << false;
    QTest::newRow("last entry") << 9 << 0 << 9 << QStringLiteral("close") << false;
    QTest::newRow("key that reads as a number") << 7 << 0 << 7 << QStringLiteral("4") << false;
    QTest::newRow("disabled entry") << 5 << 5 << 0 << QString() << true;
    // Qt closes a menu on a click on a separator; it still chooses nothing.
    QTest::newRow("separator") << 2 << 0 << 0 << QString() << false;
}

void TestTrayMenu::showMenu()
{
    QFETCH(int, click);
    QFETCH(int, disabled);
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(bool, staysOpen);

    RecordingShell shell;
    auto tray = hostTray(shell);
    if (disabled)
        tray->EnableMenuItem(disabled, false);
    // The mark goes on the entry about to be clicked, or on entry 1 when the menu is just
    // dismissed, so the last check would notice if a click toggled it.
    tray->setChecked(click ? click : 1, true);
    QSignalSpy clicks(tray.get(), &TrayIcon::MenuClick);
    bool stayedOpen = false;
    // Created before ShowMenu(), which doesn't return until the menu closes; the driver's timer
    // fires inside that call.
    MenuDriver driver([&](QMenu* menu) {
        if (click) {
            MenuDriver::click(menu, click);
            // An entry that can't be chosen leaves the menu open.
            stayedOpen = menu->isVisible();
        }
        // Covers both the plain dismissal and the disabled entry, whose click leaves the menu
        // open. Without it the nested loop would go on and the test would hang.
        if (menu->isVisible())
            MenuDriver::dismiss(menu);
    });

    tray->ShowMenu();

    QCOMPARE(driver.opened, 1);
    QCOMPARE(stayedOpen, staysOpen);
    if (index == 0) {
        QVERIFY(clicks.isEmpty());
    } else {
        QCOMPARE(clicks.size(), 1);
        // Position and key are reported separately: a click on entry 7 gives index 7 with the key
        // 4.
        QCOMPARE(clicks[0][0].toInt(), index);
        QCOMPARE(clicks[0][1].toString(), key);
    }
    // Choosing an entry does not toggle its check mark.
    QCOMPARE(checkedEntries(*tray), QList<int>{click ? click : 1});
}

void TestTrayMenu::unloadWhileMenuIsOpen_data()
{
    QTest::addColumn<bool>("destroy"); // else only unload
    QTest::newRow("unloaded") << false;
    QTest::newRow("destroyed") << true;
}

void TestTrayMenu::unloadWhileMenuIsOpen()
{
    QFETCH(bool, destroy);

    RecordingShell shell;
    auto owned = hostTray(shell);
    // Watches the tray without owning it, so the test can tell afterwards whether it was
    // destroyed.
    QPointer<TrayIcon> tray = owned.get();
    QSignalSpy clicks(tray.data(), &TrayIcon::MenuClick);
    // Work done inside the menu's event loop releases the menu, or the whole component.
    MenuDriver driver([&](QMenu*) {
        // Deletes the tray while its own ShowMenu() is still on the call stack, so ShowMenu() must
        // not touch its members once the nested loop returns unless it knows the object still
        // exists.
        if (destroy)
            owned.reset();
        else
            tray->Unload();
    });

    tray->ShowMenu();

    QCOMPARE(driver.opened, 1);
    QVERIFY(clicks.isEmpty());
    // 2 is NIM_DELETE: in both rows the last thing asked of the shell is to take the icon away.
    QCOMPARE(shell.requests.last().message, 2);
    QCOMPARE(tray.isNull(), destroy);
    // After a plain unload the tray lives on, but its menu object is gone.
    if (tray)
        QVERIFY(!tray->PopupMenuObject());
    QVERIFY(!QApplication::activePopupWidget());
}

QTEST_MAIN(TestTrayMenu)
#include "test_tray_menu.moc"
