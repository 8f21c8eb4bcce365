#include "DishLists.h"

#include "TextSplit.h"
#include "TextViews.h"

BaseList readBases(QStringView payload)
{
    BaseList result;
    qsizetype record = 0;
    forEachPiece(payload, sep::EB, [&](QStringView text) {
        // An empty record has no fields, so no field 0 to list.
        if (text.isEmpty())
            result.failures.append(BaseRecordFailure{record, result.names.size(), 9,
                                                     QStringLiteral("Индекс вне диапазона")});
        else
            result.names.append(leadingFields<1>(text, sep::TB).at[0].toString());
        ++record;
    });
    return result;
}

DishList readDishes(QStringView payload)
{
    DishList result;
    // Upper-casing can only lengthen a text, so a longer payload is never the marker: a long
    // dish list is not upper-cased as a whole just to learn that.
    if (payload.size() <= 10 && payload.toString().toUpper() == u"$NO_DISHES") {
        result.noDishes = true;
        return result;
    }
    // The list's array is made once at its final size; each name is one allocation of its own,
    // which the list model needs (a name may outlive the payload, in a request or the basket).
    if (!payload.isEmpty())
        result.names.reserve(countSeparators(payload, sep::BL) + 1);
    forEachPiece(payload, sep::BL, [&](QStringView name) { result.names.append(name.toString()); });
    return result;
}
