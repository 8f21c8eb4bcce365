// What the server's messages fill in the calculation window: the bases and dish lists, the
// composition line, and the norm choosers with the group's energy need.
#include "CalculationWindow.h"

#include "Composition.h"
#include "DishLists.h"
#include "DishState.h"
#include "ErrorBox.h"
#include "NormTable.h"
#include "Prompter.h"
#include "ServerLink.h"
#include "TextList.h"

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
    box->setAccessibleDescription(QString());
}

// Whether the chooser holds exactly these entries with the first one chosen, where a refill
// that selects the first entry would leave it.
bool showsFirstOf(const QComboBox& box, const QStringList& entries)
{
    if (box.currentIndex() != 0 || box.count() != entries.size())
        return false;
    for (int i = 0; i < box.count(); ++i) {
        if (box.itemText(i) != entries[i])
            return false;
    }
    return true;
}

} // namespace

void showCompositionNotLoaded(Prompter& prompter)
{
    showError(prompter, QStringLiteral("Рецептура не загружена"), QString(), QString(), 0);
}

void CalculationWindow::showBases(const BaseList& bases)
{
    m_basesList->clear();
    // Each failing record's box comes at its turn in the filling.
    qsizetype listed = 0;
    for (const BaseRecordFailure& failure : bases.failures) {
        m_basesList->addItems(bases.names.mid(listed, failure.namesBefore - listed));
        listed = failure.namesBefore;
        showError(m_prompter, QStringLiteral("Ошибка выполнения функции.\n") + failure.description,
                  QStringLiteral("Dish_Cli"), QStringLiteral("form_Bases_Bl"), failure.code);
    }
    m_basesList->addItems(bases.names.mid(listed));

    // Selecting the first base requests its dishes.
    if (m_basesList->count() > 0)
        m_basesList->setCurrentRow(0);
    m_basesList->update();
    show();
    activateWindow();
}

void CalculationWindow::showDishes(const DishList& dishes)
{
    // One insertion and no repaint until the list is complete, however long it is.
    m_dishesList->setUpdatesEnabled(false);
    m_dishesList->clear();
    if (dishes.noDishes) {
        // A base without dishes: its one entry says so, and the list is off.
        m_dishesList->addItem(QStringLiteral("База не содержит рецептур"));
        m_dishesList->setEnabled(false);
        m_dishesList->setUpdatesEnabled(true);
        return;
    }
    m_dishesList->addItems(dishes.names);
    m_dishesList->setEnabled(true);
    m_dishesList->setUpdatesEnabled(true);
    show();
}

void CalculationWindow::showComposition(const CurrentDish& dish, bool arrived)
{
    const CompositionLine line = compositionLine(dish, arrived, m_weightBox->text());
    switch (line.outcome) {
    case LineOutcome::NotLoaded:
        showCompositionNotLoaded(m_prompter);
        return;
    case LineOutcome::LoadError:
        showError(m_prompter, QStringLiteral("Ошибка загрузки рецептуры!"), QString(), QString(),
                  0);
        return;
    case LineOutcome::Keep:
        return;
    case LineOutcome::Show:
        break;
    }
    // The window's own write: the box's change handler does not run for it.
    writeWeight(line.weight);
    m_compositionLabel->setText(line.caption);
}

void CalculationWindow::requestNorms()
{
    for (const norms::NormRequest& request :
         norms::normRequests(m_menBox->isChecked(), m_womenBox->isChecked())) {
        m_link.send(request.command);
        m_link.log().addLine(request.gender == norms::Gender::Men
                                 ? QStringLiteral("Отправили запрос на физиологические нормы для "
                                                  "мужчин...")
                                 : QStringLiteral("Отправили запрос на физиологические нормы для "
                                                  "женщин..."));
    }
}

void CalculationWindow::showNormFailure()
{
    m_prompter.message(
        QStringLiteral("Ошибка загрузки дополнительного массива физиологических норм!"),
        applicationTitle(), BoxIcon::None, BoxButtons::Ok);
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
    if (kfa.selectFirst() && showsFirstOf(*m_activityBox, kfa.entries)) {
        // The same KFA stays chosen; the ages, which its handler fills, follow the new table.
        fillAges();
        return;
    }
    refill(m_activityBox, kfa.entries);
    if (kfa.failed)
        showNormFailure();
    // The selection fills the ages through the KFA box's handler.
    if (kfa.selectFirst())
        m_activityBox->setCurrentIndex(0);
}

void CalculationWindow::fillAges()
{
    const norms::NormList ages = norms::ages(m_normTable, m_activityBox->currentText());
    if (ages.unchanged || (ages.selectFirst() && showsFirstOf(*m_ageBox, ages.entries)))
        return;
    refill(m_ageBox, ages.entries);
    if (ages.failed)
        showNormFailure();
    if (ages.selectFirst())
        m_ageBox->setCurrentIndex(0);
}

QString CalculationWindow::groupText() const
{
    return norms::groupText(m_normTable, m_menBox->isChecked(), m_womenBox->isChecked(),
                            m_activityBox->currentText(), m_ageBox->currentText())
        .text;
}

double CalculationWindow::dailyEnergyNeed() const
{
    return norms::energyNeed(m_normTable, m_activityBox->currentText(), m_ageBox->currentText())
        .kcal;
}

ReportSource CalculationWindow::takeReportSource()
{
    ReportSource source;
    source.rows = m_dishes.basket.entries();
    const norms::GroupText group =
        norms::groupText(m_normTable, m_menBox->isChecked(), m_womenBox->isChecked(),
                         m_activityBox->currentText(), m_ageBox->currentText());
    if (group.failed)
        showNormFailure();
    source.group = group.text;
    const norms::EnergyNeed need =
        norms::energyNeed(m_normTable, m_activityBox->currentText(), m_ageBox->currentText());
    if (need.failed)
        showNormFailure();
    source.dailyNeed = need.kcal;
    return source;
}
