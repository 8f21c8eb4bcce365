#include "PrinterAccess.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

void PagePicture::playAtNaturalSize(QPainter& painter) const
{
    // Replaying scales by the device's dpi over the default dpi (the dpi a plain QPicture
    // reports); scaling first by the default dpi over ours makes one page pixel 1/96 inch.
    const QPicture plain;
    painter.save();
    painter.scale(double(plain.logicalDpiX()) / kDpi, double(plain.logicalDpiY()) / kDpi);
    painter.drawPicture(0, 0, *this);
    painter.restore();
}

void PagePicture::clipTo(QPainter& painter, const QRect& rect)
{
    painter.setClipRect(rect);
    m_clip = rect;
}

void PagePicture::drawText(QPainter& painter, const QPointF& baseline, const QString& text)
{
    painter.drawText(baseline, text);
    m_texts.append({painter.font(), painter.pen().color(), baseline, text});
}

void PagePicture::drawTextsStraight(QPainter& painter) const
{
    painter.save();
    if (!m_clip.isNull())
        painter.setClipRect(m_clip, Qt::IntersectClip);
    const Text* previous = nullptr;
    for (const Text& t : m_texts) {
        if (!previous || previous->font != t.font)
            painter.setFont(t.font);
        if (!previous || previous->ink != t.ink)
            painter.setPen(t.ink);
        painter.drawText(t.baseline, t.text);
        previous = &t;
    }
    painter.restore();
}

int PagePicture::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return kDpi;
    default:
        return QPicture::metric(metric);
    }
}

bool printPageOn(QPrinter& printer, const PagePicture& page, const QString& documentName)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setCopyCount(1);
    printer.setDocName(documentName);
    printer.setFullPage(false); // the painter's origin is the printable area's top-left corner
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    page.playAtNaturalSize(painter);
    return painter.end();
}

PrinterAccess::PrinterAccess(QString pdfFolder)
    : m_pdfFolder(std::move(pdfFolder))
{
}

QString PrinterAccess::defaultPrinterName() const
{
    return QPrinterInfo::defaultPrinterName();
}

QStringList PrinterAccess::printerNames() const
{
    return QPrinterInfo::availablePrinterNames();
}

PrinterSetup PrinterAccess::setup() const
{
    if (!defaultPrinterName().isEmpty())
        return PrinterSetup::Default;
    return printerNames().isEmpty() ? PrinterSetup::NoPrinters : PrinterSetup::NoDefault;
}

QString PrinterAccess::pdfFolder() const
{
    if (!m_pdfFolder.isEmpty())
        return m_pdfFolder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

PrintResult PrinterAccess::printPage(const PagePicture& page, const QString& documentName)
{
    const QString printer = defaultPrinterName();
    if (!printer.isEmpty()) {
        const bool ok = printOnPrinter(printer, page, documentName);
        return {ok ? PrintResult::Kind::Printed : PrintResult::Kind::PrinterFailed, printer,
                PrinterSetup::Default};
    }
    const QString path = uniquePdfPath(documentName);
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    const bool ok = QDir().mkpath(QFileInfo(path).absolutePath()) &&
                    printPageOn(pdf, page, documentName) && QFileInfo::exists(path);
    return {ok ? PrintResult::Kind::SavedAsPdf : PrintResult::Kind::PdfFailed, path, setup()};
}

bool PrinterAccess::printOnPrinter(const QString& printerName, const PagePicture& page,
                                   const QString& documentName)
{
    QPrinter printer(QPrinterInfo::printerInfo(printerName), QPrinter::HighResolution);
    return printPageOn(printer, page, documentName);
}

QString PrinterAccess::uniquePdfPath(const QString& documentName) const
{
    // Two clicks within one second must not overwrite the first page.
    const QDir folder(pdfFolder());
    const QString stem =
        documentName + u' ' +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString path = folder.filePath(stem + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(stem + QStringLiteral(" (%1).pdf").arg(n));
    return path;
}
