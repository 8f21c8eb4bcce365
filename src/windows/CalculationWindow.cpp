#include "CalculationWindow.h"

#include "CalcLink.h"
#include "CalcList.h"
#include "DishState.h"
#include "Prompter.h"
#include "Settings.h"
#include "Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr double kDesignFontSize = 24;
constexpr double kSearchLabelFontSize = 18;

QFont designFont(double pointSize)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

template <class Control>
Control* makeControl(QWidget* parent, const QString& name, double pointSize = kDesignFontSize)
{
    auto* control = new Control(parent);
    control->setObjectName(name);
    control->setFont(designFont(pointSize));
    return control;
}

// A label that sizes itself to its caption, as every label here but lHS does.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption,
                  double pointSize = kDesignFontSize)
{
    auto* label = makeControl<QLabel>(parent, name, pointSize);
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    label->setProperty("autoSize", true);
    return label;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = makeControl<QPushButton>(parent, name);
    button->setText(caption);
    button->setAutoDefault(false);
    return button;
}

CalcList* makeList(QWidget* parent, const QString& name, const QString& searchLabel)
{
    auto* list = makeControl<CalcList>(parent, name);
    list->setProperty("tag", searchLabel);
    return list;
}

void placeLabel(QLabel* label, double left, double top)
{
    twips::place(label, left, top, 0, 0);
    label->adjustSize();
}

// A plate with a spoon: the window's own icon.
QIcon calculationIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2e, 0x5e, 0x2e), 2));
    p.setBrush(QColor(0xf4, 0xf1, 0xe6));
    p.drawEllipse(QRectF(2, 6, 24, 24));
    p.setBrush(QColor(0xd9, 0x8c, 0x2b));
    p.drawEllipse(QRectF(8, 12, 12, 12));
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(29, 3), QPointF(29, 29));
    p.end(); // the pixmap is copied next: no painter may still hold it
    return QIcon(pixmap);
}

TwipRect twipRectOf(const QWidget* control)
{
    const QRect r = control->geometry();
    return {twips::fromPixelsX(r.x(), control), twips::fromPixelsY(r.y(), control),
            twips::fromPixelsX(r.width(), control), twips::fromPixelsY(r.height(), control)};
}

} // namespace

