#pragma once

#include "Receiver.h"
#include "ServerLog.h"
#include "SocketComponent.h"
#include "TrayIcon.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class Prompter;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ServerCommandTarget;
class SettingsStore;

// fFeat, the connection window: server address and port, connect and disconnect, the server
// log and the font size setting. It owns the socket, the receive buffer and the tray icon, and
// lives for the whole run; closing it (after its question) ends the program.
class ConnectionWindow : public QWidget {
    Q_OBJECT
public:
    ConnectionWindow(Prompter& prompter, SettingsStore& settings, QWidget* parent = nullptr);
    ~ConnectionWindow() override;

    // Ask "Выходим. Уверены?" before closing. Set at the end of start-up; the calculation
    // window clears it before it closes this window after its own question.
    bool bUnLoadQues = false;

    SocketComponent& wC() { return m_wC; }
    ServerLog& serverLog() { return m_log; }
    QString sRecvBuffer() const { return m_receiver.sRecvBuffer(); }
    // Where server messages go; without a target they are not dispatched.
    void setCommandTarget(ServerCommandTarget* target) { m_target = target; }

    // Fills the boxes, creates the tray icon, connects and arms the close question, then
    // leaves the window minimised: hidden where there is a tray, in the task bar otherwise.
    void startUp();
    // Start-up's first two steps: the address and port boxes from the settings.
    void loadConnectionSettings();
    void connectAction();
    void disconnectAction();
    // The tray icon with its tip and menu; its actions run the tray commands.
    void createTrayIcon();
    void Show_Font();
    // The icon while it is in the notification area; nullptr before and once removed.
    TrayIcon* trayIcon() const { return m_trayIcon; }

    // The close request: the question when bUnLoadQues is set; on Yes (or without the
    // question) the tray icon is removed and programEnded() emitted. Returns whether the
    // program ends.
    bool requestClose();

    // Whether minimising hides the window. True where the desktop has a tray; without one the
    // window stays in the task bar so it can be reached at all.
    bool hidesWhenMinimised() const { return m_trayAvailable; }
    void setTrayAvailable(bool available) { m_trayAvailable = available; }

Q_SIGNALS:
    // The program ends now; every other window closes without questions.
    void programEnded();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectControls();
    void showLogText(const QString& piece);
    void scrollLogToEnd();
    void setConnectionControls(bool connected);
    void setTrayItems(bool connected);

    void wC_Connect();
    void wC_Close();
    void wC_Error(int number, const QString& description);

    void showAbout();
    void sendMessageToAdmin();
    void onTrayIconPressed(Qt::MouseButton button);
    void onTrayIconDoubleClicked();

    Prompter& m_prompter;
    SettingsStore& m_settings;
    ServerLog m_log;
    SocketComponent m_wC;
    Receiver m_receiver;
    ServerCommandTarget* m_target = nullptr;
    QPointer<TrayIcon> m_trayIcon;
    QAction* m_trayAbout = nullptr;
    QAction* m_traySettings = nullptr;
    QAction* m_trayConnect = nullptr;
    QAction* m_trayDisconnect = nullptr;
    QAction* m_trayMessage = nullptr;
    QAction* m_trayExit = nullptr;
    bool m_trayAvailable;
    bool m_ended = false;

public:
    // The controls, named as the window names them.
    QLabel* Label1 = nullptr;
    QLineEdit* tIP = nullptr;
    QPushButton* cLocal = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* tPort = nullptr;
    QPushButton* cCon = nullptr;
    QPushButton* cDisCon = nullptr;
    QPlainTextEdit* lStatus = nullptr;
    QLabel* lFont = nullptr;
    QLineEdit* tFont = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lSend = nullptr;
    QPlainTextEdit* tCom = nullptr;
    QPushButton* cSend = nullptr;
};
