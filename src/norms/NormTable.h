#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The norm table ("$Man_Norm=" / "$Girl_Norm="): records joined by "<Str>", fields by "<Sc>".
// Field 1 is the group's label, 2 the KFA value, 3 the age band, 4 the daily energy need in kcal.
// Records are chosen by the exact text of fields 2 and 3, the first match counting.
//
// A record that lacks a field a reader reads stops that reader: it returns what it produced so
// far with failed set.
//
// In a namespace so they don't clash with the calculation window's own members of these names.
namespace norms {

// One record as sent. A field the record does not have is empty, and fieldCount says which
// fields it has.
struct NormRecord {
    qsizetype fieldCount = 0; // 0 for an empty record; counted up to 5
    QString label;
    QString kfa;
    QString age;
    QString energyText;    // shown as sent
    double energyKcal = 0; // energyText read as a number, 0 when it is not one

    bool hasKfa() const { return fieldCount > 2; }
    bool hasAge() const { return fieldCount > 3; }
    bool hasEnergy() const { return fieldCount > 4; }
};

// The records in payload order; the empty payload gives none, any other at least one.
struct NormTable {
    QList<NormRecord> records;
    bool isEmpty() const { return records.isEmpty(); }
};

NormTable readNormTable(QStringView payload);

struct NormList {
    bool unchanged = false; // the table is empty: the list keeps what it holds, nothing selected
    QStringList entries;    // what the list holds now, in payload order
    bool failed = false;    // the list keeps these entries and nothing is selected
    // Select entry 0 when the list was rebuilt without failure and is not empty.
    bool selectFirst() const { return !unchanged && !failed && !entries.isEmpty(); }
};

// The KFA values to choose from: every distinct field 2, in order of first appearance.
NormList kfaValues(const NormTable& table);

// The age bands to choose from for the KFA text kfa: field 3 of each record whose field 2 equals
// it, repeats kept.
NormList ages(const NormTable& table, QStringView kfa);

struct GroupText {
    QString text;
    bool failed = false;
};

// The group text of the report: the gender word ("Мужчины ", or "Женщины " when women is set,
// which wins; empty with neither) followed, for the matching record, by
// "<field 1> (<field 2>), <field 3> лет (<field 4> ккал)", the fields as sent. With an empty
// table, no match or a failure: the gender word alone.
GroupText groupText(const NormTable& table, bool men, bool women, QStringView kfa, QStringView age);

struct EnergyNeed {
    double kcal = 0; // field 4 of the matching record read as a number; 0 when there is none,
                     // when it is not a number, or on a failure
    bool failed = false;
};

// The daily energy need of the group chosen by KFA and age.
EnergyNeed energyNeed(const NormTable& table, QStringView kfa, QStringView age);

enum class Gender { Men, Women };

// One norm request: the command that asks the server for one gender's table.
struct NormRequest {
    Gender gender = Gender::Men;
    QString command;
};

// What the gender boxes ask for, in order: the men's request if men is set, then the women's
// request if women is set; nothing with neither.
QList<NormRequest> normRequests(bool men, bool women);

} // namespace norms
