#pragma once

#include "CalcLayout.h"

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
class Settings;
struct DishState;

// fEnergy, the calculation window: the population group (gender, KFA, age), the bases and
// their dishes, the chosen dish's composition at a typed weight, the report basket and the
// report preview. Creating it runs its load steps, which request the men's norms; closing it
// asks whether to end the whole program and destroys it either way.
class CalculationWindow : public QWidget {
    Q_OBJECT
public:
    // Every reference must outlive the window.
    CalculationWindow(CalcLink& link, DishState& dishes, Settings& settings, Prompter& prompter,
                      PrinterAccess& printers, QWidget* parent = nullptr);

    // The last norm table received ("$Man_Norm=" / "$Girl_Norm="); the dispatcher writes it.
    QString sNorm;

    // The lists from the server.
    void form_Bases_Bl(const QString& payload);
    void form_Dishes(const QString& payload);
    // The composition line for payload (sCurDish); fromServer: it has just arrived.
    void form_HSDish(const QString& payload, bool fromServer);

    // The norm operations.
    void Zapros_Fiz();
    void form_fiz_Norm();
    void Form_Vozr();
    QString GetFullGroup();
    double GetFizEnergy();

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
    void showNormFailure();

    CalcLink& m_link;
    DishState& m_dishes;
    Settings& m_settings;
    Prompter& m_prompter;
    PrinterAccess& m_printers;
    bool m_closeAnswered = false;
};
