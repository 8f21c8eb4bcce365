#include "PageRecorder.h"
#include "PrinterAccess.h"
#include "ReportFixtures.h"
#include "ReportPage.h"

#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Word {
    double xMin = 0;
    double yMin = 0;
};

// The words of a PDF's first page with their boxes in points, as poppler reads them.
QMultiMap<QString, Word> pdfWords(const QString& pdftotext, const QString& path)
{
    QProcess reader;
    reader.start(pdftotext, {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    reader.waitForFinished(30000);
    const QString html = QString::fromUtf8(reader.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    QMultiMap<QString, Word> words;
    for (const QRegularExpressionMatch& m : word.globalMatch(html))
        words.insert(m.captured(3), {m.captured(1).toDouble(), m.captured(2).toDouble()});
    return words;
}

QString pdfPageSize(const QString& path)
{
    QProcess info;
    info.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {path});
    info.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Page size:")))
            return line;
    }
    return QString();
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageAtNaturalSizeOnA4FromThePrintableArea_data();
    void pageAtNaturalSizeOnA4FromThePrintableArea();
};

void TestPrinting::pageAtNaturalSizeOnA4FromThePrintableArea_data()
{
    QTest::addColumn<QMarginsF>("margins"); // millimetres; negative: the printer's own
    QTest::newRow("the printer's own margins") << QMarginsF(-1, -1, -1, -1);
    QTest::newRow("wide uneven margins") << QMarginsF(31, 47, 13, 19);
}

void TestPrinting::pageAtNaturalSizeOnA4FromThePrintableArea()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QSKIP("pdftotext and pdfinfo (poppler-utils) are not installed");

    QFETCH(QMarginsF, margins);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Whatever the printer was set to before, the page goes out on A4 in one copy.
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setCopyCount(3);
    if (margins.left() >= 0)
        QVERIFY(printer.setPageMargins(margins, QPageLayout::Millimeter));

    QVERIFY(printPageOn(printer, drawReportPage(reportOf({borsch()}), QDate(2026, 12, 22)),
                        reportpage::title()));
    QCOMPARE(printer.copyCount(), 1);
    QVERIFY2(pdfPageSize(path).contains(QStringLiteral("(A4)")), qPrintable(pdfPageSize(path)));

    // Page pixels are 1/96 inch, 0.75 pt, from the printable area's top-left corner.
    // The printable area as the printer was set up before the page went out.
    QRectF printable = printer.pageLayout().paintRectPoints();
    if (margins.left() >= 0)
        printable.moveTopLeft(QPointF(margins.left(), margins.top()) * 72 / 25.4);
    const QMultiMap<QString, Word> words = pdfWords(pdftotext, path);
    QVERIFY2(words.contains(QStringLiteral("Расчет")),
             qPrintable(QStringList(words.keys()).join(u' ')));
    const Word title = words.value(QStringLiteral("Расчет"));
    const Word date = words.value(QStringLiteral("Дата"));
    QVERIFY(qAbs(title.xMin - (printable.left() + 300 * 0.75)) < 0.5);
    QVERIFY(qAbs(title.yMin - (printable.top() + 70 * 0.75)) < 0.5);
    QVERIFY(qAbs(date.xMin - (printable.left() + 70 * 0.75)) < 0.5);
    QVERIFY(qAbs(date.yMin - (printable.top() + (70 + lineHeight(14)) * 0.75)) < 0.5);
}

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
