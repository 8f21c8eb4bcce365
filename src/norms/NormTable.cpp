#include "NormTable.h"

#include "Regional.h"
#include "TextSplit.h"

#include <optional>

namespace norms {

namespace {

enum Field { Label = 1, Kfa = 2, Age = 3, Energy = 4 };

// The first record whose KFA and age equal the given texts. Every record up to the match must
// have both keys, the match also its label and energy; nothing with failed set otherwise.
struct Match {
    std::optional<QStringList> record;
    bool failed = false;
};

Match findRecord(const QString& sNorm, const QString& kfaText, const QString& ageText) {
    Match match;
    for (const QString& record : SplitText(sNorm, sep::Str)) {
        const QStringList fields = SplitText(record, sep::Sc);
        if (fields.size() <= Age) {
            match.failed = true;
            return match;
        }
        if (fields[Kfa] == kfaText && fields[Age] == ageText) {
            if (fields.size() <= Energy)
                match.failed = true;
            else
                match.record = fields;
            return match;
        }
    }
    return match;
}

QString genderWord(bool manChecked, bool girlChecked) {
    if (girlChecked)
        return QStringLiteral("Женщины ");
    if (manChecked)
        return QStringLiteral("Мужчины ");
    return QString();
}

// Walks the records in payload order for a chooser's entries. A record that lacks a field the
// reader needs (take returns false) stops the walk with failed set, keeping what came before.
template <class Take>
NormList collect(const QString& sNorm, Take take) {
    NormList list;
    if (sNorm.isEmpty()) {
        list.unchanged = true;
        return list;
    }
    for (const QString& record : SplitText(sNorm, sep::Str)) {
        if (!take(SplitText(record, sep::Sc), list.entries)) {
            list.failed = true;
            break;
        }
    }
    return list;
}

} // namespace

NormList KfaValues(const QString& sNorm) {
    return collect(sNorm, [](const QStringList& fields, QStringList& entries) {
        if (fields.size() <= Kfa)
            return false;
        if (!entries.contains(fields[Kfa]))
            entries.append(fields[Kfa]);
        return true;
    });
}

NormList Ages(const QString& sNorm, const QString& kfaText) {
    return collect(sNorm, [&kfaText](const QStringList& fields, QStringList& entries) {
        if (fields.size() <= Kfa)
            return false;
        if (fields[Kfa] != kfaText)
            return true;
        if (fields.size() <= Age)
            return false;
        entries.append(fields[Age]);
        return true;
    });
}

GroupText GetFullGroup(const QString& sNorm, bool manChecked, bool girlChecked,
                       const QString& kfaText, const QString& ageText) {
    GroupText group{genderWord(manChecked, girlChecked)};
    if (sNorm.isEmpty())
        return group;
    const Match match = findRecord(sNorm, kfaText, ageText);
    group.failed = match.failed;
    if (match.record) {
        const QStringList& f = *match.record;
        group.text += f[Label] + QStringLiteral(" (") + f[Kfa] + QStringLiteral("), ") + f[Age] +
                      QStringLiteral(" лет (") + f[Energy] + QStringLiteral(" ккал)");
    }
    return group;
}

FizEnergy GetFizEnergy(const QString& sNorm, const QString& kfaText, const QString& ageText) {
    FizEnergy energy;
    if (sNorm.isEmpty())
        return energy;
    const Match match = findRecord(sNorm, kfaText, ageText);
    energy.failed = match.failed;
    if (match.record)
        energy.kcal = regional::readNumber((*match.record)[Energy]).value_or(0.0);
    return energy;
}

QList<NormRequest> Zapros_Fiz(bool manChecked, bool girlChecked) {
    QList<NormRequest> requests;
    if (manChecked)
        requests.append(
            {QStringLiteral("$Get_Man_Norm"),
             QStringLiteral("Отправили запрос на физиологические нормы для мужчин...")});
    if (girlChecked)
        requests.append(
            {QStringLiteral("$Get_Girl_Norm"),
             QStringLiteral("Отправили запрос на физиологические нормы для женщин...")});
    return requests;
}

} // namespace norms
