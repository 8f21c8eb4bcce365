#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class PagePicture;

// One text as a page replays it: its top-left corner in page pixels and the font it is drawn in.
struct PrintedText {
    QString text;
    QString family;
    double pointSize = 0;
    bool bold = false;
    double x = 0;
    double top = 0;
    double width = 0;  // its advance
    double height = 0; // one line of its font, the page's line advance

    QRectF rect() const { return QRectF(x, top, width, height); }
};

// Replays a page at its natural size onto a 96-dpi recording device and lists its texts in the
// order they are drawn.
QList<PrintedText> recordTexts(const PagePicture& page);

// The line height of the report's font on a 96-dpi page.
int lineHeight(int pointSize, bool bold = false);
