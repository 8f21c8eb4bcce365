/*
 * Appends the terminator to a command, passes it to a send function and turns a failed result into
 * a box. The socket overload merely wraps socket.send() and forwards, so both share one error
 * path.
 */
#include "SendCommand.h"

#include "ErrorBox.h"
#include "Framer.h"
#include "NetLogging.h"
#include "Prompter.h"
#include "ServerSocket.h"

void sendCommand(ServerSocket& socket, Prompter& prompter, const QString& command)
{
    sendCommand([&socket](const QString& framed) { return socket.send(framed); }, prompter,
                command);
}

void sendCommand(const SendFunction& send, Prompter& prompter, const QString& command)
{
    qCDebug(lcNet) << "sending" << command.size() << "characters";
    const SocketResult result = send(command + kTerminator.toString());
    if (result.ok())
        return;
    // Tested ahead of the general error box, since a missing connection gets its own text, without
    // number or description.
    if (result.errorNumber == ServerSocket::NotConnected) {
        prompter.message(QStringLiteral("Потеряно подключение к серверу\n"
                                        "повторите попытку подключения\n"
                                        "Возможно сервер занят"),
                         applicationTitle(), BoxIcon::None, BoxButtons::Ok);
        return;
    }
    showError(prompter, QStringLiteral("Ошибка отправки запроса!\n") + result.description,
              QStringLiteral("Dish_Cli"), QStringLiteral("SendCommand"), result.errorNumber);
}
