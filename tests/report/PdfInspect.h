#pragma once

#include <QList>
#include <QMultiMap>
#include <QRectF>
#include <QString>

// What poppler and ghostscript read from a PDF file: the tools a user's viewer stands for.
namespace pdfinspect {

// Whether pdftotext, pdfinfo, pdffonts and gs are installed.
bool toolsInstalled();

struct Word {
    double xMin = 0;
    double yMin = 0;
};
// The words of the first page with their boxes' corners in points from the sheet's top left.
QMultiMap<QString, Word> words(const QString& path);
// pdfinfo's "Page size:" line, and its page count.
QString pageSize(const QString& path);
int pageCount(const QString& path);
// The fonts pdffonts lists, each with whether it is embedded.
QMap<QString, bool> fontsEmbedded(const QString& path);
// The distinct font sizes (points, two decimals) of the texts drawn, as ghostscript reads them.
QList<double> fontSizes(const QString& path);

// The box around all ink on the first page of a PDF or PostScript file, in points from the
// sheet's bottom left, as ghostscript draws it.
QRectF inkBox(const QString& path);

} // namespace pdfinspect
