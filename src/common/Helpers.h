#pragma once

#include <QString>

class Prompter;
class QWidget;

// The standard error box: message, source, procedure and "Код: " with the code on four lines,
// stop icon, title "Кводима".
QString errorBoxText(const QString& message, const QString& source, const QString& procedure,
                     int code);
void showError(Prompter& prompter, const QString& message, const QString& source,
               const QString& procedure, int code);

// The character filter of the numeric boxes: control characters up to U+001A pass; then the
// digits and "," in narrow mode, and also "\" and "/" in wide mode.
bool isNumericKey(char32_t typed, bool wide);

// Selects the whole text of control when it is a text box; any other control is left alone.
void selectAllText(QWidget* control);
