// The preview printing through a real print spooler: a private cupsd of this test's own
// (scripts/print-spooler.sh), reached through CUPS_SERVER, with a cups-pdf queue "pdf" (the
// whole sheet printable, the default) and a PostScript queue "laser" with 12 pt margins. What is
// checked is what the user gets: the box or none, the spooled document, the printed output, the
// PDF kept.
#include "PdfInspect.h"
#include "PreviewWindow.h"
#include "PrinterAccess.h"
#include "ReportFixtures.h"
#include "ScriptedPrompter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <csignal>

namespace {

constexpr int kJobWait = 60000; // a loaded machine's cupsd and filters: generous

const QString kNoDefaultBox =
    QStringLiteral("Принтер по умолчанию не задан. Отчет сохранен в файл:\n");

} // namespace

class TestSpooler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void jobReachesTheQueueAsTheExactPage();
    void pageStartsAtTheMarginsCorner();
    void oneCopyWhateverTheQueueDefault();
    void stoppedQueueKeepsTheJobUntilResumed();
    void rejectingQueueGivesTheBoxAndKeepsThePdf();
    void deletedDefaultLeavesTwoPrintersAndNoDefault();
    void stoppedServiceNeverFreezesTheWindow();
    void serviceNotRunning();

private:
    bool spooler(const QString& program, const QStringList& arguments);
    PreviewWindow* open();
    void clickPrint();
    int lastJob() const;
    QString spooledDocument(int job) const;
    QString printedOutput(int job) const;
    qint64 cupsdPid() const;

    QTemporaryDir m_dir;
    QString m_spool; // the private spooler's folder
    QString m_script;
    ScriptedPrompter m_prompter;
    std::unique_ptr<PrinterAccess> m_printers;
    QPointer<PreviewWindow> m_window;
    QString m_pdfFolder;
};

void TestSpooler::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("cupsd"),
                                       {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
            .isEmpty() &&
        QStandardPaths::findExecutable(QStringLiteral("cupsd")).isEmpty())
        QSKIP("cupsd (cups-daemon) is not installed");
    if (!pdfinspect::toolsInstalled())
        QSKIP("poppler-utils and ghostscript are not installed");
    QVERIFY(m_dir.isValid());
    // cupsd's filters run as another user (lp), who must reach the spooler's folder.
    QVERIFY(QFile::setPermissions(
        m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    m_spool = m_dir.filePath(QStringLiteral("cups"));
    m_script = QStringLiteral(TAVREL_PRINT_SPOOLER);
    // The program and the spooler's tools reach the private cupsd only, never the machine's.
    qputenv("CUPS_SERVER", QFile::encodeName(m_spool + QStringLiteral("/cups.sock")));
    qputenv("CUPS_SERVERROOT", QFile::encodeName(m_spool));
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QProcess start;
    start.start(m_script, {QStringLiteral("start"), m_spool});
    QVERIFY(start.waitForFinished(120000));
    QVERIFY2(start.exitCode() == 0,
             (start.readAllStandardOutput() + start.readAllStandardError()).constData());
}

void TestSpooler::cleanupTestCase()
{
    if (m_spool.isEmpty())
        return;
    QProcess stop;
    stop.start(m_script, {QStringLiteral("stop"), m_spool});
    stop.waitForFinished(60000);
}

void TestSpooler::init()
{
    m_prompter.clear();
    m_pdfFolder = m_dir.filePath(QStringLiteral("documents"));
    QDir(m_pdfFolder).removeRecursively();
    m_printers = std::make_unique<PrinterAccess>(m_pdfFolder);
}

void TestSpooler::cleanup()
{
    delete m_window.data();
    m_printers.reset();
    // The queues as they started, whatever a case did to them.
    const qint64 pid = cupsdPid();
    if (pid > 0)
        ::kill(pid_t(pid), SIGCONT);
    for (const char* queue : {"pdf", "laser"}) {
        const QString name = QString::fromLatin1(queue);
        spooler(QStringLiteral("cupsaccept"), {name});
        spooler(QStringLiteral("cupsenable"), {name});
    }
    spooler(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("pdf")});
}

