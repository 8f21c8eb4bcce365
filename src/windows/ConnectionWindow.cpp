#include "ConnectionWindow.h"

#include "NumericKeyFilter.h"
#include "Prompter.h"
#include "Regional.h"
#include "ServerLink.h"
#include "ServerLog.h"
#include "Settings.h"
#include "Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTextBlock>
#include <QTextDocument>

namespace {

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
    // Enter presses the focused button, as Space does.
    button->setAutoDefault(true);
    return button;
}

// Labels size themselves to their captions: the designed size only fixes the place.
void placeLabel(QLabel* label, double left, double top, double width, double height)
{
    twips::place(label, left, top, width, height);
    label->adjustSize();
}

} // namespace

ConnectionWindow::ConnectionWindow(ServerLink& link, Prompter& prompter, Settings& settings,
                                   QWidget* parent)
    : QWidget(parent)
    , m_link(link)
    , m_prompter(prompter)
    , m_settings(settings)
    , m_trayAvailable(QSystemTrayIcon::isSystemTrayAvailable())
{
    setObjectName(QStringLiteral("fFeat"));
    setWindowTitle(QStringLiteral("Клиент"));
    // The name the task bar and screen readers give the window while it is minimised.
    setWindowIconText(windowTitle());
    // The places below are designed for an 8 pt dialog font; a larger default font would run
    // the labels into their boxes.
    setFont(QFont(QStringLiteral("Arial"), 8));
    resize(twips::toPixelsX(7335, this), twips::toPixelsY(4575, this));
    m_logTimer.setSingleShot(true);
    m_logTimer.setInterval(0);
    // Built while the program waits for the server, after the first request and the first
    // answers: a server on the same network answers within this time, and the calculation
    // window the bases open then paints without waiting for these controls and their fonts.
    m_controlsTimer.setSingleShot(true);
    m_controlsTimer.setInterval(kDeferredControlsDelay);
    connect(&m_controlsTimer, &QTimer::timeout, this, &ConnectionWindow::ensureControls);

    connect(&m_link.log(), &ServerLog::appended, this, &ConnectionWindow::queueLogText);
    connect(&m_logTimer, &QTimer::timeout, this, &ConnectionWindow::showQueuedLogText);
    connect(&m_link, &ServerLink::connectionChanged, this, &ConnectionWindow::showConnection);
}

void ConnectionWindow::ensureControls()
{
    if (!m_addressBox) {
        m_controlsTimer.stop();
        createControls();
        connectControls();
    }
    showControls();
}

void ConnectionWindow::showControls()
{
    // Children built into a window already shown need showing of their own. A minimised window
    // shows none of them: they are drawn once it is restored, not into a window nobody sees.
    if (!m_addressBox || !isVisible() || isMinimized() || !m_addressBox->isHidden())
        return;
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->testAttribute(Qt::WA_WState_ExplicitShowHide))
            control->show();
    }
}

