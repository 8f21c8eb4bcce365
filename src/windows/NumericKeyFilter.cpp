/*
 * Turns each key press in a watched box into the character it would type, then swallows the press
 * if that character is not allowed. Other events go on to the base class.
 */
#include "NumericKeyFilter.h"

#include <QKeyEvent>
#include <QWidget>

bool isNumericKey(char32_t typed, bool wide)
{
    // Ctrl+V (22) passes here, while Escape (27) and the DEL of Ctrl+Backspace (127) match no test
    // below and are rejected.
    if (typed <= 26)
        return true;
    if (typed >= U'0' && typed <= U'9')
        return true;
    if (typed == U',')
        return true;
    return wide && (typed == U'/' || typed == U'\\');
}

std::optional<char32_t> typedCharacter(const QKeyEvent& key)
{
    const bool control = key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    switch (key.key()) {
    case Qt::Key_Escape:
        return U'\x1b';
    case Qt::Key_Backspace:
        return control ? U'\x7f' : U'\b';
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return std::nullopt;
    default:
        break;
    }
    // The letter key codes are consecutive: Ctrl+Z gives 90 - 65 + 1 = 26, the last code
    // isNumericKey() lets through.
    if (control && key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z)
        return char32_t(key.key() - Qt::Key_A + 1);
    const QList<uint> text = key.text().toUcs4();
    if (text.isEmpty())
        return std::nullopt;
    return char32_t(text.front());
}

void NumericKeyFilter::watch(QWidget* box)
{
    box->installEventFilter(this);
}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const std::optional<char32_t> typed = typedCharacter(*static_cast<QKeyEvent*>(event));
        if (typed && !isNumericKey(*typed, true))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
