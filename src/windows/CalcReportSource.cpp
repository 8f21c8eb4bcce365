#include "CalcReportSource.h"

#include "CalculationWindow.h"
#include "ReportBasket.h"

ReportSource reportSource(CalculationWindow& window)
{
    ReportSource source;
    const ReportBasket& basket = window.basket();
    if (!basket.isEmpty()) {
        for (int i = 1; i <= basket.upperBound(); ++i)
            source.rows.append({basket.GetRepName(i), basket.GetRepOut(i), basket.GetRepProtein(i),
                                basket.GetRepFat(i), basket.GetRepCarb1(i), basket.GetRepCarb2(i),
                                basket.GetRepKkal(i)});
    }
    source.group = window.GetFullGroup();
    source.dailyNeed = window.GetFizEnergy();
    return source;
}
