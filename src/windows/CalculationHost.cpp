#include "CalculationHost.h"

#include "CalcLink.h"
#include "CalculationWindow.h"
#include "Composition.h"
#include "ConnectionWindow.h"
#include "DishState.h"
#include "Helpers.h"

CalculationHost::CalculationHost(ConnectionWindow& fFeat, DishState& dishes, Settings& settings,
                                 Prompter& prompter, PrinterAccess& printers, QObject* parent)
    : QObject(parent)
    , m_ownLink(std::make_unique<FeatLink>(fFeat, prompter))
    , m_link(*m_ownLink)
    , m_dishes(dishes)
    , m_settings(settings)
    , m_prompter(prompter)
    , m_printers(printers)
{
    // The program ends: this window goes without its own question.
    connect(&fFeat, &ConnectionWindow::programEnded, this, [this] {
        if (m_window)
            m_window->closeWithoutQuestion();
    });
}

CalculationHost::CalculationHost(CalcLink& link, DishState& dishes, Settings& settings,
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

CalculationWindow* CalculationHost::fEnergy()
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
    }
    return m_window;
}

CalculationWindow* CalculationHost::existingWindow() const
{
    return m_window;
}

void CalculationHost::form_Bases_Bl(const QString& payload)
{
    fEnergy()->form_Bases_Bl(payload);
}

void CalculationHost::form_Dishes(const QString& payload)
{
    fEnergy()->form_Dishes(payload);
}

void CalculationHost::setCurDish(const QString& payload)
{
    m_dishes.sCurDish = payload;
}

const QString& CalculationHost::curDish() const
{
    return m_dishes.sCurDish;
}

void CalculationHost::form_HSDish(const QString& payload, bool fromServer)
{
    // The empty composition is refused before anything of the window is touched.
    if (payload.isEmpty()) {
        showError(m_prompter, HSDishNotLoadedText(), QString(), QString(), 0);
        return;
    }
    fEnergy()->form_HSDish(payload, fromServer);
}

void CalculationHost::loadNorm(const QString& payload)
{
    CalculationWindow* window = fEnergy();
    window->sNorm = payload;
    window->form_fiz_Norm();
}
