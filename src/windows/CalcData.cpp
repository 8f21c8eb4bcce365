// What the server's messages fill in the calculation window: the bases and dish lists, the
// composition line, and the norm choosers with the group's energy need.
#include "CalculationWindow.h"

#include "CalcLink.h"
#include "CalcList.h"
#include "Composition.h"
#include "DishLists.h"
#include "DishState.h"
#include "Helpers.h"
#include "NormTable.h"
#include "Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// Refills a chooser with nothing selected, as an emptied and refilled list is on the desktop:
// no selection handler runs for the emptying or the filling.
void refill(QComboBox* box, const QStringList& entries)
{
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(entries);
    box->setCurrentIndex(-1);
}

} // namespace

const ReportBasket& CalculationWindow::basket() const
{
    return m_dishes.sRepDishes;
}

void CalculationWindow::form_Bases_Bl(const QString& payload)
{
    const BasesPayload bases = ReadBases(payload);
    lBases->clear();
    // Each failing record's box comes at its turn in the filling.
    qsizetype listed = 0;
    for (const BaseRecordFailure& failure : bases.failures) {
        lBases->addItems(bases.names.mid(listed, failure.namesBefore - listed));
        listed = failure.namesBefore;
        showError(m_prompter, BasesFailureText(failure), BasesErrorSource(), BasesErrorProcedure(),
                  failure.code);
    }
    lBases->addItems(bases.names.mid(listed));

    // Selecting the first base requests its dishes.
    if (lBases->count() > 0)
        lBases->setCurrentRow(0);
    lBases->update();
    show();
    activateWindow();
}

void CalculationWindow::form_Dishes(const QString& payload)
{
    const DishesPayload dishes = ReadDishes(payload);
    // One insertion and no repaint until the list is complete, however long it is.
    lDishes->setUpdatesEnabled(false);
    lDishes->clear();
    if (dishes.noDishes) {
        lDishes->addItem(NoDishesPlaceholder());
        lDishes->setEnabled(false);
        lDishes->setUpdatesEnabled(true);
        return;
    }
    lDishes->addItems(dishes.names);
    lDishes->setEnabled(true);
    lDishes->setUpdatesEnabled(true);
    show();
}

void CalculationWindow::form_HSDish(const QString& payload, bool fromServer)
{
    const HSDishResult result = ComposeHSDish(payload, fromServer, tOut->text());
    switch (result.outcome) {
    case HSDishOutcome::NotLoaded:
        showError(m_prompter, HSDishNotLoadedText(), QString(), QString(), 0);
        return;
    case HSDishOutcome::LoadError:
        showError(m_prompter, HSDishLoadErrorText(), QString(), QString(), 0);
        return;
    case HSDishOutcome::Keep:
        return;
    case HSDishOutcome::Show:
        break;
    }
    // Writing the box runs its change handler, which comes back here; an unchanged text is
    // not written, so that nesting ends.
    if (tOut->text() != result.weight)
        tOut->setText(result.weight);
    lHS->setText(result.caption);
}

void CalculationWindow::Zapros_Fiz()
{
    for (const norms::NormRequest& request :
         norms::Zapros_Fiz(cMan->isChecked(), cGirl->isChecked())) {
        m_link.sendCommand(request.command);
        m_link.logStatus(request.logLine);
    }
}

void CalculationWindow::showNormFailure()
{
    m_prompter.message(norms::NormLoadErrorText(), applicationTitle(), BoxIcon::None,
                       BoxButtons::Ok);
}

void CalculationWindow::form_fiz_Norm()
{
    const norms::NormList kfa = norms::KfaValues(sNorm);
    if (kfa.unchanged)
        return;
    refill(cKFA, kfa.entries);
    if (kfa.failed)
        showNormFailure();
    // The selection fills the ages through cKFA's handler.
    if (kfa.selectFirst())
        cKFA->setCurrentIndex(0);
}

void CalculationWindow::Form_Vozr()
{
    const norms::NormList ages = norms::Ages(sNorm, cKFA->currentText());
    if (ages.unchanged)
        return;
    refill(cVozr, ages.entries);
    if (ages.failed)
        showNormFailure();
    if (ages.selectFirst())
        cVozr->setCurrentIndex(0);
}

QString CalculationWindow::GetFullGroup()
{
    const norms::GroupText group = norms::GetFullGroup(sNorm, cMan->isChecked(), cGirl->isChecked(),
                                                       cKFA->currentText(), cVozr->currentText());
    if (group.failed)
        showNormFailure();
    return group.text;
}

double CalculationWindow::GetFizEnergy()
{
    const norms::FizEnergy energy =
        norms::GetFizEnergy(sNorm, cKFA->currentText(), cVozr->currentText());
    if (energy.failed)
        showNormFailure();
    return energy.kcal;
}
