#include "Helpers.h"

#include "Prompter.h"
#include "Regional.h"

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

std::optional<double> ParseAmount(const QString& amount)
{
    double sum = 0;
    if (amount.isEmpty())
        return sum;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= amount.size(); ++i) {
        if (i < amount.size() && amount[i] != u'/' && amount[i] != u'\\')
            continue;
        QString part = amount.mid(start, i - start);
        start = i + 1;
        if (part.isEmpty())
            continue;
        part.replace(u'.', u',');
        const auto value = regional::readNumber(part);
        if (!value)
            return std::nullopt;
        sum += *value;
    }
    return sum;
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
