#pragma once

#include <QObject>
#include <QString>

// The running server log. The connection window shows it in its box lStatus; the text here is
// the log itself, with its lines joined by CR LF. It is never trimmed or saved.
class ServerLog : public QObject {
    Q_OBJECT
public:
    explicit ServerLog(QObject* parent = nullptr);

    const QString& text() const { return m_text; }
    // Appends one line: CR LF first unless the log is empty.
    void LogStatus(const QString& line);

Q_SIGNALS:
    // The text appended, its leading CR LF included.
    void appended(const QString& piece);

private:
    QString m_text;
};
