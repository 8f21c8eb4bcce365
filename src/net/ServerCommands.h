#pragma once

#include <QString>

class Prompter;
class ServerLog;

// What the dispatcher reaches beyond the server link: the lists, the composition and the norm
// tables of the calculation window, and the program-wide current composition.
class ServerCommandTarget {
public:
    virtual ~ServerCommandTarget() = default;
    virtual void form_Bases_Bl(const QString& payload) = 0;
    virtual void form_Dishes(const QString& payload) = 0;
    // Stores sCurDish; the dispatcher is its only writer.
    virtual void setCurDish(const QString& payload) = 0;
    virtual const QString& curDish() const = 0;
    virtual void form_HSDish(const QString& payload, bool fromServer) = 0;
    // Creates the calculation window if needed, sets its sNorm to the payload, then runs
    // its form_fiz_Norm.
    virtual void loadNorm(const QString& payload) = 0;
};

// Routes one complete server message (without its terminator) by its keyword.
void ParseServerCommand(const QString& message, ServerCommandTarget& target, Prompter& prompter,
                        ServerLog& log);
