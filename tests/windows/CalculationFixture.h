#pragma once

#include "CalculationHost.h"
#include "CalculationWindow.h"
#include "Codec1251.h"
#include "DishState.h"
#include "KeyTyping.h"
#include "LoopbackPeer.h"
#include "PrinterAccess.h"
#include "ScriptedPrompter.h"
#include "ServerLink.h"
#include "ServerLog.h"
#include "Settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// A host over a server link connected to a peer on 127.0.0.1, with its own settings store and
// PDF folder; the window is made on first use. The fixture records what the window sends,
// logs, and asks of the rest of the program when its close question is answered.
struct CalculationFixture {
    QTemporaryDir dir;
    QSettings qsettings{dir.filePath(u"settings.ini"_s), QSettings::IniFormat};
    Settings store{qsettings};
    ScriptedPrompter prompter;
    LoopbackPeer peer;
    ServerLink link{prompter};
    DishState dishes;
    PrinterAccess printers{dir.path()};
    CalculationHost host{link, dishes, store, prompter, printers};
    // The server log's lines since the connection opened.
    QStringList logged;
    int ended = 0;
    int restored = 0;

    CalculationFixture()
    {
        bool open = false;
        QObject::connect(&link, &ServerLink::connectionChanged, &link,
                         [&open](bool isOpen) { open = isOpen; });
        if (peer.listen()) {
            link.setAddress(u"127.0.0.1"_s);
            link.setPort(peer.portText());
            link.connectToServer();
            if (QTest::qWaitFor([&] { return open; }, 10000))
                clearSent(); // the link's own greeting
            else
                qWarning("the calculation fixture's link did not connect");
        }
        QObject::disconnect(&link, &ServerLink::connectionChanged, &link, nullptr);
        QObject::connect(&link.log(), &ServerLog::appended, &link,
                         [this](const QString& piece) { logged.append(piece.sliced(1)); });
        QObject::connect(&host, &CalculationHost::endProgramRequested, &link, [this] { ++ended; });
        QObject::connect(&host, &CalculationHost::connectionWindowRequested, &link,
                         [this] { ++restored; });
    }

    // The commands sent since the last clearSent(), without their terminators. A marker sent
    // last shows where they end: the connection keeps the order.
    QStringList sent()
    {
        const QString marker = u"#fixture-marker"_s;
        link.send(marker);
        const QByteArray end = codec1251::encode(marker + u"<Ґ>"_s);
        if (QTest::qWaitFor([&] { return peer.received().endsWith(end); }, 10000)) {
            QStringList commands = codec1251::decode(peer.received()).split(u"<Ґ>"_s);
            commands.removeLast(); // after the last terminator
            commands.removeLast(); // the marker
            m_sent += commands;
            peer.clearReceived();
        }
        return m_sent;
    }
    void clearSent()
    {
        sent();
        m_sent.clear();
    }

    // Settings keeps a change until its next write: these go through the store itself.
    void storeSetting(const QString& key, const QString& value)
    {
        store.sync();
        qsettings.setValue(u"UserInterface/"_s + key, value);
    }
    QString storedSetting(const QString& key)
    {
        store.sync();
        return qsettings.value(u"UserInterface/"_s + key, u"<none>"_s).toString();
    }
    CalculationWindow& window() { return *host.calculationWindow(); }

private:
    QStringList m_sent;
};

// Value fields 10, 5, 20 and 10,5; yield 150.
inline QString shchiComposition()
{
    return u"10<Sc>5<Sc>20<Sc>10,5<Str>Щи<Sc>150"_s;
}

inline bool showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

inline const QStringList kControlNames{
    u"cMan"_s,   u"cGirl"_s,   u"lKFA"_s,    u"cKFA"_s,   u"lVozr"_s,     u"cVozr"_s,
    u"lBases"_s, u"lDishes"_s, u"lFindBB"_s, u"lFindD"_s, u"lOut"_s,      u"tOut"_s,
    u"cClear"_s, u"lHS"_s,     u"cAdd"_s,    u"cPrint"_s, u"cClearall"_s,
};

// Every control, found by its control name as tests and accessibility tools find it.
inline QList<QWidget*> controls(CalculationWindow& w)
{
    QList<QWidget*> all;
    for (const QString& name : kControlNames)
        all.append(w.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly));
    return all;
}
