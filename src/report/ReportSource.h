#pragma once

#include "ReportBasket.h"

#include <QList>
#include <QString>

// One dish of the calorie report is one entry of the basket: the nutrients already scaled to the
// yield the user typed, the energy already rounded to whole kcal.
using ReportRow = BasketEntry;

// What a report page is drawn from, taken once when a preview opens: the basket's dishes in the
// order they were added (none for the empty basket), the text that names the selected
// population group, and the group's daily energy need in kcal (0 when none is known).
struct ReportSource {
    QList<BasketEntry> rows;
    QString group;
    double dailyNeed = 0;
};
