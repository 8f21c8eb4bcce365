#include "Composition.h"
#include "NormTable.h"
#include "PageRecorder.h"
#include "PageView.h"
#include "PreviewWindow.h"
#include "PrinterAccess.h"
#include "Prompter.h"
#include "ReportBasket.h"
#include "ReportPage.h"
#include "ReportSource.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTemporaryDir>

#include "FastestRunReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QString kSc = QStringLiteral("<Sc>");
const QString kStr = QStringLiteral("<Str>");

// The rows of one of the sample data's tables, header dropped.
QList<QStringList> sampleRows(const QString& file)
{
    QFile in(QStringLiteral(TAVREL_SAMPLE_DATA_DIR "/") + file);
    QList<QStringList> rows;
    if (!in.open(QIODevice::ReadOnly))
        return rows;
    in.readLine();
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (!line.isEmpty())
            rows.append(line.split(u'\t'));
    }
    return rows;
}

// What the calculation window holds when its report opens: a basket of 25 sample dishes, each
// added from the composition the server sends, at its own yield or at a typed weight, and the
// men's norm table with its first group chosen.
struct CalculationState {
    ReportBasket basket;
    norms::NormTable norms;
    QString kfa;
    QString age;
};

std::unique_ptr<CalculationState> fullCalculation()
{
    auto state = std::make_unique<CalculationState>();
    const QList<QStringList> dishes = sampleRows(QStringLiteral("dishes.tsv"));
    const QStringList typedWeights = {QString(), QStringLiteral("200"), QStringLiteral("120/30")};
    for (int i = 0; i < ReportBasket::kMaxDishes && !dishes.isEmpty(); ++i) {
        const QStringList& d = dishes[i % dishes.size()];
        // base, dish, yield, proteins, fats, carb1, carb2
        const QString composition =
            QStringList{d[3], d[4], d[5], d[6]}.join(kSc) + kStr + d[1] + kSc + d[2];
        const QString& typed = typedWeights[i % typedWeights.size()];
        state->basket.add(readComposition(composition), typed.isEmpty() ? d[2] : typed);
    }
    QStringList records;
    for (const QStringList& n : sampleRows(QStringLiteral("norms.tsv"))) {
        // gender, group, description, kfa, age, kcal
        if (n[0] == u"М")
            records.append(
                QStringList{QString::number(records.size() + 1), n[1], n[3], n[4], n[5]}.join(kSc));
    }
    state->norms = norms::readNormTable(records.join(kStr));
    if (!state->norms.isEmpty()) {
        state->kfa = state->norms.records.first().kfa;
        state->age = state->norms.records.first().age;
    }
    return state;
}

