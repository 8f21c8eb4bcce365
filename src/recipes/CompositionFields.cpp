/*
 * Splits a payload into value and description fields, returning nothing unless yield() has a
 * description[1] to read; values are not counted.
 */
#include "CompositionFields.h"

#include "TextSplit.h"

std::optional<CompositionFields> SplitComposition(const QString& payload) {
    const QStringList halves = SplitText(payload, sep::Str);
    if (halves.size() < 2)
        return std::nullopt;
    CompositionFields fields{SplitText(halves[0], sep::Sc), SplitText(halves[1], sep::Sc)};
    if (fields.description.size() < 2)
        return std::nullopt;
    return fields;
}
