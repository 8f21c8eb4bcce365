#pragma once

#include "CalcLink.h"
#include "CalculationHost.h"
#include "CalculationWindow.h"
#include "DishState.h"
#include "PrinterAccess.h"
#include "ScriptedPrompter.h"
#include "Settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Records what the calculation window asks of the connection window.
class RecordingLink final : public CalcLink {
public:
    QStringList sent;
    QStringList logged;
    int ended = 0;
    int restored = 0;

    void sendCommand(const QString& command) override { sent.append(command); }
    void logStatus(const QString& line) override { logged.append(line); }
    void endProgram() override { ++ended; }
    void restoreConnectionWindow() override { ++restored; }
};

// A host with its own settings store and PDF folder; the window is made on first use.
struct CalcFixture {
    QTemporaryDir dir;
    QSettings qsettings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Settings store{qsettings};
    ScriptedPrompter prompter;
    RecordingLink link;
    DishState dishes;
    PrinterAccess printers{dir.path()};
    CalculationHost host{link, dishes, store, prompter, printers};

    // Settings keeps a change until its next write: these go through the store itself.
    void storeSetting(const QString& key, const QString& value)
    {
        store.sync();
        qsettings.setValue(QStringLiteral("UserInterface/") + key, value);
    }
    QString storedSetting(const QString& key)
    {
        store.sync();
        return qsettings.value(QStringLiteral("UserInterface/") + key, QStringLiteral("<none>"))
            .toString();
    }
    CalculationWindow& window() { return *host.calculationWindow(); }
};

// Value fields 10, 5, 20 and 10,5; yield 150.
inline QString shchiComposition()
{
    return QStringLiteral("10<Sc>5<Sc>20<Sc>10,5<Str>Щи<Sc>150");
}

// Types text key by key, each key carrying its character, Cyrillic included.
inline void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

inline bool showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

inline const QStringList kControlNames{
    u"cMan"_qs,   u"cGirl"_qs,   u"lKFA"_qs,    u"cKFA"_qs,   u"lVozr"_qs,     u"cVozr"_qs,
    u"lBases"_qs, u"lDishes"_qs, u"lFindBB"_qs, u"lFindD"_qs, u"lOut"_qs,      u"tOut"_qs,
    u"cClear"_qs, u"lHS"_qs,     u"cAdd"_qs,    u"cPrint"_qs, u"cClearall"_qs,
};

// Every control, found by its control name as tests and accessibility tools find it.
inline QList<QWidget*> controls(CalculationWindow& w)
{
    QList<QWidget*> all;
    for (const QString& name : kControlNames)
        all.append(w.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly));
    return all;
}
