#include "PreviewWindow.h"

#include "Helpers.h"
#include "PageView.h"
#include "PreviewIcons.h"
#include "PrinterAccess.h"
#include "Prompter.h"
#include "ReportPage.h"
#include "ReportSource.h"
#include "Twips.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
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

PreviewWindow::PreviewWindow(ReportSource& source, Prompter& prompter, PrinterAccess& printers,
                             QWidget* parent)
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
    // Key preview: Esc reaches the window before whichever control has the focus.
    qApp->installEventFilter(this);

    if (source.isEmpty())
        m_prompter.message(emptyBasketText(), applicationTitle(), BoxIcon::None, BoxButtons::Ok);
    Init_Scroll();
    Show_Printers(cPrinters);
    Form_Kkal(source);

    setWindowState(windowState() | Qt::WindowMaximized);
    PI->setFocus();
}

void PreviewWindow::createControls()
{
    cmdPrint = new QToolButton(this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setIcon(printerIcon());
    cmdPrint->setAutoRaise(false);
    twips::place(cmdPrint, 0, 0, 375, 375);
    cmdPrint->setIconSize(cmdPrint->size() - QSize(6, 6));

    lPrinters = new QLabel(QStringLiteral("Принтеры"), this);
    lPrinters->setObjectName(QStringLiteral("lPrinters"));
    lPrinters->move(twips::toPixelsX(480, this), twips::toPixelsY(120, this));
    lPrinters->adjustSize();
    lPrinters->hide();

    cPrinters = new QComboBox(this);
    cPrinters->setObjectName(QStringLiteral("cPrinters"));
    cPrinters->setEditable(false);
    twips::place(cPrinters, 1320, 120, 3615, 315);
    cPrinters->hide();

    piBack = new QWidget(this);
    piBack->setObjectName(QStringLiteral("piBack"));
    piBack->setAutoFillBackground(true);
    QPalette workspace = piBack->palette();
    workspace.setColor(QPalette::Window, workspace.color(QPalette::Dark));
    piBack->setPalette(workspace);
    twips::place(piBack, 0, 480, 6735, 4815);

    // The page first, so the scroll bars lie above it.
    PI = new PageView(piBack);
    twips::place(PI, 600, 360, reportpage::kWidthTwips, reportpage::kHeightTwips);
    piBack->setFocusProxy(PI);

    VS = new QScrollBar(Qt::Vertical, piBack);
    VS->setObjectName(QStringLiteral("VS"));
    twips::place(VS, 4200, 0, 255, 2655);

    HS = new QScrollBar(Qt::Horizontal, piBack);
    HS->setObjectName(QStringLiteral("HS"));
    twips::place(HS, 0, 2880, 4455, 255);
    HS->setPageStep(10000);
    HS->setRange(0, 32767);
    HS->setValue(100);

    connect(cmdPrint, &QToolButton::clicked, this, &PreviewWindow::cmdPrint_Click);
    // Moving the page follows the thumb while it is dragged as well as each change of value.
    connect(HS, &QScrollBar::valueChanged, this, &PreviewWindow::HS_Change);
    connect(HS, &QScrollBar::sliderMoved, this, &PreviewWindow::HS_Change);
    connect(VS, &QScrollBar::valueChanged, this, &PreviewWindow::VS_Change);
    connect(VS, &QScrollBar::sliderMoved, this, &PreviewWindow::VS_Change);
    connect(PI, &PageView::keyDown, this, &PreviewWindow::PI_KeyDown);
}

void PreviewWindow::Form_Kkal(ReportSource& source)
{
    PI->setPage(::Form_Kkal(source, QDate::currentDate()));
}

void PreviewWindow::Show_Printers(QComboBox* cObj)
{
    cObj->clear();
    const QStringList names = m_printers.printerNames();
    if (names.isEmpty())
        return;
    cObj->addItems(names);
    cObj->setCurrentIndex(
        cObj->findText(m_printers.defaultPrinterName(), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void PreviewWindow::Init_Scroll()
{
    const double p = twips::perPixelX(this);
    const double q = twips::perPixelY(this);
    // piBack has no border: its inner size is its size.
    const int hsMax = roundHalfEven((PI->width() - piBack->width() + VS->width()) * p);
    HS->setRange(roundHalfEven(-PI->x() * p), hsMax);
    HS->setSingleStep(roundHalfEven(hsMax / 10.0));
    const int vsMax = roundHalfEven((PI->height() - piBack->height() + HS->height()) * q);
    VS->setRange(roundHalfEven(-PI->y() * q), vsMax);
    VS->setSingleStep(roundHalfEven(vsMax / 10.0));
    VS->setPageStep(VS->singleStep());
}

bool PreviewWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(event);
}

void PreviewWindow::Form_Activate()
{
    const QString printer = m_printers.defaultPrinterName();
    cmdPrint->setToolTip(printer.isEmpty()
                             ? QStringLiteral("Принтер не установлен: отчет будет сохранен в PDF")
                             : printer);
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void PreviewWindow::Form_Resize()
{
    // In pixels: 5 p twips are 5 pixels. The outer size holds the frame and title bar, which
    // the margins below leave room for. A window too small for them gets empty controls.
    const QSize outer = frameGeometry().size();
    const int backWidth = std::max(0, outer.width() - 10);
    const int backHeight = std::max(0, outer.height() - piBack->y() - 10);
    piBack->setGeometry(5, piBack->y(), backWidth, backHeight);
    VS->setGeometry(backWidth - VS->width() - 2, 0, VS->width(),
                    std::max(0, backHeight - HS->height() - 25));
    HS->setGeometry(0, backHeight - HS->height() - 24, std::max(0, backWidth - 2 - VS->width()),
                    HS->height());
}

void PreviewWindow::HS_Change(int value)
{
    PI->move(twips::toPixelsX(-value, this), PI->y());
}

void PreviewWindow::VS_Change(int value)
{
    PI->move(PI->x(), twips::toPixelsY(-value, this));
}

void PreviewWindow::PI_KeyDown(int KeyCode)
{
    switch (KeyCode) {
    case 37:
        stepDown(HS);
        break;
    case 38:
        stepDown(VS);
        break;
    case 39:
        stepUp(HS);
        break;
    case 40:
        stepUp(VS);
        break;
    default:
        break;
    }
}

void PreviewWindow::cmdPrint_Click()
{
    const PrintResult result = m_printers.printPage(PI->page(), reportpage::title());
    switch (result.kind) {
    case PrintResult::Kind::Printed:
        break;
    case PrintResult::Kind::SavedAsPdf:
        m_prompter.message(QStringLiteral("Принтер не установлен. Отчет сохранен в файл:\r") +
                               result.target,
                           applicationTitle(), BoxIcon::Information, BoxButtons::Ok);
        break;
    case PrintResult::Kind::PrinterFailed:
        showError(m_prompter,
                  QStringLiteral("Не удалось напечатать отчет на принтере ") + result.target,
                  objectName(), QStringLiteral("cmdPrint_Click"), 0);
        break;
    case PrintResult::Kind::PdfFailed:
        showError(m_prompter,
                  QStringLiteral("Принтер не установлен, и не удалось сохранить отчет в файл:\r") +
                      result.target,
                  objectName(), QStringLiteral("cmdPrint_Click"), 0);
        break;
    }
}
