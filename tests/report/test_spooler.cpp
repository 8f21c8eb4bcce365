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
#ifdef TAVREL_HAVE_CUPS
#include "CupsSpooler.h"
#endif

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

using namespace Qt::StringLiterals;

namespace {

constexpr int kJobWait = 60000; // a loaded machine's cupsd and filters: generous

const QString kNoDefaultBox = u"Принтер по умолчанию не задан. Отчет сохранен в файл:\n"_s;

// Whether the CUPS library is mapped into this process.
bool cupsLoaded()
{
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcups.so");
}

} // namespace

class TestSpooler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void cupsLoadsOnTheFirstTalk();
    void jobReachesTheQueueAsTheExactPage();
    void pageStartsAtTheMarginsCorner();
    void oneCopyWhateverTheQueueDefault();
    void stoppedQueueKeepsTheJobUntilResumed();
    void rejectingQueueGivesTheBoxAndKeepsThePdf();
    void deletedDefaultLeavesTwoPrintersAndNoDefault();
    void stoppedServiceNeverFreezesTheWindow();
    void missingCupsLibraryIsAServiceNotRunning();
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
#ifdef TAVREL_HAVE_CUPS
    // Before anything here talks to the print service: the program starts without libcups and
    // what it pulls in.
    QVERIFY(!cupsLoaded());
#endif
    if (QStandardPaths::findExecutable(u"cupsd"_s, {u"/usr/sbin"_s, u"/sbin"_s}).isEmpty() &&
        QStandardPaths::findExecutable(u"cupsd"_s).isEmpty())
        QSKIP("cupsd (cups-daemon) is not installed");
    if (!pdfinspect::toolsInstalled())
        QSKIP("poppler-utils and ghostscript are not installed");
    QVERIFY(m_dir.isValid());
    // cupsd's filters run as another user (lp), who must reach the spooler's folder.
    QVERIFY(QFile::setPermissions(
        m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    m_spool = m_dir.filePath(u"cups"_s);
    m_script = QStringLiteral(TAVREL_PRINT_SPOOLER);
    // The program and the spooler's tools reach the private cupsd only, never the machine's.
    qputenv("CUPS_SERVER", QFile::encodeName(m_spool + u"/cups.sock"_s));
    qputenv("CUPS_SERVERROOT", QFile::encodeName(m_spool));
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QProcess start;
    start.start(m_script, {u"start"_s, m_spool});
    QVERIFY(start.waitForFinished(120000));
    QVERIFY2(start.exitCode() == 0,
             (start.readAllStandardOutput() + start.readAllStandardError()).constData());
}

void TestSpooler::cleanupTestCase()
{
    if (m_spool.isEmpty())
        return;
    QProcess stop;
    stop.start(m_script, {u"stop"_s, m_spool});
    stop.waitForFinished(60000);
}

void TestSpooler::init()
{
    m_prompter.clear();
    m_pdfFolder = m_dir.filePath(u"documents"_s);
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
        spooler(u"cupsaccept"_s, {name});
        spooler(u"cupsenable"_s, {name});
    }
    spooler(u"lpadmin"_s, {u"-d"_s, u"pdf"_s});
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
    QTest::mouseClick(m_window->findChild<QToolButton*>(u"cmdPrint"_s), Qt::LeftButton);
}

int TestSpooler::lastJob() const
{
    // cupsd keeps each job's document as d<job>-001.
    int last = 0;
    for (const QString& name : QDir(m_spool + u"/spool"_s).entryList({u"d*-001"_s}))
        last = std::max(last, name.mid(1, 5).toInt());
    return last;
}

QString TestSpooler::spooledDocument(int job) const
{
    return m_spool + u"/spool/d%1-001"_s.arg(job, 5, 10, QLatin1Char('0'));
}

QString TestSpooler::printedOutput(int job) const
{
    return m_spool + u"/out/job-%1"_s.arg(job);
}

