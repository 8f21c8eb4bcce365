/*
 * Checks the layer that carries Win32-style tray calls over to Qt. Objects and icons become 32-bit
 * handles, which are packed into byte records; SystemTrayShell unpacks a record, keeps the state
 * of each icon under its window handle and id, and turns a Qt activation into mouse messages on
 * its callback signal. TrayIcon sits on top and turns those messages into its own signals. The
 * tests go up through these layers and end with the popup menu's entries alone.
 */
#include "Handles.h"
#include "NotifyShell.h"
#include "PopupMenuControl.h"
#include "TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

namespace {

QByteArray record(quint32 message, quint32 hWnd, quint32 uID, quint32 uFlags, quint32 hIcon,
                  const QByteArray& tip)
{
    notify::IconRecord r;
    r.hWnd = hWnd;
    r.uID = uID;
    r.uFlags = uFlags;
    r.uCallbackMessage = message;
    r.hIcon = hIcon;
    // The tip ends at its zero byte and the rest of the field is filled with blanks, not zeros. A
    // reader that took the whole field and trimmed only zeros would return the padding too.
    r.szTip = (tip + '\0').leftJustified(notify::TipBytes, ' ');
    return r.toBytes();
}

struct Callback {
    quint32 hWnd, message, lParam;
    bool operator==(const Callback&) const = default;
};

} // namespace

// Lets the enum travel through a QVariant, which the data table's column and QFETCH need.
Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)

class TestTrayPlatform : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowHandles();
    void iconHandles();
    void shellKeepsIconState();
    void shellRefuses_data();
    void shellRefuses();
    void activations_data();
    void activations();
    void trayOverTheShell();
    void menuEntriesKeepWhatTheyWereGiven();
};

void TestTrayPlatform::windowHandles()
{
    // 0 stands for no window in both directions.
    QCOMPARE(windowHandle(nullptr), 0u);
    QCOMPARE(windowFromHandle(0), nullptr);
    // On the heap, so that it can be deleted while its handle is still in use below.
    auto* a = new QObject;
    QObject b;
    const quint32 ha = windowHandle(a);
    QVERIFY(ha != 0);
    QCOMPARE(windowHandle(a), ha);
    QVERIFY(windowHandle(&b) != ha);
    QCOMPARE(windowFromHandle(ha), a);
    delete a;
    // A handle that outlives its object resolves to null, not to a dangling pointer.
    QCOMPARE(windowFromHandle(ha), nullptr);
    QCOMPARE(windowFromHandle(0xFFFFFFF0u), nullptr);
}

void TestTrayPlatform::iconHandles()
{
    QCOMPARE(iconHandle(QIcon()), 0u);
    QPixmap red(4, 4);
    red.fill(Qt::red);
    const QIcon one(red);
    // A copied QIcon shares its cache key with the source and so its handle. The third icon is
    // built separately from the same pixmap and gets a key of its own, so equal pictures don't
    // mean equal handles.
    const QIcon copy = one;
    const QIcon other(red);
    const quint32 h = iconHandle(one);
    QVERIFY(h != 0);
    QCOMPARE(iconHandle(copy), h);
    QVERIFY(iconHandle(other) != h);
    QCOMPARE(iconFromHandle(h).cacheKey(), one.cacheKey());
    QVERIFY(iconFromHandle(0xFFFFFFF0u).isNull());
}

void TestTrayPlatform::shellKeepsIconState()
{
    SystemTrayShell shell;
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::blue);
    const quint32 first = iconHandle(QIcon(pixmap));
    const quint32 second = iconHandle(QIcon(QPixmap(8, 8)));

    // Flags 7 are NIF_MESSAGE 1, NIF_ICON 2 and NIF_TIP 4 together, so all three fields are taken.
    // The tip travels as Windows-1251 bytes and is read back below as Unicode.
    QVERIFY(shell.Shell_NotifyIcon(notify::Add,
                                   record(512, 7, 1, 7, first, "\xD1\xE5\xF0\xE2\xE5\xF0")));
    // Same window, another id: a separate icon, which the requests for id 1 must leave alone.
    QVERIFY(shell.Shell_NotifyIcon(notify::Add, record(512, 7, 2, 7, second, "two")));
    QCOMPARE(shell.iconCount(), 2);
    auto state = shell.iconState(7, 1);
    QVERIFY(state);
    QCOMPARE(state->tip, QStringLiteral("Сервер"));
    QCOMPARE(state->hIcon, first);
    QCOMPARE(state->uCallbackMessage, 512u);

    // A modify request changes only what its flags name.
    QVERIFY(shell.Shell_NotifyIcon(notify::Modify, record(0, 7, 1, 4, 0, "\xED\xEE\xE2\xFB\xE9")));
    state = shell.iconState(7, 1);
    // Flag 4 names the tip alone, so the zero icon and zero message in that record are not stored.
    QCOMPARE(state->tip, QStringLiteral("новый"));
    QCOMPARE(state->hIcon, first);
    // Flag 2 names the icon alone; the callback message stays 512 although the record carries 0.
    QVERIFY(shell.Shell_NotifyIcon(notify::Modify, record(0, 7, 1, 2, second, "ignored")));
    state = shell.iconState(7, 1);
    QCOMPARE(state->hIcon, second);
    QCOMPARE(state->uCallbackMessage, 512u);
    QCOMPARE(shell.iconState(7, 2)->tip, QStringLiteral("two"));

    // The icon is found by window 7 and id 1; the one with id 2 remains.
    QVERIFY(shell.Shell_NotifyIcon(notify::Delete, record(0, 7, 1, 2, 0, "")));
    QVERIFY(!shell.iconState(7, 1));
    QCOMPARE(shell.iconCount(), 1);
}

