#pragma once

#include <QRect>

class QWidget;

// Window geometry is designed in twips (1/1440 inch): 15 twips per pixel at 96 dpi, scaled by
// the screen's real dpi.
namespace twips {

double perPixelX(const QWidget* w = nullptr);
double perPixelY(const QWidget* w = nullptr);
int toPixelsX(double twips, const QWidget* w = nullptr);
int toPixelsY(double twips, const QWidget* w = nullptr);
double fromPixelsX(int pixels, const QWidget* w = nullptr);
double fromPixelsY(int pixels, const QWidget* w = nullptr);
QRect toPixels(double left, double top, double width, double height, const QWidget* w = nullptr);
// Places a control at its designed place and size.
void place(QWidget* control, double left, double top, double width, double height);

} // namespace twips
