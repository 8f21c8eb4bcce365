#pragma once

#include <QStringView>

class Prompter;
class ServerLog;

// Where the dispatcher hands the payloads it does not show itself: the lists, the composition
// and the norm tables, which the calculation window shows. Each payload is a view into the
// message, valid only during the call: a receiver reads it into values before it shows anything,
// since a box's event loop dispatches further messages.
class ServerCommandTarget {
public:
    virtual ~ServerCommandTarget() = default;
    virtual void basesReceived(QStringView payload) = 0;       // "$BB="
    virtual void dishesReceived(QStringView payload) = 0;      // "$Dishes="
    virtual void compositionReceived(QStringView payload) = 0; // "$HSDishes=", after its log line
    virtual void normTableReceived(QStringView payload) = 0;   // "$Man_Norm=" or "$Girl_Norm="
};

// Routes one complete server message (without its terminator) by its keyword. Of a long
// message that is not wanted whole, message is only its start and length the whole length.
void dispatchServerCommand(QStringView message, ServerCommandTarget& target, Prompter& prompter,
                           ServerLog& log, qsizetype length = -1);

// Whether a message starting so is read whole: every command above but an unknown one, which
// is only logged, its first characters and its length.
bool isWantedWhole(QStringView start);
