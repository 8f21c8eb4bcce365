// The calculation window's event handlers: the gender boxes, the two lists with their keys and
// quick search, the weight box and the buttons.
#include "CalculationWindow.h"

#include "Announcer.h"
#include "DishState.h"
#include "ErrorBox.h"
#include "NumericKeyFilter.h"
#include "PreviewWindow.h"
#include "Prompter.h"
#include "ServerLink.h"
#include "TextList.h"
#include "TextSplit.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <optional>

namespace {

bool isEnter(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// A character typed with Alt held is a menu or access key on the desktop, not a typed
// character: neither the quick search nor the weight box sees it.
bool isAltCharacter(const QKeyEvent& key)
{
    return (key.modifiers() & Qt::AltModifier) && !key.text().isEmpty();
}

// The add button's caption for a basket of this many dishes; "&Добавить" is the caption of a
// freshly loaded window.
QString addCaption(qsizetype dishes)
{
    return dishes == 0 ? QStringLiteral("Добавить") : QStringLiteral("Добавить (%1)").arg(dishes);
}

// The box a refused add shows: its text, and whether it is the standard error box rather than
// a plain one.
struct RefusalBox {
    QString text;
    bool errorBox = false;
};

RefusalBox refusalBox(AddRefusal refusal)
{
    switch (refusal) {
    case AddRefusal::NoDish:
        return {QStringLiteral("Не загружена рецептура!")};
    case AddRefusal::Full:
        return {QStringLiteral("Один отчет может содержать не больше 25 рецептур!"), true};
    case AddRefusal::Malformed:
        return {QStringLiteral("Рецептура загружена с ошибкой, добавить её в отчет нельзя!")};
    case AddRefusal::WeightUnreadable:
        return {QStringLiteral("Выход указан неверно: пересчитать рецептуру на него нельзя!")};
    case AddRefusal::ZeroYield:
        return {QStringLiteral(
            "Выход рецептуры равен нулю: пересчитать её на указанный выход нельзя!")};
    }
    return {};
}

} // namespace

void CalculationWindow::connectControls()
{
    // These signals fire for the program's own changes too, so a state or selection set in code
    // runs its handler just as a click does.
    connect(m_menBox, &QCheckBox::toggled, this, [this] { genderSteps(m_menBox, m_womenBox); });
    connect(m_womenBox, &QCheckBox::toggled, this, [this] { genderSteps(m_womenBox, m_menBox); });
    connect(m_activityBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            fillAges();
    });
    // A chooser's value is its description, which a screen reader speaks with its name on the
    // focus (the toolkit's combo box tells no value).
    // The toolkit's own change events carry no text a screen reader can speak: a value the user
    // changes is announced as well.
    for (QComboBox* box : {m_activityBox, m_ageBox})
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] {
            box->setAccessibleDescription(box->currentText());
            if (box->hasFocus() && !box->currentText().isEmpty())
                m_announcer->announce(box->currentText());
        });
    connect(m_basesList, &TextList::itemSelectionChanged, this, [this] { requestDishes(); });
    connect(m_dishesList, &TextList::itemSelectionChanged, this, [this] { requestComposition(); });
    connect(m_weightBox, &QLineEdit::textChanged, this, [this] { weightChanged(); });
    connect(m_clearWeightButton, &QPushButton::clicked, this, [this] { clearWeight(); });
    // A button's box, and the preview with its own box, come once the click has returned to
    // the event loop: an assistive technology that presses the button gets its answer at once.
    connect(m_addButton, &QPushButton::clicked, this, [this] { addToBasket(BoxTiming::Later); });
    connect(m_clearBasketButton, &QPushButton::clicked, this, [this] { clearBasket(); });
    connect(m_printButton, &QPushButton::clicked, this, &CalculationWindow::openPreview,
            Qt::QueuedConnection);
    for (QWidget* c : {static_cast<QWidget*>(m_basesList), static_cast<QWidget*>(m_dishesList),
                       static_cast<QWidget*>(m_weightBox)})
        c->installEventFilter(this);
    // Installed last, so it sees the keys first: Enter and the access keys pass it.
    (new NumericKeyFilter(this))->watch(m_weightBox);
}

// Setting the other box runs its handler too, so one click sends the request twice: first
// from the other box's handler, then from the clicked one's.
void CalculationWindow::genderSteps(QCheckBox* clicked, QCheckBox* other)
{
    other->setChecked(!clicked->isChecked());
    requestNorms();
}

void CalculationWindow::requestDishes()
{
    const int base = m_basesList->selectedRow();
    if (base >= 0)
        m_link.send(QStringLiteral("$GetDishes=") + m_basesList->text(base));
}

