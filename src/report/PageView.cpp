#include "PageView.h"

#include <QKeyEvent>
#include <QPainter>

PageView::PageView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PI"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageView::setPage(const PagePicture& page)
{
    m_page = page;
    update();
}

void PageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.setClipRect(event->rect());
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_page.playAtNaturalSize(painter);
}

void PageView::keyPressEvent(QKeyEvent* event)
{
    int code = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        code = 37;
        break;
    case Qt::Key_Up:
        code = 38;
        break;
    case Qt::Key_Right:
        code = 39;
        break;
    case Qt::Key_Down:
        code = 40;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    Q_EMIT keyDown(code);
}