bool TestSpooler::spooler(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

PreviewWindow* TestSpooler::open()
{
    m_window = new PreviewWindow(reportOf({borsch()}), m_prompter, *m_printers);
    m_window->show();
    m_window->activateWindow();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(m_window, &activate);
    return m_window;
}

void TestSpooler::clickPrint()
{
    QTest::mouseClick(m_window->findChild<QToolButton*>(QStringLiteral("cmdPrint")),
                      Qt::LeftButton);
}

int TestSpooler::lastJob() const
{
    // cupsd keeps each job's document as d<job>-001.
    int last = 0;
    for (const QString& name :
         QDir(m_spool + QStringLiteral("/spool")).entryList({QStringLiteral("d*-001")}))
        last = std::max(last, name.mid(1, 5).toInt());
    return last;
}

QString TestSpooler::spooledDocument(int job) const
{
    return m_spool + QStringLiteral("/spool/d%1-001").arg(job, 5, 10, QLatin1Char('0'));
}

QString TestSpooler::printedOutput(int job) const
{
    return m_spool + QStringLiteral("/out/job-%1").arg(job);
}

qint64 TestSpooler::cupsdPid() const
{
    QFile file(m_spool + QStringLiteral("/cupsd.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

void TestSpooler::jobReachesTheQueueAsTheExactPage()
{
    open();
    QTRY_COMPARE_WITH_TIMEOUT(
        m_window->findChild<QToolButton*>(QStringLiteral("cmdPrint"))->toolTip(),
        QStringLiteral("pdf"), kJobWait);
    const int before = lastJob();
    clickPrint();
    QTRY_VERIFY_WITH_TIMEOUT(lastJob() > before, kJobWait);
    const int job = lastJob();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(printedOutput(job) + QStringLiteral(".ps")),
                             kJobWait);
    QVERIFY2(m_prompter.boxes.isEmpty(), qPrintable(m_prompter.texts().join(u'\n')));
    QVERIFY(!QDir(m_pdfFolder).exists() || QDir(m_pdfFolder).isEmpty());

    const QString document = spooledDocument(job);
    QCOMPARE(pdfinspect::pageCount(document), 1);
    QVERIFY2(pdfinspect::pageSize(document).contains(QStringLiteral("(A4)")),
             qPrintable(pdfinspect::pageSize(document)));
    // On a queue whose printable area is the whole sheet the page starts at the sheet's corner:
    // page pixels are 0.75 pt.
    const QMultiMap<QString, pdfinspect::Word> words = pdfinspect::words(document);
    QVERIFY2(words.contains(QStringLiteral("Борщ")),
             qPrintable(QStringList(words.keys()).join(u' ')));
    QVERIFY(qAbs(words.value(QStringLiteral("Расчет")).xMin - 300 * 0.75) < 0.5);
    QVERIFY(qAbs(words.value(QStringLiteral("Расчет")).yMin - 70 * 0.75) < 0.5);
    QVERIFY(qAbs(words.value(QStringLiteral("Борщ")).xMin - 70 * 0.75) < 0.5);
    QVERIFY(qAbs(words.value(QStringLiteral("250/10")).xMin - 280 * 0.75) < 0.5);
    const QMap<QString, bool> fonts = pdfinspect::fontsEmbedded(document);
    QVERIFY(!fonts.isEmpty());
    for (auto font = fonts.cbegin(); font != fonts.cend(); ++font)
        QVERIFY2(font.value(), qPrintable(font.key()));
    // The page's own font sizes, not whole pixels (7.5, 9.75, 13.5).
    const QList<double> sizes = pdfinspect::fontSizes(document);
    const QList<double> expected{8, 10, 14};
    QCOMPARE(sizes.size(), expected.size());
    for (qsizetype i = 0; i < sizes.size(); ++i)
        QVERIFY2(qAbs(sizes[i] - expected[i]) < 0.05, qPrintable(QString::number(sizes[i])));

    // The job asked for the queue's high quality.
    QFile options(printedOutput(job) + QStringLiteral(".options"));
    QVERIFY(options.open(QIODevice::ReadOnly));
    const QByteArray asked = options.readAll();
    QVERIFY2(asked.contains("print-quality=5") || asked.contains("printer-resolution=2400x2400dpi"),
             asked.constData());
}

void TestSpooler::pageStartsAtTheMarginsCorner()
{
    QVERIFY(spooler(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("laser")}));
    open();
    QTRY_COMPARE_WITH_TIMEOUT(
        m_window->findChild<QToolButton*>(QStringLiteral("cmdPrint"))->toolTip(),
        QStringLiteral("laser"), kJobWait);
    const int before = lastJob();
    clickPrint();
    QTRY_VERIFY_WITH_TIMEOUT(lastJob() > before, kJobWait);
    const int job = lastJob();
    const QString printed = printedOutput(job) + QStringLiteral(".ps");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(printed), kJobWait);
    QVERIFY(m_prompter.boxes.isEmpty());

    // The queue's printable area starts 12 pt in from the sheet's left and top edges: the page
    // starts there in the document sent...
    const QMultiMap<QString, pdfinspect::Word> words = pdfinspect::words(spooledDocument(job));
    QVERIFY(words.contains(QStringLiteral("Расчет")));
    QVERIFY(qAbs(words.value(QStringLiteral("Расчет")).xMin - (12 + 300 * 0.75)) < 0.5);
    QVERIFY(qAbs(words.value(QStringLiteral("Расчет")).yMin - (12 + 70 * 0.75)) < 0.5);
    QVERIFY(qAbs(words.value(QStringLiteral("Борщ")).xMin - (12 + 70 * 0.75)) < 0.5);
    // ...and on the printed sheet, where the same ink lies at the same place (not fitted to
    // the printable area, not moved again by the margins).
    const QRectF sent = pdfinspect::inkBox(spooledDocument(job));
    const QRectF sheet = pdfinspect::inkBox(printed);
    QVERIFY(!sent.isEmpty());
    const auto near = [](const QRectF& a, const QRectF& b) {
        return qAbs(a.left() - b.left()) < 0.5 && qAbs(a.top() - b.top()) < 0.5 &&
               qAbs(a.right() - b.right()) < 0.5 && qAbs(a.bottom() - b.bottom()) < 0.5;
    };
    QVERIFY2(near(sent, sheet), qPrintable(QStringLiteral("%1 %2 %3 %4 / %5 %6 %7 %8")
                                               .arg(sent.left())
                                               .arg(sent.top())
                                               .arg(sent.right())
                                               .arg(sent.bottom())
                                               .arg(sheet.left())
                                               .arg(sheet.top())
                                               .arg(sheet.right())
                                               .arg(sheet.bottom())));
}

void TestSpooler::oneCopyWhateverTheQueueDefault()
{
    QVERIFY(spooler(QStringLiteral("lpadmin"),
                    {QStringLiteral("-p"), QStringLiteral("pdf"), QStringLiteral("-o"),
                     QStringLiteral("copies-default=2")}));
    open();
    const int before = lastJob();
    clickPrint();
    QTRY_VERIFY_WITH_TIMEOUT(lastJob() > before, kJobWait);
    const int job = lastJob();
    QFile copies(printedOutput(job) + QStringLiteral(".copies"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(printedOutput(job) + QStringLiteral(".ps")),
                             kJobWait);
    QVERIFY(copies.open(QIODevice::ReadOnly));
    QCOMPARE(copies.readAll().trimmed(), QByteArray("1"));
    QVERIFY(spooler(QStringLiteral("lpadmin"),
                    {QStringLiteral("-p"), QStringLiteral("pdf"), QStringLiteral("-o"),
                     QStringLiteral("copies-default=1")}));
}

void TestSpooler::stoppedQueueKeepsTheJobUntilResumed()
{
    QVERIFY(spooler(QStringLiteral("cupsdisable"), {QStringLiteral("pdf")}));
    open();
    const int before = lastJob();
    clickPrint();
    QTRY_VERIFY_WITH_TIMEOUT(lastJob() > before, kJobWait);
    const int job = lastJob();
    // Taken and kept: no box, nothing printed while the queue is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(
        spooler(QStringLiteral("lpstat"), {QStringLiteral("-o"), QStringLiteral("pdf")}), kJobWait);
    QVERIFY(m_prompter.boxes.isEmpty());
    QVERIFY(!QFileInfo::exists(printedOutput(job) + QStringLiteral(".ps")));
    QVERIFY(spooler(QStringLiteral("cupsenable"), {QStringLiteral("pdf")}));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(printedOutput(job) + QStringLiteral(".ps")),
                             kJobWait);
}