void CalculationWindow::requestComposition()
{
    const int dish = m_dishesList->selectedRow();
    if (dish < 0)
        return;
    const int base = m_basesList->selectedRow();
    if (base < 0) {
        showError(m_prompter, QStringLiteral("Необходимо выбрать группу!"), QString(), QString(),
                  0);
        return;
    }
    m_link.send(QStringLiteral("$GetHSDishes=") + m_basesList->text(base) + sep::Str.toString() +
                m_dishesList->text(dish));
}

// Any text that others write (the user, the clear button) recomputes the composition line for
// the weight now in the box; the window's own writes come from that computation.
void CalculationWindow::weightChanged()
{
    if (!m_writingWeight)
        showComposition(m_dishes.currentDish, false);
}

void CalculationWindow::writeWeight(const QString& text)
{
    if (m_weightBox->text() == text)
        return;
    const QScopedValueRollback writing(m_writingWeight, true);
    m_weightBox->setText(text);
    // A selection is shown only while the box has the focus; otherwise the view stands at the
    // first character.
    if (m_weightBox->hasFocus())
        selectWholeWeight();
    else
        m_weightBox->setCursorPosition(0);
}

// Selected from the end back to the start, so the cursor and with it the view stand at the
// first character: a yield wider than the box shows its beginning.
void CalculationWindow::selectWholeWeight()
{
    const int length = int(m_weightBox->text().size());
    m_weightBox->setSelection(length, -length);
}

void CalculationWindow::clearWeight()
{
    const bool focused = m_weightBox->hasFocus();
    // The change handler runs and puts the dish's yield back.
    m_weightBox->setText(QString());
    m_weightBox->setFocus(Qt::OtherFocusReason);
    // Already focused: no focus event comes to select the text.
    if (focused)
        selectWholeWeight();
}

void CalculationWindow::addToBasket(BoxTiming timing)
{
    const std::optional<AddRefusal> refusal =
        m_dishes.basket.add(m_dishes.currentDish, m_weightBox->text());
    if (!refusal) {
        m_addButton->setText(addCaption(m_dishes.basket.size()));
        // Once the focus has gone where it goes after the adding.
        QTimer::singleShot(0, this, [this] { announceCount(); });
        return;
    }
    const auto showRefusal = [this, box = refusalBox(*refusal)] {
        if (box.errorBox)
            showError(m_prompter, box.text, QString(), QString(), 0);
        else
            m_prompter.message(box.text, applicationTitle(), BoxIcon::None, BoxButtons::Ok);
    };
    if (timing == BoxTiming::Later)
        QTimer::singleShot(0, this, showRefusal);
    else
        showRefusal();
}

// The focus has moved to the bases list, or stays on the button: either way the toolkit's name
// change of the button carries no text a screen reader can speak.
void CalculationWindow::announceCount()
{
    m_announcer->announce(
        QAccessible::queryAccessibleInterface(m_addButton)->text(QAccessible::Name));
}

void CalculationWindow::clearBasket()
{
    m_dishes.basket.clear();
    m_addButton->setText(addCaption(0));
}

void CalculationWindow::openPreview()
{
    auto* preview = new PreviewWindow(takeReportSource(), m_prompter, m_printers);
    preview->show();
}

void CalculationWindow::addAndGoToBases()
{
    addToBasket(BoxTiming::Now);
    m_basesList->setFocus(Qt::OtherFocusReason);
}

// The list's quick search (an event filter of its own, installed before this window's) gets
// every key this leaves to it.
bool CalculationWindow::listKeyPress(TextList* list, const QKeyEvent& key)
{
    if (isAltCharacter(key))
        return true;
    if (!isEnter(key))
        return false;
    if (list == m_basesList)
        m_dishesList->setFocus(Qt::OtherFocusReason);
    else
        addAndGoToBases();
    return true;
}

bool CalculationWindow::weightKeyPress(const QKeyEvent& key)
{
    if (isAltCharacter(key))
        return true;
    if (isEnter(key)) {
        addAndGoToBases();
        return true;
    }
    // The digits and separators are left to the numeric key filter.
    return false;
}

bool CalculationWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_weightBox) {
        if (event->type() == QEvent::KeyPress)
            return weightKeyPress(*static_cast<QKeyEvent*>(event));
        // After the focus event settles, so the click that gave the focus keeps the selection.
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, this, [this] {
                if (m_weightBox->hasFocus())
                    selectWholeWeight();
            });
        return false;
    }
    if (watched != m_basesList && watched != m_dishesList)
        return false;
    if (event->type() == QEvent::KeyPress)
        return listKeyPress(static_cast<TextList*>(watched), *static_cast<QKeyEvent*>(event));
    return false;
}
