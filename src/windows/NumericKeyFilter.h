#pragma once

#include <QObject>

#include <optional>

class QKeyEvent;
class QWidget;

// The character filter of the numeric boxes: control characters up to U+001A pass; then the
// digits and "," in narrow mode, and also "\\" and "/" in wide mode.
bool isNumericKey(char32_t typed, bool wide);

// The character a key types as the desktop gives it to a box: Ctrl with a letter types its
// control code (Ctrl+C 3, Ctrl+V 22), Ctrl+Backspace types DEL (127), Backspace 8, Escape 27;
// a key that only moves or edits (arrows, Delete, Tab) types nothing.
std::optional<char32_t> typedCharacter(const QKeyEvent& key);

// The key filter of the numeric boxes (the weight and the font size): a key whose character
// isNumericKey() rejects in its wide mode never reaches the box; keys that type nothing pass.
class NumericKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Filters the keys of box from now on.
    void watch(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
