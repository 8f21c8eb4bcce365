#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

class Prompter;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ServerLink;
class Settings;

// The connection window: the server link's address and port, connect and disconnect, the
// server log and the font size setting. It shows and edits the link's state and lives for the
// whole run; closing it (after its question) ends the program. Its controls carry the names
// tests and accessibility tools find them by (objectName): Label1, tIP, cLocal, Label2, tPort,
// cCon, cDisCon, lStatus, lFont, tFont, Label3, lSend, tCom, cSend.
//
// The controls are built when first needed, at the latest kDeferredControlsDelay after
// start-up: the first control built loads the font database, which would otherwise hold up the
// first request by more than the rest of start-up together, and the calculation window's first
// paint after it. Until then the link holds the address and port, and the log waits in the
// server log. A window shown minimised (where there is no tray) shows its controls only once it
// is restored: nobody sees them drawn into it before.
class ConnectionWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDeferredControlsDelay = 500; // ms

    ConnectionWindow(ServerLink& link, Prompter& prompter, Settings& settings,
                     QWidget* parent = nullptr);

    // Whether a close request asks "Выходим. Уверены?" first. Set at the end of start-up; the
    // calculation window clears it before it closes this window after its own question.
    bool asksBeforeClosing() const { return m_asksBeforeClosing; }
    void setAsksBeforeClosing(bool ask) { m_asksBeforeClosing = ask; }

    // Start-up's first steps: the address and port from the settings, written back as typing
    // them would; then the font size box.
    void loadConnectionSettings();
    void loadFontSize();
    // Start-up's last step: arms the close question and leaves the window minimised, hidden
    // where there is a tray, in the task bar otherwise.
    void startMinimised();
    // Builds the controls now unless they are built already; shows them unless the window is
    // hidden or minimised.
    void ensureControls();
    // Showing a window that is not minimised builds its controls first.
    void setVisible(bool visible) override;

    // The close request: the question when asksBeforeClosing(); on Yes (or without the
    // question) programEnded() is emitted. Returns whether the program ends.
    bool requestClose();

    // Where the desktop has a tray, minimising hides the window; without one the window stays
    // in the task bar so it can be reached at all. The tray may come and go while the program
    // runs: a minimised window then leaves the task bar or comes back to it.
    void setTrayAvailable(bool available);

    // Brings the window back, however it was left (hidden, minimised, behind others): shown,
    // in the normal state, painted, in front and active. Every way back (a click on the tray
    // icon, its double click, "Настройки", the calculation window's "Нет", a second start)
    // goes through here.
    void present();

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
    void showControls();
    void editAddress(const QString& address);
    void editPort(const QString& port);
    void editFontSize(const QString& text);
    void trimLog();
    void showLogEnd();
    void queueLogText(const QString& piece);
    void showQueuedLogText();
    void showConnection(bool connected);

    ServerLink& m_link;
    Prompter& m_prompter;
    Settings& m_settings;
    bool m_trayAvailable;
    bool m_asksBeforeClosing = false;
    bool m_ended = false;
    // What the connect and disconnect buttons show once built: nothing until the link first
    // opens or closes, when both are on.
    std::optional<bool> m_connected;
    // The font size box's text, kept while the box is not built.
    QString m_fontSizeText;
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
