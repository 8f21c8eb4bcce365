#include "Spooler.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

bool writePagePdf(const PrintablePage& page, QIODevice& device, const QString& documentName,
                  const QMarginsF& margins)
{
    // QPdfWriter needs no print service: it only writes to the device.
    QPdfWriter writer(&device);
    writer.setTitle(documentName);
    writer.setCreator(QStringLiteral("Tavrel"));
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins, QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    page.paint(painter);
    return painter.end();
}

QByteArray makePagePdf(const PrintablePage& page, const QString& documentName)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    if (!writePagePdf(page, buffer, documentName))
        return QByteArray();
    return pdf;
}

QString writePdfFile(const QByteArray& pdf, const QString& path)
{
    // The page was made in memory first: the file then takes one write whose every byte is
    // counted, so a full disk cannot pass for a saved page.
    if (pdf.isEmpty())
        return QStringLiteral("не удалось подготовить страницу");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(pdf) != pdf.size() || !file.flush()) {
        QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    // The close is checked too; a failed file never replaces the target.
    if (!file.commit())
        return file.errorString();
    return QString();
}

QString savePagePdf(const PrintablePage& page, const QString& path, const QString& documentName)
{
    return writePdfFile(makePagePdf(page, documentName), path);
}
