/*
 * Builds a long unknown command by repeating one piece and cutting the result to the exact length.
 */
#include "ReceivingProgram.h"

QString longCommand(qsizetype length)
{
    const QString piece = QStringLiteral("Первые блюда<TB>12<EB>Супы и бульоны<TB>7<EB>");
    QString message = QStringLiteral("$Журнал=");
    // Each append overshoots by less than one piece, so this reserve covers them all.
    message.reserve(length + piece.size());
    while (message.size() < length)
        message += piece;
    message.truncate(length);
    return message;
}
