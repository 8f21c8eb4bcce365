#pragma once

#include <QString>
#include <QStringView>

// The dish composition payload ("$HSDishes="): a value half and a description half joined by
// "<Str>", each a list of fields joined by "<Sc>". Value fields 0..3 are proteins, fats and the
// two carbohydrate values (3.8 and 4.1 kcal per gram) for the whole yield; description field 0 is
// the dish's name, field 1 the yield such as "150" or "150/50". Further fields in either half,
// and anything after a second "<Str>", are not read.

struct Nutrients {
    double protein = 0;
    double fat = 0;
    double carbs38 = 0; // counted at 3.8 kcal per gram
    double carbs41 = 0; // counted at 4.1 kcal per gram
};

// Energy in kcal: 9 F + 4 P + 3.8 C1 + 4.1 C2, summed in that order, unrounded.
double energyKcal(const Nutrients& nutrients);
// An energy rounded to a whole number as the "0" display rounds it (half away from zero), so
// the report's figures agree with the label's.
double roundedKcal(double kcal);

// A composition that has every field the label and the basket read.
struct Dish {
    QString name;
    QString yield;          // as sent, such as "150/50"
    double yieldAmount = 0; // the yield's amounts added up: 200 for "150/50"
    Nutrients nutrients;    // for the whole yield
};

// The last composition the server sent, read once when it arrives.
struct CurrentDish {
    enum class State {
        None,      // nothing received yet, or a composition with an empty payload
        Malformed, // no "<Str>", fewer than four readable values, no yield or an unreadable one
        Loaded,
    };
    State state = State::None;
    Dish dish; // Loaded only
};

CurrentDish readComposition(QStringView payload);

enum class LineOutcome {
    Show,      // the weight box gets weight (where it holds another text), the line gets caption
    NotLoaded, // no dish: nothing changes; the window says so
    LoadError, // malformed composition: nothing changes; the window says so
    Keep,      // the scaling factor is undefined (the typed weight can't be read, the yield
               // reads as zero while the box holds another weight, or the scaled values overflow
               // a double): nothing changes, and nothing is said
};

struct CompositionLine {
    LineOutcome outcome = LineOutcome::Keep;
    QString weight;  // Show: the text the weight box must hold
    QString caption; // Show: "Белки-10,0г, Жиры-5,0г, Углеводы-30,5г, Калорийность-204ккал"
};

// The composition line of the current dish. fromServer: it has just arrived, so the weight is
// the dish's own yield and the factor is 1. Otherwise a non-empty weightText (the weight box's
// text) is the weight and the factor is its amount over the yield's amount; an empty box gets
// the yield back. A weight equal to the yield's text scales by 1, even when the yield reads as
// zero.
CompositionLine compositionLine(const CurrentDish& current, bool fromServer,
                                const QString& weightText);
