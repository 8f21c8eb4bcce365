#include "TextSplit.h"

QStringList SplitText(const QString& text, QStringView separator)
{
    if (text.isEmpty())
        return {};
    return text.split(separator.toString(), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString JoinText(const QStringList& pieces, QStringView separator)
{
    return pieces.join(separator);
}
