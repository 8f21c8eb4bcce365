#include "PageRecorder.h"
#include "PrinterAccess.h"
#include "ReportPage.h"
#include "ReportSource.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include "FastestRunReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// A full basket: 25 dishes whose names wrap onto two lines.
ReportSource fullBasket()
{
    ReportSource source;
    for (int i = 1; i <= 25; ++i)
        source.rows.append(
            {QStringLiteral("Салат из свежих овощей с зеленью и сметаной №") + QString::number(i),
             QStringLiteral("150/50"), 10.25 + i, 5.5 + i / 10.0, 20.125, 10.5, 204.0 + 7 * i});
    source.group = QStringLiteral("Мужчины Группа I (1,4), 18-29 лет (2450 ккал)");
    source.dailyNeed = 2450;
    return source;
}

const QDate kToday(2026, 12, 22);

// The page's texts with their fonts and places, drawn straight with QPainter: the floor has
// no basket, no formatting, no wrapping and no line arithmetic.
struct FloorText {
    QFont font;
    QPointF baseline;
    QString text;
};

std::vector<FloorText> floorTexts()
{
    const PagePicture page = drawReportPage(fullBasket(), kToday);
    std::vector<FloorText> out;
    for (const PrintedText& t : recordTexts(page)) {
        QFont font(t.family);
        font.setPointSizeF(t.pointSize);
        font.setBold(t.bold);
        const int ascent = QFontMetrics(font, &page).ascent();
        out.push_back({font, QPointF(t.x, t.top + ascent), t.text});
    }
    return out;
}

void drawFloor(QPainter& painter, const std::vector<FloorText>& texts)
{
    painter.setPen(Qt::black);
    const FloorText* previous = nullptr;
    for (const FloorText& t : texts) {
        if (!previous || previous->font != t.font)
            painter.setFont(t.font);
        painter.drawText(t.baseline, t.text);
        previous = &t;
    }
}

void drawPage(benchmark::State& state)
{
    const ReportSource basket = fullBasket();
    for (auto _ : state) {
        PagePicture page = drawReportPage(basket, kToday);
        benchmark::DoNotOptimize(page.size());
    }
}

void drawPageFloor(benchmark::State& state)
{
    const std::vector<FloorText> texts = floorTexts();
    for (auto _ : state) {
        PagePicture page;
        QPainter painter(&page);
        drawFloor(painter, texts);
        painter.end();
        benchmark::DoNotOptimize(page.size());
    }
}

void preparePdf(QPrinter& printer, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
}

void printPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    const PagePicture page = drawReportPage(fullBasket(), kToday);
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        preparePdf(printer, dir.filePath(QStringLiteral("report.pdf")));
        if (!printPageOn(printer, page, reportpage::title()))
            state.SkipWithError("the PDF could not be written");
    }
}

void printPdfFloor(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::vector<FloorText> texts = floorTexts();
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        preparePdf(printer, dir.filePath(QStringLiteral("floor.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&printer);
        painter.scale(printer.logicalDpiX() / 96.0, printer.logicalDpiY() / 96.0);
        drawFloor(painter, texts);
        if (!painter.end())
            state.SkipWithError("the PDF could not be written");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("page/25 dishes", drawPage)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("floor/page", drawPageFloor)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("pdf/25 dishes", printPdf)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/pdf", printPdfFloor)->Unit(benchmark::kMillisecond);
    FastestRunReporter reporter;
    if (!runBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\nReport against its floor, the same texts drawn straight:\n");
    reporter.printRatio("the page of 25 dishes", "page/25 dishes", "floor/page", 1.5);
    reporter.printRatio("the page of 25 dishes printed to a PDF", "pdf/25 dishes", "floor/pdf",
                        1.5);
    return 0;
}
