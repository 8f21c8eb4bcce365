#pragma once

#include "ReportBasket.h"

#include <QList>
#include <QString>

// What a report page is drawn from, taken once when a preview opens: the basket's dishes (one
// row each, nutrients already scaled to the typed yield, energy rounded to whole kcal) in the
// order they were added (none for the empty basket), the text that names the selected
// population group, and the group's daily energy need in kcal (0 when none is known).
struct ReportSource {
    QList<BasketEntry> rows;
    QString group;
    double dailyNeed = 0;
};
