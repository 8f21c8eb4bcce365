/*
 * Normalises line ends, leaving text without a CR untouched.
 */
#include "TextSplit.h"

QString withLineFeeds(QString text)
{
    if (text.contains(u'\r')) {
        // Pairs go first; otherwise each CR LF would become two line feeds.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    return text;
}