CalculationWindow::CalculationWindow(CalcLink& link, DishState& dishes, Settings& settings,
                                     Prompter& prompter, PrinterAccess& printers, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_link(link)
    , m_dishes(dishes)
    , m_settings(settings)
    , m_prompter(prompter)
    , m_printers(printers)
{
    setObjectName(QStringLiteral("fEnergy"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Запрос калорийности с сервера"));
    setWindowIcon(calculationIcon());
    resize(twips::toPixelsX(11400, this), twips::toPixelsY(7695, this));
    createControls();
    connectControls();
    loadSteps();
}

void CalculationWindow::createControls()
{
    cMan = makeControl<QCheckBox>(this, QStringLiteral("cMan"));
    cMan->setText(QStringLiteral("&М"));
    cMan->setToolTip(QStringLiteral("Мужчины"));
    cMan->setChecked(true);
    twips::place(cMan, 120, 240, 975, 495);
    cGirl = makeControl<QCheckBox>(this, QStringLiteral("cGirl"));
    cGirl->setText(QStringLiteral("&Ж"));
    cGirl->setToolTip(QStringLiteral("Женщины"));
    twips::place(cGirl, 960, 240, 975, 495);

    lKFA = makeLabel(this, QStringLiteral("lKFA"), QStringLiteral("&КФА"));
    placeLabel(lKFA, 2040, 240);
    cKFA = makeControl<QComboBox>(this, QStringLiteral("cKFA"));
    cKFA->setToolTip(QStringLiteral("Коэффициент физической активности"));
    twips::place(cKFA, 3120, 120, 2895, 675);
    lVozr = makeLabel(this, QStringLiteral("lVozr"), QStringLiteral("&Возраст"));
    placeLabel(lVozr, 6000, 240);
    cVozr = makeControl<QComboBox>(this, QStringLiteral("cVozr"));
    cVozr->setToolTip(QStringLiteral("Возраст"));
    twips::place(cVozr, 8160, 120, 2895, 675);

    lBases = makeList(this, QStringLiteral("lBases"), QStringLiteral("lFindBB"));
    twips::place(lBases, 0, 840, 4095, 3390);
    lDishes = makeList(this, QStringLiteral("lDishes"), QStringLiteral("lFindD"));
    twips::place(lDishes, 4200, 840, 6975, 3390);
    const QString blank(26, u' ');
    lFindBB = makeLabel(this, QStringLiteral("lFindBB"), blank, kSearchLabelFontSize);
    placeLabel(lFindBB, 0, 4320);
    lFindD = makeLabel(this, QStringLiteral("lFindD"), blank, kSearchLabelFontSize);
    placeLabel(lFindD, 4200, 4320);

    lOut = makeLabel(this, QStringLiteral("lOut"), QStringLiteral("В&ыход"));
    placeLabel(lOut, 840, 5040);
    tOut = makeControl<QLineEdit>(this, QStringLiteral("tOut"));
    twips::place(tOut, 3120, 4920, 1815, 615);
    cClear = makeButton(this, QStringLiteral("cClear"), QStringLiteral("&Х"));
    twips::place(cClear, 4920, 4920, 495, 615);

    lHS = makeControl<QLabel>(this, QStringLiteral("lHS"));
    lHS->setTextFormat(Qt::PlainText);
    lHS->setFrameStyle(QFrame::Box | QFrame::Plain);
    lHS->setLineWidth(1);
    lHS->setWordWrap(true);
    lHS->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    twips::place(lHS, 120, 5520, 6135, 1815);

    cAdd = makeButton(this, QStringLiteral("cAdd"), QStringLiteral("&Добавить"));
    twips::place(cAdd, 7680, 5040, 3495, 735);
    cClearall = makeButton(this, QStringLiteral("cClearall"), QStringLiteral("&Очистить"));
    twips::place(cClearall, 7680, 5760, 3495, 735);
    cPrint = makeButton(this, QStringLiteral("cPrint"), QStringLiteral("&Печать"));
    twips::place(cPrint, 7680, 6480, 3495, 735);

    // Each label's access key goes to the control it stands beside.
    lKFA->setBuddy(cKFA);
    lVozr->setBuddy(cVozr);
    lOut->setBuddy(tOut);
    QWidget* order[] = {cMan, cGirl,  cKFA, cVozr,     lBases, lDishes,
                        tOut, cClear, cAdd, cClearall, cPrint};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void CalculationWindow::loadSteps()
{
    if (m_settings.calculationWindowState() == Qt::WindowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    m_dishes.sRepDishes.reset();
    cAdd->setText(m_dishes.sRepDishes.caption());

    Get_Font();

    // cMan is checked at creation: its steps leave cGirl unchecked and ask for the men's norms.
    genderSteps(cMan, cGirl);
}

void CalculationWindow::Get_Font()
{
    double size = m_settings.fontSize();
    // A size the toolkit can't take opens the window at the design size.
    if (!(size > 0))
        size = kDesignFontSize;
    for (QWidget* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QFont font = c->font();
        font.setPointSizeF(size);
        c->setFont(font);
        if (c->property("autoSize").toBool())
            c->adjustSize();
    }
}

QWidget* CalculationWindow::control(CalcPart part) const
{
    switch (part) {
    case CalcPart::lKFA:
        return lKFA;
    case CalcPart::cKFA:
        return cKFA;
    case CalcPart::lVozr:
        return lVozr;
    case CalcPart::cVozr:
        return cVozr;
    case CalcPart::lBases:
        return lBases;
    case CalcPart::lFindBB:
        return lFindBB;
    case CalcPart::lDishes:
        return lDishes;
    case CalcPart::lFindD:
        return lFindD;
    case CalcPart::cPrint:
        return cPrint;
    case CalcPart::cClearall:
        return cClearall;
    case CalcPart::cAdd:
        return cAdd;
    case CalcPart::lOut:
        return lOut;
    case CalcPart::tOut:
        return tOut;
    case CalcPart::cClear:
        return cClear;
    case CalcPart::lHS:
        return lHS;
    }
    return nullptr;
}

void CalculationWindow::Form_Resize()
{
    m_settings.setCalculationWindowState(windowState());

    CalcGeometry geometry;
    for (int i = 0; i < kCalcPartCount; ++i)
        geometry.rects[std::size_t(i)] = twipRectOf(control(CalcPart(i)));
    const QRect outer = frameGeometry();
    LayoutCalc(twips::fromPixelsX(outer.width(), this), twips::fromPixelsY(outer.height(), this),
               geometry, [this](CalcPart part, const TwipRect& asked) {
                   QWidget* c = control(part);
                   twips::place(c, asked.left, asked.top, asked.width, asked.height);
                   return twipRectOf(c);
               });
}

void CalculationWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void CalculationWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void CalculationWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closeAnswered) {
        m_closeAnswered = true;
        const BoxAnswer answer =
            m_prompter.message(QStringLiteral("Закрыть всю программу?"), applicationTitle(),
                               BoxIcon::Question, BoxButtons::YesNo);
        if (answer == BoxAnswer::Yes)
            m_link.endProgram();
        else
            m_link.restoreConnectionWindow();
    }
    // Never refused: with either answer this window goes.
    event->accept();
    Q_EMIT closed();
}

void CalculationWindow::closeWithoutQuestion()
{
    m_closeAnswered = true;
    close();
}
