#include "Framer.h"

#include "Codec1251.h"

#include <algorithm>
#include <utility>

namespace {

// Characters of a terminator that can hang over the end of a chunk.
constexpr qsizetype kOverhang = kTerminator.size() - 1;

// Where the first terminator at or after from starts, or -1. It looks for the rare middle
// letter (a vectorised search) and checks its neighbours: "<" is common in payload markers.
qsizetype indexOfTerminator(QStringView text, qsizetype from)
{
    const QChar middle = kTerminator[1];
    for (qsizetype at = from + 1;; ++at) {
        at = text.indexOf(middle, at);
        if (at < 0 || at + 1 >= text.size())
            return -1;
        if (text[at - 1] == kTerminator[0] && text[at + 1] == kTerminator[2])
            return at - 1;
    }
}

// How many characters at the end of the text begin a terminator (0, 1 or 2).
qsizetype partialTerminator(QStringView text)
{
    for (qsizetype k = kOverhang; k > 0; --k) {
        if (text.endsWith(kTerminator.left(k)))
            return k;
    }
    return 0;
}

} // namespace

void Framer::append(QStringView text)
{
    if (m_discarding) {
        discard(text);
        return;
    }
    compact();
    m_buffer.append(text);
}

void Framer::appendBytes(QByteArrayView windows1251)
{
    if (m_discarding) {
        discard(codec1251::decode(windows1251));
        return;
    }
    compact();
    codec1251::decodeAppend(windows1251, m_buffer);
}

std::optional<QString> Framer::takeMessage()
{
    if (m_discarding)
        return std::nullopt;
    for (;;) {
        const qsizetype at = indexOfTerminator(m_buffer, m_scan);
        if (at < 0) {
            m_scan = std::max(m_head, m_buffer.size() - kOverhang);
            const QStringView rest = QStringView(m_buffer).mid(m_head);
            // The unfinished message is at least this long, even if its end begins the terminator.
            if (rest.size() - partialTerminator(rest) > m_limit) {
                ++m_dropped;
                startDiscarding();
            }
            return std::nullopt;
        }
        const qsizetype length = at - m_head;
        const qsizetype next = at + kTerminator.size();
        if (length > m_limit) {
            ++m_dropped;
            m_head = m_scan = next;
            compact();
            continue;
        }
        QString message;
        if (m_head == 0 && next == m_buffer.size()) {
            // The buffer is exactly this message: hand it over instead of copying it.
            message = std::move(m_buffer);
            message.truncate(length);
            m_buffer = QString();
            m_head = m_scan = 0;
            return message;
        }
        message = m_buffer.mid(m_head, length);
        m_head = m_scan = next;
        if (m_head == m_buffer.size())
            compact();
        return message;
    }
}

qsizetype Framer::takeDropped()
{
    return std::exchange(m_dropped, 0);
}

QString Framer::pending() const
{
    return m_discarding ? QString() : m_buffer.mid(m_head);
}

void Framer::compact()
{
    if (m_head == 0)
        return;
    if (m_head == m_buffer.size()) {
        m_buffer.clear();
        m_scan = 0;
    } else if (m_head >= m_buffer.size() - m_head) {
        // Only once the taken front outweighs the rest, so each character moves at most once
        // on average.
        m_buffer.remove(0, m_head);
        m_scan -= m_head;
    } else {
        return;
    }
    m_head = 0;
}

void Framer::startDiscarding()
{
    m_tail = QStringView(m_buffer).mid(m_head).right(kOverhang).toString();
    m_buffer = QString();
    m_head = m_scan = 0;
    m_discarding = true;
}

void Framer::discard(QStringView text)
{
    // A terminator that begins in the kept tail, then one inside the new text.
    QString joint = m_tail;
    joint.append(text.left(kOverhang));
    qsizetype restFrom = -1;
    if (const qsizetype at = joint.indexOf(kTerminator); at >= 0)
        restFrom = at + kTerminator.size() - m_tail.size();
    else if (const qsizetype inText = indexOfTerminator(text, 0); inText >= 0)
        restFrom = inText + kTerminator.size();
    if (restFrom < 0) {
        joint = m_tail;
        joint.append(text.right(kOverhang));
        m_tail = joint.right(kOverhang);
        return;
    }
    m_discarding = false;
    m_tail = QString();
    append(text.mid(restFrom));
}
