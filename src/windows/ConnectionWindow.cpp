#include "ConnectionWindow.h"

#include "Codec1251.h"
#include "Helpers.h"
#include "Prompter.h"
#include "Regional.h"
#include "SendCommand.h"
#include "ServerCommands.h"
#include "SettingsStore.h"
#include "TrayIcon.h"
#include "Twips.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// The log keeps the desktop's CR LF line ends; the box breaks lines at LF only.
QString boxText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

template <class Control> Control* makeControl(QWidget* parent, const QString& name)
{
    auto* control = new Control(parent);
    control->setObjectName(name);
    return control;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption)
{
    auto* label = makeControl<QLabel>(parent, name);
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    return label;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = makeControl<QPushButton>(parent, name);
    button->setText(caption);
    button->setAutoDefault(false);
    return button;
}

// Labels size themselves to their captions: the designed size only fixes the place.
void placeLabel(QLabel* label, double left, double top, double width, double height)
{
    twips::place(label, left, top, width, height);
    label->adjustSize();
}

// A key the font box takes: what the numeric key filter accepts, judged on the character's
// Windows-1251 code. Delete is no character key on the desktop, so it is not filtered.
bool fontKeyAccepted(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return true;
    for (const QChar ch : key.text()) {
        if (ch.unicode() == 0x7F)
            continue;
        const int code = ch.unicode() < 0x80 ? int(ch.unicode())
                                             : int(quint8(codec1251::encode(QString(ch)).at(0)));
        if (!IsNumericKey(code, true))
            return false;
    }
    return true;
}

} // namespace

ConnectionWindow::ConnectionWindow(Prompter& prompter, SettingsStore& settings, NotifyShell& shell,
                                   QWidget* parent)
    : QWidget(parent)
    , m_prompter(prompter)
    , m_settings(settings)
    , m_shell(shell)
    , m_receiver(m_wC, m_log,
                 [this](const QString& message) {
                     if (m_target)
                         dispatchServerCommand(message, *m_target, m_prompter, m_log);
                 })
    , m_trayAvailable(QSystemTrayIcon::isSystemTrayAvailable())
{
    setObjectName(QStringLiteral("fFeat"));
    setWindowTitle(QStringLiteral("Клиент"));
    // The places below are designed for the desktop's 8 pt dialog font; a larger default font
    // would run the labels into their boxes.
    setFont(QFont(QStringLiteral("Arial"), 8));
    resize(twips::toPixelsX(7335, this), twips::toPixelsY(4575, this));
    createControls();
    connectControls();
}

ConnectionWindow::~ConnectionWindow()
{
    // The tray icon goes while the shell and this window's handlers are still alive.
    delete m_fTray;
}

void ConnectionWindow::createControls()
{
    Label1 = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("IP-сервера:"));
    placeLabel(Label1, 120, 120, 870, 195);
    tIP = makeControl<QLineEdit>(this, QStringLiteral("tIP"));
    twips::place(tIP, 1560, 120, 2415, 285);
    cLocal = makeButton(this, QStringLiteral("cLocal"), QStringLiteral("Локально"));
    twips::place(cLocal, 4080, 120, 1335, 375);

    Label2 = makeLabel(this, QStringLiteral("Label2"), QStringLiteral("Порт сервера:"));
    placeLabel(Label2, 120, 480, 1095, 195);
    tPort = makeControl<QLineEdit>(this, QStringLiteral("tPort"));
    tPort->setText(settingkey::defaultPort());
    twips::place(tPort, 1560, 480, 2415, 285);

    cCon = makeButton(this, QStringLiteral("cCon"), QStringLiteral("Подключить"));
    twips::place(cCon, 2760, 840, 1215, 375);
    cDisCon = makeButton(this, QStringLiteral("cDisCon"), QStringLiteral("Отключить"));
    twips::place(cDisCon, 4080, 840, 1215, 375);

    lStatus = makeControl<QPlainTextEdit>(this, QStringLiteral("lStatus"));
    lStatus->setReadOnly(true);
    lStatus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lStatus->setPlainText(boxText(m_log.text()));
    twips::place(lStatus, 0, 1320, 7215, 2775);

    lFont = makeLabel(this, QStringLiteral("lFont"), QStringLiteral("Размер шрифта"));
    placeLabel(lFont, 0, 4200, 1215, 195);
    tFont = makeControl<QLineEdit>(this, QStringLiteral("tFont"));
    twips::place(tFont, 1320, 4200, 1215, 285);
    Label3 = makeLabel(this, QStringLiteral("Label3"), QStringLiteral("пт."));
    placeLabel(Label3, 2640, 4200, 210, 195);

    // The command field and its button lie outside the window and are never shown.
    lSend = makeLabel(this, QStringLiteral("lSend"), QStringLiteral("Отсылка команд:"));
    twips::place(lSend, 4680, 6360, 1335, 195);
    lSend->setVisible(false);
    tCom = makeControl<QPlainTextEdit>(this, QStringLiteral("tCom"));
    twips::place(tCom, 4680, 6600, 3615, 855);
    tCom->setVisible(false);
    cSend = makeButton(this, QStringLiteral("cSend"), QStringLiteral("Send!"));
    twips::place(cSend, 7320, 7560, 975, 375);
    cSend->setVisible(false);
}

