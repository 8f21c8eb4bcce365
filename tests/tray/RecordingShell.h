#pragma once

#include "NotifyShell.h"

#include <QByteArray>
#include <QList>

// A notification-area shell that only records the requests it gets; callbacks are sent by the
// test through the shell's callback signal.
class RecordingShell final : public NotifyShell {
    Q_OBJECT
public:
    struct Request {
        int message;
        QByteArray record;
    };

    bool Shell_NotifyIcon(int message, const QByteArray& record) override
    {
        requests.append({message, record});
        return answer;
    }

    void sendCallback(quint32 hWnd, quint32 uCallbackMessage, quint32 lParam)
    {
        Q_EMIT callback(hWnd, uCallbackMessage, lParam);
    }

    QList<Request> requests;
    bool answer = true;
};
