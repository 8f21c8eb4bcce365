/*
 * Builds the report's input from the window's current state, with one row per basket entry in
 * basket order.
 */
#include "CalcReportSource.h"

#include "CalculationWindow.h"
#include "ReportBasket.h"

ReportSource reportSource(CalculationWindow& window)
{
    ReportSource source;
    for (const BasketEntry& e : window.basket().entries())
        source.rows.append({e.name, e.yield, e.protein, e.fat, e.carbs38, e.carbs41, e.kcal});
    source.group = window.groupText();
    source.dailyNeed = window.dailyEnergyNeed();
    return source;
}
