#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1251, the one-byte code page of the wire and of the tray tip. A character the code
// page lacks goes out as '?', as the desktop's conversion writes it.
namespace codec1251 {

QByteArray encode(QStringView text);
QString decode(QByteArrayView bytes);
// Appends the decoded bytes to out: the receive path decodes chunk by chunk into its buffer.
void decodeAppend(QByteArrayView bytes, QString& out);
// Whether the code page has the character (a lone surrogate it has not).
bool hasCharacter(QChar c);

} // namespace codec1251
