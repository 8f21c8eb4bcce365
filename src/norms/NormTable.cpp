/*
 * Parses a norm payload into records and answers the choosers, the report and the energy lookup
 * from them. readNormTable() accepts short records and notes their field count; the readers decide
 * later whether a missing field matters to them. The two choosers share collect(), while
 * groupText() and energyNeed() share findRecord() and so settle on the same record for the same
 * keys.
 */
#include "NormTable.h"

#include "Regional.h"
#include "TextSplit.h"
#include "TextViews.h"

#include <QSet>

namespace norms {

namespace {

// Positions count from zero; field 0 is split off and counted but not stored.
enum Field { Label = 1, Kfa = 2, Age = 3, Energy = 4 };

// The first record whose KFA and age equal the given texts. Every record up to the match must
// have both keys, the match also its label and energy; nothing with failed set otherwise.
struct Match {
    const NormRecord* record = nullptr;
    bool failed = false;
};

// The returned pointer refers into table.records, so it holds only while the table lives
// unchanged.
Match findRecord(const NormTable& table, QStringView kfa, QStringView age)
{
    Match match;
    for (const NormRecord& record : table.records) {
        // Having an age implies having a KFA, so one test covers both keys. With field counts 5,
        // 3, 5, a match in the first record succeeds, but one in the third fails at the second.
        if (!record.hasAge()) {
            match.failed = true;
            return match;
        }
        if (record.kfa == kfa && record.age == age) {
            // A match without energy ends the search as a failure; a later duplicate is not tried.
            if (record.hasEnergy())
                match.record = &record;
            else
                match.failed = true;
            return match;
        }
    }
    // Null without failed means that no record matched, which is distinct from a record too short
    // to compare.
    return match;
}

QString genderWord(bool men, bool women)
{
    if (women)
        return QStringLiteral("Женщины ");
    if (men)
        return QStringLiteral("Мужчины ");
    return QString();
}

// Walks the records in payload order for a chooser's entries. A record that lacks a field the
// reader needs (take returns false) stops the walk with failed set, keeping what came before.
template <class Take> NormList collect(const NormTable& table, Take take)
{
    NormList list;
    if (table.isEmpty()) {
        list.unchanged = true;
        return list;
    }
    for (const NormRecord& record : table.records) {
        if (!take(record, list.entries)) {
            list.failed = true;
            break;
        }
    }
    return list;
}

} // namespace

NormTable readNormTable(QStringView payload)
{
    NormTable table;
    forEachPiece(payload, sep::Str, [&table](QStringView text) {
        const LeadingFields<5> fields = leadingFields<5>(text, sep::Sc);
        NormRecord record;
        record.fieldCount = fields.count;
        // The fields are views into the payload; copying them lets the table outlive it.
        record.label = fields.at[Label].toString();
        record.kfa = fields.at[Kfa].toString();
        record.age = fields.at[Age].toString();
        record.energyText = fields.at[Energy].toString();
        // Text that is not a number gives 0 here but stays in energyText, so the report still
        // shows it.
        record.energyKcal = regional::readNumber(fields.at[Energy]).value_or(0.0);
        table.records.append(record);
    });
    return table;
}

NormList kfaValues(const NormTable& table)
{
    // Lives across the calls of the lambda: 1,4 then 1,6 then 1,4 yields the entries 1,4 and 1,6.
    QSet<QString> seen;
    return collect(table, [&seen](const NormRecord& record, QStringList& entries) {
        if (!record.hasKfa())
            return false;
        if (!seen.contains(record.kfa)) {
            seen.insert(record.kfa);
            entries.append(record.kfa);
        }
        return true;
    });
}

NormList ages(const NormTable& table, QStringView kfa)
{
    return collect(table, [kfa](const NormRecord& record, QStringList& entries) {
        if (!record.hasKfa())
            return false;
        // Tested before the age, so a short record of another KFA value is skipped here, although
        // findRecord() would fail on it if it came before the match.
        if (record.kfa != kfa)
            return true;
        if (!record.hasAge())
            return false;
        entries.append(record.age);
        return true;
    });
}

GroupText groupText(const NormTable& table, bool men, bool women, QStringView kfa, QStringView age)
{
    GroupText group{genderWord(men, women)};
    const Match match = findRecord(table, kfa, age);
    group.failed = match.failed;
    if (match.record) {
        const NormRecord& r = *match.record;
        // Label I, KFA 1,4, age 18-29 and energy 2100 give "I (1,4), 18-29 лет (2100 ккал)" after
        // the gender word.
        group.text += r.label + QStringLiteral(" (") + r.kfa + QStringLiteral("), ") + r.age +
                      QStringLiteral(" лет (") + r.energyText + QStringLiteral(" ккал)");
    }
    return group;
}

EnergyNeed energyNeed(const NormTable& table, QStringView kfa, QStringView age)
{
    EnergyNeed need;
    const Match match = findRecord(table, kfa, age);
    // A need of 0 without failed means no match, or an energy that is zero or not a number.
    need.failed = match.failed;
    if (match.record)
        need.kcal = match.record->energyKcal;
    return need;
}

QList<NormRequest> normRequests(bool men, bool women)
{
    QList<NormRequest> requests;
    // The two tests are independent: with both set, two requests result.
    if (men)
        requests.append({Gender::Men, QStringLiteral("$Get_Man_Norm")});
    if (women)
        requests.append({Gender::Women, QStringLiteral("$Get_Girl_Norm")});
    return requests;
}

} // namespace norms
