#pragma once

#include "CalculationLayout.h"
#include "NormTable.h"
#include "ReportSource.h"

#include <QString>
#include <QWidget>

#include <array>

class Announcer;
class TextList;
class Prompter;
class PrinterAccess;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class ServerLink;
class Settings;
struct BaseList;
struct CurrentDish;
struct DishList;
struct DishState;

// The calculation window (objectName fEnergy): the population group (gender, KFA, age), the
// bases and their dishes, the chosen dish's composition at a typed weight, the report basket and
// the report preview. Creating it runs its load steps, which request the men's norms; closing it
// asks whether to end the whole program and destroys it either way.
class CalculationWindow : public QWidget {
    Q_OBJECT
public:
    // The point size the window is designed for.
    static constexpr double kDesignFontSize = 24;

    // Every reference must outlive the window.
    CalculationWindow(ServerLink& link, DishState& dishes, Settings& settings, Prompter& prompter,
                      PrinterAccess& printers, QWidget* parent = nullptr);

    // The lists from the server.
    void showBases(const BaseList& bases);
    void showDishes(const DishList& dishes);
    // The composition line of a dish: one that has just arrived puts its own yield into the
    // weight box; otherwise the line follows the weight in the box.
    void showComposition(const CurrentDish& dish, bool arrived = true);

    // The last norm table received: stored, then the KFA chooser is filled from it. The host
    // sets it with every norm message; nothing else does.
    void setNormTable(norms::NormTable table);
    // The report's "группа: " text and the group's daily energy need in kcal, as chosen now.
    QString groupText() const;
    double dailyEnergyNeed() const;
    // What the report is drawn from at this moment: the basket's dishes, the group's text and
    // its daily need. A norm table that fails to give the group shows its box (once for the
    // text and once for the need).
    ReportSource takeReportSource();

    // Closes without the question, as when the program ends anyway.
    void closeWithoutQuestion();

    // The controls the window's users work with. Every control carries its control name
    // (cMan, cGirl, cKFA, ...) as its objectName, for tests and accessibility tools.
    QCheckBox* menBox() const { return m_menBox; }
    QCheckBox* womenBox() const { return m_womenBox; }
    QComboBox* activityBox() const { return m_activityBox; }
    QComboBox* ageBox() const { return m_ageBox; }
    TextList* basesList() const { return m_basesList; }
    TextList* dishesList() const { return m_dishesList; }
    QLabel* basesSearchLabel() const { return m_basesSearchLabel; }
    QLabel* dishesSearchLabel() const { return m_dishesSearchLabel; }
    QLineEdit* weightBox() const { return m_weightBox; }
    QPushButton* clearWeightButton() const { return m_clearWeightButton; }
    QLabel* compositionLabel() const { return m_compositionLabel; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* clearBasketButton() const { return m_clearBasketButton; }
    QPushButton* printButton() const { return m_printButton; }

Q_SIGNALS:
    // The close was accepted; the window is deleted once control returns to the event loop.
    void closed();
    // The answers to the close question: Yes ends the whole program, No brings the connection
    // window back.
    void endProgramRequested();
    void connectionWindowRequested();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The frame becomes known (or changes) after the first layout: a window manager adds it
    // once the window is mapped, which moves the inside without resizing it.
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void nameForAccessibility();
    void connectControls();
    void loadSteps();
    void applyStoredFont();
    void layOutControls();
    // Lays out again when the outer size, frame included, is not the last one laid out for.
    void layOutForNewFrame();
    QWidget* control(CalculationPart part) const;
    // A control of the design table, named after its entry; placed once all are made.
    template <class Control>
    Control* makePart(CalculationPart part, double pointSize = kDesignFontSize);
    QLabel* makeLabelPart(CalculationPart part, const QString& caption,
                          double pointSize = kDesignFontSize);
    QPushButton* makeButtonPart(CalculationPart part, const QString& caption);

    void genderSteps(QCheckBox* clicked, QCheckBox* other);
    void requestDishes();
    void requestComposition();
    void weightChanged();
    // The program's own writes: the box shows the text from its first character, all of it
    // selected, and its change handler does not run for it.
    void writeWeight(const QString& text);
    void selectWholeWeight();
    void clearWeight();
    enum class BoxTiming { Now, Later };
    void addToBasket(BoxTiming timing);
    void clearBasket();
    // The add button's new count for a screen reader, wherever the focus is.
    void announceCount();
    void openPreview();
    void addAndGoToBases();
    bool listKeyPress(TextList* list, const QKeyEvent& key);
    bool weightKeyPress(const QKeyEvent& key);
    // Asks the server for the norms of the checked gender.
    void requestNorms();
    void fillKfaValues();
    // Fills the age chooser for the chosen KFA value.
    void fillAges();
    void showNormFailure();

    QCheckBox* m_menBox = nullptr;
    QCheckBox* m_womenBox = nullptr;
    QLabel* m_activityLabel = nullptr;
    QComboBox* m_activityBox = nullptr;
    QLabel* m_ageLabel = nullptr;
    QComboBox* m_ageBox = nullptr;
    TextList* m_basesList = nullptr;
    TextList* m_dishesList = nullptr;
    QLabel* m_basesSearchLabel = nullptr;
    QLabel* m_dishesSearchLabel = nullptr;
    QLabel* m_weightLabel = nullptr;
    QLineEdit* m_weightBox = nullptr;
    QPushButton* m_clearWeightButton = nullptr;
    QLabel* m_compositionLabel = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_clearBasketButton = nullptr;
    QPushButton* m_printButton = nullptr;
    // The controls above by their part of the design table.
    std::array<QWidget*, kCalculationPartCount> m_parts{};
    Announcer* m_announcer = nullptr;

    ServerLink& m_link;
    DishState& m_dishes;
    Settings& m_settings;
    Prompter& m_prompter;
    PrinterAccess& m_printers;
    bool m_closeAnswered = false;
    norms::NormTable m_normTable;
    bool m_writingWeight = false;
    // The outer size, frame included, that the controls were last laid out for.
    QSize m_laidOutFor;
};

// The box for a composition that is not loaded: the window's, and its host's for an empty one.
void showCompositionNotLoaded(Prompter& prompter);
