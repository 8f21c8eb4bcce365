#include "PageRecorder.h"
#include "PdfInspect.h"
#include "PrinterAccess.h"
#include "ReportFixtures.h"
#include "ReportPage.h"
#include "Spooler.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

// The page as a PDF file, the form it takes without a printer and on its way to one.
class TestPrinting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pdfHoldsThePageAtItsPlacesAndSizes_data();
    void pdfHoldsThePageAtItsPlacesAndSizes();
    void fullDiskLeavesNoFile();
    void fileIsDrawnWhileTheServiceIsAsked();
};

void TestPrinting::pdfHoldsThePageAtItsPlacesAndSizes_data()
{
    QTest::addColumn<QMarginsF>("margins"); // points: the printable area's edges
    QTest::newRow("the whole sheet") << QMarginsF();
    QTest::newRow("wide uneven margins") << QMarginsF(31, 47, 13, 19);
}

void TestPrinting::pdfHoldsThePageAtItsPlacesAndSizes()
{
    if (!pdfinspect::toolsInstalled())
        QSKIP("poppler-utils and ghostscript are not installed");
    QFETCH(QMarginsF, margins);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"page.pdf"_s);
    const PagePicture page = drawReportPage(reportOf({borsch()}), QDate(2026, 12, 22));
    if (margins.isNull()) {
        QCOMPARE(savePagePdf(page, path, reportpage::title()), QString());
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(writePagePdf(page, file, reportpage::title(), margins));
    }

    QCOMPARE(pdfinspect::pageCount(path), 1);
    QVERIFY2(pdfinspect::pageSize(path).contains(u"(A4)"_s),
             qPrintable(pdfinspect::pageSize(path)));
    // Page pixels are 1/96 inch, 0.75 pt, from the printable area's top-left corner.
    const QMultiMap<QString, pdfinspect::Word> words = pdfinspect::words(path);
    QVERIFY2(words.contains(u"Расчет"_s), qPrintable(QStringList(words.keys()).join(u' ')));
    const pdfinspect::Word title = words.value(u"Расчет"_s);
    const pdfinspect::Word date = words.value(u"Дата"_s);
    QVERIFY2(qAbs(title.xMin - (margins.left() + 300 * 0.75)) < 0.5,
             qPrintable(QString::number(title.xMin)));
    QVERIFY(qAbs(title.yMin - (margins.top() + 70 * 0.75)) < 0.5);
    QVERIFY(qAbs(date.xMin - (margins.left() + 70 * 0.75)) < 0.5);
    QVERIFY(qAbs(date.yMin - (margins.top() + (70 + lineHeight(14)) * 0.75)) < 0.5);
    // The page's own sizes, not whole pixels of a screen (9.75, 13.5, 7.5 pt).
    const QList<double> sizes = pdfinspect::fontSizes(path);
    QStringList shown;
    for (const double size : sizes)
        shown.append(QString::number(size));
    // Whole pixels would give 7.5, 9.75 and 13.5 pt; reading sizes back is exact to 0.05 pt.
    const QList<double> expected{8, 10, 14};
    QCOMPARE(sizes.size(), expected.size());
    for (qsizetype i = 0; i < sizes.size(); ++i)
        QVERIFY2(qAbs(sizes[i] - expected[i]) < 0.05, qPrintable(shown.join(u' ')));
    const QMap<QString, bool> fonts = pdfinspect::fontsEmbedded(path);
    QVERIFY(!fonts.isEmpty());
    for (auto font = fonts.cbegin(); font != fonts.cend(); ++font)
        QVERIFY2(font.value(), qPrintable(font.key()));
}

void TestPrinting::fullDiskLeavesNoFile()
{
    // A disk that fills up after 4 KiB: every write beyond fails, as on a full documents folder.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.pdf"_s);
    const PagePicture page = drawReportPage(reportOf({borsch(), borsch()}), QDate(2026, 12, 22));
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString error = savePagePdf(page, path, reportpage::title());
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    QVERIFY2(!error.isEmpty(), qPrintable(QString::number(QFileInfo(path).size())));
    // Neither the file nor a piece of it is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // With room again, the same page is written whole.
    QCOMPARE(savePagePdf(page, path, reportpage::title()), QString());
    QVERIFY(QFileInfo(path).size() > 4096);
}

namespace {

// A page that notes when it is drawn into a PDF file; its copies share the note.
class NotingPage final : public PrintablePage {
public:
    explicit NotingPage(std::shared_ptr<std::atomic_bool> drawn)
        : m_drawn(std::move(drawn))
    {
    }
    void paint(QPainter& painter) const override
    {
        m_page.paint(painter);
        if (painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf)
            *m_drawn = true;
    }
    std::shared_ptr<const PrintablePage> detachedCopy() const override
    {
        return std::make_shared<NotingPage>(m_drawn);
    }

private:
    PagePicture m_page = drawReportPage(reportOf({borsch()}), QDate(2026, 12, 22));
    std::shared_ptr<std::atomic_bool> m_drawn;
};

// A print service with no printer that answers only once the page's file has been drawn (or
// after a long wait), and says which it was.
class AnswersAfterTheDrawing final : public Spooler {
public:
    explicit AnswersAfterTheDrawing(std::shared_ptr<std::atomic_bool> drawn,
                                    std::shared_ptr<std::atomic_bool> sawDrawing)
        : m_drawn(std::move(drawn))
        , m_sawDrawing(std::move(sawDrawing))
    {
    }
    PrinterState learn(const ServiceDeadline&) override
    {
        return {PrinterState::Service::Answering, {}, {}};
    }
    SpoolerJob printOnDefault(const PrintablePage&, const QString&,
                              const ServiceDeadline& deadline) override
    {
        const QDeadlineTimer wait(20000);
        while (!*m_drawn && !wait.hasExpired() && !deadline.passed())
            QThread::msleep(5);
        *m_sawDrawing = bool(*m_drawn);
        SpoolerJob job;
        job.outcome = SpoolerJob::Outcome::NoDefault;
        job.state = learn(deadline);
        return job;
    }

private:
    std::shared_ptr<std::atomic_bool> m_drawn;
    std::shared_ptr<std::atomic_bool> m_sawDrawing;
};

} // namespace

void TestPrinting::fileIsDrawnWhileTheServiceIsAsked()
{
    // Without a printer the page goes to a file: its drawing does not wait for the answer.
    QTemporaryDir dir;
    auto drawn = std::make_shared<std::atomic_bool>(false);
    auto sawDrawing = std::make_shared<std::atomic_bool>(false);
    PrinterAccess printers(std::make_unique<AnswersAfterTheDrawing>(drawn, sawDrawing), dir.path());
    QObject context;
    std::optional<PrintResult> result;
    printers.print(NotingPage(drawn), reportpage::title(), &context,
                   [&result](const PrintResult& r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 60000);
    QVERIFY(*sawDrawing);
    QCOMPARE(int(result->kind), int(PrintResult::Kind::NoPrinters));
    QCOMPARE(result->pdfError, QString());
    QFile file(result->pdfPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("%PDF"));
}

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
