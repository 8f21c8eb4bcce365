#pragma once

#include "PagePicture.h"

#include <QList>
#include <QRectF>
#include <QString>

// The page's texts as a screen reader reads them: line by line from the top, each line's texts
// from the left, one space between texts of a line and a line break between lines.
struct PageReading {
    // One text of the page: where it starts in the reading text, and the box it is drawn in
    // (page pixels).
    struct Piece {
        int start = 0;
        QString text;
        QFont font;
        QPointF baseline;
    };
    QString text;
    QList<Piece> pieces;
};

PageReading readPage(const PagePicture& page);

// Makes the page view's accessible interface (the page's texts through the text interface)
// the one assistive technologies get; installed once, by the first page view.
void installPageViewAccessible();
