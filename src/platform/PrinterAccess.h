#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPicture>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;

// A page recorded once in pixels of a 96-dpi page, whatever the screen's resolution, and
// replayed at its natural size on any device: the screen, a printer or a PDF file. The text
// stays text, so a PDF of the page can be searched and copied from.
//
// A page drawn through clipTo() and drawText() also keeps its texts as plain values: replaying
// the picture lays out and shapes every text again, while drawing the kept texts straight on a
// screen image paints the same pixels for a fraction of the cost.
class PagePicture : public QPicture {
public:
    static constexpr int kDpi = 96;

    // One text as it was drawn: the painter's font on the page and pen colour, and the
    // baseline's start.
    struct Text {
        QFont font;
        QColor ink;
        QPointF baseline;
        QString text;
    };

    // Replays the page with its top-left corner at the painter's origin, one page pixel being
    // 1/96 inch on the painter's device.
    void playAtNaturalSize(QPainter& painter) const;

    // Draws with a painter open on this page and keeps what was drawn.
    void clipTo(QPainter& painter, const QRect& rect);
    void drawText(QPainter& painter, const QPointF& baseline, const QString& text);

    // Draws the kept texts straight with their top-left corner at the painter's origin, one page
    // pixel being one pixel of the painter's device: on a 96-dpi image this paints what
    // playAtNaturalSize() does.
    void drawTextsStraight(QPainter& painter) const;

    // The kept texts in the order they were drawn, and the clip they were drawn in (null: none).
    const QList<Text>& texts() const { return m_texts; }
    QRect clip() const { return m_clip; }

protected:
    // Recording sees a 96-dpi device, so font sizes and line heights do not depend on the
    // screen the program runs on.
    int metric(PaintDeviceMetric metric) const override;

private:
    QRect m_clip;
    QList<Text> m_texts;
};

// Where a click on print sends the page.
enum class PrinterSetup {
    Default,    // a default printer: the page goes to it
    NoDefault,  // printers installed, none of them the default: the page goes to a PDF file
    NoPrinters, // no printer installed: the page goes to a PDF file
};

struct PrintResult {
    enum class Kind {
        Printed,       // handed to the printer named by target
        PrinterFailed, // the printer named by target could not take the page
        SavedAsPdf,    // no default printer: written to the PDF file at target
        PdfFailed,     // no default printer, and the PDF file at target could not be written
    };
    Kind kind = Kind::PrinterFailed;
    QString target;
    PrinterSetup setup = PrinterSetup::Default; // why a PDF was written instead
};

// The system's printers: the default printer, the installed printers in the system's order, and
// printing one page on the default printer. The program never selects another printer.
class PrinterAccess {
public:
    // pdfFolder: where a page goes as a PDF file when there is no default printer; empty means
    // the user's documents folder.
    explicit PrinterAccess(QString pdfFolder = QString());
    virtual ~PrinterAccess() = default;

    // Empty when there is no default printer.
    virtual QString defaultPrinterName() const;
    virtual QStringList printerNames() const;
    PrinterSetup setup() const;

    // One copy of the page on A4 at high quality, no dialogue, at its natural size from the
    // top-left corner of the printable area. Without a default printer the same page is written
    // as a PDF file named after the document, the date and the time, so the click is not lost.
    PrintResult printPage(const PagePicture& page, const QString& documentName);

    QString pdfFolder() const;

protected:
    virtual bool printOnPrinter(const QString& printerName, const PagePicture& page,
                                const QString& documentName);

private:
    QString uniquePdfPath(const QString& documentName) const;

    QString m_pdfFolder;
};

// Sets the printer to A4 and one copy and prints the page on it as one document. High quality is
// the printer's mode: make it with QPrinter::HighResolution. False when it could not be opened.
bool printPageOn(QPrinter& printer, const PagePicture& page, const QString& documentName);
