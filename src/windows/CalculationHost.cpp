#include "CalculationHost.h"

#include "CalculationWindow.h"
#include "DishLists.h"
#include "DishState.h"
#include "ErrorBox.h"
#include "NormTable.h"

CalculationHost::CalculationHost(ServerLink& link, DishState& dishes, Settings& settings,
                                 Prompter& prompter, PrinterAccess& printers, QObject* parent)
    : QObject(parent)
    , m_link(link)
    , m_dishes(dishes)
    , m_settings(settings)
    , m_prompter(prompter)
    , m_printers(printers)
{
}

CalculationHost::~CalculationHost()
{
    delete m_window;
}

CalculationWindow* CalculationHost::calculationWindow()
{
    if (!m_window) {
        m_window = new CalculationWindow(m_link, m_dishes, m_settings, m_prompter, m_printers);
        // A closed window is as good as gone: the next use makes a new one, even before the
        // closed one is deleted.
        CalculationWindow* created = m_window;
        connect(created, &CalculationWindow::closed, this, [this, created] {
            if (m_window == created)
                m_window = nullptr;
        });
        connect(created, &CalculationWindow::endProgramRequested, this,
                &CalculationHost::endProgramRequested);
        connect(created, &CalculationWindow::connectionWindowRequested, this,
                &CalculationHost::connectionWindowRequested);
    }
    return m_window;
}

CalculationWindow* CalculationHost::existingWindow() const
{
    return m_window;
}

void CalculationHost::closeWindowWithoutQuestion()
{
    if (m_window)
        m_window->closeWithoutQuestion();
}

// Each payload is read into its value before the window is touched: the view is good only until
// a box opens, and creating the window sends a request whose failure shows one.

void CalculationHost::basesReceived(QStringView payload)
{
    const BaseList bases = readBases(payload);
    calculationWindow()->showBases(bases);
}

void CalculationHost::dishesReceived(QStringView payload)
{
    const DishList dishes = readDishes(payload);
    calculationWindow()->showDishes(dishes);
}

void CalculationHost::compositionReceived(QStringView payload)
{
    m_dishes.currentDish = readComposition(payload);
    // The empty composition is refused before anything of the window is touched.
    if (m_dishes.currentDish.state == CurrentDish::State::None) {
        showCompositionNotLoaded(m_prompter);
        return;
    }
    calculationWindow()->showComposition(m_dishes.currentDish);
}

void CalculationHost::normTableReceived(QStringView payload)
{
    norms::NormTable table = norms::readNormTable(payload);
    calculationWindow()->setNormTable(std::move(table));
}
