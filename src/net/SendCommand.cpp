#include "SendCommand.h"

#include "Framer.h"
#include "Helpers.h"
#include "Prompter.h"
#include "SocketComponent.h"

void SendCommand(SocketComponent& socket, Prompter& prompter, const QString& command)
{
    SendCommand([&socket](const QString& framed) { return socket.SendData(framed); }, prompter,
                command);
}

void SendCommand(const SendDataFn& sendData, Prompter& prompter, const QString& command)
{
    const SocketResult result = sendData(command + kTerminator.toString());
    if (result.ok())
        return;
    if (result.number == SocketComponent::NotConnected) {
        prompter.message(QStringLiteral("Потеряно подключение к серверу\r"
                                        "повторите попытку подключения\r"
                                        "Возможно сервер занят"),
                         applicationTitle(), BoxIcon::None, BoxButtons::Ok);
        return;
    }
    showError(prompter, QStringLiteral("Ошибка отправки запроса!\r") + result.description,
              QStringLiteral("Dish_Cli"), QStringLiteral("SendCommand"), result.number);
}
