#pragma once

// The program main() builds, as BenchScene sets it up, connected to the peer on 127.0.0.1 with
// its connection window shown; and what the receive benchmarks' messages are made of.

#include "BenchScene.h"
#include "ConnectionWindow.h"
#include "ServerLog.h"

#include <QByteArray>
#include <QPlainTextEdit>
#include <QString>

inline constexpr qsizetype kMiB = 1024 * 1024;
inline const QString kUnknownHead = QStringLiteral("Неизвестная команда сервера: ");

// An unknown command of the given length in characters: Cyrillic text between markers.
QString longCommand(qsizetype length);

// The program with both windows shown; every line its server log takes is counted.
struct ReceivingProgram {
    RealScene scene{10};
    qsizetype logged = 0;
    QString lastLogged;

    ReceivingProgram()
    {
        QObject::connect(&scene.log(), &ServerLog::appended, &scene.log(),
                         [this](const QString& piece) {
                             ++logged;
                             lastLogged = piece.sliced(1);
                         });
        connection().show();
        settle();
    }
    ConnectionWindow& connection() { return scene.program.connectionWindow(); }
    QPlainTextEdit& logBox()
    {
        return *connection().findChild<QPlainTextEdit*>(QStringLiteral("lStatus"));
    }
};
