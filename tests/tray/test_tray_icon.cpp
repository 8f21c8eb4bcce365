#include "Handles.h"
#include "PopupMenuControl.h"
#include "RecordingShell.h"
#include "TrayIcon.h"

#include <QWidget>
#include <QtTest>

namespace {

// Reads the record with its own offsets, independently of the component's writer.
struct Record {
    quint32 cbSize, hWnd, uID, uFlags, uCallbackMessage, hIcon;
    QByteArray szTip;

    static Record read(const QByteArray& b)
    {
        auto u32 = [&b](int at) {
            return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8
                   | quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
        };
        return {u32(0), u32(4), u32(8), u32(12), u32(16), u32(20), b.mid(24)};
    }
};

// The tip field as the shell must see it: the tip's bytes, one NUL, spaces to 64 bytes.
QByteArray tipBytes(const QByteArray& text)
{
    return (text + '\0').leftJustified(64, ' ');
}

} // namespace

class TestTrayIcon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordsOfAddTipIconAndDelete();
    void tipField_data();
    void tipField();
    void unchangedTipOrIconSendsNothing();
    void unloadIsOnceAndByDestructor();
    void callbacks_data();
    void callbacks();
};

void TestTrayIcon::recordsOfAddTipIconAndDelete()
{
    RecordingShell shell;
    TrayIcon tray(shell);
    QObject owner;
    tray.Initialise(windowHandle(&owner));

    QCOMPARE(shell.requests.size(), 1);
    QCOMPARE(shell.requests[0].message, 0);
    QCOMPARE(shell.requests[0].record.size(), 88);
    const Record add = Record::read(shell.requests[0].record);
    QCOMPARE(add.cbSize, 88u);
    QCOMPARE(add.uFlags, 7u);
    QCOMPARE(add.uCallbackMessage, 512u);
    QCOMPARE(add.szTip, tipBytes(""));
    // The record names the component's own hidden window and its default icon.
    auto* window = qobject_cast<QWidget*>(windowFromHandle(add.hWnd));
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QVERIFY(add.hWnd != windowHandle(&owner));
    QVERIFY(add.hIcon != 0);
    QCOMPARE(add.uID, add.hIcon);
    QVERIFY(!iconFromHandle(add.hIcon).isNull());
    QCOMPARE(tray.IconHandle(), add.hIcon);
    QCOMPARE(tray.ToolTip(), QString());
    QCOMPARE(tray.PopupMenuObject()->Owner(), windowHandle(&owner));

    tray.setToolTip(QStringLiteral("Сервер рецептур :: 1.0.0"));
    QCOMPARE(shell.requests.size(), 2);
    QCOMPARE(shell.requests[1].message, 1);
    const Record tip = Record::read(shell.requests[1].record);
    QCOMPARE(tip.uFlags, 4u);
    QCOMPARE(tip.hWnd, add.hWnd);
    QCOMPARE(tip.uID, add.uID);
    QCOMPARE(tip.hIcon, add.hIcon);
    QCOMPARE(tip.uCallbackMessage, 512u);
    QCOMPARE(tip.szTip, tipBytes("\xD1\xE5\xF0\xE2\xE5\xF0 \xF0\xE5\xF6\xE5\xEF\xF2\xF3\xF0 :: 1.0.0"));

    const quint32 picture = iconHandle(QIcon(QPixmap(16, 16)));
    tray.setIconHandle(picture);
    QCOMPARE(shell.requests.size(), 3);
    QCOMPARE(shell.requests[2].message, 1);
    const Record icon = Record::read(shell.requests[2].record);
    QCOMPARE(icon.uFlags, 2u);
    QCOMPARE(icon.hIcon, picture);
    QCOMPARE(icon.uID, add.uID);
    QCOMPARE(icon.szTip, tip.szTip);
    QCOMPARE(tray.IconHandle(), picture);

    tray.Unload();
    QCOMPARE(shell.requests.size(), 4);
    QCOMPARE(shell.requests[3].message, 2);
    const Record del = Record::read(shell.requests[3].record);
    QCOMPARE(del.cbSize, 88u);
    QCOMPARE(del.hWnd, add.hWnd);
    QCOMPARE(del.uID, add.uID);
    QCOMPARE(del.uFlags, 2u); // what the last request left
    QCOMPARE(del.hIcon, picture);
    QVERIFY(!tray.PopupMenuObject());
}

void TestTrayIcon::tipField_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("bytes");

    const QString s63 = QString(62, u'a') + u'Я';
    QTest::newRow("63 characters, whole") << s63 << s63 << QByteArray(62, 'a') + '\xDF';
    QTest::newRow("64 characters, first 63")
        << s63 + u'z' << s63 << QByteArray(62, 'a') + '\xDF';
    QTest::newRow("Cyrillic and yo") << QStringLiteral("Ёлка и ёж") << QStringLiteral("Ёлка и ёж")
                                     << QByteArray("\xA8\xEB\xEA\xE0 \xE8 \xB8\xE6");
    QTest::newRow("outside the code page") << QStringLiteral("a✓b") << QStringLiteral("a✓b")
                                           << QByteArray("a?b");
}