void TestTrayPlatform::shellRefuses_data()
{
    QTest::addColumn<int>("message");
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray known = record(512, 9, 1, 7, 0, "");
    QByteArray wrongSize = known;
    // cbSize is the first field, low byte first, so this turns 88 into 87 while the array keeps
    // its full length. The size written in the record is checked as well as the number of bytes.
    wrongSize[0] = 87;
    QTest::newRow("second add of one icon") << int(notify::Add) << known;
    // Id 2 under a known window here, and id 1 under another window in the next row: both parts
    // must match for an icon to be found.
    QTest::newRow("modify of an unknown icon")
        << int(notify::Modify) << record(512, 9, 2, 4, 0, "");
    QTest::newRow("delete of an unknown icon")
        << int(notify::Delete) << record(512, 8, 1, 7, 0, "");
    // The requests are 0 to 2 (add, modify, delete), so 3 is the first unknown one.
    QTest::newRow("unknown request") << 3 << known;
    QTest::newRow("short record") << int(notify::Modify) << known.left(87);
    QTest::newRow("long record") << int(notify::Modify) << known + '\0';
    QTest::newRow("cbSize not 88") << int(notify::Modify) << wrongSize;
}

void TestTrayPlatform::shellRefuses()
{
    QFETCH(int, message);
    QFETCH(QByteArray, bytes);

    SystemTrayShell shell;
    // The tip differs from the empty one in the table's known record, so a refused request that
    // still stored something would show up in the last check.
    QVERIFY(shell.Shell_NotifyIcon(notify::Add, record(512, 9, 1, 7, 0, "kept")));
    QVERIFY(!shell.Shell_NotifyIcon(message, bytes));
    QCOMPARE(shell.iconCount(), 1);
    QCOMPARE(shell.iconState(9, 1)->tip, QStringLiteral("kept"));
}

void TestTrayPlatform::activations_data()
{
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<QList<quint32>>("messages");

    // The numbers are Win32 mouse messages: 513 and 514 are left button down and up, 516 and 517
    // right, 519 and 520 middle. A double click sends 515 by itself, with no down or up around it.
    QTest::newRow("left click") << QSystemTrayIcon::Trigger << QList<quint32>{513, 514};
    QTest::newRow("right click") << QSystemTrayIcon::Context << QList<quint32>{516, 517};
    QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << QList<quint32>{515};
    QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << QList<quint32>{519, 520};
    QTest::newRow("unknown") << QSystemTrayIcon::Unknown << QList<quint32>{};
}

void TestTrayPlatform::activations()
{
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(QList<quint32>, messages);

    SystemTrayShell shell;
    QVERIFY(shell.Shell_NotifyIcon(notify::Add, record(0x400, 5, 3, 7, 0, "")));
    // Flags 2 leave out NIF_MESSAGE, so the 512 in this record doesn't count and the icon has
    // nowhere to report to.
    QVERIFY(shell.Shell_NotifyIcon(notify::Add, record(512, 5, 4, 2, 0, ""))); // no callback
    QList<Callback> seen;
    connect(&shell, &NotifyShell::callback, this,
            [&seen](quint32 hWnd, quint32 message, quint32 lParam) {
                seen.append({hWnd, message, lParam});
            });

    shell.activate(5, 4, reason);
    // No icon has id 9; activating it must be silent, not an error.
    shell.activate(5, 9, reason);
    QVERIFY(seen.isEmpty());

    shell.activate(5, 3, reason);
    QList<Callback> expected;
    for (quint32 m : messages)
        expected.append({5, 0x400, m});
    // No event loop runs in between, so the callbacks have to arrive before activate() returns.
    QCOMPARE(seen, expected);
}

