#include "ServerLog.h"

ServerLog::ServerLog(QObject* parent)
    : QObject(parent)
    , m_text(QStringLiteral("Лог сервера:\r\n"))
{
}

void ServerLog::LogStatus(const QString& line)
{
    QString piece = m_text.isEmpty() ? line : QStringLiteral("\r\n") + line;
    m_text += piece;
    Q_EMIT appended(piece);
}
