/*
 * Replays a page through a QPainter that puts no ink anywhere and keeps a list of the texts
 * instead. The painter takes its engine from the device, whose fixed metrics stand for the page's
 * natural size, and the engine turns each text item into device coordinates and joins the pieces
 * of one text. The list is read once the painter has ended.
 */
#include "PageRecorder.h"

#include "PagePicture.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

using namespace Qt::StringLiterals;

namespace {

class RecordingEngine final : public QPaintEngine {
public:
    // Claiming every feature keeps QPainter from emulating transforms and the like itself, so
    // texts arrive here as text items.
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return User; }

    void drawTextItem(const QPointF& baseline, const QTextItem& item) override
    {
        const QFont font = item.font();
        const QTransform toDevice = painter()->combinedTransform();
        // Qt passes the baseline in logical coordinates; the ascent is taken off before mapping,
        // so the top comes out in device pixels under any scaling.
        const QPointF topLeft =
            toDevice.map(baseline - QPointF(0, QFontMetricsF(font, paintDevice()).ascent()));
        const double end = toDevice.map(baseline + QPointF(item.width(), 0)).x();
        // One drawn text reaches the engine in pieces, one per script ("Группа I"): a piece
        // that starts where the last one ended, on its line and in its font, continues it.
        if (!texts.isEmpty()) {
            PrintedText& last = texts.last();
            // The x positions are sums of rounded advances, hence the tolerance, while pieces of
            // one line share the very same top. A piece at 10 with width 50 followed by one at 60
            // with width 5 becomes one text at 10 with width 55.
            if (qAbs(topLeft.x() - m_lastEnd) < 0.01 && last.top == topLeft.y() &&
                last.family == font.family() && last.pointSize == font.pointSizeF() &&
                last.bold == font.bold()) {
                last.text += item.text();
                last.width = end - last.x;
                m_lastEnd = end;
                return;
            }
        }
        texts.append({item.text(), font.family(), font.pointSizeF(), font.bold(), topLeft.x(),
                      topLeft.y(), end - topLeft.x(),
                      double(QFontMetrics(font, paintDevice()).height())});
        m_lastEnd = end;
    }

    QList<PrintedText> texts;

private:
    double m_lastEnd = 0;
};

// A 96-dpi device of the page's size whose engine only records.
class RecordingDevice final : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            // At 96 dpi 774 x 1127 pixels are 204.8 x 298.2 mm, which the millimetre metrics give
            // rounded.
            return 774;
        case PdmHeight:
            return 1127;
        case PdmWidthMM:
            return 205;
        case PdmHeightMM:
            return 298;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return PagePicture::kDpi;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt reads this metric as a fixed-point number, so the scale factor itself means a
            // ratio of 1.
            return int(devicePixelRatioFScale());
        }
        return 0;
    }
};

} // namespace

QList<PrintedText> recordTexts(const PagePicture& page)
{
    RecordingDevice device;
    QPainter painter(&device);
    page.paint(painter);
    painter.end();
    return device.engine.texts;
}

int lineHeight(int pointSize, bool bold)
{
    QFont font(u"Times New Roman"_s);
    font.setPointSize(pointSize);
    font.setBold(bold);
    return PagePicture::metrics(font).height();
}
