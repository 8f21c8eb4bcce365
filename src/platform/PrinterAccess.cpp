/*
 * Runs printer queries and print jobs on worker threads and brings each outcome back to the thread
 * this object lives in. A print starts two tasks, one sending the page to the default printer and
 * one drawing it as a PDF; joinPrint lets whichever ends second turn both into a PrintResult.
 * Workers deliver through queued calls, so m_state, m_pending and m_refreshing carry no lock, and
 * refresh and print belong on the object's own thread.
 */
#include "PrinterAccess.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

PrinterAccess::PrinterAccess(QString pdfFolder, QObject* parent)
    : PrinterAccess(makeSystemSpooler(), std::move(pdfFolder), parent)
{
}

PrinterAccess::PrinterAccess(std::unique_ptr<Spooler> spooler, QString pdfFolder, QObject* parent)
    : QObject(parent)
    , m_spooler(std::move(spooler))
    , m_pdfFolder(std::move(pdfFolder))
{
    // A refresh and a few prints may each wait on a service that does not answer.
    m_pool.setMaxThreadCount(4);
    // A single thread draws the PDFs one after another; the negative expiry keeps it alive between
    // prints.
    m_drawing.setMaxThreadCount(1);
    m_drawing.setExpiryTimeout(-1);
}

// Tasks capture this and use its members, so both pools must drain before any member goes. The
// flag is raised before the waiting starts, as the tasks' deadlines are built with it. Queued
// results not yet delivered are dropped with the object, and their done handlers never run.
PrinterAccess::~PrinterAccess()
{
    m_cancelled = true;
    m_pool.waitForDone();
    m_drawing.waitForDone();
}

void PrinterAccess::refresh()
{
    // Calls made while a query is under way are dropped; that query's answer serves them too.
    if (m_refreshing)
        return;
    m_refreshing = true;
    m_pool.start([this] {
        const PrinterState state = m_spooler->learn(ServiceDeadline(kServiceWait, m_cancelled));
        QMetaObject::invokeMethod(
            this,
            [this, state] {
                // Cleared before learned, so that a stateChanged handler can already start the
                // next refresh.
                m_refreshing = false;
                learned(state);
            },
            Qt::QueuedConnection);
    });
}

void PrinterAccess::print(const PrintablePage& page, const QString& documentName, QObject* context,
                          std::function<void(const PrintResult&)> done)
{
    // The handler waits in m_pending and the workers carry only its number, so it is neither
    // touched nor run on their threads.
    const int id = ++m_nextPrint;
    m_pending.insert(id, {context, std::move(done)});
    // Each half draws its own copy: a page's fonts are not shared between threads.
    std::shared_ptr<const PrintablePage> forPrinter = page.detachedCopy();
    std::shared_ptr<const PrintablePage> forFile = page.detachedCopy();
    auto join = std::make_shared<PrintJoin>();
    // Neither half waits for the other, so a few clicks cannot fill the pool with waiting tasks:
    // the one that ends second finishes the click.
    m_pool.start([this, id, join, forPrinter, documentName] {
        SpoolerJob job = m_spooler->printOnDefault(*forPrinter, documentName,
                                                   ServiceDeadline(kServiceWait, m_cancelled));
        joinPrint(id, *join, documentName, std::move(job), std::nullopt);
    });
    m_drawing.start([this, id, join, forFile, documentName] {
        // This is only a glance: if the printer has not answered yet, the PDF is drawn anyway, and
        // finishJob ignores it should the job then be accepted.
        bool printed = false;
        {
            const QMutexLocker lock(&join->mutex);
            printed = join->job && join->job->outcome == SpoolerJob::Outcome::Accepted;
        }
        // A page the printer already took needs no file.
        joinPrint(id, *join, documentName, std::nullopt,
                  printed ? QByteArray() : makePagePdf(*forFile, documentName));
    });
}

void PrinterAccess::joinPrint(int id, PrintJoin& join, const QString& documentName,
                              std::optional<SpoolerJob> job, std::optional<QByteArray> pdf)
{
    {
        const QMutexLocker lock(&join.mutex);
        if (job)
            join.job = std::move(job);
        if (pdf)
            join.pdf = std::move(pdf);
        // Storing and testing under one lock lets exactly one of the two calls see both halves. An
        // empty PDF still counts as an answer, because the optional is tested and not its content.
        if (!join.job || !join.pdf)
            return;
    }
    // No lock is needed from here on: the other task made its last access to the join before this
    // one found both halves set.
    const PrintResult result = finishJob(*join.pdf, documentName, *join.job);
    QMetaObject::invokeMethod(
        this, [this, id, result, state = join.job->state] { printed(id, result, state); },
        Qt::QueuedConnection);
}

// Runs on the worker that ended second. Accepted returns at once; the other outcomes go on to save
// the page as a file, so the click still leaves something behind.
PrintResult PrinterAccess::finishJob(const QByteArray& pdf, const QString& documentName,
                                     const SpoolerJob& job)
{
    PrintResult result;
    result.printer = job.printer;
    result.reason = job.reason;
    result.jobId = job.jobId;
    switch (job.outcome) {
    case SpoolerJob::Outcome::Accepted:
        result.kind = PrintResult::Kind::Printed;
        return result;
    case SpoolerJob::Outcome::Refused:
        result.kind = PrintResult::Kind::Refused;
        break;
    case SpoolerJob::Outcome::NoDefault:
        // The same outcome is told apart by the printer list: empty means there are none,
        // otherwise none of them is the default.
        result.kind = job.state.printers.isEmpty() ? PrintResult::Kind::NoPrinters
                                                   : PrintResult::Kind::NoDefault;
        break;
    case SpoolerJob::Outcome::NotRunning:
        result.kind = PrintResult::Kind::NotRunning;
        break;
    case SpoolerJob::Outcome::NotAnswering:
        result.kind = PrintResult::Kind::NotAnswering;
        break;
    }
    // The name is chosen and the file written under one lock, so two pages saved in the same
    // second do not take the same name.
    const QMutexLocker lock(&m_pdfNames);
    // The path is filled in even if saving fails; an empty pdfError is what marks a written file.
    result.pdfPath = uniquePdfPath(documentName);
    if (!QDir().mkpath(QFileInfo(result.pdfPath).absolutePath()))
        result.pdfError = QStringLiteral("не удалось создать папку");
    else
        result.pdfError = writePdfFile(pdf, result.pdfPath);
    return result;
}

void PrinterAccess::learned(const PrinterState& state)
{
    m_state = state;
    Q_EMIT stateChanged();
}

void PrinterAccess::printed(int id, const PrintResult& result, const PrinterState& state)
{
    // Taken out before the handler runs, so it runs at most once and may itself start another
    // print.
    const Pending pending = m_pending.take(id);
    // An Unknown service says nothing new, so the state learned earlier stays. Otherwise the state
    // is published first, and the handler already sees it.
    if (state.service != PrinterState::Service::Unknown)
        learned(state);
    if (pending.context && pending.done)
        pending.done(result);
}

QString PrinterAccess::pdfFolder() const
{
    if (!m_pdfFolder.isEmpty())
        return m_pdfFolder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString PrinterAccess::uniquePdfPath(const QString& documentName) const
{
    // Two clicks within one second must not overwrite the first page.
    const QDir folder(pdfFolder());
    const QString stem =
        documentName + u' ' +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString path = folder.filePath(stem + QStringLiteral(".pdf"));
    // When both the plain name and the one with (2) exist, the result ends in (3).
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(stem + QStringLiteral(" (%1).pdf").arg(n));
    return path;
}