void TestTrayIcon::tipField()
{
    QFETCH(QString, tip);
    QFETCH(QString, shown);
    QFETCH(QByteArray, bytes);

    RecordingShell shell;
    TrayIcon tray(shell);
    tray.Initialise(0);
    tray.setToolTip(tip);

    QCOMPARE(tray.ToolTip(), shown);
    QCOMPARE(Record::read(shell.requests.last().record).szTip, tipBytes(bytes).left(64));
    QCOMPARE(shell.requests.last().record.size(), 88);
}

void TestTrayIcon::unchangedTipOrIconSendsNothing()
{
    RecordingShell shell;
    TrayIcon tray(shell);
    tray.Initialise(0);

    tray.setToolTip(QString()); // the first tip is already empty
    tray.setIconHandle(tray.IconHandle());
    QCOMPARE(shell.requests.size(), 1);

    tray.setToolTip(QStringLiteral("tip"));
    tray.setToolTip(QStringLiteral("tip"));
    const quint32 picture = iconHandle(QIcon(QPixmap(8, 8)));
    tray.setIconHandle(picture);
    tray.setIconHandle(picture);
    QCOMPARE(shell.requests.size(), 3);
}

void TestTrayIcon::unloadIsOnceAndByDestructor()
{
    RecordingShell shell;
    {
        TrayIcon never(shell);
        never.Unload();
    }
    QVERIFY(shell.requests.isEmpty());

    auto* tray = new TrayIcon(shell);
    tray->Initialise(0);
    tray->Unload();
    tray->Unload();
    delete tray;
    QCOMPARE(shell.requests.size(), 2);
    QCOMPARE(shell.requests.last().message, 2);

    tray = new TrayIcon(shell);
    tray->Initialise(0);
    delete tray;
    QCOMPARE(shell.requests.size(), 4);
    QCOMPARE(shell.requests.last().message, 2);
}

void TestTrayIcon::callbacks_data()
{
    QTest::addColumn<bool>("ownWindow");
    QTest::addColumn<quint32>("message");
    QTest::addColumn<quint32>("lParam");
    QTest::addColumn<QString>("event");

    QTest::newRow("512 move") << true << 512u << 512u << QStringLiteral("move");
    QTest::newRow("513 left down") << true << 512u << 513u << QStringLiteral("down 1");
    QTest::newRow("514 left up") << true << 512u << 514u << QStringLiteral("up 1");
    QTest::newRow("515 left double") << true << 512u << 515u << QStringLiteral("double 1");
    QTest::newRow("516 right down") << true << 512u << 516u << QStringLiteral("down 2");
    QTest::newRow("517 right up") << true << 512u << 517u << QStringLiteral("up 2");
    QTest::newRow("518 right double") << true << 512u << 518u << QStringLiteral("double 2");
    QTest::newRow("519 middle down") << true << 512u << 519u << QString();
    QTest::newRow("521 middle double") << true << 512u << 521u << QString();
    QTest::newRow("high word ignored") << true << 512u << 0x30201u << QStringLiteral("down 1");
    QTest::newRow("another window") << false << 512u << 513u << QString();
    QTest::newRow("another message") << true << 513u << 513u << QString();
}

void TestTrayIcon::callbacks()
{
    QFETCH(bool, ownWindow);
    QFETCH(quint32, message);
    QFETCH(quint32, lParam);
    QFETCH(QString, event);

    RecordingShell shell;
    TrayIcon tray(shell);
    tray.Initialise(0);
    const quint32 hWnd = Record::read(shell.requests[0].record).hWnd;
    QObject other;

    QStringList events;
    auto log = [&events](const char* what) {
        return [&events, what](int button) {
            events << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(button);
        };
    };
    connect(&tray, &TrayIcon::SysTrayMouseDown, this, log("down"));
    connect(&tray, &TrayIcon::SysTrayMouseUp, this, log("up"));
    connect(&tray, &TrayIcon::SysTrayDoubleClick, this, log("double"));
    connect(&tray, &TrayIcon::SysTrayMouseMove, this,
            [&events] { events << QStringLiteral("move"); });

    shell.sendCallback(ownWindow ? hWnd : windowHandle(&other), message, lParam);
    QCOMPARE(events, event.isEmpty() ? QStringList() : QStringList{event});

    // Once unloaded the component hears nothing more.
    events.clear();
    tray.Unload();
    shell.sendCallback(hWnd, 512, 513);
    QVERIFY(events.isEmpty());
}

QTEST_MAIN(TestTrayIcon)
#include "test_tray_icon.moc"
