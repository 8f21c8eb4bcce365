/*
 * Converts twips to pixels and back through one ratio per axis, 1440 over the logical dpi of the
 * widget's screen, so 1440 / 96 = 15 twips per pixel.
 */
#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

const QScreen* screenOf(const QWidget* w)
{
    if (w && w->screen())
        return w->screen();
    // With no screen at all this is null, and the dpi functions then assume 96.
    return QGuiApplication::primaryScreen();
}

double dpiX(const QWidget* w)
{
    const QScreen* s = screenOf(w);
    return s ? s->logicalDotsPerInchX() : 96.0;
}

double dpiY(const QWidget* w)
{
    const QScreen* s = screenOf(w);
    return s ? s->logicalDotsPerInchY() : 96.0;
}

} // namespace

namespace twips {

double perPixelX(const QWidget* w)
{
    return 1440.0 / dpiX(w);
}
double perPixelY(const QWidget* w)
{
    return 1440.0 / dpiY(w);
}
int toPixelsX(double t, const QWidget* w)
{
    return int(std::lround(t / perPixelX(w)));
}
int toPixelsY(double t, const QWidget* w)
{
    return int(std::lround(t / perPixelY(w)));
}
double fromPixelsX(int p, const QWidget* w)
{
    return p * perPixelX(w);
}
double fromPixelsY(int p, const QWidget* w)
{
    return p * perPixelY(w);
}

QRect toPixels(double left, double top, double width, double height, const QWidget* w)
{
    // Each number is rounded alone: at 96 dpi, left 22 and width 22 both give 1 pixel, though
    // their sum, 44, gives 3.
    return QRect(toPixelsX(left, w), toPixelsY(top, w), toPixelsX(width, w), toPixelsY(height, w));
}

void place(QWidget* control, double left, double top, double width, double height)
{
    control->setGeometry(toPixels(left, top, width, height, control));
}

} // namespace twips
