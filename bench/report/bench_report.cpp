// The report's paths as a user's click takes them, in the program main() builds (connected to a
// peer on 127.0.0.1, its calculation window holding 25 dishes and the men's norms), each beside
// a floor in plain Qt measured in turns with it:
//  - a click on "Печать" to the preview's first paint done and the event loop idle, against a
//    window of the preview's size that draws the page's texts with QPainter, shown and painted;
//  - a click on the preview's print button where the print service answers and has no printer
//    (a private cupsd of the tests' spooler script, its queues taken away), to the PDF file
//    written and its notice, against QPdfWriter writing the same texts on A4 at the printer
//    resolution.

#include "BenchScene.h"
#include "Interleaved.h"
#include "PageRecorder.h"
#include "PageView.h"
#include "PreviewWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <memory>

namespace {

double elapsedMs(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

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

// The page's texts with their fonts and places, drawn straight with QPainter: the floor has no
// basket, no formatting, no wrapping and no line arithmetic.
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

// The floor's window: the texts over white, painted when shown.
class FloorWindow final : public QWidget {
public:
    explicit FloorWindow(const std::vector<FloorText>& texts)
        : m_texts(texts)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        drawFloor(painter, m_texts);
        ++paints;
    }

private:
    const std::vector<FloorText>& m_texts;
};

// Counts the paints of every page view, whichever window it is in.
class PageViewPaints : public QObject {
public:
    PageViewPaints() { QCoreApplication::instance()->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<PageView*>(watched))
            ++paints;
        return false;
    }
};

PreviewWindow* openPreview()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* preview = qobject_cast<PreviewWindow*>(w); preview && preview->isVisible())
            return preview;
    }
    return nullptr;
}

// The program with 25 sample dishes in its basket and the men's norms chosen.
struct Scenes {
    RealScene real{10};
    PageViewPaints pageViewPaints;
    std::vector<FloorText> texts; // the preview's page, recorded once
    QSize previewSize;
    QString failure;

    Scenes()
    {
        if (!real.failure.isEmpty()) {
            failure = real.failure;
            return;
        }
        QStringList norms;
        for (const QStringList& n : sampleRows(QStringLiteral("norms.tsv"))) {
            // gender, group, description, kfa, age, kcal
            if (n[0] == u"М")
                norms.append(
                    QStringList{QString::number(norms.size() + 1), n[1], n[3], n[4], n[5]}.join(
                        kSc));
        }
        real.dispatch(QStringLiteral("$Man_Norm=") + norms.join(kStr));
        const QList<QStringList> dishes = sampleRows(QStringLiteral("dishes.tsv"));
        auto* add = real.window().findChild<QPushButton*>(QStringLiteral("cAdd"));
        for (int i = 0; i < 25 && add && !dishes.isEmpty(); ++i) {
            const QStringList& d = dishes[i % dishes.size()];
            // base, dish, yield, proteins, fats, carb1, carb2
            real.dispatch(QStringLiteral("$HSDishes=") +
                          QStringList{d[3], d[4], d[5], d[6]}.join(kSc) + kStr + d[1] + kSc + d[2]);
            add->click();
        }
        settle();
        if (add == nullptr || !add->text().contains(u"25") || real.prompter.boxes != 0) {
            failure = QStringLiteral("the basket did not fill");
            return;
        }
        // One preview opened and closed: its size and its page's texts for the floors.
        if (!clickPrint()) {
            failure = QStringLiteral("no preview opened");
            return;
        }
        PreviewWindow* preview = openPreview();
        previewSize = preview->size();
        texts = floorTexts(preview->findChild<PageView*>()->page());
        closePreview();
    }

    bool clickPrint()
    {
        auto* print = real.window().findChild<QPushButton*>(QStringLiteral("cPrint"));
        const int before = pageViewPaints.paints;
        QTest::mouseClick(print, Qt::LeftButton);
        return spinUntil([&] { return pageViewPaints.paints > before; }) && openPreview();
    }

