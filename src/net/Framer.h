#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Cuts the received text into messages at the terminator "<Ґ>". Holds the unfinished rest
// (the receive buffer). Each search resumes where the previous one stopped, and taking a
// message off the front does not move the rest, so a stream costs linear time.
class Framer {
public:
    static constexpr qsizetype kDefaultLimit = 16 * 1024 * 1024; // characters

    explicit Framer(qsizetype limit = kDefaultLimit) : m_limit(limit) {}

    void append(QStringView text);
    void appendBytes(QByteArrayView windows1251);
    // The next complete message, already removed from the buffer; nothing when none is complete.
    std::optional<QString> takeMessage();
    // The text after the last terminator taken so far.
    QString pending() const;
    bool isEmpty() const;
    // True once after an unfinished message outgrew the limit and was dropped.
    bool takeOverflowNotice();

private:
    void compact();

    QString m_buffer;
    qsizetype m_head = 0;   // start of the first message not taken yet
    qsizetype m_scan = 0;   // where the next terminator search resumes
    qsizetype m_limit;
    bool m_discarding = false; // inside an oversized message, dropped up to its terminator
    bool m_overflowNotice = false;
};

// The message terminator.
inline constexpr QStringView kTerminator = u"<\u0490>";
