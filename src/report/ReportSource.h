#pragma once

#include <QList>
#include <QString>

// One dish of the calorie report, as the basket holds it: the nutrients already scaled to the
// yield the user typed, the energy already rounded to whole kcal.
struct ReportRow {
    QString name;
    QString yield; // as typed, such as 150/50
    double protein = 0;
    double fat = 0;
    double carbs38 = 0; // grams counted at 3.8 kcal per gram
    double carbs41 = 0; // grams counted at 4.1 kcal per gram
    double kcal = 0;
};

// What a report page is drawn from, taken once when a preview opens: the basket's dishes in the
// order they were added (none for the empty basket), the text that names the selected
// population group, and the group's daily energy need in kcal (0 when none is known).
struct ReportSource {
    QList<ReportRow> rows;
    QString group;
    double dailyNeed = 0;
};
