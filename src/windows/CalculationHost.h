#pragma once

#include "ServerCommands.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CalcLink;
class CalculationWindow;
class ConnectionWindow;
class PrinterAccess;
class Prompter;
class Settings;
struct DishState;

// Where the dispatcher's list, composition and norm messages go. It reads each payload once into
// its value and hands that to the calculation window, which it creates the first time one of
// them needs it, and afresh after that window has been closed. It is the one writer of the
// current dish.
class CalculationHost final : public QObject, public ServerCommandTarget {
    Q_OBJECT
public:
    // Through the real connection window.
    CalculationHost(ConnectionWindow& connectionWindow, DishState& dishes, Settings& settings,
                    Prompter& prompter, PrinterAccess& printers, QObject* parent = nullptr);
    // Through any link; every reference must outlive the host.
    CalculationHost(CalcLink& link, DishState& dishes, Settings& settings, Prompter& prompter,
                    PrinterAccess& printers, QObject* parent = nullptr);
    ~CalculationHost() override;

    // The calculation window, created (with its load steps) if it doesn't exist.
    CalculationWindow* calculationWindow();
    // The window if it exists, else nullptr.
    CalculationWindow* existingWindow() const;

    void basesReceived(QStringView payload) override;
    void dishesReceived(QStringView payload) override;
    // Stores the composition as the current dish, then shows its line.
    void compositionReceived(QStringView payload) override;
    void normTableReceived(QStringView payload) override;

private:
    std::unique_ptr<CalcLink> m_ownLink;
    CalcLink& m_link;
    DishState& m_dishes;
    Settings& m_settings;
    Prompter& m_prompter;
    PrinterAccess& m_printers;
    QPointer<CalculationWindow> m_window;
};
