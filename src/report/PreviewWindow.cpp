#include "PreviewWindow.h"

#include "ErrorBox.h"
#include "PageView.h"
#include "PreviewIcons.h"
#include "PrinterAccess.h"
#include "Prompter.h"
#include "ReportPage.h"
#include "ReportSource.h"
#include "StripScrollBar.h"
#include "Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// The scroll settings round to the nearest whole twip, a half to the even neighbour (the default
// rounding mode).
int roundHalfEven(double twips)
{
    return int(std::nearbyint(twips));
}

// One step of an arrow key: by the small change, stopping at the bar's ends.
void stepDown(QScrollBar* bar)
{
    const int next = bar->value() - bar->singleStep();
    bar->setValue(next > bar->minimum() ? next : bar->minimum());
}

void stepUp(QScrollBar* bar)
{
    const int next = bar->value() + bar->singleStep();
    bar->setValue(next < bar->maximum() ? next : bar->maximum());
}

} // namespace

PreviewWindow::PreviewWindow(const ReportSource& source, Prompter& prompter,
                             PrinterAccess& printers, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_prompter(prompter)
    , m_printers(printers)
{
    setObjectName(QStringLiteral("fPreView"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Предварительный просмотр "));
    setWindowIcon(previewIcon());
    resize(twips::toPixelsX(8100, this), twips::toPixelsY(6075, this));
    createControls();
    // Esc closes the preview whichever of its controls has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    m_printButton->installEventFilter(this);

    if (source.rows.isEmpty())
        m_prompter.message(emptyBasketText(), applicationTitle(), BoxIcon::None, BoxButtons::Ok);
    initScrollBars();
    m_pageView->setPage(drawReportPage(source, QDate::currentDate()));

    setWindowState(windowState() | Qt::WindowMaximized);
    m_pageView->setFocus();
    // The printers are learned in the background; the tooltip shows the last state known.
    connect(&m_printers, &PrinterAccess::stateChanged, this, &PreviewWindow::updatePrintToolTip);
    updatePrintToolTip();
}

void PreviewWindow::createControls()
{
    m_printButton = new QToolButton(this);
    m_printButton->setObjectName(QStringLiteral("cmdPrint"));
    m_printButton->setAccessibleName(QStringLiteral("Печать"));
    m_printButton->setIcon(printerIcon());
    m_printButton->setAutoRaise(false);
    twips::place(m_printButton, 0, 0, 375, 375);
    m_printButton->setIconSize(m_printButton->size() - QSize(6, 6));

    m_viewport = new QWidget(this);
    m_viewport->setObjectName(QStringLiteral("piBack"));
    m_viewport->setAccessibleName(QStringLiteral("Просмотр страницы"));
    m_viewport->setAutoFillBackground(true);
    QPalette workspace = m_viewport->palette();
    workspace.setColor(QPalette::Window, workspace.color(QPalette::Dark));
    m_viewport->setPalette(workspace);
    twips::place(m_viewport, 0, 480, 6735, 4815);

    // The page first, so the scroll bars lie above it.
    m_pageView = new PageView(m_viewport);
    m_pageView->setAccessibleName(QStringLiteral("Страница отчета"));
    twips::place(m_pageView, 600, 360, reportpage::kWidthTwips, reportpage::kHeightTwips);
    m_viewport->setFocusProxy(m_pageView);

    m_verticalBar = new StripScrollBar(Qt::Vertical, m_viewport);
    m_verticalBar->setObjectName(QStringLiteral("VS"));
    m_verticalBar->setAccessibleName(QStringLiteral("Прокрутка по вертикали"));
    twips::place(m_verticalBar, 4200, 0, 255, 2655);

    m_horizontalBar = new StripScrollBar(Qt::Horizontal, m_viewport);
    m_horizontalBar->setObjectName(QStringLiteral("HS"));
    m_horizontalBar->setAccessibleName(QStringLiteral("Прокрутка по горизонтали"));
    twips::place(m_horizontalBar, 0, 2880, 4455, 255);
    m_horizontalBar->setPageStep(10000);
    m_horizontalBar->setRange(0, 32767);
    m_horizontalBar->setValue(100);

    connect(m_printButton, &QToolButton::clicked, this, &PreviewWindow::printPage);
    // Moving the page follows the thumb while it is dragged as well as each change of value.
    connect(m_horizontalBar, &QScrollBar::valueChanged, this, &PreviewWindow::followHorizontalBar);
    connect(m_horizontalBar, &QScrollBar::sliderMoved, this, &PreviewWindow::followHorizontalBar);
    connect(m_verticalBar, &QScrollBar::valueChanged, this, &PreviewWindow::followVerticalBar);
    connect(m_verticalBar, &QScrollBar::sliderMoved, this, &PreviewWindow::followVerticalBar);
    connect(m_pageView, &PageView::arrowKeyPressed, this, &PreviewWindow::stepByArrowKey);
}

void PreviewWindow::initScrollBars()
{
    const double p = twips::perPixelX(this);
    const double q = twips::perPixelY(this);
    // The viewport has no border: its inner size is its size.
    const int hMax =
        roundHalfEven((m_pageView->width() - m_viewport->width() + m_verticalBar->width()) * p);
    m_horizontalBar->setRange(roundHalfEven(-m_pageView->x() * p), hMax);
    m_horizontalBar->setSingleStep(roundHalfEven(hMax / 10.0));
    const int vMax = roundHalfEven(
        (m_pageView->height() - m_viewport->height() + m_horizontalBar->height()) * q);
    m_verticalBar->setRange(roundHalfEven(-m_pageView->y() * q), vMax);
    m_verticalBar->setSingleStep(roundHalfEven(vMax / 10.0));
    m_verticalBar->setPageStep(m_verticalBar->singleStep());
}

void PreviewWindow::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    // Showing asks for a repaint of the whole window through the event queue. Shown from a queued
    // call (as the calculation window does), that request would come after the window system's
    // expose has painted the window, and paint it all a second time: it is taken now, before the
    // window is mapped, so the expose paints the window once.
    if (visible)
        QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
}

bool PreviewWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        updatePrintToolTip();
        m_printers.refresh();
    }
    return QWidget::event(event);
}

