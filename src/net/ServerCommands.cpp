#include "ServerCommands.h"

#include "Prompter.h"
#include "ServerLog.h"
#include "TextSplit.h"

namespace {

// Letter case aside, as the desktop compares: each character's upper case (so, for example,
// the dotless "ı" reads as "I"). The keywords are ASCII.
bool sameUpper(QStringView text, QStringView keyword)
{
    if (text.size() != keyword.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].toUpper() != keyword[i].toUpper())
            return false;
    }
    return true;
}

// The keyword test: the message's first characters equal the keyword, letter case aside.
bool hasKeyword(QStringView message, QStringView keyword)
{
    return message.size() >= keyword.size() && sameUpper(message.first(keyword.size()), keyword);
}

// The keywords of the commands that carry a payload.
constexpr QStringView kPayloadKeywords[] = {u"$Mess=",   u"$BB=",       u"$HSDishes=",
                                            u"$Dishes=", u"$Man_Norm=", u"$Girl_Norm="};

} // namespace

bool isWantedWhole(QStringView start)
{
    // "$No_Fiz_NormDB" is only ever the whole message, never a long one.
    for (QStringView keyword : kPayloadKeywords) {
        if (hasKeyword(start, keyword))
            return true;
    }
    return false;
}

void dispatchServerCommand(QStringView message, ServerCommandTarget& target, Prompter& prompter,
                           ServerLog& log, qsizetype length)
{
    const auto payload = [&](QStringView keyword) { return message.sliced(keyword.size()); };

    if (constexpr QStringView k = u"$Mess="; hasKeyword(message, k)) {
        prompter.message(withLineFeeds(payload(k).toString()), applicationTitle(),
                         BoxIcon::Information, BoxButtons::Ok);
    } else if (constexpr QStringView k = u"$BB="; hasKeyword(message, k)) {
        target.basesReceived(payload(k));
    } else if (constexpr QStringView k = u"$HSDishes="; hasKeyword(message, k)) {
        log.addLine(QStringLiteral("Получили ХС рецептуры... "));
        target.compositionReceived(payload(k));
    } else if (constexpr QStringView k = u"$Dishes="; hasKeyword(message, k)) {
        target.dishesReceived(payload(k));
    } else if (sameUpper(message, u"$No_Fiz_NormDB")) {
        prompter.message(QStringLiteral("На сервере нет базы физиологических норм! \n"
                                        "Обновите программу, чтобы использовать эту функцию."),
                         applicationTitle(), BoxIcon::None, BoxButtons::Ok);
    } else if (constexpr QStringView k = u"$Man_Norm="; hasKeyword(message, k)) {
        target.normTableReceived(payload(k));
    } else if (constexpr QStringView k = u"$Girl_Norm="; hasKeyword(message, k)) {
        target.normTableReceived(payload(k));
    } else {
        log.addLine(u"Неизвестная команда сервера: ", message,
                    length < 0 ? message.size() : length);
    }
}
