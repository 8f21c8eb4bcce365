/*
 * Shows one page in a widget, first by painting its texts directly and later by copying a cached
 * image. setPage stores the new page, drops the image and restarts that sequence; rendered()
 * rebuilds the image when its size, pixel ratio or format no longer matches. Arrow keys leave as a
 * signal, and other keys go to QWidget.
 */
#include "PageView.h"

#include "PageViewAccessible.h"

#include <QAccessible>
#include <QBackingStore>
#include <QKeyEvent>
#include <QPainter>

PageView::PageView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PI"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not erase the background for such a widget, so paintEvent must fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    installPageViewAccessible();
}

void PageView::setPage(const PagePicture& page)
{
    // The old text has to be read before m_page is replaced, since the update event carries both.
    const QString before = QAccessible::isActive() ? readPage(m_page).text : QString();
    m_page = page;
    m_rendered = QImage();
    m_paintedOnce = false;
    update();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, before, readPage(m_page).text);
        QAccessible::updateAccessibility(&event);
    }
}

void PageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRect(event->rect());
    // The first paint draws the page straight: a preview that is only looked at and printed
    // never needs the image. From the second on (a scroll step, an uncovered strip) the image
    // is drawn once and copied.
    if (!m_paintedOnce) {
        m_paintedOnce = true;
        painter.fillRect(event->rect(), Qt::white);
        painter.setRenderHint(QPainter::TextAntialiasing);
        m_page.paint(painter);
        return;
    }
    painter.drawImage(0, 0, rendered());
}

const QImage& PageView::rendered()
{
    const qreal ratio = devicePixelRatioF();
    // A view of 800 by 600 at ratio 1.5 needs 1200 by 900 device pixels.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    QImage::Format format = QImage::Format_RGB32;
    if (QBackingStore* store = backingStore();
        store && store->paintDevice() && store->paintDevice()->devType() == QInternal::Image)
        format = static_cast<const QImage*>(store->paintDevice())->format();
    if (m_rendered.size() == pixels && m_rendered.devicePixelRatio() == ratio &&
        m_rendered.format() == format)
        return m_rendered;

    m_rendered = QImage(pixels, format);
    // Set before the painter opens, so that it works in the view's logical coordinates.
    m_rendered.setDevicePixelRatio(ratio);
    m_rendered.fill(Qt::white);
    QPainter painter(&m_rendered);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_page.paint(painter);
    return m_rendered;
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
