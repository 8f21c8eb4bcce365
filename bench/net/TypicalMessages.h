#pragma once

// 100,000 typical messages, a composition, a norm table, a list of ten dishes and an unknown
// command in turn, and their floor: each message decoded and split once and its texts set on
// the same widgets directly.

#include "ReceivingProgram.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

inline constexpr int kTypicalCount = 100000;

struct CompositionTexts {
    QString weight;
    QString caption;
};

struct Typical {
    QByteArray bytes; // all the messages on the wire, one after another
    QString lastLine; // the line the last message leaves in the log
    // The texts the window shows for each composition, read off the real window beforehand;
    // the floor sets them where the real window does.
    std::vector<CompositionTexts> compositions;
};

// The messages; the texts of the compositions are read off the real window.
Typical typicalMessages(ReceivingProgram& program);

// What the windows show that the messages set.
struct Shown {
    QString weight, caption, log;
    QStringList kfa, ages, dishes;
    bool operator==(const Shown&) const = default;
};
Shown shown(ReceivingProgram& program);

// The floor's handling: each message split once and its texts set on the same widgets directly,
// the log box given the lines of each read at its end, as the program shows them as they come.
class TypicalFloor {
public:
    TypicalFloor(ReceivingProgram& program, const Typical& typical);
    ~TypicalFloor();
    // One message, in the order they were made.
    void handle(QStringView message);
    // The end of one read: the log box gets its lines.
    void readDone();
    bool done() const;
    void restart();

private:
    struct Updates;
    std::unique_ptr<Updates> m_updates;
    int m_handled = 0;
    int m_flushed = 0; // messages whose lines the box has
};
