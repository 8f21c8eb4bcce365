#include "RequestBuffer.h"

#include <algorithm>

void RequestBuffer::append(QByteArrayView bytes)
{
    m_data.append(bytes);
}

std::optional<QByteArray> RequestBuffer::take()
{
    const qsizetype at = m_data.indexOf(kWireTerminator, std::max(m_scan, m_head));
    if (at < 0) {
        // The terminator may straddle two chunks: resume just before the end.
        m_scan = std::max(m_head, m_data.size() - (kWireTerminator.size() - 1));
        // Drop the taken front once it is the larger part, so compaction stays amortised.
        if (m_head > 0 && m_head >= m_data.size() / 2) {
            m_data.remove(0, m_head);
            m_scan -= m_head;
            m_head = 0;
        }
        return std::nullopt;
    }
    QByteArray request = m_data.mid(m_head, at - m_head);
    m_head = at + kWireTerminator.size();
    m_scan = m_head;
    if (m_head == m_data.size()) {
        m_data.clear();
        m_head = 0;
        m_scan = 0;
    }
    return request;
}

qsizetype RequestBuffer::unfinishedSize() const
{
    const QByteArrayView pending = QByteArrayView(m_data).sliced(m_head);
    for (qsizetype n = kWireTerminator.size() - 1; n > 0; --n) {
        if (pending.endsWith(kWireTerminator.first(n)))
            return pending.size() - n;
    }
    return pending.size();
}
