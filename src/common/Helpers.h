#pragma once

#include <QString>

class Prompter;
class QWidget;

// The standard error box: message, source, procedure and "Код: " with the code on four lines,
// stop icon, title "Кводима".
QString ErrorBoxText(const QString& message, const QString& source, const QString& procedure,
                     int code);
void ShowError(Prompter& prompter, const QString& message, const QString& source,
               const QString& procedure, int code);

// The key filter of the numeric boxes: control characters up to 26 pass; then the digits and
// "," in narrow mode, and also "\" and "/" in wide mode.
bool IsNumericKey(int charCode, bool wide);

// Selects the whole text of the focused control of the active window when it is a text box.
void SelectAllText();
