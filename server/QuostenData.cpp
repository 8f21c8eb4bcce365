#include "QuostenData.h"

#include "Codec1251.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <functional>

namespace {

const QStringList kDishColumns = {QStringLiteral("base"),   QStringLiteral("dish"),
                                  QStringLiteral("yield"),  QStringLiteral("protein_g"),
                                  QStringLiteral("fat_g"),  QStringLiteral("carb1_g"),
                                  QStringLiteral("carb2_g")};
const QStringList kNormColumns = {QStringLiteral("gender"),      QStringLiteral("group"),
                                  QStringLiteral("description"), QStringLiteral("kfa"),
                                  QStringLiteral("age"),         QStringLiteral("kcal")};

// Texts that would cut a field out of its payload on the wire.
constexpr QStringView kWireMarkers[] = {u"<\u0490>", u"<Str>", u"<Sc>", u"<EB>", u"<TB>", u"<BL>"};

// Returns what is wrong with a text that goes out on the wire as a name or a field, or nothing.
std::optional<QString> wireProblem(const QString& column, const QString& text)
{
    for (QStringView marker : kWireMarkers) {
        if (text.contains(marker))
            return QStringLiteral("%1 holds \"%2\", which the protocol uses as a separator")
                .arg(column, marker);
    }
    for (QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            return QStringLiteral("%1 holds a control character").arg(column);
    }
    if (codec1251::decode(codec1251::encode(text)) != text) {
        for (QChar c : text) {
            const QString one(c);
            if (codec1251::decode(codec1251::encode(one)) != one)
                return QStringLiteral("%1 holds \"%2\" (U+%3), which Windows-1251 lacks")
                    .arg(column, one)
                    .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
        }
    }
    return std::nullopt;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// ASCII digits, optionally a comma and more digits: 12 or 3,5. Checked by hand rather than by a
// regular expression, which costs more than the rest of a row's reading.
bool isDecimal(QStringView text)
{
    qsizetype i = 0;
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < text.size() && isAsciiDigit(text[i]))
            ++i;
        return i > start;
    };
    if (!digits())
        return false;
    if (i < text.size() && text[i] == u',') {
        ++i;
        if (!digits())
            return false;
    }
    return i == text.size();
}

// Decimals joined by "/" or "\": 150, 150/50, 200/15/7.
bool isYield(QStringView text)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'/' && text[i] != u'\\')
            continue;
        if (!isDecimal(text.sliced(start, i - start)))
            return false;
        start = i + 1;
    }
    return true;
}

using RowReader = std::function<std::optional<QString>(int line, const QStringList& fields)>;

// Reads a TSV text: the header must name the columns exactly; blank lines are skipped; every
// other line is handed to readRow. Returns the error text, or nothing when the text is good.
std::optional<QString> readTsv(QByteArrayView bytes, const QString& path,
                               const QStringList& columns, const RowReader& readRow)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);

    const auto at = [&path](int line, const QString& what) {
        return QStringLiteral("%1:%2: %3").arg(path, QString::number(line), what);
    };

    bool headerSeen = false;
    int lineNo = 0;
    for (qsizetype start = 0; start <= bytes.size();) {
        ++lineNo;
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView raw = bytes.sliced(start, end - start);
        start = end + 1;
        if (raw.endsWith('\r'))
            raw.chop(1);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(raw);
        if (utf8.hasError())
            return at(lineNo, QStringLiteral("not valid UTF-8"));
        if (text.trimmed().isEmpty())
            continue;
        const QStringList fields = text.split(QLatin1Char('\t'));
        if (!headerSeen) {
            if (fields != columns)
                return at(lineNo, QStringLiteral("the header must be the columns \"%1\" "
                                                 "separated by tabs")
                                      .arg(columns.join(u' ')));
            headerSeen = true;
            continue;
        }
        if (fields.size() != columns.size())
            return at(lineNo, QStringLiteral("%1 fields separated by tabs expected, found %2")
                                  .arg(columns.size())
                                  .arg(fields.size()));
        if (auto problem = readRow(lineNo, fields))
            return at(lineNo, *problem);
    }
    if (!headerSeen)
        return QStringLiteral("%1: empty file; the header \"%2\" is missing")
            .arg(path, columns.join(u' '));
    return std::nullopt;
}

std::optional<QString> checkNumber(const QString& column, const QString& text)
{
    if (isDecimal(text))
        return std::nullopt;
    return QStringLiteral("%1 \"%2\" is not a number like 12 or 3,5").arg(column, text);
}

// Checks one row of the dish table and adds it; returns what is wrong with it, if anything.
// seen maps base + tab + dish to the line that has it; bases holds the bases listed so far.
std::optional<QString> addDish(const QStringList& f, int line, QHash<QString, int>& seen,
                               QSet<QString>& bases, QuostenData& data)
{
    DishRow row{f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
    if (row.base.isEmpty())
        return QStringLiteral("base is empty");
    if (row.name.isEmpty())
        return QStringLiteral("dish is empty");
    if (auto p = wireProblem(QStringLiteral("base"), row.base))
        return p;
    if (auto p = wireProblem(QStringLiteral("dish"), row.name))
        return p;
    if (!isYield(row.yield))
        return QStringLiteral("yield \"%1\" is not an amount like 150 or 150/50").arg(row.yield);
    const QString values[] = {row.protein, row.fat, row.carb1, row.carb2};
    for (int i = 0; i < 4; ++i) {
        if (auto p = checkNumber(kDishColumns[3 + i], values[i]))
            return p;
    }
    const QString key = row.base + u'\t' + row.name;
    if (const auto it = seen.constFind(key); it != seen.constEnd())
        return QStringLiteral("dish \"%1\" of base \"%2\" is already on line %3")
            .arg(row.name, row.base, QString::number(*it));
    seen.insert(key, line);
    if (!bases.contains(row.base)) {
        bases.insert(row.base);
        data.bases.append(row.base);
    }
    data.dishes.append(std::move(row));
    return std::nullopt;
}

} // namespace

std::optional<QString> readDishTable(QByteArrayView bytes, const QString& path, QuostenData& data)
{
    QHash<QString, int> seen;
    QSet<QString> bases;
    return readTsv(bytes, path, kDishColumns, [&](int line, const QStringList& fields) {
        return addDish(fields, line, seen, bases, data);
    });
}

std::optional<QString> readNormTable(QByteArrayView bytes, const QString& path, QuostenData& data)
{
    data.hasNorms = true;
    return readTsv(
        bytes, path, kNormColumns, [&](int, const QStringList& f) -> std::optional<QString> {
            NormRow row{f[0], f[1], f[2], f[3], f[4], f[5]};
            if (row.gender != u"М" && row.gender != u"Ж")
                return QStringLiteral("gender \"%1\" must be М or Ж").arg(row.gender);
            if (row.kfa.isEmpty())
                return QStringLiteral("kfa is empty");
            if (row.age.isEmpty())
                return QStringLiteral("age is empty");
            for (const auto& [column, text] : {std::pair{QStringLiteral("group"), row.group},
                                               std::pair{QStringLiteral("kfa"), row.kfa},
                                               std::pair{QStringLiteral("age"), row.age}}) {
                if (auto p = wireProblem(column, text))
                    return p;
            }
            if (auto p = checkNumber(QStringLiteral("kcal"), row.kcal))
                return p;
            data.norms.append(std::move(row));
            return std::nullopt;
        });
}
