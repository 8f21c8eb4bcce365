#include "CalculationWindow.h"

#include "Announcer.h"
#include "DishState.h"
#include "Prompter.h"
#include "QuickFind.h"
#include "ScreenFit.h"
#include "ServerLink.h"
#include "Settings.h"
#include "TextList.h"
#include "Twips.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr double kSearchLabelFontSize = 18;

QFont designFont(double pointSize)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}

template <class Control>
Control* makeControl(QWidget* parent, const QString& name, double pointSize)
{
    auto* control = new Control(parent);
    control->setObjectName(name);
    control->setFont(designFont(pointSize));
    return control;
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

CalculationWindow::CalculationWindow(ServerLink& link, DishState& dishes, Settings& settings,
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
    keepWithinScreen(this);
}

template <class Control>
Control* CalculationWindow::makePart(CalculationPart part, double pointSize)
{
    auto* control = makeControl<Control>(this, designOf(part).name.toString(), pointSize);
    m_parts[std::size_t(part)] = control;
    return control;
}

QLabel* CalculationWindow::makeLabelPart(CalculationPart part, const QString& caption,
                                         double pointSize)
{
    auto* label = makePart<QLabel>(part, pointSize);
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    return label;
}

QPushButton* CalculationWindow::makeButtonPart(CalculationPart part, const QString& caption)
{
    auto* button = makePart<QPushButton>(part);
    button->setText(caption);
    // Enter presses the focused button, as Space does.
    button->setAutoDefault(true);
    return button;
}

void CalculationWindow::createControls()
{
    using P = CalculationPart;
    m_menBox = makePart<QCheckBox>(P::MenBox);
    m_menBox->setText(QStringLiteral("&М"));
    m_menBox->setToolTip(QStringLiteral("Мужчины"));
    m_menBox->setChecked(true);
    m_womenBox = makePart<QCheckBox>(P::WomenBox);
    m_womenBox->setText(QStringLiteral("&Ж"));
    m_womenBox->setToolTip(QStringLiteral("Женщины"));

    m_activityLabel = makeLabelPart(P::ActivityLabel, QStringLiteral("&КФА"));
    m_activityBox = makePart<QComboBox>(P::ActivityBox);
    m_activityBox->setToolTip(QStringLiteral("Коэффициент физической активности"));
    m_ageLabel = makeLabelPart(P::AgeLabel, QStringLiteral("&Возраст"));
    m_ageBox = makePart<QComboBox>(P::AgeBox);
    m_ageBox->setToolTip(QStringLiteral("Возраст"));

    m_basesList = makePart<TextList>(P::BasesList);
    m_dishesList = makePart<TextList>(P::DishesList);
    const QString blank(26, u' ');
    m_basesSearchLabel = makeLabelPart(P::BasesSearchLabel, blank, kSearchLabelFontSize);
    m_dishesSearchLabel = makeLabelPart(P::DishesSearchLabel, blank, kSearchLabelFontSize);
    // Each list's search watches the list itself; the window's own filter, installed later,
    // sees the keys first.
    new QuickFind(*m_basesList, *m_basesSearchLabel, this);
    new QuickFind(*m_dishesList, *m_dishesSearchLabel, this);

    m_weightLabel = makeLabelPart(P::WeightLabel, QStringLiteral("В&ыход"));
    m_weightBox = makePart<QLineEdit>(P::WeightBox);
    m_clearWeightButton = makeButtonPart(P::ClearWeightButton, QStringLiteral("&Х"));

    m_compositionLabel = makePart<QLabel>(P::CompositionLabel);
    m_compositionLabel->setTextFormat(Qt::PlainText);
    m_compositionLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_compositionLabel->setLineWidth(1);
    m_compositionLabel->setWordWrap(true);
    m_compositionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_addButton = makeButtonPart(P::AddButton, QStringLiteral("&Добавить"));
    m_clearBasketButton = makeButtonPart(P::ClearBasketButton, QStringLiteral("&Очистить"));
    m_printButton = makeButtonPart(P::PrintButton, QStringLiteral("&Печать"));

    // Every control at its designed place; a label that fits its caption takes its own size.
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        const CalculationPartDesign& design = designOf(CalculationPart(i));
        const TwipRect& r = design.rect;
        if (design.fitsCaption) {
            twips::place(m_parts[i], r.left, r.top, 0, 0);
            m_parts[i]->adjustSize();
        } else {
            twips::place(m_parts[i], r.left, r.top, r.width, r.height);
        }
    }
    m_announcer = new Announcer(this);

    // Each label's access key goes to the control it stands beside.
    m_activityLabel->setBuddy(m_activityBox);
    m_ageLabel->setBuddy(m_ageBox);
    m_weightLabel->setBuddy(m_weightBox);
    QWidget* order[] = {m_menBox,    m_womenBox,          m_activityBox, m_ageBox,
                        m_basesList, m_dishesList,        m_weightBox,   m_clearWeightButton,
                        m_addButton, m_clearBasketButton, m_printButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    nameForAccessibility();
}

// What a screen reader speaks for the controls whose caption says too little or nothing: the
// gender boxes' one-letter captions and the lists. The choosers and the weight box take their
// names from their labels. A label the program writes is named by what it shows (its text, the
// toolkit's default), and what it stands for is its description.
void CalculationWindow::nameForAccessibility()
{
    m_menBox->setAccessibleName(QStringLiteral("Мужчины"));
    m_womenBox->setAccessibleName(QStringLiteral("Женщины"));
    // The choosers' open lists speak as their labels.
    m_activityBox->view()->setAccessibleName(QStringLiteral("КФА"));
    m_ageBox->view()->setAccessibleName(QStringLiteral("Возраст"));
    m_basesList->setAccessibleName(QStringLiteral("Базы"));
    m_dishesList->setAccessibleName(QStringLiteral("Блюда"));
    m_basesSearchLabel->setAccessibleDescription(QStringLiteral("Поиск в базах"));
    m_dishesSearchLabel->setAccessibleDescription(QStringLiteral("Поиск в блюдах"));
    m_clearWeightButton->setAccessibleName(QStringLiteral("Стереть выход"));
    m_compositionLabel->setAccessibleDescription(QStringLiteral("Пищевая ценность"));
}

void CalculationWindow::loadSteps()
{
    if (m_settings.calculationWindowState() == Qt::WindowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    m_dishes.basket.clear();
    m_addButton->setText(QStringLiteral("&Добавить"));

    applyStoredFont();

    // The men's box is checked at creation: its steps leave the women's box unchecked and ask
    // for the men's norms.
    genderSteps(m_menBox, m_womenBox);
}

void CalculationWindow::applyStoredFont()
{
    double size = m_settings.fontSize();
    // A size the toolkit can't take opens the window at the design size.
    if (!(size > 0))
        size = kDesignFontSize;
    for (QWidget* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QFont font = c->font();
        font.setPointSizeF(size);
        c->setFont(font);
        // Labels size themselves to their captions; the composition keeps its given size.
        if (auto* label = qobject_cast<QLabel*>(c); label && label != m_compositionLabel)
            label->adjustSize();
    }
}

QWidget* CalculationWindow::control(CalculationPart part) const
{
    return m_parts[std::size_t(part)];
}

void CalculationWindow::layOutControls()
{
    m_settings.setCalculationWindowState(windowState());

    CalculationGeometry geometry;
    for (int i = 0; i < kCalculationPartCount; ++i)
        geometry.rects[std::size_t(i)] = twipRectOf(control(CalculationPart(i)));
    const QRect outer = frameGeometry();
    m_laidOutFor = outer.size();
    layOutCalculationWindow(twips::fromPixelsX(outer.width(), this),
                            twips::fromPixelsY(outer.height(), this), geometry,
                            [this](CalculationPart part, const TwipRect& asked) {
                                QWidget* c = control(part);
                                twips::place(c, asked.left, asked.top, asked.width, asked.height);
                                return twipRectOf(c);
                            });
}

void CalculationWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutControls();
}

void CalculationWindow::layOutForNewFrame()
{
    if (frameGeometry().size() != m_laidOutFor)
        layOutControls();
}

void CalculationWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    layOutForNewFrame();
    // The platform may learn of the frame only from the events after this one.
    QTimer::singleShot(0, this, &CalculationWindow::layOutForNewFrame);
}

void CalculationWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layOutForNewFrame();
}

void CalculationWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        layOutControls();
    else if (event->type() == QEvent::ActivationChange)
        layOutForNewFrame(); // the window manager activates a window it has framed
}

void CalculationWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closeAnswered) {
        m_closeAnswered = true;
        const BoxAnswer answer =
            m_prompter.message(QStringLiteral("Закрыть всю программу?"), applicationTitle(),
                               BoxIcon::Question, BoxButtons::YesNo);
        if (answer == BoxAnswer::Yes)
            Q_EMIT endProgramRequested();
        else
            Q_EMIT connectionWindowRequested();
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
