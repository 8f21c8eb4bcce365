/*
 * Turns the loaded tables into the answers of the protocol and picks one for each request. The
 * constructor does the joining, encoding and framing, from the norm rows first and then from the
 * dishes and bases; reply() then only compares keywords and looks up finished bytes. The joins
 * rely on the table readers having refused names that hold a separator.
 */
#include "QuostenReplies.h"

#include "Codec1251.h"
#include "RequestBuffer.h"

#include <QStringList>

namespace {

constexpr QStringView kEB = u"<EB>";
constexpr QStringView kTB = u"<TB>";
constexpr QStringView kBL = u"<BL>";
constexpr QStringView kStr = u"<Str>";
constexpr QStringView kSc = u"<Sc>";

// A row of the norm table without a group (the elderly, for instance) is labelled so.
constexpr QStringView kNoGroup = u"без группы";

QString cat(std::initializer_list<QStringView> parts)
{
    QString out;
    for (QStringView part : parts)
        out += part;
    return out;
}

// Encodes before the terminator is added, so the terminator's bytes go out as they are.
QByteArray framed(const QString& text)
{
    QByteArray wire = codec1251::encode(text);
    wire.append(kWireTerminator);
    return wire;
}

// Without a norms file the answer is a fixed text; with one that has no row of this gender it is
// the keyword alone. The description column is not sent.
QByteArray normAnswer(const QuostenData& data, QStringView gender, QStringView keyword)
{
    if (!data.hasNorms)
        return framed(QStringLiteral("$No_Fiz_NormDB"));
    QStringList records;
    for (const NormRow& row : data.norms) {
        if (row.gender != gender)
            continue;
        // Numbers count within one gender: rows М, Ж, М give the men 1 and 2.
        const QString id = QString::number(records.size() + 1);
        const QString label = row.group.isEmpty() ? kNoGroup.toString() : row.group;
        records.append(QStringList{id, label, row.kfa, row.age, row.kcal}.join(kSc));
    }
    return framed(cat({keyword, records.join(kStr)}));
}

} // namespace

QuostenReplies::QuostenReplies(const QuostenData& data)
    : m_noDishes(framed(QStringLiteral("$Dishes=$NO_DISHES")))
    , m_noComposition(framed(QStringLiteral("$HSDishes=")))
    , m_manNorm(normAnswer(data, u"М", u"$Man_Norm="))
    , m_girlNorm(normAnswer(data, u"Ж", u"$Girl_Norm="))
{
    QHash<QString, QStringList> names;
    for (const DishRow& dish : data.dishes) {
        names[dish.base].append(dish.name);
        const QString values =
            QStringList{dish.protein, dish.fat, dish.carb1, dish.carb2}.join(kSc);
        // The key is what follows "$GetHSDishes=" in a request, so reply() can look the argument
        // up without splitting it.
        m_composition.insert(
            cat({dish.base, kStr, dish.name}),
            framed(cat({u"$HSDishes=", values, kStr, dish.name, kSc, dish.yield})));
    }
    QStringList records;
    for (const QString& base : data.bases) {
        // Each base was listed because of a dish, so its list is never empty.
        const QStringList& list = names[base];
        records.append(cat({base, kTB, QString::number(list.size())}));
        m_dishes.insert(base, framed(cat({u"$Dishes=", list.join(kBL)})));
    }
    m_bases = framed(cat({u"$BB=", records.join(kEB)}));
}

// Requests without an argument must match whole; the others match by their beginning, and the
// rest, even if empty, is the argument. An unknown base or dish still gets an answer, the
// empty-handed one.
QuostenReplies::Reply QuostenReplies::reply(const QString& request) const
{
    using Kind = Reply::Kind;
    const auto argument = [&request](QStringView keyword) -> std::optional<QString> {
        if (!request.startsWith(keyword))
            return std::nullopt;
        return request.mid(keyword.size());
    };

    if (request == u"$GetDishTables")
        return {Kind::Answer, m_bases, {}};
    if (auto base = argument(u"$GetDishes="))
        return {Kind::Answer, m_dishes.value(*base, m_noDishes), {}};
    if (auto dish = argument(u"$GetHSDishes="))
        return {Kind::Answer, m_composition.value(*dish, m_noComposition), {}};
    if (request == u"$Get_Man_Norm")
        return {Kind::Answer, m_manNorm, {}};
    if (request == u"$Get_Girl_Norm")
        return {Kind::Answer, m_girlNorm, {}};
    if (auto text = argument(u"$Mess="))
        return {Kind::Message, {}, *text};
    return {Kind::Unknown, {}, request};
}

QByteArray QuostenReplies::adminMessage(const QString& text)
{
    return framed(cat({u"$Mess=", text}));
}
