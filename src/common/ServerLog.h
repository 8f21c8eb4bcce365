#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <deque>

// The running server log. The connection window shows it in its log box; the text here is the
// log itself, its lines joined by "\n", starting with "Лог сервера:" and an empty line. It is
// never saved. It keeps its last kMaxLines lines, and of any one line logged its first
// kMaxLineLength characters followed by "… (N знаков)": a server message megabytes long would
// otherwise cost the box seconds to lay out and hundreds of megabytes to hold.
class ServerLog : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxLines = 10000;
    static constexpr qsizetype kMaxLineLength = 2000;

    explicit ServerLog(QObject* parent = nullptr);

    QString text() const;
    // Appends one line below the last.
    void addLine(const QString& line);
    // Appends the line head + rest, capped as one line, without forming it whole first: the
    // rest may be a server message megabytes long. Where only the rest's start is at hand,
    // restLength is the whole rest's length (the count the capped line shows).
    void addLine(QStringView head, QStringView rest, qsizetype restLength = -1);

Q_SIGNALS:
    // The text appended, its leading "\n" included.
    void appended(const QString& piece);

private:
    void keep(QString line);

    std::deque<QString> m_lines;
};
