/*
 * Records texts with their font, colour and baseline in page pixels, then replays them on a
 * painter, scaling positions to the device's dpi. Painting follows the order of adding, so later
 * texts lie over earlier ones. Font metrics come from a device that reports the page's dpi, which
 * puts measured widths in the same unit as the stored positions.
 */
#include "PagePicture.h"

#include <QPaintDevice>
#include <QPainter>

namespace {

// Measures fonts as the page does: 96 dots per inch, whatever the screen.
class PageMetricsDevice final : public QPaintDevice {
public:
    // No engine means nothing can be painted here; the device only answers metric queries.
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return PrintablePage::kDpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }
};

// A font that shares no private data (and so no cached font engine) with the one given.
QFont freshFont(const QFont& font)
{
    // Copying a QFont shares its data by reference count, so the font is rebuilt from its text
    // description instead.
    QFont fresh;
    fresh.fromString(font.toString());
    return fresh;
}

const QPaintDevice* pageDevice()
{
    static const PageMetricsDevice device;
    return &device;
}

} // namespace

void PagePicture::addText(const QFont& font, const QColor& ink, const QPointF& baseline,
                          const QString& text)
{
    m_texts.append({font, ink, baseline, text});
}

void PagePicture::paint(QPainter& painter) const
{
    const QPaintDevice* device = painter.device();
    // At 600 dpi the factor is 600 / 96 = 6.25, so a baseline at x 96 lands at 600, one inch in.
    const double sx = device ? device->logicalDpiX() / double(kDpi) : 1;
    const double sy = device ? device->logicalDpiY() / double(kDpi) : 1;
    painter.save();
    // A null clip means no limit; otherwise it narrows a clip the painter already has, such as
    // PageView's exposed rectangle.
    if (!m_clip.isNull())
        painter.setClipRect(
            QRectF(m_clip.x() * sx, m_clip.y() * sy, m_clip.width() * sx, m_clip.height() * sy),
            Qt::IntersectClip);
    const Text* previous = nullptr;
    for (const Text& t : m_texts) {
        if (!previous || previous->font != t.font)
            painter.setFont(t.font);
        if (!previous || previous->ink != t.ink)
            painter.setPen(t.ink);
        painter.drawText(QPointF(t.baseline.x() * sx, t.baseline.y() * sy), t.text);
        previous = &t;
    }
    painter.restore();
}

std::shared_ptr<const PrintablePage> PagePicture::detachedCopy() const
{
    auto copy = std::make_shared<PagePicture>();
    copy->m_clip = m_clip;
    copy->m_texts.reserve(m_texts.size());
    const Text* previous = nullptr;
    for (const Text& t : m_texts) {
        // Neighbouring texts in one font share one fresh copy of it.
        const QFont font =
            previous && previous->font == t.font ? copy->m_texts.last().font : freshFont(t.font);
        // Building the string from its characters copies them, where a plain QString copy would
        // share the buffer.
        copy->m_texts.append({font, t.ink, t.baseline, QString(t.text.constData(), t.text.size())});
        previous = &t;
    }
    return copy;
}

QFontMetrics PagePicture::metrics(const QFont& font)
{
    return QFontMetrics(font, pageDevice());
}

QFontMetricsF PagePicture::exactMetrics(const QFont& font)
{
    return QFontMetricsF(font, pageDevice());
}
