#pragma once

#include <QString>

#include <functional>

class Prompter;
class ServerSocket;
struct SocketResult;

// Sends one command followed by the terminator. A failure is shown (the lost-connection box
// when no connection is open, the standard error box otherwise) and the command is dropped;
// the caller never learns of it.
void sendCommand(ServerSocket& socket, Prompter& prompter, const QString& command);

// The same over any send, so the error boxes can be reached without a failing socket.
using SendFunction = std::function<SocketResult(const QString& framed)>;
void sendCommand(const SendFunction& send, Prompter& prompter, const QString& command);
