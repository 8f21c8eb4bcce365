#pragma once

#include "PagePicture.h"

#include <QImage>
#include <QWidget>

// The page area of the preview: white, showing the drawn page at its natural size on the
// screen. It keeps the page it was given, whatever happens to the basket afterwards.
//
// The view's first paint of a page draws it straight. From the second on it paints from an image
// of its own, drawn once: a scroll step or an uncovered strip then costs a copy of the pixels it
// shows, not a new layout of every text.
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
    // The page's texts drawn over white into an image of the view's size in device pixels, in the
    // format the window's pixels have, so that it holds exactly what painting the page straight
    // would.
    const QImage& rendered();

    PagePicture m_page;
    QImage m_rendered;
    bool m_paintedOnce = false;
};
