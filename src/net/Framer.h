#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// The message terminator.
inline constexpr QStringView kTerminator = u"<\u0490>";

// One message taken off the framer.
struct FramedMessage {
    QString text;         // the message; of an abridged one, only its first characters
    qsizetype length = 0; // the whole message's length, more than the text's when abridged
    bool isAbridged() const { return length > text.size(); }
    friend bool operator==(const FramedMessage&, const FramedMessage&) = default;
};

// Cuts the received text into messages at the terminator "<Ґ>" and holds the unfinished rest
// (the receive buffer). A stream costs linear time: each search resumes where the previous one
// stopped, and taking a message off the front moves nothing; the taken front is dropped only
// once it outweighs the rest. A long message costs its own text and little more: its room
// doubles as it arrives (no copy on the way: the block grows in place), and it leaves the
// buffer without being copied. Its storage is kept as the spare and, once the message is no
// longer held elsewhere, the next long message arrives into it: pages already resident, no
// fresh allocation per long message. A new connection (dropUnfinished) lets the spare go.
//
// A message longer than the limit is dropped whole, up to its terminator, whatever the chunks
// it arrives in. While an unfinished one is being dropped only its last two characters are
// kept (they may begin its terminator), so memory stays bounded by the limit and the chunk.
//
// Once told which messages are wanted whole (abridgeLongMessages), a long message that is not
// is abridged as it arrives: only its first characters are kept and the rest is counted, so an
// unwanted message megabytes long costs a few kilobytes, and its terminator is looked for in
// the bytes without decoding them.
class Framer {
public:
    static constexpr qsizetype kDefaultLimit = 16 * 1024 * 1024; // characters (= wire bytes)
    // From this length on a message is long: handed over rather than copied, and given room
    // for the limit while it arrives.
    static constexpr qsizetype kLongMessage = 64 * 1024;

    explicit Framer(qsizetype limit = kDefaultLimit)
        : m_limit(limit)
    {
    }

    // Decides, from a long message's start (at least kLongMessage characters of it), whether it
    // is wanted whole; one that is not is handed out as its first keep characters.
    using WantedWhole = std::function<bool(QStringView start)>;
    void abridgeLongMessages(qsizetype keep, WantedWhole wantedWhole);

    void append(QStringView text);
    // The receive path: the bytes are decoded straight into the buffer.
    void appendBytes(QByteArrayView windows1251);

    // The next complete message, already removed from the buffer; nothing when none is
    // complete. Oversized messages on the way are skipped and counted (takeDropped).
    std::optional<FramedMessage> takeMessage();
    // How many oversized messages were dropped since the last call.
    qsizetype takeDropped();
    // Drops the unfinished message after the last terminator (complete messages stay, to be
    // taken in order) and returns how many characters it held; one being dropped for its size
    // ends too, with nothing more to count.
    qsizetype dropUnfinished();

    // The text after the last terminator taken so far; empty while an oversized message is
    // being dropped, and only the start of an abridged one.
    QString pending() const;
    bool isEmpty() const { return !m_ready && (m_discarding || m_head == m_buffer.size()); }
    // Characters received and not taken yet (complete messages and the unfinished rest),
    // without copying them; of an abridged message, those kept.
    qsizetype waiting() const
    {
        return (m_ready ? m_ready->text.size() : 0) + (m_discarding ? 0 : m_buffer.size() - m_head);
    }
    bool isDiscarding() const { return m_discarding; }
    bool isAbridging() const { return m_abridging; }
    qsizetype limit() const { return m_limit; }
    // Characters of storage held, slack and the spare included.
    qsizetype capacity() const
    {
        return m_buffer.capacity() + m_tail.capacity() + m_spare.capacity() +
               (m_ready ? m_ready->text.capacity() : 0);
    }

private:
    void compact();
    void makeRoom(qsizetype incoming);
    // Moves the unfinished message into the spare's storage when that is free and large enough.
    bool reuseSpare(qsizetype needed);
    void startDiscarding();
    void startAbridging();
    // Counts a chunk of the abridged message; where the chunk's rest starts once its terminator
    // has come, or -1.
    qsizetype abridge(qsizetype terminatorInChunk, QStringView chunkStart, QStringView chunkEnd,
                      qsizetype chunkSize);
    void discard(QStringView text);
    void discardBytes(QByteArrayView windows1251);
    // Where the discarded message ends in the next chunk (just past its terminator), or -1;
    // a terminator may begin in the kept tail.
    qsizetype endOfDiscarded(QStringView chunkStart, qsizetype terminatorInChunk) const;
    // Keeps the last characters seen while discarding.
    void keepTail(QStringView chunkEnd);

    QString m_buffer;
    qsizetype m_head = 0; // start of the first message not taken yet
    qsizetype m_scan = 0; // the earliest place a terminator not yet found can start
    qsizetype m_limit;
    qsizetype m_dropped = 0;
    bool m_discarding = false;
    QString m_tail;  // while discarding or abridging: the last characters seen, up to two
    QString m_spare; // the storage of the last long message, shared with it while it is held
    qsizetype m_keep = 0;
    WantedWhole m_wantedWhole;      // unset: every message is kept whole
    bool m_abridging = false;       // the unfinished message is abridged: its start is the buffer
    qsizetype m_abridgedLength = 0; // its characters so far
    std::optional<FramedMessage> m_ready; // an abridged message complete, taken before the buffer
};
