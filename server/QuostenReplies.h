#pragma once

#include "QuostenData.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// What the server does with one request. Every answer is built once, at start, already framed
// and in Windows-1251, so serving a request is one lookup. Keywords and names are matched
// exactly as the client sends them.
class QuostenReplies {
public:
    explicit QuostenReplies(const QuostenData& data);

    struct Reply {
        enum class Kind {
            Answer,  // wire holds the framed answer to send back
            Message, // a message for the administrator; text holds it
            Unknown, // not a request of the protocol; no answer
        };
        Kind kind = Kind::Unknown;
        QByteArray wire;
        QString text;
    };

    Reply reply(const QString& request) const;

    // The framed message that carries an administrator's text to a client.
    static QByteArray adminMessage(const QString& text);

private:
    QByteArray m_bases;
    QHash<QString, QByteArray> m_dishes;      // by base
    QHash<QString, QByteArray> m_composition; // by base + "<Str>" + dish, as requested
    QByteArray m_noDishes;
    QByteArray m_noComposition;
    QByteArray m_manNorm;
    QByteArray m_girlNorm;
};
