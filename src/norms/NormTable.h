#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Readers of the norm table sNorm ("$Man_Norm=" / "$Girl_Norm="): records joined by "<Str>",
// fields by "<Sc>". Field 1 is the group's label, 2 the KFA value, 3 the age band, 4 the daily
// energy need in kcal. The text is split afresh on every call; records are chosen by exact text
// of fields 2 and 3, the first match counting.
//
// A record that lacks a field a reader reads stops that reader: it returns what it produced so
// far with failed set, and the window shows NormLoadErrorText() in a plain box (OK, no icon,
// title applicationTitle()).
//
// In a namespace so they don't clash with the calculation window's own members of these names.
namespace norms {

inline QString NormLoadErrorText() {
    return QStringLiteral("Ошибка загрузки дополнительного массива физиологических норм!");
}

struct NormList {
    bool unchanged = false; // sNorm is empty: the list keeps what it holds, nothing is selected
    QStringList entries;    // what the list holds now, in payload order
    bool failed = false;    // box; the list keeps these entries and nothing is selected
    // Select entry 0 when the list was rebuilt without failure and is not empty.
    bool selectFirst() const { return !unchanged && !failed && !entries.isEmpty(); }
};

// The entries of cKFA: every distinct field 2, in order of first appearance.
NormList KfaValues(const QString& sNorm);

// The entries of cVozr for the KFA text kfaText: field 3 of each record whose field 2 equals it,
// repeats kept.
NormList Ages(const QString& sNorm, const QString& kfaText);

struct GroupText {
    QString text;
    bool failed = false;
};

// The group text of the report: the gender word ("Мужчины ", or "Женщины " when girlChecked,
// which wins; empty with neither) followed, for the matching record, by
// "<field 1> (<field 2>), <field 3> лет (<field 4> ккал)", the fields as sent. With an empty
// table, no match or a failure: the gender word alone.
GroupText GetFullGroup(const QString& sNorm, bool manChecked, bool girlChecked,
                       const QString& kfaText, const QString& ageText);

struct FizEnergy {
    double kcal = 0; // field 4 of the matching record read as a number; 0 when there is none,
                     // when it is not a number, or on a failure
    bool failed = false;
};

FizEnergy GetFizEnergy(const QString& sNorm, const QString& kfaText, const QString& ageText);

// One norm request: send command with SendCommand, then log logLine in the server log.
struct NormRequest {
    QString command;
    QString logLine;
};

// What Zapros_Fiz sends, in order: the men's request if manChecked, then the women's request if
// girlChecked; nothing with neither.
QList<NormRequest> Zapros_Fiz(bool manChecked, bool girlChecked);

} // namespace norms
