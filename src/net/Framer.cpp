#include "Framer.h"

#include "Codec1251.h"

#include <algorithm>
#include <utility>

namespace {

// Characters of a terminator that can hang over the end of a chunk.
constexpr qsizetype kOverhang = kTerminator.size() - 1;

// The terminator as it comes in Windows-1251.
constexpr char kWireTerminator[] = "<\xA5>";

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

void Framer::abridgeLongMessages(qsizetype keep, WantedWhole wantedWhole)
{
    m_keep = keep;
    m_wantedWhole = std::move(wantedWhole);
}

void Framer::append(QStringView text)
{
    if (m_discarding) {
        discard(text);
        return;
    }
    if (m_abridging) {
        const qsizetype restFrom = abridge(indexOfTerminator(text, 0), text.left(kOverhang),
                                           text.right(kOverhang), text.size());
        if (restFrom >= 0)
            append(text.sliced(restFrom));
        return;
    }
    compact();
    makeRoom(text.size());
    m_buffer.append(text);
}

void Framer::appendBytes(QByteArrayView windows1251)
{
    if (m_discarding) {
        discardBytes(windows1251);
        return;
    }
    if (m_abridging) {
        const qsizetype edge = std::min(kOverhang, windows1251.size());
        const qsizetype restFrom =
            abridge(windows1251.indexOf(QByteArrayView(kWireTerminator)),
                    codec1251::decode(windows1251.first(edge)),
                    codec1251::decode(windows1251.last(edge)), windows1251.size());
        if (restFrom >= 0)
            appendBytes(windows1251.sliced(restFrom));
        return;
    }
    compact();
    makeRoom(windows1251.size());
    codec1251::decodeAppend(windows1251, m_buffer);
}

std::optional<FramedMessage> Framer::takeMessage()
{
    if (m_ready)
        return std::exchange(m_ready, std::nullopt);
    if (m_discarding || m_abridging)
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
            } else if (m_wantedWhole && rest.size() >= kLongMessage && !m_wantedWhole(rest)) {
                startAbridging();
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
        const qsizetype following = m_buffer.size() - next;
        if (following == 0 || (length >= following && length >= kLongMessage)) {
            // The message outweighs what follows it: the buffer becomes the message (dropping
            // its taken front moves nothing) and only what follows is copied.
            QString rest = QStringView(m_buffer).sliced(next).toString();
            QString message = std::move(m_buffer);
            message.truncate(at);
            message.remove(0, m_head);
            m_buffer = std::move(rest);
            m_head = m_scan = 0;
            if (message.size() >= kLongMessage)
                m_spare = message;
            return FramedMessage{message, length};
        }
        QString message = m_buffer.mid(m_head, length);
        m_head = m_scan = next;
        if (m_head == m_buffer.size())
            compact();
        return FramedMessage{std::move(message), length};
    }
}

qsizetype Framer::takeDropped()
{
    return std::exchange(m_dropped, 0);
}