void ConnectionWindow::connectControls()
{
    // textChanged fires for typing and for the program's own changes alike: both write through.
    connect(tIP, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_settings.WriteSetting(SettingsStore::User, settingkey::serverAddress(), text);
    });
    connect(tPort, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_settings.WriteSetting(SettingsStore::Data, settingkey::serverPort(), text);
    });
    connect(tFont, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (regional::isNumeric(text))
            m_settings.WriteSetting(SettingsStore::UserInterface, settingkey::fontSize(), text);
    });
    for (QLineEdit* box : {tIP, tPort, tFont})
        box->installEventFilter(this);

    connect(cCon, &QPushButton::clicked, this, [this] { connectAction(); });
    connect(cDisCon, &QPushButton::clicked, this, [this] { disconnectAction(); });
    connect(cLocal, &QPushButton::clicked, this, [this] { tIP->setText(m_wC.LocalIP()); });
    connect(cSend, &QPushButton::clicked, this,
            [this] { SendCommand(m_wC, m_prompter, tCom->toPlainText()); });

    connect(&m_log, &ServerLog::appended, this, &ConnectionWindow::showLogText);

    connect(&m_wC, &SocketComponent::ConnectEvent, this, &ConnectionWindow::wC_Connect);
    connect(&m_wC, &SocketComponent::CloseEvent, this, &ConnectionWindow::wC_Close);
    connect(&m_wC, &SocketComponent::Error, this, &ConnectionWindow::wC_Error);
}

void ConnectionWindow::startUp()
{
    loadConnectionSettings();
    Show_Tray();
    Show_Font();
    connectAction();
    bUnLoadQues = true;

    // Shown minimised: with a tray the minimise rule hides it at once, so it is never mapped.
    setWindowState(Qt::WindowMinimized);
    if (!m_trayAvailable)
        show();
}

void ConnectionWindow::loadConnectionSettings()
{
    tIP->setText(m_settings.ReadSetting(SettingsStore::User, settingkey::serverAddress(),
                                        settingkey::defaultServerAddress()));
    const QString port = m_settings.ReadSetting(SettingsStore::Data, settingkey::serverPort(),
                                                settingkey::defaultPort());
    tPort->setText(regional::isNumeric(port) ? port : settingkey::defaultPort());
}

void ConnectionWindow::Show_Font()
{
    const QString stored = m_settings.ReadSetting(
        SettingsStore::UserInterface, settingkey::fontSize(), settingkey::defaultFontSize());
    const double size = regional::readNumber(stored).value_or(24.0);
    tFont->setText(regional::formatGeneral(size));
}

void ConnectionWindow::connectAction()
{
    m_wC.Close();
    const QString host = tIP->text();
    const QString port = tPort->text();
    m_wC.Connect(host, port);
    m_log.LogStatus(QStringLiteral("Подключаемся к серверу: ") + host +
                    QStringLiteral(" через порт ") + port);
}

void ConnectionWindow::disconnectAction()
{
    m_wC.Close();
    setConnectionControls(false);
    setTrayItems(false);
}

void ConnectionWindow::setConnectionControls(bool connected)
{
    cCon->setEnabled(!connected);
    cDisCon->setEnabled(connected);
}

void ConnectionWindow::setTrayItems(bool connected)
{
    if (!m_fTray)
        return;
    try {
        m_fTray->EnableMenuItem(4, !connected);
        m_fTray->EnableMenuItem(5, connected);
    } catch (const MenuIndexError&) {
        // A menu without these items has nothing to switch.
    }
}