void ConnectionWindow::createControls()
{
    m_addressLabel = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("IP-сервера:"));
    placeLabel(m_addressLabel, 120, 120, 870, 195);
    m_addressBox = makeControl<QLineEdit>(this, QStringLiteral("tIP"));
    m_addressBox->setText(m_link.address());
    twips::place(m_addressBox, 1560, 120, 2415, 285);
    m_addressLabel->setBuddy(m_addressBox);
    m_localButton = makeButton(this, QStringLiteral("cLocal"), QStringLiteral("Локально"));
    twips::place(m_localButton, 4080, 120, 1335, 375);

    m_portLabel = makeLabel(this, QStringLiteral("Label2"), QStringLiteral("Порт сервера:"));
    placeLabel(m_portLabel, 120, 480, 1095, 195);
    m_portBox = makeControl<QLineEdit>(this, QStringLiteral("tPort"));
    m_portBox->setText(m_link.port());
    twips::place(m_portBox, 1560, 480, 2415, 285);
    m_portLabel->setBuddy(m_portBox);

    m_connectButton = makeButton(this, QStringLiteral("cCon"), QStringLiteral("Подключить"));
    twips::place(m_connectButton, 2760, 840, 1215, 375);
    m_disconnectButton = makeButton(this, QStringLiteral("cDisCon"), QStringLiteral("Отключить"));
    twips::place(m_disconnectButton, 4080, 840, 1215, 375);
    if (m_connected) {
        m_connectButton->setEnabled(!*m_connected);
        m_disconnectButton->setEnabled(*m_connected);
    }

    m_logBox = makeControl<QPlainTextEdit>(this, QStringLiteral("lStatus"));
    m_logBox->setReadOnly(true);
    m_logBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The box drops its oldest lines as the log does.
    // No maximumBlockCount: the box trims its oldest lines itself (trimLog), in one edit.
    // Lines logged before the box existed were not queued for it: it starts with the whole log,
    // read from its end.
    m_logBox->setPlainText(m_link.log().text());
    showLogEnd();
    m_logBox->setAccessibleName(QStringLiteral("Лог сервера"));
    m_logBox->verticalScrollBar()->setAccessibleName(QStringLiteral("Прокрутка лога сервера"));
    twips::place(m_logBox, 0, 1320, 7215, 2775);

    m_fontSizeLabel = makeLabel(this, QStringLiteral("lFont"), QStringLiteral("Размер шрифта"));
    placeLabel(m_fontSizeLabel, 0, 4200, 1215, 195);
    m_fontSizeBox = makeControl<QLineEdit>(this, QStringLiteral("tFont"));
    m_fontSizeBox->setText(m_fontSizeText);
    twips::place(m_fontSizeBox, 1320, 4200, 1215, 285);
    m_fontSizeLabel->setBuddy(m_fontSizeBox);
    m_pointsLabel = makeLabel(this, QStringLiteral("Label3"), QStringLiteral("пт."));
    placeLabel(m_pointsLabel, 2640, 4200, 210, 195);

    // The command field and its button lie outside the window and are never shown.
    m_commandLabel = makeLabel(this, QStringLiteral("lSend"), QStringLiteral("Отсылка команд:"));
    twips::place(m_commandLabel, 4680, 6360, 1335, 195);
    m_commandLabel->setVisible(false);
    m_commandBox = makeControl<QPlainTextEdit>(this, QStringLiteral("tCom"));
    twips::place(m_commandBox, 4680, 6600, 3615, 855);
    m_commandBox->setVisible(false);
    m_commandLabel->setBuddy(m_commandBox);
    m_sendButton = makeButton(this, QStringLiteral("cSend"), QStringLiteral("Send!"));
    twips::place(m_sendButton, 7320, 7560, 975, 375);
    m_sendButton->setVisible(false);
}

void ConnectionWindow::connectControls()
{
    // textChanged fires for typing and for the program's own changes alike: both write through.
    connect(m_addressBox, &QLineEdit::textChanged, this, &ConnectionWindow::editAddress);
    connect(m_portBox, &QLineEdit::textChanged, this, &ConnectionWindow::editPort);
    connect(m_fontSizeBox, &QLineEdit::textChanged, this, &ConnectionWindow::editFontSize);
    for (QLineEdit* box : {m_addressBox, m_portBox, m_fontSizeBox})
        box->installEventFilter(this);
    (new NumericKeyFilter(this))->watch(m_fontSizeBox);

    connect(m_connectButton, &QPushButton::clicked, this, [this] { m_link.connectToServer(); });
    connect(m_disconnectButton, &QPushButton::clicked, this,
            [this] { m_link.disconnectFromServer(); });
    connect(m_localButton, &QPushButton::clicked, this,
            [this] { m_addressBox->setText(m_link.localAddress()); });
    connect(m_sendButton, &QPushButton::clicked, this,
            [this] { m_link.send(m_commandBox->toPlainText()); });
}

// The box and the link hold one address: a change from either side reaches the other and the
// settings, as typing into the box would, and only when the text really changes.
void ConnectionWindow::editAddress(const QString& address)
{
    if (address == m_link.address())
        return;
    m_link.setAddress(address);
    m_settings.setServerAddress(address);
    if (m_addressBox && m_addressBox->text() != address)
        m_addressBox->setText(address);
}

void ConnectionWindow::editPort(const QString& port)
{
    if (port == m_link.port())
        return;
    m_link.setPort(port);
    m_settings.setServerPort(port);
    if (m_portBox && m_portBox->text() != port)
        m_portBox->setText(port);
}

void ConnectionWindow::editFontSize(const QString& text)
{
    if (text == m_fontSizeText)
        return;
    m_fontSizeText = text;
    m_settings.setFontSize(text);
    if (m_fontSizeBox && m_fontSizeBox->text() != text)
        m_fontSizeBox->setText(text);
}

void ConnectionWindow::loadConnectionSettings()
{
    editAddress(m_settings.serverAddress());
    editPort(m_settings.serverPort());
}

