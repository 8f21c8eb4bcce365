#include "ServerCommands.h"

#include "Prompter.h"
#include "ServerLog.h"

namespace {

// The keyword test: the message's first characters equal the keyword, letter case aside.
bool hasKeyword(const QString& message, QStringView keyword)
{
    return message.size() >= keyword.size() &&
           QStringView(message).left(keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0;
}

} // namespace

void ParseServerCommand(const QString& message, ServerCommandTarget& target, Prompter& prompter,
                        ServerLog& log)
{
    const auto payload = [&](QStringView keyword) { return message.mid(keyword.size()); };

    if (constexpr QStringView k = u"$Mess="; hasKeyword(message, k)) {
        prompter.message(payload(k), applicationTitle(), BoxIcon::Information, BoxButtons::Ok);
    } else if (constexpr QStringView k = u"$BB="; hasKeyword(message, k)) {
        target.form_Bases_Bl(payload(k));
    } else if (constexpr QStringView k = u"$HSDishes="; hasKeyword(message, k)) {
        log.LogStatus(QStringLiteral("Получили ХС рецептуры... "));
        target.setCurDish(payload(k));
        target.form_HSDish(target.curDish(), true);
    } else if (constexpr QStringView k = u"$Dishes="; hasKeyword(message, k)) {
        target.form_Dishes(payload(k));
    } else if (message.compare(u"$No_Fiz_NormDB", Qt::CaseInsensitive) == 0) {
        prompter.message(QStringLiteral("На сервере нет базы физиологических норм! \r"
                                        "Обновите программу, чтобы использовать эту функцию."),
                         applicationTitle(), BoxIcon::None, BoxButtons::Ok);
    } else if (constexpr QStringView k = u"$Man_Norm="; hasKeyword(message, k)) {
        target.loadNorm(payload(k));
    } else if (constexpr QStringView k = u"$Girl_Norm="; hasKeyword(message, k)) {
        target.loadNorm(payload(k));
    } else {
        log.LogStatus(QStringLiteral("Неизвестная команда сервера: ") + message);
    }
}
