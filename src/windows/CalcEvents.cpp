// The calculation window's event handlers: the gender boxes, the two lists with their keys and
// quick search, the weight box and the buttons.
#include "CalculationWindow.h"

#include "CalcLink.h"
#include "CalcList.h"
#include "CalcReportSource.h"
#include "DishState.h"
#include "Helpers.h"
#include "PreviewWindow.h"
#include "Prompter.h"
#include "QuickFind.h"
#include "TextSplit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kEnter = 13;

// The character code a key press types, as the desktop reports it to a control's key handler,
// or -1 for a key that types nothing (arrows, Delete, function keys) or moves the focus (Tab).
int characterCode(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kEnter;
    case Qt::Key_Escape:
        return findkey::Escape;
    case Qt::Key_Backspace:
        return key.modifiers() & Qt::ControlModifier ? findkey::CtrlBackspace : findkey::Backspace;
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return -1;
    default:
        break;
    }
    const QString text = key.text();
    if (text.isEmpty())
        return -1;
    return int(text.toUcs4().value(0));
}

// A character typed with Alt held is a menu or access key on the desktop, not a typed
// character: neither the quick search nor the weight box sees it.
bool isAltCharacter(const QKeyEvent& key)
{
    return (key.modifiers() & Qt::AltModifier) && !key.text().isEmpty();
}

int virtualKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Down:
        return findkey::Down;
    case Qt::Key_Up:
        return findkey::Up;
    default:
        return 0;
    }
}

} // namespace

void CalculationWindow::connectControls()
{
    // These signals fire for the program's own changes too, so a state or selection set in code
    // runs its handler just as a click does.
    connect(cMan, &QCheckBox::toggled, this, [this] { genderSteps(cMan, cGirl); });
    connect(cGirl, &QCheckBox::toggled, this, [this] { genderSteps(cGirl, cMan); });
    connect(cKFA, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            Form_Vozr();
    });
    connect(lBases, &CalcList::itemSelectionChanged, this, [this] { lBases_Click(); });
    connect(lDishes, &CalcList::itemSelectionChanged, this, [this] { lDishes_Click(); });
    connect(tOut, &QLineEdit::textChanged, this, [this] { tOut_Change(); });
    connect(cClear, &QPushButton::clicked, this, [this] { cClear_Click(); });
    connect(cAdd, &QPushButton::clicked, this, [this] { cAdd_Click(); });
    connect(cClearall, &QPushButton::clicked, this, [this] { cClearall_Click(); });
    connect(cPrint, &QPushButton::clicked, this, [this] { cPrint_Click(); });
    for (QWidget* c : {static_cast<QWidget*>(lBases), static_cast<QWidget*>(lDishes),
                       static_cast<QWidget*>(tOut)})
        c->installEventFilter(this);
}

// Setting the other box runs its handler too, so one click sends the request twice: first
// from the other box's handler, then from the clicked one's.
void CalculationWindow::genderSteps(QCheckBox* clicked, QCheckBox* other)
{
    other->setChecked(!clicked->isChecked());
    Zapros_Fiz();
}

void CalculationWindow::lBases_Click()
{
    const int base = lBases->selectedRow();
    if (base >= 0)
        m_link.sendCommand(QStringLiteral("$GetDishes=") + lBases->text(base));
}

void CalculationWindow::lDishes_Click()
{
    const int dish = lDishes->selectedRow();
    if (dish < 0)
        return;
    const int base = lBases->selectedRow();
    if (base < 0) {
        showError(m_prompter, QStringLiteral("Необходимо выбрать группу!"), QString(), QString(),
                  0);
        return;
    }
    m_link.sendCommand(QStringLiteral("$GetHSDishes=") + lBases->text(base) + sep::Str.toString() +
                       lDishes->text(dish));
}

void CalculationWindow::tOut_Change()
{
    form_HSDish(m_dishes.sCurDish, false);
}

void CalculationWindow::cClear_Click()
{
    const bool focused = tOut->hasFocus();
    tOut->setText(QString());
    tOut->setFocus(Qt::OtherFocusReason);
    // Already focused: no focus event comes to select the text.
    if (focused)
        tOut->selectAll();
}

void CalculationWindow::cAdd_Click()
{
    const AddResult result = m_dishes.sRepDishes.add(m_dishes.sCurDish, tOut->text());
    switch (result.box) {
    case RefusalBox::None:
        break;
    case RefusalBox::Plain:
        m_prompter.message(result.text, applicationTitle(), BoxIcon::None, BoxButtons::Ok);
        break;
    case RefusalBox::Error:
        showError(m_prompter, result.text, QString(), QString(), 0);
        break;
    }
    if (result.added())
        cAdd->setText(result.caption);
}

void CalculationWindow::cClearall_Click()
{
    cAdd->setText(m_dishes.sRepDishes.clear());
}

void CalculationWindow::cPrint_Click()
{
    // The preview draws its page from the source while it is made and keeps no reference.
    CalcReportSource source(*this);
    auto* preview = new PreviewWindow(source, m_prompter, m_printers);
    preview->show();
}

void CalculationWindow::enterInDishes()
{
    cAdd_Click();
    lBases->setFocus(Qt::OtherFocusReason);
}

bool CalculationWindow::listKeyPress(CalcList* list, QKeyEvent* key)
{
    if (isAltCharacter(*key))
        return true;
    int code = characterCode(*key);
    if (code == kEnter) {
        if (list == lBases)
            lDishes->setFocus(Qt::OtherFocusReason);
        else
            enterInDishes();
        return true;
    }
    if (code < 0)
        return false;
    QString labelName;
    FindKeyPress(code, labelName);
    return code == 0;
}

bool CalculationWindow::tOutKeyPress(QKeyEvent* key)
{
    if (isAltCharacter(*key))
        return true;
    const int code = characterCode(*key);
    if (code == kEnter) {
        enterInDishes();
        return true;
    }
    return code >= 0 && !isNumericKey(QChar(code), true);
}

bool CalculationWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tOut) {
        if (event->type() == QEvent::KeyPress)
            return tOutKeyPress(static_cast<QKeyEvent*>(event));
        // After the focus event settles, so the click that gave the focus keeps the selection.
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, this, [] { selectAllText(QApplication::focusWidget()); });
        return false;
    }
    auto* list = qobject_cast<CalcList*>(watched);
    if (!list)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return listKeyPress(list, static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease: {
        int code = virtualKeyCode(static_cast<QKeyEvent*>(event)->key());
        QString labelName;
        FindKeyUp(code, labelName);
        return false;
    }
    case QEvent::FocusIn: {
        QString labelName;
        FindInit(labelName);
        return false;
    }
    default:
        return false;
    }
}
