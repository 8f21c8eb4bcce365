#include "ScreenFit.h"

#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

// The frame around the window's client area: the real one once the window manager has framed
// the window, otherwise a title bar and thin borders.
QMargins frameOf(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    if (outer != inner)
        return {inner.left() - outer.left(), inner.top() - outer.top(),
                outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    const int border = 4;
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, title + border, border, border};
}

void fit(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen || (window->windowState() &
                    (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    const QSize largest = area.size().shrunkBy(frame);
    const QSize size = window->size().boundedTo(largest);
    if (size != window->size())
        window->resize(size);
    // Where the window manager has not placed it yet and nobody asked for a place, the place
    // stays its to choose.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Moved))
        return;
    const QRect outer(window->frameGeometry().topLeft(), size.grownBy(frame));
    const int left = std::clamp(outer.left(), area.left(), area.right() + 1 - outer.width());
    const int top = std::clamp(outer.top(), area.top(), area.bottom() + 1 - outer.height());
    if (left != outer.left() || top != outer.top())
        window->move(left, top);
}

class ScreenFit : public QObject {
public:
    explicit ScreenFit(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            m_framed = false;
            fit(m_window);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The first geometry that comes with the window manager's frame.
            if (!m_framed && m_window->isVisible() &&
                m_window->frameGeometry() != m_window->geometry()) {
                m_framed = true;
                fit(m_window);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_framed = false;
};

} // namespace

void keepWithinScreen(QWidget* window)
{
    fit(window);
    new ScreenFit(window);
}
