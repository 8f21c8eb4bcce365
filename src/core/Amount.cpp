/*
 * Adds up the parts of an amount in one pass: "150/50" gives 200, and one unreadable part voids
 * the whole sum.
 */
#include "Amount.h"

#include "Regional.h"

std::optional<double> parseAmount(const QString& amount)
{
    double sum = 0;
    if (amount.isEmpty())
        return sum;
    qsizetype start = 0;
    // Runs one step past the last character, so the end of the text closes the last part.
    for (qsizetype i = 0; i <= amount.size(); ++i) {
        if (i < amount.size() && amount[i] != u'/' && amount[i] != u'\\')
            continue;
        QString part = amount.mid(start, i - start);
        start = i + 1;
        if (part.isEmpty())
            continue;
        // readNumber() accepts only the comma.
        part.replace(u'.', u',');
        const auto value = regional::readNumber(part);
        if (!value)
            return std::nullopt;
        sum += *value;
    }
    return sum;
}
