#pragma once

#include <QScrollBar>

// A scroll bar that, at rest, paints itself through clips of its own. Painted unclipped, Qt 6's
// raster engine hands the style's lines and gradients to its thread pool in batches of spans and
// waits for the pool each time: for a long bar, waking those threads costs far more than the
// fills, and the preview's bars took most of its first paint. Through a clip of the bar's own a
// short bar is filled on this thread; a tall one is drawn in strips of a few rows, each in an
// image of its own and laid over the bar. The drawing is QScrollBar's, so the pixels are its.
class StripScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    // Device rows of one strip: fills this short stay on this thread.
    static constexpr int kStripRows = 64;

    StripScrollBar(Qt::Orientation orientation, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintStrips(QPainter& painter, const QStyleOptionSlider& option, const QRect& area,
                     int ratio);
};
