#pragma once

#include "ReportSource.h"

class CalculationWindow;

// The report's view of the calculation window: its basket and its chosen population group.
class CalcReportSource final : public ReportSource {
public:
    explicit CalcReportSource(CalculationWindow& window)
        : m_window(window)
    {
    }

    int upperBound() override;
    bool isEmpty() override;
    QString GetRepName(int i) override;
    QString GetRepOut(int i) override;
    double GetRepProtein(int i) override;
    double GetRepFat(int i) override;
    double GetRepCarb1(int i) override;
    double GetRepCarb2(int i) override;
    double GetRepKkal(int i) override;
    QString GetFullGroup() override;
    double GetFizEnergy() override;

private:
    CalculationWindow& m_window;
};
