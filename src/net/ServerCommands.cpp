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

// The keywords of the commands that carry a payload: each is routed below and read whole.
constexpr QStringView kMessage = u"$Mess=";
constexpr QStringView kBases = u"$BB=";
constexpr QStringView kComposition = u"$HSDishes=";
constexpr QStringView kDishes = u"$Dishes=";
constexpr QStringView kManNorms = u"$Man_Norm=";
constexpr QStringView kGirlNorms = u"$Girl_Norm=";
constexpr QStringView kPayloadKeywords[] = {kMessage, kBases,    kComposition,
                                            kDishes,  kManNorms, kGirlNorms};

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

    if (hasKeyword(message, kMessage)) {
        prompter.message(withLineFeeds(payload(kMessage).toString()), applicationTitle(),
                         BoxIcon::Information, BoxButtons::Ok);
    } else if (hasKeyword(message, kBases)) {
        target.basesReceived(payload(kBases));
    } else if (hasKeyword(message, kComposition)) {
        log.addLine(QStringLiteral("Получили ХС рецептуры... "));
        target.compositionReceived(payload(kComposition));
    } else if (hasKeyword(message, kDishes)) {
        target.dishesReceived(payload(kDishes));
    } else if (sameUpper(message, u"$No_Fiz_NormDB")) {
        prompter.message(QStringLiteral("На сервере нет базы физиологических норм! \n"
                                        "Обновите программу, чтобы использовать эту функцию."),
                         applicationTitle(), BoxIcon::None, BoxButtons::Ok);
    } else if (hasKeyword(message, kManNorms)) {
        target.normTableReceived(payload(kManNorms));
    } else if (hasKeyword(message, kGirlNorms)) {
        target.normTableReceived(payload(kGirlNorms));
    } else {
        log.addLine(u"Неизвестная команда сервера: ", message, length);
    }
}
