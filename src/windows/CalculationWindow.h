#pragma once

#include "CalcLayout.h"
#include "NormTable.h"

#include <QString>
#include <QWidget>

class CalcLink;
class CalcList;
class Prompter;
class PrinterAccess;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class ReportBasket;
class SettingsStore;
struct BaseList;
struct DishList;
struct DishState;

// fEnergy, the calculation window: the population group (gender, KFA, age), the bases and
// their dishes, the chosen dish's composition at a typed weight, the report basket and the
// report preview. Creating it runs its load steps, which request the men's norms; closing it
// asks whether to end the whole program and destroys it either way.
class CalculationWindow : public QWidget {
    Q_OBJECT
public:
    // Every reference must outlive the window.
    CalculationWindow(CalcLink& link, DishState& dishes, SettingsStore& settings,
                      Prompter& prompter, PrinterAccess& printers, QWidget* parent = nullptr);

    // The lists from the server.
    void showBases(const BaseList& bases);
    void showDishes(const DishList& dishes);
    // The composition line of the current dish; fromServer: it has just arrived.
    void showComposition(bool fromServer);

    // The last norm table received: stored, then the KFA chooser is filled from it. The host
    // sets it with every norm message; nothing else does.
    void setNormTable(norms::NormTable table);
    // The report's "группа: " text and the group's daily energy need in kcal.
    QString groupText();
    double dailyEnergyNeed();

    const ReportBasket& basket() const;

    // Closes without the question, as when the program ends anyway.
    void closeWithoutQuestion();

    // The controls, named as the window names them.
    QCheckBox* cMan = nullptr;
    QCheckBox* cGirl = nullptr;
    QLabel* lKFA = nullptr;
    QComboBox* cKFA = nullptr;
    QLabel* lVozr = nullptr;
    QComboBox* cVozr = nullptr;
    CalcList* lBases = nullptr;
    CalcList* lDishes = nullptr;
    QLabel* lFindBB = nullptr;
    QLabel* lFindD = nullptr;
    QLabel* lOut = nullptr;
    QLineEdit* tOut = nullptr;
    QPushButton* cClear = nullptr;
    QLabel* lHS = nullptr;
    QPushButton* cAdd = nullptr;
    QPushButton* cClearall = nullptr;
    QPushButton* cPrint = nullptr;

Q_SIGNALS:
    // The close was accepted; the window is deleted once control returns to the event loop.
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectControls();
    void loadSteps();
    void Get_Font();
    void Form_Resize();
    QWidget* control(CalcPart part) const;

    void genderSteps(QCheckBox* clicked, QCheckBox* other);
    void lBases_Click();
    void lDishes_Click();
    void tOut_Change();
    void cClear_Click();
    void cAdd_Click();
    void cClearall_Click();
    void cPrint_Click();
    void enterInDishes();
    bool listKeyPress(CalcList* list, QKeyEvent* key);
    bool tOutKeyPress(QKeyEvent* key);
    // Asks the server for the norms of the checked gender.
    void requestNorms();
    void fillKfaValues();
    // Fills the age chooser for the chosen KFA value.
    void fillAges();
    void showNormFailure();

    CalcLink& m_link;
    DishState& m_dishes;
    SettingsStore& m_settings;
    Prompter& m_prompter;
    PrinterAccess& m_printers;
    bool m_closeAnswered = false;
    norms::NormTable m_normTable;
};
