#pragma once

#include <QStringView>

#include <algorithm>
#include <array>

// Splitting without copies, as views into the split text, for payloads that may be large.
// The empty text has no pieces; k separators make k + 1 pieces, empty ones included.

// Where the separator next occurs at or after from, or -1. It looks for the separator's first
// character (a vectorised search) and compares the rest there: a general substring search costs
// several times more per character of a long payload.
inline qsizetype indexOfSeparator(QStringView text, QStringView separator, qsizetype from)
{
    if (separator.isEmpty())
        return text.indexOf(separator, from);
    const QChar first = separator.front();
    for (qsizetype at = from;; ++at) {
        at = text.indexOf(first, at);
        if (at < 0 || text.size() - at < separator.size())
            return -1;
        if (text.sliced(at, separator.size()) == separator)
            return at;
    }
}

// How many times the separator occurs, not overlapping.
inline qsizetype countSeparators(QStringView text, QStringView separator)
{
    qsizetype count = 0;
    for (qsizetype at = 0; (at = indexOfSeparator(text, separator, at)) >= 0;
         at += std::max<qsizetype>(separator.size(), 1))
        ++count;
    return count;
}

// Calls take(piece) for every piece in order.
template <class Take> void forEachPiece(QStringView text, QStringView separator, Take take)
{
    if (text.isEmpty())
        return;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = indexOfSeparator(text, separator, start);
        if (end < 0) {
            take(text.sliced(start));
            return;
        }
        take(text.sliced(start, end - start));
        start = end + separator.size();
    }
}

// The first N fields of a text split at a separator, found without splitting the rest: a
// record's readers need only its leading fields.
template <qsizetype N> struct LeadingFields {
    std::array<QStringView, N> at;
    qsizetype count = 0; // how many of the N the text has

    bool has(qsizetype index) const { return index < count; }
};

template <qsizetype N> LeadingFields<N> leadingFields(QStringView text, QStringView separator)
{
    LeadingFields<N> fields;
    if (text.isEmpty())
        return fields;
    qsizetype start = 0;
    while (fields.count < N) {
        const qsizetype end = indexOfSeparator(text, separator, start);
        if (end < 0) {
            fields.at[fields.count++] = text.sliced(start);
            break;
        }
        fields.at[fields.count++] = text.sliced(start, end - start);
        start = end + separator.size();
    }
    return fields;
}
