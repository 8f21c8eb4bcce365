#pragma once

#include <QString>

#include <functional>

class Prompter;
class SocketComponent;
struct SocketResult;

// Sends one command followed by the terminator through SendData of the socket component. A
// failure is shown (the lost-connection box when no connection is open, the standard error box
// otherwise) and the command is dropped; the caller never learns of it.
void SendCommand(SocketComponent& socket, Prompter& prompter, const QString& command);

// The same over any SendData, so the error boxes can be reached without a failing socket.
using SendDataFn = std::function<SocketResult(const QString& framed)>;
void SendCommand(const SendDataFn& sendData, Prompter& prompter, const QString& command);
