/*
 * Stateless helpers for dialogs: showError displays what errorBoxText composes, while the key
 * filter and the select-all each work alone.
 */
#include "Helpers.h"

#include "Prompter.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

QString errorBoxText(const QString& message, const QString& source, const QString& procedure,
                     int code)
{
    return message + u'\n' + source + u'\n' + procedure + u'\n' + QStringLiteral("Код: ") +
           QString::number(code);
}

void showError(Prompter& prompter, const QString& message, const QString& source,
               const QString& procedure, int code)
{
    prompter.message(errorBoxText(message, source, procedure, code), QStringLiteral("Кводима"),
                     BoxIcon::Critical, BoxButtons::Ok);
}

bool isNumericKey(char32_t typed, bool wide)
{
    // Control codes such as Backspace (8) and Ctrl+V (22) pass, so editing keeps working; Escape
    // (27) does not.
    if (typed <= 26)
        return true;
    if (typed >= U'0' && typed <= U'9')
        return true;
    if (typed == U',')
        return true;
    // A point or a minus sign is refused in either mode.
    return wide && (typed == U'/' || typed == U'\\');
}

void selectAllText(QWidget* control)
{
    // These classes have no common base that declares selectAll, so each is tried in turn; a null
    // control matches none.
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->selectAll();
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        rich->selectAll();
}
