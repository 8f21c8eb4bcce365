/*
 * Formats an error's details as text and shows them through the Prompter it is given.
 */
#include "ErrorBox.h"

#include "Prompter.h"

QString errorBoxText(const QString& message, const QString& source, const QString& procedure,
                     int code)
{
    // An empty part still keeps its line, so the code stays below the other three.
    return message + u'\n' + source + u'\n' + procedure + u'\n' + QStringLiteral("Код: ") +
           QString::number(code);
}

void showError(Prompter& prompter, const QString& message, const QString& source,
               const QString& procedure, int code)
{
    prompter.message(errorBoxText(message, source, procedure, code), QStringLiteral("Кводима"),
                     BoxIcon::Critical, BoxButtons::Ok);
}
