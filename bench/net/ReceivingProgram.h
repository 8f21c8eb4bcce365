#pragma once

// The program main() builds, as BenchScene sets it up, with a receive loop of its own that the
// receive benchmarks hand their bytes to; and what those benchmarks' messages are made of.

#include "BenchScene.h"
#include "Receiver.h"
#include "ServerLog.h"
#include "ServerSocket.h"

#include <QByteArray>
#include <QList>
#include <QPlainTextEdit>
#include <QString>

inline constexpr qsizetype kSegment = 1460;
inline constexpr qsizetype kMiB = 1024 * 1024;
inline const QString kUnknownHead = QStringLiteral("Неизвестная команда сервера: ");

// The bytes in segments of the given size.
QList<QByteArray> cut(const QByteArray& bytes, qsizetype segment);
// The message in Windows-1251 with its terminator.
QByteArray wire(const QString& message);
// An unknown command of the given length in characters: Cyrillic text between markers.
QString longCommand(qsizetype length);

// The program as BenchScene builds it, both windows shown, and a receive loop of its own over a
// socket that never connects: its bytes come through receive(), and its messages go where the
// connection window's own loop sends them (the same dispatcher, handlers and server log).
struct ReceivingProgram {
    RealScene scene{10};
    ServerSocket unconnected;
    Receiver receiver{unconnected, log(),
                      [this](const QString& message) { scene.dispatch(message); }};
    qsizetype logged = 0;
    QString lastLogged;

    ReceivingProgram()
    {
        QObject::connect(&log(), &ServerLog::appended, &receiver, [this](const QString& piece) {
            ++logged;
            lastLogged = piece.sliced(1);
        });
        connection().show();
        settle();
    }
    ServerLog& log() { return scene.program.link().log(); }
    ConnectionWindow& connection() { return scene.program.connectionWindow(); }
    QPlainTextEdit& logBox()
    {
        return *connection().findChild<QPlainTextEdit*>(QStringLiteral("lStatus"));
    }
    void receive(const QList<QByteArray>& chunks)
    {
        for (const QByteArray& chunk : chunks)
            receiver.receive(chunk);
        settle();
    }
};
