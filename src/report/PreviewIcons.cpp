#include "PreviewIcons.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Both pictures are drawn on a 32-unit grid, scaled to each size of the icon.
QIcon drawnIcon(void (*draw)(QPainter&))
{
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 32.0, size / 32.0);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void drawPrinter(QPainter& p)
{
    const QColor ink(0x30, 0x30, 0x30);
    p.setPen(QPen(ink, 1.5));
    // Paper going in at the top.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 3, 14, 10));
    // The body.
    p.setBrush(QColor(0x9a, 0xa4, 0xae));
    p.drawRoundedRect(QRectF(3, 11, 26, 12), 2.5, 2.5);
    p.setBrush(QColor(0x4c, 0xaf, 0x50));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(24.5, 15), 1.5, 1.5);
    // The printed sheet coming out, with its lines.
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 19, 16, 10));
    p.setPen(QPen(ink, 1));
    for (double y : {22.5, 25.5})
        p.drawLine(QPointF(11, y), QPointF(21, y));
}

void drawPreview(QPainter& p)
{
    const QColor ink(0x30, 0x30, 0x30);
    QPainterPath sheet;
    sheet.moveTo(6, 2);
    sheet.lineTo(20, 2);
    sheet.lineTo(26, 8);
    sheet.lineTo(26, 30);
    sheet.lineTo(6, 30);
    sheet.closeSubpath();
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(QPointF(20, 2), QPointF(20, 8));
    p.drawLine(QPointF(20, 8), QPointF(26, 8));
    p.setPen(QPen(QColor(0x1e, 0x6f, 0xb8), 1.5));
    for (double y : {12.0, 16.0, 20.0, 24.0})
        p.drawLine(QPointF(10, y), QPointF(y < 20 ? 22 : 18, y));
}

// Each icon is drawn once per run: every preview window shows the same picture. It is let go
// with the application, before the pixmaps' platform is gone.
template <void (*Draw)(QPainter&)> QIcon keptIcon()
{
    static QIcon icon;
    if (icon.isNull()) {
        icon = drawnIcon(Draw);
        qAddPostRoutine([] { icon = QIcon(); });
    }
    return icon;
}

} // namespace

QIcon printerIcon()
{
    return keptIcon<drawPrinter>();
}

QIcon previewIcon()
{
    return keptIcon<drawPreview>();
}
