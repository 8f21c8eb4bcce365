// Feeds arbitrary Windows-1251 bytes to the norm table readers. The input is split at NULs into
// the table, the KFA text and the age text. A crash is a finding, and so is a result that
// disagrees with the table: a record count that is not the payload's, a KFA value listed twice
// or missing, an age that is not the chosen KFA's, a group text or energy not of the first
// matching record.

#include "Codec1251.h"
#include "NormTable.h"

#include <QSet>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// What a reader that walks the records up to the first one lacking a field may see: the records
// before that one.
qsizetype readable(const norms::NormTable& table, bool (norms::NormRecord::*has)() const)
{
    qsizetype n = 0;
    while (n < table.records.size() && (table.records[n].*has)())
        ++n;
    return n;
}

void checkKfaValues(const norms::NormTable& table)
{
    const norms::NormList kfa = norms::kfaValues(table);
    check(kfa.unchanged == table.isEmpty());
    const qsizetype walked = readable(table, &norms::NormRecord::hasKfa);
    check(kfa.failed == (walked < table.records.size()));
    // Each KFA value of the walked records once, in order of first appearance.
    QStringList expected;
    QSet<QString> seen;
    for (qsizetype r = 0; r < walked; ++r) {
        const QString& value = table.records[r].kfa;
        if (!seen.contains(value)) {
            seen.insert(value);
            expected.append(value);
        }
    }
    check(kfa.entries == expected);
    for (const QString& value : kfa.entries) {
        for (const QString& age : norms::ages(table, value).entries) {
            bool found = false;
            for (const norms::NormRecord& record : table.records)
                found = found || (record.kfa == value && record.hasAge() && record.age == age);
            check(found);
        }
    }
}

void checkLookups(const norms::NormTable& table, const QString& kfa, const QString& age)
{
    const norms::NormRecord* first = nullptr;
    bool failed = false;
    for (const norms::NormRecord& record : table.records) {
        if (!record.hasAge()) {
            failed = true;
            break;
        }
        if (record.kfa == kfa && record.age == age) {
            first = &record;
            failed = !record.hasEnergy();
            break;
        }
    }
    const bool found = first && !failed;

    for (bool women : {false, true}) {
        const norms::GroupText group = norms::groupText(table, !women, women, kfa, age);
        const QString word = women ? QStringLiteral("Женщины ") : QStringLiteral("Мужчины ");
        check(group.failed == failed);
        const QString matched = first ? word + first->label + QStringLiteral(" (") + kfa +
                                            QStringLiteral("), ") + age + QStringLiteral(" лет (") +
                                            first->energyText + QStringLiteral(" ккал)")
                                      : QString();
        check(group.text == (found ? matched : word));
    }
    const norms::EnergyNeed need = norms::energyNeed(table, kfa, age);
    check(need.failed == failed && std::isfinite(need.kcal));
    check(need.kcal == (found ? first->energyKcal : 0.0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input =
        codec1251::decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QStringList parts = input.split(QChar(0));
    const QString payload = parts.value(0);

    const norms::NormTable table = norms::readNormTable(payload);
    check(table.records.size() == (payload.isEmpty() ? 0 : payload.count(u"<Str>") + 1));
    for (const norms::NormRecord& record : table.records)
        check(record.fieldCount >= 0 && record.fieldCount <= 5 &&
              std::isfinite(record.energyKcal) && payload.contains(record.kfa));
    checkKfaValues(table);
    checkLookups(table, parts.value(1), parts.value(2));
    for (bool men : {false, true}) {
        for (bool women : {false, true})
            check(norms::normRequests(men, women).size() == int(men) + int(women));
    }
    return 0;
}