void PreviewWindow::updatePrintToolTip()
{
    const PrinterState& state = m_printers.state();
    QString tip;
    switch (state.service) {
    case PrinterState::Service::Unknown:
        tip = QStringLiteral("Поиск принтеров…");
        break;
    case PrinterState::Service::NotRunning:
        tip = QStringLiteral("Служба печати не запущена: отчет будет сохранен в PDF");
        break;
    case PrinterState::Service::NotAnswering:
        tip = QStringLiteral("Служба печати не отвечает");
        break;
    case PrinterState::Service::Answering:
        if (!state.defaultPrinter.isEmpty())
            tip = state.defaultPrinter;
        else if (!state.printers.isEmpty())
            tip = QStringLiteral("Принтер по умолчанию не задан: отчет будет сохранен в PDF");
        else
            tip = QStringLiteral("Принтер не установлен: отчет будет сохранен в PDF");
        break;
    }
    m_printButton->setToolTip(tip);
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter presses the focused print button, as Space does.
    if (watched == m_printButton && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_printButton->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutViewport();
}

void PreviewWindow::layOutViewport()
{
    // In pixels: 5 p twips are 5 pixels. The outer size holds the frame and title bar, which
    // the margins below leave room for. A window too small for them gets empty controls.
    const QSize outer = frameGeometry().size();
    const int backWidth = std::max(0, outer.width() - 10);
    const int backHeight = std::max(0, outer.height() - m_viewport->y() - 10);
    m_viewport->setGeometry(5, m_viewport->y(), backWidth, backHeight);
    const int barWidth = m_verticalBar->width();
    const int barHeight = m_horizontalBar->height();
    m_verticalBar->setGeometry(backWidth - barWidth - 2, 0, barWidth,
                               std::max(0, backHeight - barHeight - 25));
    m_horizontalBar->setGeometry(0, backHeight - barHeight - 24,
                                 std::max(0, backWidth - 2 - barWidth), barHeight);
}

void PreviewWindow::followHorizontalBar(int value)
{
    m_pageView->move(twips::toPixelsX(-value, this), m_pageView->y());
}

void PreviewWindow::followVerticalBar(int value)
{
    m_pageView->move(m_pageView->x(), twips::toPixelsY(-value, this));
}

void PreviewWindow::stepByArrowKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
        stepDown(m_horizontalBar);
        break;
    case Qt::Key_Up:
        stepDown(m_verticalBar);
        break;
    case Qt::Key_Right:
        stepUp(m_horizontalBar);
        break;
    case Qt::Key_Down:
        stepUp(m_verticalBar);
        break;
    default:
        break;
    }
}

void PreviewWindow::printPage()
{
    // The page goes to the print service in the background; the result comes back through the
    // event loop, so whatever pressed the button (a screen reader's press action as well as the
    // mouse) is not held by the box, and the window keeps answering while the service is slow.
    m_printers.print(m_pageView->page(), reportpage::title(), this,
                     [this](const PrintResult& result) { showPrintResult(result); });
}

void PreviewWindow::showPrintResult(const PrintResult& result)
{
    // A page the queue took is the spooler's from here on: nothing to say.
    QString why;
    switch (result.kind) {
    case PrintResult::Kind::Printed:
        return;
    case PrintResult::Kind::Refused:
        why = QStringLiteral("Принтер ") + result.printer + QStringLiteral(" не принял отчет: ") +
              result.reason;
        break;
    case PrintResult::Kind::NoDefault:
        why = QStringLiteral("Принтер по умолчанию не задан");
        break;
    case PrintResult::Kind::NoPrinters:
        why = QStringLiteral("Принтер не установлен");
        break;
    case PrintResult::Kind::NotRunning:
        why = QStringLiteral("Служба печати не запущена");
        break;
    case PrintResult::Kind::NotAnswering:
        why = QStringLiteral("Служба печати не отвечает");
        break;
    }
    const QString procedure = QStringLiteral("cmdPrint_Click");
    if (!result.pdfError.isEmpty()) {
        showError(m_prompter,
                  why + QStringLiteral(", и не удалось сохранить отчет в файл:\n") +
                      result.pdfPath + QStringLiteral("\n") + result.pdfError,
                  objectName(), procedure, 0);
        return;
    }
    const QString saved = why + QStringLiteral(". Отчет сохранен в файл:\n") + result.pdfPath;
    // A printer that refused is a failure of its own; no printer or no service is a notice.
    if (result.kind == PrintResult::Kind::Refused)
        showError(m_prompter, saved, objectName(), procedure, 0);
    else
        m_prompter.message(saved, applicationTitle(), BoxIcon::Information, BoxButtons::Ok);
}