void TestSpooler::rejectingQueueGivesTheBoxAndKeepsThePdf()
{
    QVERIFY(
        spooler(QStringLiteral("cupsreject"),
                {QStringLiteral("-r"), QStringLiteral("кончилась бумага"), QStringLiteral("pdf")}));
    open();
    const int before = lastJob();
    clickPrint();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompter.boxes.size(), 1, kJobWait);
    const ScriptedPrompter::Box box = m_prompter.boxes.first();
    QCOMPARE(box.icon, BoxIcon::Critical);
    QVERIFY2(box.text.startsWith(QStringLiteral("Принтер pdf не принял отчет: принтер не "
                                                "принимает задания (кончилась бумага). Отчет "
                                                "сохранен в файл:\n")),
             qPrintable(box.text));
    const QString path = box.text.section(u'\n', 1, 1);
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(m_pdfFolder).absoluteFilePath());
    QCOMPARE(pdfinspect::pageCount(path), 1);
    QVERIFY(pdfinspect::words(path).contains(QStringLiteral("Борщ")));
    QCOMPARE(lastJob(), before);
}

void TestSpooler::deletedDefaultLeavesTwoPrintersAndNoDefault()
{
    // A third queue made the default, then deleted while the program runs.
    QVERIFY(spooler(
        QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), QStringLiteral("spare"), QStringLiteral("-E"), QStringLiteral("-v"),
         QStringLiteral("capture:") + m_spool + QStringLiteral("/out"), QStringLiteral("-P"),
         QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")}));
    QVERIFY(spooler(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("spare")}));
    open();
    auto* print = m_window->findChild<QToolButton*>(QStringLiteral("cmdPrint"));
    QTRY_COMPARE_WITH_TIMEOUT(print->toolTip(), QStringLiteral("spare"), kJobWait);
    QVERIFY(spooler(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("spare")}));

    const int before = lastJob();
    clickPrint();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompter.boxes.size(), 1, kJobWait);
    const ScriptedPrompter::Box box = m_prompter.boxes.first();
    QVERIFY2(box.text.startsWith(kNoDefaultBox), qPrintable(box.text));
    QVERIFY(QFileInfo::exists(box.text.section(u'\n', 1, 1)));
    QCOMPARE(lastJob(), before);
    // The click learned the printers afresh, and the tooltip says so.
    QCOMPARE(print->toolTip(),
             QStringLiteral("Принтер по умолчанию не задан: отчет будет сохранен в PDF"));
    QCOMPARE(m_printers->state().printers,
             (QStringList{QStringLiteral("laser"), QStringLiteral("pdf")}));
}

