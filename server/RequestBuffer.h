#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The message terminator "<Ґ>" as it travels: Windows-1251 bytes.
inline constexpr QByteArrayView kWireTerminator("<\xA5>", 3);

// One client's received bytes, cut into requests at the terminator. Works on the raw bytes:
// with a one-byte code page the terminator is found without decoding, and only whole requests
// are decoded. Searches resume where the previous one stopped, so a stream costs linear time.
class RequestBuffer {
public:
    void append(QByteArrayView bytes);
    // The next complete request without its terminator, removed from the buffer.
    std::optional<QByteArray> take();
    // The length of the unfinished request once take() found none: the bytes after the last
    // terminator, without a beginning of the next terminator at their end.
    qsizetype unfinishedSize() const;
    // The bytes the buffer holds now: the unfinished request, and whatever was taken before it
    // and not yet given back.
    qsizetype heldBytes() const { return m_data.size(); }

private:
    QByteArray m_data;
    qsizetype m_head = 0; // start of the first request not taken yet
    qsizetype m_scan = 0; // where the next terminator search starts
};
