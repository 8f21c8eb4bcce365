#include "QuostenData.h"

#include "Codec1251.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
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
// Every marker begins with "<", which names and fields seldom hold: only then are they looked for.
// One pass over the characters finds both other faults, the control character reported first.
std::optional<QString> wireProblem(const QString& column, const QString& text)
{
    if (text.contains(u'<')) {
        for (QStringView marker : kWireMarkers) {
            if (text.contains(marker))
                return QStringLiteral("%1 holds \"%2\", which the protocol uses as a separator")
                    .arg(column, marker);
        }
    }
    std::optional<QChar> missing;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            return QStringLiteral("%1 holds a control character").arg(column);
        if (!missing && !codec1251::hasCharacter(c))
            missing = c;
    }
    if (missing)
        return QStringLiteral("%1 holds \"%2\" (U+%3), which Windows-1251 lacks")
            .arg(column, QString(*missing))
            .arg(QString::number(missing->unicode(), 16).toUpper().rightJustified(4, u'0'));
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

// A row's fields: views into the decoded text, valid while the text is being read.
using Fields = QList<QStringView>;
using RowReader = std::function<std::optional<QString>(int line, const Fields& fields)>;

// The number of the first line that is not valid UTF-8 on its own.
int firstBadLine(QByteArrayView bytes)
{
    int lineNo = 0;
    for (qsizetype start = 0; start <= bytes.size();) {
        ++lineNo;
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        [[maybe_unused]] const QString line = utf8(bytes.sliced(start, end - start));
        if (utf8.hasError())
            return lineNo;
        start = end + 1;
    }
    return 0;
}

// Reads a TSV text: the header must name the columns exactly; blank lines are skipped; every
// other line is handed to readRow. Returns the error text, or nothing when the text is good; the
// first line at fault is the one named. The text is decoded once, its fields handed on as views.
std::optional<QString> readTsv(QByteArrayView bytes, const QString& path,
                               const QStringList& columns, const RowReader& readRow)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);

    const auto at = [&path](int line, const QString& what) {
        return QStringLiteral("%1:%2: %3").arg(path, QString::number(line), what);
    };

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    // A line feed is never part of a UTF-8 sequence, so the lines stay where they were.
    const int badLine = utf8.hasError() ? firstBadLine(bytes) : 0;

    bool headerSeen = false;
    int lineNo = 0;
    Fields fields;
    fields.reserve(columns.size());
    for (qsizetype start = 0; start <= text.size();) {
        ++lineNo;
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).sliced(start, end - start);
        start = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (lineNo == badLine)
            return at(lineNo, QStringLiteral("not valid UTF-8"));
        if (line.trimmed().isEmpty())
            continue;
        fields.clear();
        for (qsizetype from = 0;;) {
            const qsizetype tab = line.indexOf(u'\t', from);
            fields.append(line.sliced(from, (tab < 0 ? line.size() : tab) - from));
            if (tab < 0)
                break;
            from = tab + 1;
        }
        if (!headerSeen) {
            if (!std::equal(fields.cbegin(), fields.cend(), columns.cbegin(), columns.cend()))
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
// seen maps base + tab + dish to the line that has it: the line's own start, a view of the
// decoded text, which is only looked at while the text is read; bases holds the bases so far.
std::optional<QString> addDish(const Fields& f, int line, QHash<QStringView, int>& seen,
                               QSet<QString>& bases, QuostenData& data)
{
    DishRow row{f[0].toString(), f[1].toString(), f[2].toString(), f[3].toString(),
                f[4].toString(), f[5].toString(), f[6].toString()};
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
    // One look-up each: a new key's line is 0 until set (lines count from 1).
    int& first = seen[QStringView(f[0].data(), f[1].data() + f[1].size())];
    if (first != 0)
        return QStringLiteral("dish \"%1\" of base \"%2\" is already on line %3")
            .arg(row.name, row.base, QString::number(first));
    first = line;
    if (const qsizetype known = bases.size(); bases.insert(row.base), bases.size() > known)
        data.bases.append(row.base);
    data.dishes.append(std::move(row));
    return std::nullopt;
}

} // namespace

std::optional<QString> readDishTable(QByteArrayView bytes, const QString& path, QuostenData& data)
{
    // A row a line: room for them all at once.
    const qsizetype lines = bytes.count('\n') + 1;
    data.dishes.reserve(data.dishes.size() + lines);
    QHash<QStringView, int> seen;
    seen.reserve(lines);
    QSet<QString> bases;
    return readTsv(bytes, path, kDishColumns, [&](int line, const Fields& fields) {
        return addDish(fields, line, seen, bases, data);
    });
}

std::optional<QString> readNormTable(QByteArrayView bytes, const QString& path, QuostenData& data)
{
    data.hasNorms = true;
    return readTsv(bytes, path, kNormColumns, [&](int, const Fields& f) -> std::optional<QString> {
        NormRow row{f[0].toString(), f[1].toString(), f[2].toString(),
                    f[3].toString(), f[4].toString(), f[5].toString()};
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