qint64 TestSpooler::cupsdPid() const
{
    QFile file(m_spool + u"/cupsd.pid"_s);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

void TestSpooler::jobReachesTheQueueAsTheExactPage()
{
    open();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->findChild<QToolButton*>(u"cmdPrint"_s)->toolTip(), u"pdf"_s,
                              kJobWait);
    const int before = lastJob();
    clickPrint();
    QTRY_VERIFY_WITH_TIMEOUT(lastJob() > before, kJobWait);
    const int job = lastJob();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(printedOutput(job) + u".ps"_s), kJobWait);
    QVERIFY2(m_prompter.boxes.isEmpty(), qPrintable(m_prompter.texts().join(u'\n')));
    QVERIFY(!QDir(m_pdfFolder).exists() || QDir(m_pdfFolder).isEmpty());

    const QString document = spooledDocument(job);
    QCOMPARE(pdfinspect::pageCount(document), 1);
    QVERIFY2(pdfinspect::pageSize(document).contains(u"(A4)"_s),
             qPrintable(pdfinspect::pageSize(document)));
    // On a queue whose printable area is the whole sheet the page starts at the sheet's corner:
    // page pixels are 0.75 pt.
    const QMultiMap<QString, pdfinspect::Word> words = pdfinspect::words(document);
    QVERIFY2(words.contains(u"Борщ"_s), qPrintable(QStringList(words.keys()).join(u' ')));
    QVERIFY(qAbs(words.value(u"Расчет"_s).xMin - 300 * 0.75) < 0.5);
    QVERIFY(qAbs(words.value(u"Расчет"_s).yMin - 70 * 0.75) < 0.5);
    QVERIFY(qAbs(words.value(u"Борщ"_s).xMin - 70 * 0.75) < 0.5);
    QVERIFY(qAbs(words.value(u"250/10"_s).xMin - 280 * 0.75) < 0.5);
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
    QFile options(printedOutput(job) + u".options"_s);
    QVERIFY(options.open(QIODevice::ReadOnly));
    const QByteArray asked = options.readAll();
    QVERIFY2(asked.contains("print-quality=5") || asked.contains("printer-resolution=2400x2400dpi"),
             asked.constData());
}

void TestSpooler::pageStartsAtTheMarginsCorner()
{
    QVERIFY(spooler(u"lpadmin"_s, {u"-d"_s, u"laser"_s}));
    open();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->findChild<QToolButton*>(u"cmdPrint"_s)->toolTip(),
                              u"laser"_s, kJobWait);
    const int before = lastJob();
    clickPrint();
    QTRY_VERIFY_WITH_TIMEOUT(lastJob() > before, kJobWait);
    const int job = lastJob();
    const QString printed = printedOutput(job) + u".ps"_s;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(printed), kJobWait);
    QVERIFY(m_prompter.boxes.isEmpty());

    // The queue's printable area starts 12 pt in from the sheet's left and top edges: the page
    // starts there in the document sent...
    const QMultiMap<QString, pdfinspect::Word> words = pdfinspect::words(spooledDocument(job));
    QVERIFY(words.contains(u"Расчет"_s));
    QVERIFY(qAbs(words.value(u"Расчет"_s).xMin - (12 + 300 * 0.75)) < 0.5);
    QVERIFY(qAbs(words.value(u"Расчет"_s).yMin - (12 + 70 * 0.75)) < 0.5);
    QVERIFY(qAbs(words.value(u"Борщ"_s).xMin - (12 + 70 * 0.75)) < 0.5);
    // ...and on the printed sheet, where the same ink lies at the same place (not fitted to
    // the printable area, not moved again by the margins).
    const QRectF sent = pdfinspect::inkBox(spooledDocument(job));
    const QRectF sheet = pdfinspect::inkBox(printed);
    QVERIFY(!sent.isEmpty());
    const auto near = [](const QRectF& a, const QRectF& b) {
        return qAbs(a.left() - b.left()) < 0.5 && qAbs(a.top() - b.top()) < 0.5 &&
               qAbs(a.right() - b.right()) < 0.5 && qAbs(a.bottom() - b.bottom()) < 0.5;
    };
    QVERIFY2(near(sent, sheet), qPrintable(u"%1 %2 %3 %4 / %5 %6 %7 %8"_s.arg(sent.left())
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
    QVERIFY(spooler(u"lpadmin"_s, {u"-p"_s, u"pdf"_s, u"-o"_s, u"copies-default=2"_s}));
    open();
    const int before = lastJob();
    clickPrint();
    QTRY_VERIFY_WITH_TIMEOUT(lastJob() > before, kJobWait);
    const int job = lastJob();
    QFile copies(printedOutput(job) + u".copies"_s);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(printedOutput(job) + u".ps"_s), kJobWait);
    QVERIFY(copies.open(QIODevice::ReadOnly));
    QCOMPARE(copies.readAll().trimmed(), QByteArray("1"));
    QVERIFY(spooler(u"lpadmin"_s, {u"-p"_s, u"pdf"_s, u"-o"_s, u"copies-default=1"_s}));
}

