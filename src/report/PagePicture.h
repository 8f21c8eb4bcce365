#pragma once

#include "Spooler.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>

#include <memory>

// The report's page: texts placed in pixels of a 96-dpi page, whatever the screen's resolution,
// kept as plain values and drawn by one function on every device (the screen, a printer, a PDF
// file), so whatever the page holds reaches all of them alike. Fonts keep their point sizes on
// every device; only the places scale, by the device's dots per inch over the page's. The text
// stays text, so a PDF of the page can be searched and copied from.
class PagePicture final : public PrintablePage {
public:
    // One text as it was drawn: its font (with its point size), its colour, its baseline's start.
    struct Text {
        QFont font;
        QColor ink;
        QPointF baseline;
        QString text;
    };

    // Nothing is drawn outside rect (page pixels).
    void setClip(const QRect& rect) { m_clip = rect; }
    void addText(const QFont& font, const QColor& ink, const QPointF& baseline,
                 const QString& text);

    const QList<Text>& texts() const { return m_texts; }
    const QRect& clip() const { return m_clip; }

    void paint(QPainter& painter) const override;
    std::shared_ptr<const PrintablePage> detachedCopy() const override;

    // The font's metrics on the page, in page pixels.
    static QFontMetrics metrics(const QFont& font);
    static QFontMetricsF exactMetrics(const QFont& font);

private:
    QRect m_clip;
    QList<Text> m_texts;
};
