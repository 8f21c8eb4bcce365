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
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        Q_EMIT arrowKeyPressed(event->key());
        break;
    default:
        QWidget::keyPressEvent(event);
        break;
    }
}
