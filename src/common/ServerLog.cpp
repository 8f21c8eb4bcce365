#include "ServerLog.h"

#include "TextSplit.h"

#include <algorithm>

namespace {

// The line head + rest as the log keeps it. Only the kept characters are copied: the rest of a
// long line is only counted (restLength characters, of which rest holds at least the kept).
QString cappedLine(QStringView head, QStringView rest, qsizetype restLength)
{
    const qsizetype length = head.size() + std::max(restLength, rest.size());
    qsizetype kept = std::min({length, ServerLog::kMaxLineLength, head.size() + rest.size()});
    const auto at = [&](qsizetype i) { return i < head.size() ? head[i] : rest[i - head.size()]; };
    // A character outside the basic plane is kept whole or not at all.
    if (kept < length && kept > 0 && at(kept - 1).isHighSurrogate())
        --kept;
    const qsizetype fromHead = std::min(kept, head.size());
    QString line;
    line.reserve(kept + (kept < length ? 24 : 0));
    line.append(head.first(fromHead));
    line.append(rest.first(kept - fromHead));
    if (kept < length) {
        line += QStringLiteral("… (");
        line += QString::number(length);
        line += QStringLiteral(" знаков)");
    }
    return line;
}

} // namespace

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
            joined += u'\n';
        joined += line;
    }
    return joined;
}

void ServerLog::addLine(const QString& line)
{
    // A line within the limit is kept as it is, shared rather than copied.
    keep(line.size() <= kMaxLineLength ? line : cappedLine(line, {}, 0));
}

void ServerLog::addLine(QStringView head, QStringView rest, qsizetype restLength)
{
    keep(cappedLine(head, rest, restLength));
}

void ServerLog::keep(QString line)
{
    // A line may hold server text.
    line = withLineFeeds(std::move(line));
    m_lines.push_back(std::move(line));
    if (qsizetype(m_lines.size()) > kMaxLines)
        m_lines.pop_front();
    Q_EMIT appended(u'\n' + m_lines.back());
}
