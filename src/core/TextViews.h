#pragma once

#include <QStringView>

#include <array>

// Splitting without copies, as views into the split text, for payloads that may be large.
// The empty text has no pieces; k separators make k + 1 pieces, empty ones included.

// Calls take(piece) for every piece in order.
template <class Take> void forEachPiece(QStringView text, QStringView separator, Take take)
{
    if (text.isEmpty())
        return;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(separator, start);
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
        const qsizetype end = text.indexOf(separator, start);
        if (end < 0) {
            fields.at[fields.count++] = text.sliced(start);
            break;
        }
        fields.at[fields.count++] = text.sliced(start, end - start);
        start = end + separator.size();
    }
    return fields;
}