void TestSpooler::stoppedQueueKeepsTheJobUntilResumed()
{
    QVERIFY(spooler(u"cupsdisable"_s, {u"pdf"_s}));
    open();
    const int before = lastJob();
    clickPrint();
    QTRY_VERIFY_WITH_TIMEOUT(lastJob() > before, kJobWait);
    const int job = lastJob();
    // Taken and kept: no box, nothing printed while the queue is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(spooler(u"lpstat"_s, {u"-o"_s, u"pdf"_s}), kJobWait);
    QVERIFY(m_prompter.boxes.isEmpty());
    QVERIFY(!QFileInfo::exists(printedOutput(job) + u".ps"_s));
    QVERIFY(spooler(u"cupsenable"_s, {u"pdf"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(printedOutput(job) + u".ps"_s), kJobWait);
}

void TestSpooler::rejectingQueueGivesTheBoxAndKeepsThePdf()
{
    QVERIFY(spooler(u"cupsreject"_s, {u"-r"_s, u"кончилась бумага"_s, u"pdf"_s}));
    open();
    const int before = lastJob();
    clickPrint();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompter.boxes.size(), 1, kJobWait);
    const ScriptedPrompter::Box box = m_prompter.boxes.first();
    QCOMPARE(box.icon, BoxIcon::Critical);
    QVERIFY2(box.text.startsWith(u"Принтер pdf не принял отчет: принтер не "
                                 u"принимает задания (кончилась бумага). Отчет "
                                 u"сохранен в файл:\n"_s),
             qPrintable(box.text));
    const QString path = box.text.section(u'\n', 1, 1);
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(m_pdfFolder).absoluteFilePath());
    QCOMPARE(pdfinspect::pageCount(path), 1);
    QVERIFY(pdfinspect::words(path).contains(u"Борщ"_s));
    QCOMPARE(lastJob(), before);
}

void TestSpooler::deletedDefaultLeavesTwoPrintersAndNoDefault()
{
    // A third queue made the default, then deleted while the program runs.
    QVERIFY(spooler(u"lpadmin"_s,
                    {u"-p"_s, u"spare"_s, u"-E"_s, u"-v"_s, u"capture:"_s + m_spool + u"/out"_s,
                     u"-P"_s, u"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"_s}));
    QVERIFY(spooler(u"lpadmin"_s, {u"-d"_s, u"spare"_s}));
    open();
    auto* print = m_window->findChild<QToolButton*>(u"cmdPrint"_s);
    QTRY_COMPARE_WITH_TIMEOUT(print->toolTip(), u"spare"_s, kJobWait);
    QVERIFY(spooler(u"lpadmin"_s, {u"-x"_s, u"spare"_s}));

    const int before = lastJob();
    clickPrint();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompter.boxes.size(), 1, kJobWait);
    const ScriptedPrompter::Box box = m_prompter.boxes.first();
    QVERIFY2(box.text.startsWith(kNoDefaultBox), qPrintable(box.text));
    QVERIFY(QFileInfo::exists(box.text.section(u'\n', 1, 1)));
    QCOMPARE(lastJob(), before);
    // The click learned the printers afresh, and the tooltip says so.
    QCOMPARE(print->toolTip(), u"Принтер по умолчанию не задан: отчет будет сохранен в PDF"_s);
    QCOMPARE(m_printers->state().printers, (QStringList{u"laser"_s, u"pdf"_s}));
}

