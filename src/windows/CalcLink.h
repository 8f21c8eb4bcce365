#pragma once

#include <QString>

class ConnectionWindow;
class Prompter;

// What the calculation window needs of the connection window: the server link, the server log,
// and the two ways its close dialogue ends.
class CalcLink {
public:
    virtual ~CalcLink() = default;
    // SendCommand over the connection; a failure shows its own box.
    virtual void sendCommand(const QString& command) = 0;
    virtual void logStatus(const QString& line) = 0;
    // The answer Yes: the program ends without the connection window's own question.
    virtual void endProgram() = 0;
    // The answer No: the connection window is back in its normal state and shown.
    virtual void restoreConnectionWindow() = 0;
};

// The link through the real connection window.
class ConnectionWindowLink final : public CalcLink {
public:
    ConnectionWindowLink(ConnectionWindow& connectionWindow, Prompter& prompter)
        : m_connectionWindow(connectionWindow)
        , m_prompter(prompter)
    {
    }

    void sendCommand(const QString& command) override;
    void logStatus(const QString& line) override;
    void endProgram() override;
    void restoreConnectionWindow() override;

private:
    ConnectionWindow& m_connectionWindow;
    Prompter& m_prompter;
};
