#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The dish composition payload ("$HSDishes="): a value half and a description half joined by
// "<Str>", each a list of fields joined by "<Sc>". Value fields 0..3 are proteins, fats and the
// two carbohydrate values (3.8 and 4.1 kcal per gram) for the whole yield; description field 0 is
// the dish's name, field 1 the yield such as "150" or "150/50".

struct Nutrients {
    double protein = 0;
    double fat = 0;
    double carb1 = 0;
    double carb2 = 0;
};

// Value fields 0..3 read as regional numbers; nothing when a field is missing or not a number.
std::optional<Nutrients> ReadNutrients(const QStringList& values);

// Energy in kcal: 9 F + 4 P + 3.8 C1 + 4.1 C2, summed in that order. With rounding set, rounded
// to a whole number half away from zero, the same way as the "0" display. The callers check the
// values first (ReadNutrients); a missing or unreadable field counts as 0 here.
double Calc_Kkal(const QStringList& values, bool rounding);

enum class HSDishOutcome {
    Show,      // put weight into tOut (only when it differs from the box) then caption into lHS
    NotLoaded, // empty payload: showError(HSDishNotLoadedText(), "", "", 0); nothing else changes
    LoadError, // malformed composition or unreadable yield: showError(HSDishLoadErrorText(),
               // "", "", 0); tOut and lHS keep what they show
    Keep,      // the scaling factor is undefined (the typed weight can't be read, the yield
               // reads as zero while the box holds another weight, or the scaled values overflow
               // a double): no box, tOut and lHS keep what they show
};

struct HSDishResult {
    HSDishOutcome outcome = HSDishOutcome::Keep;
    QString weight;  // Show: the text tOut must hold
    QString caption; // Show: "Белки-10,0г, Жиры-5,0г, Углеводы-30,5г, Калорийность-204ккал"
};

// The composition line for a payload (always sCurDish). fromServer: a new composition has just
// arrived, so the box gets the dish's own yield and the factor is 1. Otherwise a non-empty outText
// (the text of tOut) is the weight and the factor is its amount over the yield's amount; an empty
// box gets the yield back. Writing weight into tOut runs the box's change handler, which calls
// this again with fromServer clear: that call finds the same text and gives the same line. A box
// holding exactly the yield's text scales by 1, even when the yield reads as zero.
HSDishResult ComposeHSDish(const QString& payload, bool fromServer, const QString& outText);

inline QString HSDishNotLoadedText() {
    return QStringLiteral("Рецептура не загружена");
}
inline QString HSDishLoadErrorText() {
    return QStringLiteral("Ошибка загрузки рецептуры!");
}
