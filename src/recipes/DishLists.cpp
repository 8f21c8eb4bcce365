#include "DishLists.h"

#include "TextSplit.h"

BasesPayload ReadBases(const QString& payload) {
    BasesPayload result;
    const QStringList records = SplitText(payload, sep::EB);
    for (qsizetype r = 0; r < records.size(); ++r) {
        const QStringList fields = SplitText(records[r], sep::TB);
        if (fields.isEmpty()) {
            result.failures.append(BaseRecordFailure{r, result.names.size(), 9,
                                                     QStringLiteral("Индекс вне диапазона")});
            continue;
        }
        result.names.append(fields.front());
    }
    return result;
}

QString BasesFailureText(const BaseRecordFailure& failure) {
    return QStringLiteral("Ошибка выполнения функции.") + u'\r' + failure.description;
}

DishesPayload ReadDishes(const QString& payload) {
    DishesPayload result;
    // Upper-casing can only lengthen a text, so a longer payload is never the marker: a long
    // dish list is not upper-cased as a whole just to learn that.
    if (payload.size() <= 10 && payload.toUpper() == u"$NO_DISHES") {
        result.noDishes = true;
        return result;
    }
    result.names = SplitText(payload, sep::BL);
    return result;
}
