#pragma once

#include <QWidget>

class PageView;
class Prompter;
class PrinterAccess;
class QScrollBar;
class QToolButton;
struct PrintResult;
struct ReportSource;

// The report preview: the calorie report page in a grey viewport with scroll bars, and a button
// that prints it on the default printer. Each preview draws its page once, when it is made, and
// keeps it whatever happens to the basket afterwards; any number may be open at once. Esc closes
// it whichever of its controls has the focus; closing deletes it.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // Warns about an empty basket, sets up the scroll bars and draws the page from source.
    // prompter and printers must outlive the window. show() then opens it maximised, not modal.
    PreviewWindow(const ReportSource& source, Prompter& prompter, PrinterAccess& printers,
                  QWidget* parent = nullptr);

    static QString emptyBasketText() { return QStringLiteral("Не выбраны рецептуры!"); }

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    void initScrollBars();
    void updatePrintToolTip();
    void layOutViewport();
    void printPage();
    void showPrintResult(const PrintResult& result);
    void followHorizontalBar(int value);
    void followVerticalBar(int value);
    void stepByArrowKey(int key);

    Prompter& m_prompter;
    PrinterAccess& m_printers;

    QToolButton* m_printButton = nullptr;
    QWidget* m_viewport = nullptr;
    QScrollBar* m_verticalBar = nullptr;
    QScrollBar* m_horizontalBar = nullptr;
    PageView* m_pageView = nullptr;
};
