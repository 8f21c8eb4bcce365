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

// Where the dispatcher's list, composition and norm messages go. It creates the calculation
// window the first time one of them needs it, and afresh after that window has been closed.
class CalculationHost final : public QObject, public ServerCommandTarget {
    Q_OBJECT
public:
    // Through the real connection window.
    CalculationHost(ConnectionWindow& fFeat, DishState& dishes, Settings& settings,
                    Prompter& prompter, PrinterAccess& printers, QObject* parent = nullptr);
    // Through any link; every reference must outlive the host.
    CalculationHost(CalcLink& link, DishState& dishes, Settings& settings, Prompter& prompter,
                    PrinterAccess& printers, QObject* parent = nullptr);
    ~CalculationHost() override;

    // fEnergy, created (with its load steps) if it doesn't exist.
    CalculationWindow* fEnergy();
    // The window if it exists, else nullptr.
    CalculationWindow* existingWindow() const;

    void form_Bases_Bl(const QString& payload) override;
    void form_Dishes(const QString& payload) override;
    void setCurDish(const QString& payload) override;
    const QString& curDish() const override;
    void form_HSDish(const QString& payload, bool fromServer) override;
    void loadNorm(const QString& payload) override;

private:
    std::unique_ptr<CalcLink> m_ownLink;
    CalcLink& m_link;
    DishState& m_dishes;
    Settings& m_settings;
    Prompter& m_prompter;
    PrinterAccess& m_printers;
    QPointer<CalculationWindow> m_window;
};
