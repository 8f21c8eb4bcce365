#pragma once

#include <QString>

class Prompter;
class SocketComponent;

// Sends one command followed by the terminator. A failure is shown (the lost-connection box
// when no connection is open, the standard error box otherwise) and the command is dropped;
// the caller never learns of it.
void SendCommand(SocketComponent& socket, Prompter& prompter, const QString& command);
