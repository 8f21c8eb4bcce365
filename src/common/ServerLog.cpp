#include "ServerLog.h"

#include "Prompter.h"

ServerLog::ServerLog(QObject* parent)
    : QObject(parent)
    , m_lines{QStringLiteral("Лог сервера:"), QString()}
{
}

QString ServerLog::text() const
{
    QString joined;
    for (const QString& line : m_lines) {
        if (&line != &m_lines.front())
            joined += QStringLiteral("\r\n");
        joined += line;
    }
    return joined;
}

void ServerLog::addLine(const QString& line)
{
    m_lines.push_back(cappedText(line, kMaxLineLength));
    if (qsizetype(m_lines.size()) > kMaxLines)
        m_lines.pop_front();
    Q_EMIT appended(QStringLiteral("\r\n") + m_lines.back());
}
