#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Types text key by key, as a keyboard does: each key carries its character (Cyrillic
// included) and goes through shortcuts and the widget's event filters.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}
