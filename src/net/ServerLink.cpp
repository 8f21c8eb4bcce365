/*
 * Ties the socket, the receiver and the log into one connection and answers the socket's events
 * with requests, boxes and reconnects. Incoming messages go from the receiver through the lambda
 * given to it to dispatchServerCommand(); outgoing commands go through sendCommand(). Reconnecting
 * from a box goes through connectToServer(), the same path as a first attempt.
 */
#include "ServerLink.h"

#include "ErrorBox.h"
#include "Prompter.h"
#include "SendCommand.h"
#include "ServerCommands.h"
#include "ServerLog.h"

ServerLink::ServerLink(Prompter& prompter, QObject* parent)
    : QObject(parent)
    , m_prompter(prompter)
    , m_receiver(m_socket, m_log, [this](const FramedMessage& message) {
        // The receiver has already taken the message off its buffer, so without a target it is
        // discarded, not kept for one set later.
        if (m_target)
            dispatchServerCommand(message.text, *m_target, m_prompter, m_log, message.length);
    })
{
    // An unknown command is only logged, and the log keeps a line's start.
    m_receiver.abridgeLongMessages(ServerLog::kMaxLineLength, isWantedWhole);
    // The receiver connected to these signals first, while it was being constructed, and Qt calls
    // slots in connection order. Thus the old remainder is dropped before the greeting is sent,
    // and the server's last messages are dispatched before the lost-connection box opens.
    connect(&m_socket, &ServerSocket::connected, this, &ServerLink::onConnected);
    connect(&m_socket, &ServerSocket::closedByPeer, this, &ServerLink::onServerClosed);
    connect(&m_socket, &ServerSocket::errorOccurred, this, &ServerLink::onSocketError);
}

void ServerLink::connectToServer()
{
    m_socket.close();
    m_socket.connectToServer(m_address, m_port);
    m_log.addLine(QStringLiteral("Подключаемся к серверу: ") + m_address +
                  QStringLiteral(" через порт ") + m_port);
}

void ServerLink::disconnectFromServer()
{
    // The signal is emitted whether or not a connection was open.
    m_socket.close();
    Q_EMIT connectionChanged(false);
}

void ServerLink::send(const QString& command)
{
    sendCommand(m_socket, m_prompter, command);
}

void ServerLink::onConnected()
{
    m_log.addLine(QStringLiteral("Подключислись к серверу!"));
    send(QStringLiteral("$GetDishTables"));
    Q_EMIT connectionChanged(true);
}

void ServerLink::onServerClosed()
{
    // Emitted before the box, so the controls already show the loss while the question waits for
    // its answer. Both answers close the socket: No does it here, Yes through connectToServer().
    Q_EMIT connectionChanged(false);
    const BoxAnswer answer =
        m_prompter.message(QStringLiteral("Потеряно соединение с сервером!\n"
                                          "Возможно сервер занят или недоступен\n\n"
                                          "Подключиться повторно?"),
                           applicationTitle(), BoxIcon::Question, BoxButtons::YesNo);
    if (answer == BoxAnswer::Yes)
        connectToServer();
    else
        m_socket.close();
}

void ServerLink::onSocketError(int number, const QString& description)
{
    // The source and procedure the error box names.
    const QString source = QStringLiteral("fConnect");
    const QString procedure = QStringLiteral("wC_Error");
    // None of these cases emits connectionChanged(). An aborted or timed-out attempt closes the
    // socket after its box, and other errors show a box and leave the socket as it is.
    switch (number) {
    case ServerSocket::ConnectionAborted:
        showError(m_prompter, QStringLiteral("Сервер отклонил соединение\n(") + description + u')',
                  source, procedure, number);
        m_socket.close();
        break;
    case ServerSocket::TimedOut:
        showError(m_prompter,
                  QStringLiteral("Истекло время ожидания\n"
                                 "Возможно сервер занят или недоступен\n"
                                 "Повторите попытку подключения позже"),
                  source, procedure, number);
        m_socket.close();
        break;
    case ServerSocket::ConnectionRefused:
        // Closed before the question, so the socket is not left open while the box runs its event
        // loop.
        m_socket.close();
        if (m_prompter.message(QStringLiteral("Соединение не установлено!\n"
                                              "Возможно сервер занят или недоступен\n\n"
                                              "Повторить попытку подключения?"),
                               applicationTitle(), BoxIcon::Question,
                               BoxButtons::YesNo) == BoxAnswer::Yes)
            connectToServer();
        break;
    default:
        m_prompter.message(QString::number(number) + u'\n' + description, QStringLiteral("Ошибка!"),
                           BoxIcon::Critical, BoxButtons::Ok);
        break;
    }
}
