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
    return m_dishes.basket;
}

void CalculationWindow::showBases(const BaseList& bases)
{
    lBases->clear();
    // Each failing record's box comes at its turn in the filling.
    qsizetype listed = 0;
    for (const BaseRecordFailure& failure : bases.failures) {
        lBases->addItems(bases.names.mid(listed, failure.namesBefore - listed));
        listed = failure.namesBefore;
        ShowError(m_prompter, basesFailureText(failure), basesErrorSource(), basesErrorProcedure(),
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

void CalculationWindow::showDishes(const DishList& dishes)
{
    // One insertion and no repaint until the list is complete, however long it is.
    lDishes->setUpdatesEnabled(false);
    lDishes->clear();
    if (dishes.noDishes) {
        lDishes->addItem(noDishesPlaceholder());
        lDishes->setEnabled(false);
        lDishes->setUpdatesEnabled(true);
        return;
    }
    lDishes->addItems(dishes.names);
    lDishes->setEnabled(true);
    lDishes->setUpdatesEnabled(true);
    show();
}

void CalculationWindow::showComposition(bool fromServer)
{
    const CompositionLine line = compositionLine(m_dishes.currentDish, fromServer, tOut->text());
    switch (line.outcome) {
    case LineOutcome::NotLoaded:
        ShowError(m_prompter, compositionNotLoadedText(), QString(), QString(), 0);
        return;
    case LineOutcome::LoadError:
        ShowError(m_prompter, compositionLoadErrorText(), QString(), QString(), 0);
        return;
    case LineOutcome::Keep:
        return;
    case LineOutcome::Show:
        break;
    }
    // Writing the box runs its change handler, which comes back here; an unchanged text is
    // not written, so that nesting ends.
    if (tOut->text() != line.weight)
        tOut->setText(line.weight);
    lHS->setText(line.caption);
}

void CalculationWindow::requestNorms()
{
    for (const norms::NormRequest& request :
         norms::normRequests(cMan->isChecked(), cGirl->isChecked())) {
        m_link.sendCommand(request.command);
        m_link.logStatus(request.logLine);
    }
}

void CalculationWindow::showNormFailure()
{
    m_prompter.message(norms::normLoadErrorText(), applicationTitle(), BoxIcon::None,
                       BoxButtons::Ok);
}

void CalculationWindow::setNormTable(norms::NormTable table)
{
    m_normTable = std::move(table);
    fillKfaValues();
}

void CalculationWindow::fillKfaValues()
{
    const norms::NormList kfa = norms::kfaValues(m_normTable);
    if (kfa.unchanged)
        return;
    refill(cKFA, kfa.entries);
    if (kfa.failed)
        showNormFailure();
    // The selection fills the ages through cKFA's handler.
    if (kfa.selectFirst())
        cKFA->setCurrentIndex(0);
}

void CalculationWindow::fillAges()
{
    const norms::NormList ages = norms::ages(m_normTable, cKFA->currentText());
    if (ages.unchanged)
        return;
    refill(cVozr, ages.entries);
    if (ages.failed)
        showNormFailure();
    if (ages.selectFirst())
        cVozr->setCurrentIndex(0);
}

QString CalculationWindow::groupText()
{
    const norms::GroupText group =
        norms::groupText(m_normTable, cMan->isChecked(), cGirl->isChecked(), cKFA->currentText(),
                         cVozr->currentText());
    if (group.failed)
        showNormFailure();
    return group.text;
}

double CalculationWindow::dailyEnergyNeed()
{
    const norms::EnergyNeed need =
        norms::energyNeed(m_normTable, cKFA->currentText(), cVozr->currentText());
    if (need.failed)
        showNormFailure();
    return need.kcal;
}