QString Framer::pending() const
{
    QString text;
    if (m_ready)
        text = m_ready->text + kTerminator.toString();
    if (!m_discarding)
        text += QStringView(m_buffer).sliced(m_head);
    return text;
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

void Framer::makeRoom(qsizetype incoming)
{
    // Short messages grow as Qt grows any text. A long one doubles its room, up to the longest
    // the limit allows (a larger limit than the usual one grows as before past it): with the
    // text at the start of its block, growing reallocates in place, so nothing is copied and the
    // heap keeps no old copies.
    const qsizetype needed = m_buffer.size() + incoming;
    if (needed <= m_buffer.capacity() || needed - m_head < kLongMessage)
        return;
    if (reuseSpare(needed - m_head))
        return;
    m_spare = QString();
    const qsizetype longest = m_head + std::min(m_limit, kDefaultLimit) + kTerminator.size();
    m_buffer.reserve(std::max(needed, std::min(2 * m_buffer.capacity(), longest)));
}

bool Framer::reuseSpare(qsizetype needed)
{
    if (m_spare.capacity() < needed || !m_spare.isDetached())
        return false;
    m_spare.truncate(0);
    m_spare.append(QStringView(m_buffer).sliced(m_head));
    m_buffer = std::exchange(m_spare, QString());
    m_scan -= m_head;
    m_head = 0;
    return true;
}

void Framer::startDiscarding()
{
    m_tail = QStringView(m_buffer).mid(m_head).right(kOverhang).toString();
    m_buffer = QString();
    m_head = m_scan = 0;
    m_discarding = true;
}

void Framer::startAbridging()
{
    const QStringView rest = QStringView(m_buffer).sliced(m_head);
    m_abridgedLength = rest.size();
    m_tail = rest.right(kOverhang).toString();
    QString start = rest.first(std::min(m_keep, rest.size())).toString();
    // The storage stays for the next long message if it is the largest there is.
    if (m_buffer.capacity() > m_spare.capacity() && m_buffer.isDetached()) {
        m_spare = std::move(m_buffer);
        m_spare.truncate(0);
    }
    m_buffer = std::move(start);
    m_head = m_scan = 0;
    m_abridging = true;
}

qsizetype Framer::abridge(qsizetype terminatorInChunk, QStringView chunkStart, QStringView chunkEnd,
                          qsizetype chunkSize)
{
    const qsizetype restFrom = endOfDiscarded(chunkStart, terminatorInChunk);
    if (restFrom < 0) {
        m_abridgedLength += chunkSize;
        keepTail(chunkEnd);
        // Past the limit it goes as any oversized message does.
        if (m_abridgedLength - partialTerminator(m_tail) > m_limit) {
            ++m_dropped;
            m_abridging = false;
            m_buffer = QString();
            m_discarding = true;
        }
        return -1;
    }
    // The terminator may have begun in the tail, already counted.
    const qsizetype length = m_abridgedLength + restFrom - kTerminator.size();
    QString start = std::exchange(m_buffer, QString());
    if (length > m_limit)
        ++m_dropped;
    else
        m_ready = FramedMessage{std::move(start), length};
    m_abridging = false;
    m_abridgedLength = 0;
    m_tail = QString();
    return restFrom;
}

qsizetype Framer::dropUnfinished()
{
    m_spare = QString();
    if (m_discarding) {
        m_discarding = false;
        m_tail = QString();
        return 0;
    }
    if (m_abridging) {
        m_abridging = false;
        m_buffer = QString();
        m_tail = QString();
        return std::exchange(m_abridgedLength, 0);
    }
    const QStringView rest = QStringView(m_buffer).mid(m_head);
    const qsizetype last = rest.lastIndexOf(kTerminator);
    const qsizetype keep = last < 0 ? 0 : last + kTerminator.size();
    const qsizetype dropped = rest.size() - keep;
    m_buffer.truncate(m_head + keep);
    m_scan = std::min(m_scan, m_buffer.size());
    compact();
    return dropped;
}

qsizetype Framer::endOfDiscarded(QStringView chunkStart, qsizetype terminatorInChunk) const
{
    QString joint = m_tail;
    joint.append(chunkStart);
    if (const qsizetype at = joint.indexOf(kTerminator); at >= 0)
        return at + kTerminator.size() - m_tail.size();
    return terminatorInChunk < 0 ? -1 : terminatorInChunk + kTerminator.size();
}

void Framer::keepTail(QStringView chunkEnd)
{
    QString joint = m_tail;
    joint.append(chunkEnd);
    m_tail = joint.right(kOverhang);
}

void Framer::discard(QStringView text)
{
    const qsizetype restFrom = endOfDiscarded(text.left(kOverhang), indexOfTerminator(text, 0));
    if (restFrom < 0) {
        keepTail(text.right(kOverhang));
        return;
    }
    m_discarding = false;
    m_tail = QString();
    append(text.mid(restFrom));
}

void Framer::discardBytes(QByteArrayView windows1251)
{
    // Only the few characters at the chunk's ends are decoded: the rest is never kept.
    const qsizetype restFrom = endOfDiscarded(
        codec1251::decode(windows1251.first(std::min(kOverhang, windows1251.size()))),
        windows1251.indexOf(QByteArrayView(kWireTerminator)));
    if (restFrom < 0) {
        keepTail(codec1251::decode(windows1251.last(std::min(kOverhang, windows1251.size()))));
        return;
    }
    m_discarding = false;
    m_tail = QString();
    appendBytes(windows1251.sliced(restFrom));
}