// What the preview is given: the basket's rows and the chosen group, read as the calculation
// window reads them when its report opens.
ReportSource reportSource(const CalculationState& state)
{
    ReportSource source;
    for (const BasketEntry& e : state.basket.entries())
        source.rows.append({e.name, e.yield, e.protein, e.fat, e.carbs38, e.carbs41, e.kcal});
    source.group = norms::groupText(state.norms, true, false, state.kfa, state.age).text;
    source.dailyNeed = norms::energyNeed(state.norms, state.kfa, state.age).kcal;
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

std::vector<FloorText> floorTexts(const PagePicture& page)
{
    std::vector<FloorText> out;
    for (const PrintedText& t : recordTexts(page)) {
        QFont font(t.family);
        font.setPointSizeF(t.pointSize);
        font.setBold(t.bold);
        const int ascent = PagePicture::metrics(font).ascent();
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

// The shared data of every case: the calculation as the window holds it, its page, and that
// page's texts recorded once for the floors.
struct Fixture {
    std::unique_ptr<CalculationState> calculation = fullCalculation();
    PagePicture page = drawReportPage(reportSource(*calculation), kToday);
    std::vector<FloorText> texts = floorTexts(page);
};

const Fixture& fixture()
{
    static const Fixture shared;
    return shared;
}

bool checkFixture(benchmark::State& state)
{
    if (fixture().texts.size() < 25 * 6) {
        state.SkipWithError("the sample data gave no full basket");
        return false;
    }
    return true;
}

// The page drawn from the report source the calculation window hands the preview.
void drawPage(benchmark::State& state)
{
    if (!checkFixture(state))
        return;
    const ReportSource source = reportSource(*fixture().calculation);
    for (auto _ : state) {
        PagePicture page = drawReportPage(source, kToday);
        benchmark::DoNotOptimize(page.texts().size());
    }
}

// What the window does before the page is drawn: the basket's rows and the group read out of it.
// It has no floor; it says how much of opening the preview is not drawing.
void readSource(benchmark::State& state)
{
    if (!checkFixture(state))
        return;
    const CalculationState& calculation = *fixture().calculation;
    for (auto _ : state) {
        ReportSource source = reportSource(calculation);
        benchmark::DoNotOptimize(source.rows.size());
    }
}

void drawPageFloor(benchmark::State& state)
{
    if (!checkFixture(state))
        return;
    const std::vector<FloorText>& texts = fixture().texts;
    for (auto _ : state) {
        // The page keeps its texts as values: the floor keeps the same texts, laid out by hand.
        PagePicture page;
        for (const FloorText& t : texts)
            page.addText(t.font, Qt::black, t.baseline, t.text);
        benchmark::DoNotOptimize(page.texts().size());
    }
}

// No printer at all, so a click on print writes the page as a PDF file into a folder of ours.
class NoPrinters final : public Spooler {
public:
    PrinterState learn(const ServiceDeadline&) override
    {
        return {PrinterState::Service::Answering, {}, {}};
    }
    SpoolerJob printOnDefault(const PrintablePage&, const QString&,
                              const ServiceDeadline& deadline) override
    {
        return {SpoolerJob::Outcome::NoDefault, {}, {}, 0, learn(deadline)};
    }
};

class PdfOnlyPrinters final : public PrinterAccess {
public:
    explicit PdfOnlyPrinters(const QString& folder)
        : PrinterAccess(std::make_unique<NoPrinters>(), folder)
    {
    }
};

// A widget that paints the floor's texts over white, as the page view paints the page.
class FloorPage final : public QWidget {
public:
    FloorPage(const std::vector<FloorText>& texts, QWidget* parent)
        : QWidget(parent)
        , m_texts(texts)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        drawFloor(painter, m_texts);
    }

private:
    const std::vector<FloorText>& m_texts;
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The preview window as the report opens it; each iteration repaints its page view, as an
// uncovered window does, with the scroll bars that lie above the page. With a first paint, the
// view is given its page again each time, so it paints it as a newly opened preview does.
void paintPreview(benchmark::State& state, bool firstPaint)
{
    if (!checkFixture(state))
        return;
    QTemporaryDir dir;
    PdfOnlyPrinters printers(dir.path());
    QtPrompter prompter;
    auto* preview = new PreviewWindow(reportSource(*fixture().calculation), prompter, printers);
    preview->show();
    settle();
    auto* view = preview->findChild<PageView*>();
    if (!view) {
        state.SkipWithError("the preview has no page view");
        delete preview;
        return;
    }
    const PagePicture page = view->page();
    for (auto _ : state) {
        if (firstPaint)
            view->setPage(page);
        view->repaint();
    }
    delete preview;
}

void repaintPreview(benchmark::State& state)
{
    paintPreview(state, false);
}

void paintOpenedPreview(benchmark::State& state)
{
    paintPreview(state, true);
}

// A bare Qt window showing what the preview shows: the floor's texts over white at the page's
// place in a dark viewport, with scroll bars of the same size, range and value lying above it.
// Repainting the page under the bars repaints them in both windows.
struct FloorPreview {
    QWidget window;
    QWidget viewport{&window};
    FloorPage page;
    QScrollBar vertical{Qt::Vertical, &viewport};
    QScrollBar horizontal{Qt::Horizontal, &viewport};

    FloorPreview(const std::vector<FloorText>& texts, const QWidget& preview)
        : page(texts, &viewport)
    {
        const auto* shownViewport = preview.findChild<QWidget*>(QStringLiteral("piBack"));
        const auto* shownPage = preview.findChild<PageView*>();
        const auto* shownVertical = preview.findChild<QScrollBar*>(QStringLiteral("VS"));
        const auto* shownHorizontal = preview.findChild<QScrollBar*>(QStringLiteral("HS"));
        window.resize(preview.size());
        if (!shownViewport || !shownPage || !shownVertical || !shownHorizontal)
            return;
        viewport.setGeometry(shownViewport->geometry());
        viewport.setAutoFillBackground(true);
        viewport.setPalette(shownViewport->palette());
        page.setGeometry(shownPage->geometry());
        for (auto [bar, shown] :
             {std::pair{&vertical, shownVertical}, std::pair{&horizontal, shownHorizontal}}) {
            bar->setGeometry(shown->geometry());
            bar->setRange(shown->minimum(), shown->maximum());
            bar->setPageStep(shown->pageStep());
            bar->setValue(shown->value());
        }
        window.show();
        settle();
    }
};

void paintPreviewFloor(benchmark::State& state)
{
    if (!checkFixture(state))
        return;
    QTemporaryDir dir;
    PdfOnlyPrinters printers(dir.path());
    QtPrompter prompter;
    PreviewWindow preview(reportSource(*fixture().calculation), prompter, printers);
    preview.setAttribute(Qt::WA_DeleteOnClose, false);
    preview.show();
    settle();
    FloorPreview floor(fixture().texts, preview);
    preview.hide();
    for (auto _ : state)
        floor.page.repaint();
}

void removePdfs(const QString& folder)
{
    QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files))
        dir.remove(file);
}

// A click on print without a printer: the page the preview holds written as a PDF file.
void printPdf(benchmark::State& state)
{
    if (!checkFixture(state))
        return;
    QTemporaryDir dir;
    PdfOnlyPrinters printers(dir.path());
    const PagePicture& page = fixture().page;
    for (auto _ : state) {
        const QString path = printers.uniquePdfPath(reportpage::title());
        if (!savePagePdf(page, path, reportpage::title()).isEmpty())
            state.SkipWithError("the PDF could not be written");
        state.PauseTiming();
        removePdfs(dir.path());
        state.ResumeTiming();
    }
}

// The floor's texts written by Qt's PDF writer at the printer's resolution on A4.
void printPdfFloor(benchmark::State& state)
{
    if (!checkFixture(state))
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("floor.pdf"));
    const std::vector<FloorText>& texts = fixture().texts;
    for (auto _ : state) {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(1200);
        QPainter painter(&writer);
        painter.scale(writer.resolution() / double(PagePicture::kDpi),
                      writer.resolution() / double(PagePicture::kDpi));
        drawFloor(painter, texts);
        if (!painter.end())
            state.SkipWithError("the PDF could not be written");
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}

struct Case {
    const char* what;
    const char* path;
    const char* floor;
    void (*pathRun)(benchmark::State&);
    void (*floorRun)(benchmark::State&); // none where the case shares another case's floor
    benchmark::TimeUnit unit;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Case cases[] = {
        {"the page of 25 dishes drawn", "page/25 dishes", "floor/page", drawPage, drawPageFloor,
         benchmark::kMicrosecond},
        {"the preview's page painted", "preview/25 dishes", "floor/preview", repaintPreview,
         paintPreviewFloor, benchmark::kMicrosecond},
        {"a new preview's first paint", "preview opened/25 dishes", "floor/preview",
         paintOpenedPreview, nullptr, benchmark::kMicrosecond},
        {"the page printed to a PDF file", "pdf/25 dishes", "floor/pdf", printPdf, printPdfFloor,
         benchmark::kMillisecond},
    };
    for (const Case& c : cases) {
        repeated(benchmark::RegisterBenchmark(c.path, c.pathRun)->Unit(c.unit));
        if (c.floorRun)
            repeated(benchmark::RegisterBenchmark(c.floor, c.floorRun)->Unit(c.unit));
    }
    repeated(benchmark::RegisterBenchmark("source/25 dishes", readSource)
                 ->Unit(benchmark::kMicrosecond));
    FastestRunReporter reporter;
    if (!runBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\nThe report of 25 dishes against its floor, the same texts drawn straight:\n");
    for (const Case& c : cases)
        reporter.printRatio(c.what, c.path, c.floor, 1.3);
    return 0;
}