void ConnectionWindow::loadFontSize()
{
    editFontSize(regional::formatGeneral(m_settings.fontSize()));
}

void ConnectionWindow::startMinimised()
{
    m_asksBeforeClosing = true;
    // Shown minimised: with a tray the minimise rule hides it at once, so it is never mapped.
    setWindowState(Qt::WindowMinimized);
    if (!m_trayAvailable)
        show();
    if (!m_addressBox)
        m_controlsTimer.start();
}

void ConnectionWindow::setTrayAvailable(bool available)
{
    if (available == m_trayAvailable)
        return;
    m_trayAvailable = available;
    if (!m_asksBeforeClosing || m_ended)
        return; // not started yet, or ending: start-up decides
    if (available && isVisible() && isMinimized())
        hide();
    else if (!available && !isVisible())
        // Back in the task bar, still minimised: the program stays reachable.
        show();
}

void ConnectionWindow::present()
{
    // A window hidden while minimised keeps that state in its native window: taking it back
    // to normal maps the native window behind Qt's back (an empty black window that is never
    // painted), or maps it before its hints say normal, so that the window manager shows it
    // minimised and the minimise rule hides it again. A fresh native window starts normal.
    if (!isVisible() && isMinimized() && testAttribute(Qt::WA_WState_Created))
        destroy();
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    show();
    raise();
    activateWindow();
}

void ConnectionWindow::showConnection(bool connected)
{
    m_connected = connected;
    if (!m_connectButton)
        return;
    m_connectButton->setEnabled(!connected);
    m_disconnectButton->setEnabled(connected);
}

void ConnectionWindow::queueLogText(const QString& piece)
{
    // A box built later starts with the whole log.
    if (!m_logBox)
        return;
    // Past the box's line limit everything it held is gone: the log then gives the whole text.
    if (++m_queuedLogLines < ServerLog::kMaxLines)
        m_queuedLogText += piece;
    else
        m_queuedLogText.clear();
    if (!m_logTimer.isActive())
        m_logTimer.start();
}

void ConnectionWindow::showQueuedLogText()
{
    if (m_queuedLogLines >= ServerLog::kMaxLines) {
        m_logBox->setPlainText(m_link.log().text());
    } else {
        QTextCursor end(m_logBox->document());
        end.movePosition(QTextCursor::End);
        end.insertText(m_queuedLogText);
        trimLog();
    }
    m_queuedLogText.clear();
    m_queuedLogLines = 0;
    showLogEnd();
}

// The box keeps the log's last kMaxLines lines. The lines past them go in one selection made by
// position: Qt's own block limit removes them one at a time through a cursor that lays each out
// first, which under a flood of messages costs more than the messages themselves.
void ConnectionWindow::trimLog()
{
    QTextDocument* document = m_logBox->document();
    const int excess = document->blockCount() - int(ServerLog::kMaxLines);
    if (excess <= 0)
        return;
    QTextCursor front(document);
    front.setPosition(document->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    front.removeSelectedText();
}

void ConnectionWindow::showLogEnd()
{
    m_logBox->moveCursor(QTextCursor::End);
    m_logBox->ensureCursorVisible();
    // ensureCursorVisible stops once the last line shows; the log is read from its very end.
    QScrollBar* bar = m_logBox->verticalScrollBar();
    bar->setValue(bar->maximum());
}

bool ConnectionWindow::requestClose()
{
    if (m_ended)
        return true;
    if (m_asksBeforeClosing &&
        m_prompter.message(QStringLiteral("Выходим. Уверены?"), QStringLiteral("Сервер рецептур"),
                           BoxIcon::Question, BoxButtons::YesNo) != BoxAnswer::Yes)
        return false;
    // Another request may have ended the program while the question was open.
    if (m_ended)
        return true;
    m_ended = true;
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

void ConnectionWindow::setVisible(bool visible)
{
    // A minimised window shows no controls yet: start-up shows it so where there is no tray.
    if (visible && !(windowState() & Qt::WindowMinimized))
        ensureControls();
    QWidget::setVisible(visible);
    // Controls built while it was minimised on screen are not shown with it by themselves.
    if (visible)
        showControls();
}

void ConnectionWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && isVisible())
        ensureControls();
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
    if (watched == m_addressBox || watched == m_portBox || watched == m_fontSizeBox) {
        if (event->type() == QEvent::FocusIn) {
            // After the focus event settles, so the click that gave the focus keeps the selection.
            QTimer::singleShot(0, this, [] {
                if (auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                    box->selectAll();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}
