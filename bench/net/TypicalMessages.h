#pragma once

// 100,000 typical messages, a composition, a norm table, a list of ten dishes and an unknown
// command in turn, and their floor: each message decoded and split once and its texts set on
// the same widgets directly.

#include "ReceivingProgram.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

inline constexpr int kTypicalCount = 100000;

struct CompositionTexts {
    QString weight;
    QString caption;
};

struct Typical {
    QList<QByteArray> chunks;
    qsizetype bytes = 0;
    // The texts the window shows for each composition, read off the real window beforehand;
    // the floor sets them where the real window does.
    std::vector<CompositionTexts> compositions;
};

// The messages in segments; the texts of the compositions are read off the real window.
Typical typicalMessages(ReceivingProgram& program);

// What the windows show that the messages set.
struct Shown {
    QString weight, caption, log;
    QStringList kfa, ages, dishes;
    bool operator==(const Shown&) const = default;
};
Shown shown(ReceivingProgram& program);

// The floor once over the messages, the event loop run to idle after it.
void typicalFloorRun(ReceivingProgram& program, const Typical& typical);
