#pragma once

#include "ServerCommands.h"

#include <QObject>
#include <QPointer>

class CalculationWindow;
class PrinterAccess;
class Prompter;
class ServerLink;
class Settings;
struct DishState;

// Where the dispatcher's list, composition and norm messages go. It reads each payload once into
// its value and hands that to the calculation window, which it creates the first time one of
// them needs it, and afresh after that window has been closed. It is the one writer of the
// current dish.
class CalculationHost final : public QObject, public ServerCommandTarget {
    Q_OBJECT
public:
    // Every reference must outlive the host.
    CalculationHost(ServerLink& link, DishState& dishes, Settings& settings, Prompter& prompter,
                    PrinterAccess& printers, QObject* parent = nullptr);
    ~CalculationHost() override;

    // The calculation window, created (with its load steps) if it doesn't exist.
    CalculationWindow* calculationWindow();
    // The window if it exists, else nullptr.
    CalculationWindow* existingWindow() const;
    // The program ends: the window, if any, goes without its own question.
    void closeWindowWithoutQuestion();

    void basesReceived(QStringView payload) override;
    void dishesReceived(QStringView payload) override;
    // Stores the composition as the current dish, then shows its line.
    void compositionReceived(QStringView payload) override;
    void normTableReceived(QStringView payload) override;

Q_SIGNALS:
    // The window's close question was answered Yes: the whole program ends.
    void endProgramRequested();
    // It was answered No: the connection window comes back.
    void connectionWindowRequested();

private:
    ServerLink& m_link;
    DishState& m_dishes;
    Settings& m_settings;
    Prompter& m_prompter;
    PrinterAccess& m_printers;
    QPointer<CalculationWindow> m_window;
};
