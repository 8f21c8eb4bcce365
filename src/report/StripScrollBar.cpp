#include "StripScrollBar.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

StripScrollBar::StripScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
}

void StripScrollBar::paintEvent(QPaintEvent* event)
{
    // Under the mouse or held, a part of the bar is lit or pressed, which only QScrollBar knows:
    // its own paint draws it. At rest no part is, and the style is given what QScrollBar gives it.
    if (underMouse() || isSliderDown() || repeatAction() != SliderNoAction ||
        QGuiApplication::mouseButtons() != Qt::NoButton) {
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;

    const QRect area = event->rect();
    const qreal ratio = devicePixelRatio();
    if (area.height() * ratio <= kStripRows) {
        QPainter painter(this);
        painter.setClipRect(area);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    } else if (ratio == std::floor(ratio)) {
        QPainter painter(this);
        paintStrips(painter, option, area, int(ratio));
    } else {
        // Strips at a fractional scale would fall between device pixels.
        QScrollBar::paintEvent(event);
    }
}

void StripScrollBar::paintStrips(QPainter& painter, const QStyleOptionSlider& option,
                                 const QRect& area, int ratio)
{
    // A strip is an image of its own, not only a clip: the style may set clips of its own, which
    // would let one strip's drawing reach into the next. Over an opaque groove (Fusion's) the
    // strips hold exactly what painting the bar straight would; where a style leaves the bar
    // clear, what it draws there is laid over what lies beneath, within a level of rounding.
    const int rows = std::max(1, kStripRows / ratio);
    QImage strip(QSize(area.width(), rows) * ratio, QImage::Format_ARGB32_Premultiplied);
    strip.setDevicePixelRatio(ratio);
    for (int top = area.top(); top <= area.bottom(); top += rows) {
        const QRect part(area.left(), top, area.width(), std::min(rows, area.bottom() + 1 - top));
        strip.fill(Qt::transparent);
        QPainter stripPainter(&strip);
        stripPainter.translate(-part.topLeft());
        stripPainter.setClipRect(part);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &stripPainter, this);
        stripPainter.end();
        painter.drawImage(part.topLeft(), strip, QRect(QPoint(0, 0), part.size() * ratio));
    }
}