void TestSpooler::stoppedServiceNeverFreezesTheWindow()
{
    open();
    auto* print = m_window->findChild<QToolButton*>(u"cmdPrint"_s);
    QTRY_COMPARE_WITH_TIMEOUT(print->toolTip(), u"pdf"_s, kJobWait);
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
    QVERIFY2(box.text.startsWith(u"Служба печати не отвечает. Отчет сохранен в "
                                 u"файл:\n"_s),
             qPrintable(box.text));
    QVERIFY(QFileInfo::exists(box.text.section(u'\n', 1, 1)));
    QCOMPARE(print->toolTip(), u"Служба печати не отвечает"_s);
    QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);
}

void TestSpooler::serviceNotRunning()
{
    QProcess stop;
    stop.start(m_script, {u"stop"_s, m_spool});
    QVERIFY(stop.waitForFinished(60000));
    open();
    auto* print = m_window->findChild<QToolButton*>(u"cmdPrint"_s);
    QTRY_COMPARE_WITH_TIMEOUT(print->toolTip(),
                              u"Служба печати не запущена: отчет будет сохранен в "
                              u"PDF"_s,
                              kJobWait);
    clickPrint();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompter.boxes.size(), 1, kJobWait);
    const ScriptedPrompter::Box box = m_prompter.boxes.first();
    QVERIFY2(box.text.startsWith(u"Служба печати не запущена. Отчет сохранен в "
                                 u"файл:\n"_s),
             qPrintable(box.text));
    QVERIFY(QFileInfo::exists(box.text.section(u'\n', 1, 1)));
}

void TestSpooler::cupsLoadsOnTheFirstTalk()
{
#ifndef TAVREL_HAVE_CUPS
    QSKIP("printing goes through Qt's printer support in this build");
#endif
    // initTestCase saw the process without libcups; the print service made for the program
    // does not load it either, and its first talk does, on its worker.
    QVERIFY(!cupsLoaded());
    open();
    auto* print = m_window->findChild<QToolButton*>(u"cmdPrint"_s);
    QTRY_COMPARE_WITH_TIMEOUT(print->toolTip(), u"pdf"_s, kJobWait);
    QVERIFY(cupsLoaded());
}

void TestSpooler::missingCupsLibraryIsAServiceNotRunning()
{
#ifndef TAVREL_HAVE_CUPS
    QSKIP("printing goes through Qt's printer support in this build");
#else
    // A machine without libcups: the service answering is never reached, and the user is told
    // what a stopped service tells, with the report kept.
    const int jobs = lastJob();
    m_printers =
        std::make_unique<PrinterAccess>(makeCupsSpooler(u"libcups-missing.so.2"_s), m_pdfFolder);
    open();
    auto* print = m_window->findChild<QToolButton*>(u"cmdPrint"_s);
    QTRY_COMPARE_WITH_TIMEOUT(print->toolTip(),
                              u"Служба печати не запущена: отчет будет сохранен в PDF"_s, kJobWait);
    clickPrint();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompter.boxes.size(), 1, kJobWait);
    const ScriptedPrompter::Box box = m_prompter.boxes.first();
    QVERIFY2(box.text.startsWith(u"Служба печати не запущена. Отчет сохранен в "
                                 u"файл:\n"_s),
             qPrintable(box.text));
    QVERIFY(QFileInfo::exists(box.text.section(u'\n', 1, 1)));
    QCOMPARE(lastJob(), jobs);
#endif
}

QTEST_MAIN(TestSpooler)
#include "test_spooler.moc"