void ConnectionWindow::wC_Connect()
{
    m_log.LogStatus(QStringLiteral("Подключислись к серверу!"));
    SendCommand(m_wC, m_prompter, QStringLiteral("$GetDishTables"));
    setConnectionControls(true);
    setTrayItems(true);
}

void ConnectionWindow::wC_Close()
{
    setConnectionControls(false);
    setTrayItems(false);
    const BoxAnswer answer =
        m_prompter.message(QStringLiteral("Потеряно соединение с сервером!\r"
                                          "Возможно сервер занят или недоступен\r\r"
                                          "Подключиться повторно?"),
                           applicationTitle(), BoxIcon::Question, BoxButtons::YesNo);
    if (answer == BoxAnswer::Yes)
        connectAction();
    else
        m_wC.Close();
}

void ConnectionWindow::wC_Error(int number, const QString& description)
{
    const QString source = QStringLiteral("fConnect");
    const QString procedure = QStringLiteral("wC_Error");
    switch (number) {
    case SocketComponent::ConnectionAborted:
        ShowError(m_prompter, QStringLiteral("Сервер отклонил соединение\r(") + description + u')',
                  source, procedure, number);
        m_wC.Close();
        break;
    case SocketComponent::TimedOut:
        ShowError(m_prompter,
                  QStringLiteral("Истекло время ожидания\r"
                                 "Возможно сервер занят или недоступен\r"
                                 "Повторите попытку подключения позже"),
                  source, procedure, number);
        m_wC.Close();
        break;
    case SocketComponent::ConnectionRefused:
        m_wC.Close();
        if (m_prompter.message(QStringLiteral("Соединение не установлено!\r"
                                              "Возможно сервер занят или недоступен\r\r"
                                              "Повторить попытку подключения?"),
                               applicationTitle(), BoxIcon::Question,
                               BoxButtons::YesNo) == BoxAnswer::Yes)
            connectAction();
        break;
    default:
        m_prompter.message(QString::number(number) + u'\r' + description, QStringLiteral("Ошибка!"),
                           BoxIcon::Critical, BoxButtons::Ok);
        break;
    }
}

void ConnectionWindow::showLogText(const QString& piece)
{
    QTextCursor end(lStatus->document());
    end.movePosition(QTextCursor::End);
    end.insertText(boxText(piece));
    scrollLogToEnd();
}

void ConnectionWindow::scrollLogToEnd()
{
    lStatus->moveCursor(QTextCursor::End);
    lStatus->ensureCursorVisible();
    // ensureCursorVisible stops once the last line shows; the log is read from its very end.
    QScrollBar* bar = lStatus->verticalScrollBar();
    bar->setValue(bar->maximum());
}

bool ConnectionWindow::requestClose()
{
    if (m_ended)
        return true;
    if (bUnLoadQues &&
        m_prompter.message(QStringLiteral("Выходим. Уверены?"), QStringLiteral("Сервер рецептур"),
                           BoxIcon::Question, BoxButtons::YesNo) != BoxAnswer::Yes)
        return false;
    // Another request may have ended the program while the question was open.
    if (m_ended)
        return true;
    m_ended = true;
    if (m_fTray) {
        m_fTray->Unload();
        // Later: this may run inside the tray's own menu handling.
        m_fTray->deleteLater();
        m_fTray = nullptr;
    }
    m_wC.Close();
    Q_EMIT programEnded();
    return true;
}

void ConnectionWindow::closeEvent(QCloseEvent* event)
{
    if (requestClose())
        event->accept();
    else
        event->ignore();
}

void ConnectionWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !m_trayAvailable || !isMinimized())
        return;
    // Hidden once the state change has settled; hiding inside it confuses some desktops.
    QTimer::singleShot(0, this, [this] {
        if (m_trayAvailable && isMinimized())
            hide();
    });
}

bool ConnectionWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tIP || watched == tPort || watched == tFont) {
        if (event->type() == QEvent::FocusIn) {
            // After the focus event settles, so the click that gave the focus keeps the selection.
            QTimer::singleShot(0, this, [] { SelectAllText(); });
        } else if (event->type() == QEvent::KeyPress && watched == tFont) {
            if (!fontKeyAccepted(*static_cast<QKeyEvent*>(event)))
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
