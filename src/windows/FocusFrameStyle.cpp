/*
 * Paints the control through the base style first, then strokes the focus frame over it.
 */
#include "FocusFrameStyle.h"

#include <QPainter>
#include <QStyleOption>

void FocusFrameStyle::drawControl(ControlElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    const bool framed = element == CE_PushButton || element == CE_CheckBox;
    if (!framed || !(option->state & State_HasFocus))
        return;
    painter->save();
    QPen pen(option->palette.color(QPalette::Active, QPalette::Highlight), kFrameWidth);
    // Mitred joins keep the frame's corners square.
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The pen straddles its path: at width 2 the inset is 1, so the stroke's outer edge meets the
    // control's rectangle.
    const qreal inset = kFrameWidth / 2.0;
    painter->drawRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset));
    painter->restore();
}
