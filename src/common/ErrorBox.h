#pragma once

#include <QString>

class Prompter;

// The standard error box: message, source, procedure and "Код: " with the code on four lines,
// stop icon, title "Кводима".
QString errorBoxText(const QString& message, const QString& source, const QString& procedure,
                     int code);
void showError(Prompter& prompter, const QString& message, const QString& source,
               const QString& procedure, int code);