void TestSpooler::stoppedServiceNeverFreezesTheWindow()
{
    open();
    auto* print = m_window->findChild<QToolButton*>(QStringLiteral("cmdPrint"));
    QTRY_COMPARE_WITH_TIMEOUT(print->toolTip(), QStringLiteral("pdf"), kJobWait);
    const qint64 pid = cupsdPid();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);

    // Activation and the click both go to a service that takes the calls and never answers.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(m_window, &activate);
    clickPrint();
    // While the print is pending, the window answers its events: each ping is posted and
    // answered through the window's event loop, its round trip measured by itself.
    QList<qint64> roundTrips;
    while (m_prompter.boxes.isEmpty()) {
        QElapsedTimer sent;
        sent.start();
        bool answered = false;
        QTimer::singleShot(0, m_window, [&] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, kJobWait);
        if (m_prompter.boxes.isEmpty())
            roundTrips.append(sent.elapsed());
        QTest::qWait(20);
    }
    QVERIFY2(roundTrips.size() >= 5, qPrintable(QString::number(roundTrips.size())));
    // The typical answer within 100 ms; a loaded machine may stall a few of them.
    std::sort(roundTrips.begin(), roundTrips.end());
    QVERIFY2(roundTrips[roundTrips.size() / 2] < 100,
             qPrintable(QString::number(roundTrips[roundTrips.size() / 2])));

    QCOMPARE(m_prompter.boxes.size(), 1);
    const ScriptedPrompter::Box box = m_prompter.boxes.first();
    QVERIFY2(box.text.startsWith(QStringLiteral("Служба печати не отвечает. Отчет сохранен в "
                                                "файл:\n")),
             qPrintable(box.text));
    QVERIFY(QFileInfo::exists(box.text.section(u'\n', 1, 1)));
    QCOMPARE(print->toolTip(), QStringLiteral("Служба печати не отвечает"));
    QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);
}

void TestSpooler::serviceNotRunning()
{
    QProcess stop;
    stop.start(m_script, {QStringLiteral("stop"), m_spool});
    QVERIFY(stop.waitForFinished(60000));
    open();
    auto* print = m_window->findChild<QToolButton*>(QStringLiteral("cmdPrint"));
    QTRY_COMPARE_WITH_TIMEOUT(print->toolTip(),
                              QStringLiteral("Служба печати не запущена: отчет будет сохранен в "
                                             "PDF"),
                              kJobWait);
    clickPrint();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompter.boxes.size(), 1, kJobWait);
    const ScriptedPrompter::Box box = m_prompter.boxes.first();
    QVERIFY2(box.text.startsWith(QStringLiteral("Служба печати не запущена. Отчет сохранен в "
                                                "файл:\n")),
             qPrintable(box.text));
    QVERIFY(QFileInfo::exists(box.text.section(u'\n', 1, 1)));
}

QTEST_MAIN(TestSpooler)
#include "test_spooler.moc"
