#pragma once

#include <QWidget>

class PageView;
class Prompter;
class PrinterAccess;
class QComboBox;
class QLabel;
class QScrollBar;
class QToolButton;
class ReportSource;

// The preview window fPreView: the calorie report page in a grey viewport with scroll bars, and
// a button that prints it on the default printer. Each preview draws its page once, when it is
// made, and keeps it whatever happens to the basket afterwards; any number may be open at once.
// Esc closes it whichever of its controls has the focus; closing deletes it.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // Runs the load steps: warns about an empty basket, sets up the scroll bars, lists the
    // printers and draws the page from source, which is not used afterwards. prompter and
    // printers must outlive the window. show() then opens it maximised, not modal.
    PreviewWindow(ReportSource& source, Prompter& prompter, PrinterAccess& printers,
                  QWidget* parent = nullptr);

    // Fills cObj with the installed printers and selects the current one in it.
    void Show_Printers(QComboBox* cObj);
    // The scroll bars' ranges and steps, from the sizes of the page and of piBack; run once, at
    // load: a later resize keeps them.
    void Init_Scroll();

    static QString emptyBasketText() { return QStringLiteral("Не выбраны рецептуры!"); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    void Form_Kkal(ReportSource& source);
    void Form_Activate();
    void Form_Resize();
    void cmdPrint_Click();
    void HS_Change(int value);
    void VS_Change(int value);
    void PI_KeyDown(int KeyCode);

    Prompter& m_prompter;
    PrinterAccess& m_printers;

    QToolButton* cmdPrint = nullptr;
    QLabel* lPrinters = nullptr;
    QComboBox* cPrinters = nullptr;
    QWidget* piBack = nullptr;
    QScrollBar* VS = nullptr;
    QScrollBar* HS = nullptr;
    PageView* PI = nullptr;
};
