#pragma once

#include "Receiver.h"
#include "ServerLog.h"
#include "SocketComponent.h"
#include "TrayIcon.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class Prompter;
class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ServerCommandTarget;
class Settings;

// The connection window: server address and port, connect and disconnect, the server log and
// the font size setting. It owns the socket, the receive buffer and the tray icon, and lives
// for the whole run; closing it (after its question) ends the program. Its controls carry the
// names tests and accessibility tools find them by (objectName): Label1, tIP, cLocal, Label2,
// tPort, cCon, cDisCon, lStatus, lFont, tFont, Label3, lSend, tCom, cSend.
//
// The controls are built when first needed, at the latest on the event loop's first turn after
// start-up: the first control built loads the font database, which would otherwise hold up the
// first request by more than the rest of start-up together. Until then the address and port
// come from the settings the boxes are filled from, and the log waits in the server log.
class ConnectionWindow : public QWidget {
    Q_OBJECT
public:
    ConnectionWindow(Prompter& prompter, Settings& settings, QWidget* parent = nullptr);
    ~ConnectionWindow() override;

    // Whether a close request asks "Выходим. Уверены?" first. Set at the end of start-up; the
    // calculation window clears it before it closes this window after its own question.
    bool asksBeforeClosing() const { return m_asksBeforeClosing; }
    void setAsksBeforeClosing(bool ask) { m_asksBeforeClosing = ask; }

    SocketComponent& socket() { return m_socket; }
    ServerLog& serverLog() { return m_log; }
    // The received text not dispatched yet.
    QString receiveBuffer() const { return m_receiver.pending(); }
    // Where server messages go; without a target they are not dispatched.
    void setCommandTarget(ServerCommandTarget* target) { m_target = target; }

    // Fills the boxes, creates the tray icon, connects and arms the close question, then
    // leaves the window minimised: hidden where there is a tray, in the task bar otherwise.
    // Boxes not built yet are filled as they are built.
    void startUp();
    // Builds the controls now unless they are built already.
    void ensureControls();
    // Showing a window that is not minimised builds its controls first.
    void setVisible(bool visible) override;
    // Start-up's first two steps: the address and port boxes from the settings.
    void loadConnectionSettings();
    // The font size box from the settings.
    void loadFontSize();
    void connectAction();
    void disconnectAction();
    // The tray icon with its tip and menu; its actions run the tray commands.
    void createTrayIcon();
    // The icon while it is in the notification area; nullptr before and once removed.
    TrayIcon* trayIcon() const { return m_trayIcon; }

    // The close request: the question when asksBeforeClosing(); on Yes (or without the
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
    void showLogEnd();
    void queueLogText(const QString& piece);
    void showQueuedLogText();
    void setConnectionControls(bool connected);
    void setTrayItems(bool connected);

    void onConnected();
    void onServerClosed();
    void onSocketError(int number, const QString& description);

    void showAbout();
    void sendMessageToAdmin();
    void onTrayIconPressed(Qt::MouseButton button);
    void onTrayIconDoubleClicked();

    Prompter& m_prompter;
    Settings& m_settings;
    ServerLog m_log;
    SocketComponent m_socket;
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
    bool m_asksBeforeClosing = false;
    bool m_ended = false;
    // Whether start-up has run: controls built after it are filled from the settings.
    bool m_startedUp = false;
    // Builds the controls at the first turn of the event loop after start-up.
    QTimer m_controlsTimer;
    // Log lines wait here for the next event-loop turn, so a burst of them costs the box one
    // layout and one scroll.
    QString m_queuedLogText;
    qsizetype m_queuedLogLines = 0;
    QTimer m_logTimer;

    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_addressBox = nullptr;
    QPushButton* m_localButton = nullptr;
    QLabel* m_portLabel = nullptr;
    QLineEdit* m_portBox = nullptr;
    QPushButton* m_connectButton = nullptr;
    QPushButton* m_disconnectButton = nullptr;
    QPlainTextEdit* m_logBox = nullptr;
    QLabel* m_fontSizeLabel = nullptr;
    QLineEdit* m_fontSizeBox = nullptr;
    QLabel* m_pointsLabel = nullptr;
    QLabel* m_commandLabel = nullptr;
    QPlainTextEdit* m_commandBox = nullptr;
    QPushButton* m_sendButton = nullptr;
};
