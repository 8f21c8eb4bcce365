#pragma once

#include "PrinterAccess.h"

#include <QWidget>

// The page area of the preview: white, showing the drawn page at its natural size on the
// screen. It keeps the page it was given, whatever happens to the basket afterwards.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    void setPage(const PagePicture& page);
    const PagePicture& page() const { return m_page; }

Q_SIGNALS:
    // An arrow key pressed on the page: Qt::Key_Left, Key_Up, Key_Right or Key_Down.
    void arrowKeyPressed(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PagePicture m_page;
};
