#include "ReceivingProgram.h"

#include "Codec1251.h"
#include "Framer.h"

QList<QByteArray> cut(const QByteArray& bytes, qsizetype segment)
{
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < bytes.size(); at += segment)
        chunks << bytes.mid(at, segment);
    return chunks;
}

QByteArray wire(const QString& message)
{
    return codec1251::encode(message) + codec1251::encode(kTerminator);
}

QString longCommand(qsizetype length)
{
    const QString piece = QStringLiteral("Первые блюда<TB>12<EB>Супы и бульоны<TB>7<EB>");
    QString message = QStringLiteral("$Журнал=");
    message.reserve(length + piece.size());
    while (message.size() < length)
        message += piece;
    message.truncate(length);
    return message;
}
