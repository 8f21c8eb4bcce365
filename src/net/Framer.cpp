#include "Framer.h"

#include "Codec1251.h"

void Framer::append(QStringView text)
{
    if (m_discarding) {
        // Inside an oversized message: keep only what might start its terminator.
        m_buffer.append(text);
        const qsizetype at = m_buffer.indexOf(kTerminator, m_scan);
        if (at < 0) {
            const qsizetype keep = std::min<qsizetype>(kTerminator.size() - 1, m_buffer.size());
            m_buffer.remove(0, m_buffer.size() - keep);
            m_head = 0;
            m_scan = 0;
            return;
        }
        m_buffer.remove(0, at + kTerminator.size());
        m_head = 0;
        m_scan = 0;
        m_discarding = false;
        return;
    }
    m_buffer.append(text);
}

void Framer::appendBytes(QByteArrayView windows1251)
{
    if (m_discarding) {
        append(codec1251::decode(windows1251));
        return;
    }
    codec1251::decodeAppend(windows1251, m_buffer);
}

std::optional<QString> Framer::takeMessage()
{
    const qsizetype at = m_buffer.indexOf(kTerminator, std::max(m_scan, m_head));
    if (at < 0) {
        // Resume next time just before the end: the terminator may straddle two chunks.
        m_scan = std::max(m_head, m_buffer.size() - (kTerminator.size() - 1));
        if (m_buffer.size() - m_head > m_limit) {
            m_discarding = true;
            m_overflowNotice = true;
            const QString tail = m_buffer.right(kTerminator.size() - 1);
            m_buffer.clear();
            m_head = 0;
            m_scan = 0;
            append(tail);
        } else {
            compact();
        }
        return std::nullopt;
    }
    QString message = m_buffer.mid(m_head, at - m_head);
    m_head = at + kTerminator.size();
    m_scan = m_head;
    if (m_head == m_buffer.size()) {
        m_buffer.clear();
        m_head = 0;
        m_scan = 0;
    }
    return message;
}

void Framer::compact()
{
    // Drop the taken front only when it is the larger part: amortised linear.
    if (m_head > 0 && m_head >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_head);
        m_scan -= m_head;
        m_head = 0;
    }
}

QString Framer::pending() const
{
    return m_discarding ? QString() : m_buffer.mid(m_head);
}

bool Framer::isEmpty() const { return pending().isEmpty(); }

bool Framer::takeOverflowNotice()
{
    const bool notice = m_overflowNotice;
    m_overflowNotice = false;
    return notice;
}