void TestTrayPlatform::trayOverTheShell()
{
    SystemTrayShell shell;
    TrayIcon tray(shell);
    tray.Initialise(0);
    // Taken before the icon is replaced: the shell still knows the icon by this first handle,
    // while its hIcon follows the new one, as the lookups below show.
    const quint32 uID = tray.IconHandle();
    tray.setToolTip(QStringLiteral("Сервер рецептур :: 1.0.0"));
    tray.setIconHandle(iconHandle(QIcon(QPixmap(8, 8))));

    QWidget* window = nullptr;
    // The tray's window is reached by its object name among the application's widgets, since its
    // handle is half of what identifies the icon in the shell.
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() == u"fTray")
            window = w;
    }
    QVERIFY(window);
    const quint32 hWnd = windowHandle(window);
    const auto state = shell.iconState(hWnd, uID);
    QVERIFY(state);
    QCOMPARE(state->tip, QStringLiteral("Сервер рецептур :: 1.0.0"));
    QCOMPARE(state->hIcon, tray.IconHandle());

    QStringList events;
    connect(&tray, &TrayIcon::SysTrayMouseDown, this, [&](int button) {
        events << QStringLiteral("down %1").arg(button);
        // Only the left button unloads, so the right, double and middle activations can run first
        // on a live icon.
        if (button == 1) // as the host's "close" does, from inside the notification
            tray.Unload();
    });
    connect(&tray, &TrayIcon::SysTrayMouseUp, this,
            [&](int button) { events << QStringLiteral("up %1").arg(button); });
    connect(&tray, &TrayIcon::SysTrayDoubleClick, this,
            [&](int button) { events << QStringLiteral("double %1").arg(button); });

    shell.activate(hWnd, uID, QSystemTrayIcon::Context);
    shell.activate(hWnd, uID, QSystemTrayIcon::DoubleClick);
    shell.activate(hWnd, uID, QSystemTrayIcon::MiddleClick);
    // The middle click reaches the shell as 519 and 520 but leads to none of the three signals.
    QCOMPARE(events, (QStringList{QStringLiteral("down 2"), QStringLiteral("up 2"),
                                  QStringLiteral("double 1")}));

    events.clear();
    shell.activate(hWnd, uID, QSystemTrayIcon::Trigger);
    // A left click is 513 then 514. The handler unloads the tray during the first, so no "up 1"
    // follows, and the shell must cope with its icon disappearing between the two messages.
    QCOMPARE(events, QStringList{QStringLiteral("down 1")});
    QCOMPARE(shell.iconCount(), 0);
}

void TestTrayPlatform::menuEntriesKeepWhatTheyWereGiven()
{
    PopupMenuControl control;
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::green);
    const QIcon green(pixmap);

    // The two flags are checked and enabled, so this entry starts marked and switched off. The
    // return value is the new entry's position, counted from 1.
    QCOMPARE(control.AppendEntry(QStringLiteral("&Печать"), QStringLiteral("help"), 42, 0, 0,
                                 true, false, QStringLiteral("print")),
             1);
    QCOMPARE(control.AppendEntry(QStringLiteral("-"), QString(), 0, 0, -1, false, true, QString()),
             2);
    QCOMPARE(control.EntryCount(), 2);
    QCOMPARE(control.EntryCaption(1), QStringLiteral("&Печать"));
    QCOMPARE(control.EntryHelpText(1), QStringLiteral("help"));
    QCOMPARE(control.EntryItemData(1), 42);
    QCOMPARE(control.EntryIconIndex(1), 0);
    QCOMPARE(control.EntryKey(1), QStringLiteral("print"));
    QVERIFY(control.IsEntryChecked(1));
    QVERIFY(!control.IsEntryEnabled(1));
    // The list is a copy, but its pointers are the menu's own actions, so the icon changes below
    // show through it.
    const QList<QAction*> actions = control.menu()->actions();
    QVERIFY(!actions[0]->isSeparator());
    QVERIFY(actions[1]->isSeparator());
    QVERIFY(actions[0]->isChecked());
    QVERIFY(!actions[1]->isCheckable());

    // Pictures come from the attached image list by the entries' icon indexes.
    QVERIFY(actions[0]->icon().isNull());
    control.AttachImages(QVariant::fromValue(QList<QIcon>{green}));
    QCOMPARE(actions[0]->icon().cacheKey(), green.cacheKey());
    // A separator gets no picture even with a list attached.
    QVERIFY(actions[1]->icon().isNull());
    // A value that holds no icon list detaches the old one, and the entry loses its picture
    // instead of keeping it.
    control.AttachImages(QVariant(QStringLiteral("not a list")));
    QVERIFY(actions[0]->icon().isNull());
}

QTEST_MAIN(TestTrayPlatform)
#include "test_tray_platform.moc"