    static void closePreview()
    {
        if (PreviewWindow* preview = openPreview())
            preview->close();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
};

std::unique_ptr<Scenes> theScenes;

Scenes& scenes()
{
    if (!theScenes)
        theScenes = std::make_unique<Scenes>();
    return *theScenes;
}

double clickToFirstPaint()
{
    Scenes& s = scenes();
    s.closePreview();
    QElapsedTimer clock;
    clock.start();
    if (!s.clickPrint())
        return -1;
    settle();
    const double ms = elapsedMs(clock);
    // Closed before the floor's round, which would otherwise pay for the preview's repaint when
    // the floor's window takes the activation from it.
    s.closePreview();
    return ms;
}

double floorFirstPaint()
{
    Scenes& s = scenes();
    QElapsedTimer clock;
    clock.start();
    auto window = std::make_unique<FloorWindow>(s.texts);
    window->resize(s.previewSize);
    window->show();
    if (!spinUntil([&] { return window->paints > 0; }))
        return -1;
    settle();
    const double ms = elapsedMs(clock);
    window.reset();
    settle();
    return ms;
}

void removePdfs(const QString& folder)
{
    QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.pdf")}, QDir::Files))
        dir.remove(file);
}

// A click on the open preview's print button with no printer: to the PDF file and its notice.
double clickToPdf()
{
    Scenes& s = scenes();
    if (!openPreview() && !s.clickPrint())
        return -1;
    settle();
    const QString folder = s.real.dir.path();
    removePdfs(folder);
    auto* print = openPreview()->findChild<QToolButton*>(QStringLiteral("cmdPrint"));
    const int boxes = s.real.prompter.boxes;
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(print, Qt::LeftButton);
    const bool written = spinUntil([&] {
        return s.real.prompter.boxes > boxes &&
               !QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty();
    });
    settle();
    const double ms = elapsedMs(clock);
    return written ? ms : -1;
}

// The same texts written by Qt's PDF writer at the printer's resolution on A4.
double floorPdf()
{
    Scenes& s = scenes();
    const QString path = QDir(s.real.dir.path()).filePath(QStringLiteral("floor.pdf"));
    QElapsedTimer clock;
    clock.start();
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(1200);
        QPainter painter(&writer);
        painter.scale(writer.resolution() / 96.0, writer.resolution() / 96.0);
        drawFloor(painter, s.texts);
        if (!painter.end())
            return -1;
    }
    const double ms = elapsedMs(clock);
    QFile::remove(path);
    return ms;
}

// A print service that answers and has no printer: a private cupsd of the tests' spooler script,
// its queues taken away. The machine's own print service is never asked.
class AnsweringSpooler {
public:
    AnsweringSpooler()
    {
        if (!m_dir.isValid() || !QFile::exists(QString::fromLocal8Bit(kSpoolerScript)))
            return;
        const QByteArray dir = m_dir.path().toLocal8Bit();
        const QByteArray env = "CUPS_SERVER='" + dir + "/cups.sock' CUPS_SERVERROOT='" + dir + "' ";
        const QByteArray start = "'" + QByteArray(kSpoolerScript) + "' start '" + dir +
                                 "' >/dev/null && " + env + "lpadmin -x pdf && " + env +
                                 "lpadmin -x laser";
        m_running = std::system(start.constData()) == 0;
        if (m_running) {
            qputenv("CUPS_SERVER", dir + "/cups.sock");
            qputenv("CUPS_SERVERROOT", dir);
        }
    }
    ~AnsweringSpooler()
    {
        const QByteArray stop =
            "'" + QByteArray(kSpoolerScript) + "' stop '" + m_dir.path().toLocal8Bit() + "'";
        if (m_running)
            std::system(stop.constData());
    }
    bool running() const { return m_running; }

private:
    static constexpr const char* kSpoolerScript = TAVREL_SOURCE_DIR "/scripts/print-spooler.sh";
    QTemporaryDir m_dir;
    bool m_running = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const AnsweringSpooler spooler;
    QApplication app(argc, argv);
    using interleaved::Case;
    using interleaved::Round;
    const auto ready = [] { return scenes().failure.isEmpty(); };

    interleaved::add(
        "report/click-to-first-paint",
        Case{"click on Печать, 25 dishes -> preview's first paint done", "ms", 1.3, 0, {}, {}, {}},
        21, [ready] { return ready() ? Round(clickToFirstPaint) : interleaved::failing(); },
        [] { return Round(floorFirstPaint); });
    interleaved::add(
        "report/no-printer-pdf",
        Case{spooler.running() ? "print click, cupsd with no printer -> the PDF written"
                               : "print click, no print service -> the PDF written",
             "ms",
             1.3,
             0,
             {},
             {},
             {}},
        21, [ready] { return ready() ? Round(clickToPdf) : interleaved::failing(); },
        [] { return Round(floorPdf); });

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (theScenes && !theScenes->failure.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(theScenes->failure));
    interleaved::printTable("The report against its floors");
    theScenes.reset();
    return 0;
}
