#include "Helpers.h"

#include "Prompter.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

QString ErrorBoxText(const QString& message, const QString& source, const QString& procedure,
                     int code)
{
    return message + u'\r' + source + u'\r' + procedure + u'\r' + QStringLiteral("Код: ") +
           QString::number(code);
}

void ShowError(Prompter& prompter, const QString& message, const QString& source,
               const QString& procedure, int code)
{
    prompter.message(ErrorBoxText(message, source, procedure, code), QStringLiteral("Кводима"),
                     BoxIcon::Critical, BoxButtons::Ok);
}

bool IsNumericKey(int charCode, bool wide)
{
    if (charCode <= 26)
        return true;
    if (charCode >= '0' && charCode <= '9')
        return true;
    if (charCode == ',')
        return true;
    return wide && (charCode == '/' || charCode == '\\');
}

void SelectAllText()
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return;
    if (auto* line = qobject_cast<QLineEdit*>(focused))
        line->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focused))
        plain->selectAll();
    else if (auto* rich = qobject_cast<QTextEdit*>(focused))
        rich->selectAll();
}
