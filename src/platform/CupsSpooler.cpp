// The print service through CUPS itself: Qt's printing hides whether a job was taken, waits up
// to a minute per call on a service that does not answer, and asks the queue's defaults for
// copies and quality.
//
// libcups and the libraries it pulls in (TLS, Kerberos, Avahi...) are loaded on the first talk
// with the service, on the worker thread that has it, not at the program's start: most sessions
// never print. Without the library the service counts as not running.
#include "CupsSpooler.h"

#include <QBuffer>
#include <QByteArray>
#include <QLibrary>
#include <QMutex>

#include <cups/cups.h>

#include <map>
#include <memory>

namespace {

// The functions of libcups this file calls, resolved from the library at run time; the header
// gives their types, so a call through the table is checked as a direct call would be.
#define TAVREL_CUPS_FUNCTIONS(X)                                                                   \
    X(cupsAddOption)                                                                               \
    X(cupsCancelDestJob)                                                                           \
    X(cupsCheckDestSupported)                                                                      \
    X(cupsCopyDestInfo)                                                                            \
    X(cupsCreateDestJob)                                                                           \
    X(cupsDoRequest)                                                                               \
    X(cupsEncryption)                                                                              \
    X(cupsFindDestSupported)                                                                       \
    X(cupsFinishDestDocument)                                                                      \
    X(cupsFreeDestInfo)                                                                            \
    X(cupsFreeDests)                                                                               \
    X(cupsFreeOptions)                                                                             \
    X(cupsGetDestMediaByName)                                                                      \
    X(cupsGetDests2)                                                                               \
    X(cupsGetOption)                                                                               \
    X(cupsLastError)                                                                               \
    X(cupsLastErrorString)                                                                         \
    X(cupsServer)                                                                                  \
    X(cupsStartDestDocument)                                                                       \
    X(cupsWriteRequestData)                                                                        \
    X(httpClose)                                                                                   \
    X(httpConnect2)                                                                                \
    X(httpSetTimeout)                                                                              \
    X(ippAddString)                                                                                \
    X(ippDelete)                                                                                   \
    X(ippFindAttribute)                                                                            \
    X(ippGetCount)                                                                                 \
    X(ippGetResolution)                                                                            \
    X(ippGetString)                                                                                \
    X(ippNewRequest)                                                                               \
    X(ippPort)

struct Cups {
// The second "name" is the member's declarator, which takes no parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define TAVREL_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    TAVREL_CUPS_FUNCTIONS(TAVREL_CUPS_POINTER)
#undef TAVREL_CUPS_POINTER
};

// The library's functions, loaded the first time they are asked for; null when the library or
// one of its functions is missing. The library stays loaded: libcups keeps per-thread state and
// exit handlers of its own.
const Cups* loadCups(const QString& fileName)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<const Cups>> loaded;
    const QMutexLocker lock(&mutex);
    if (const auto it = loaded.find(fileName); it != loaded.end())
        return it->second.get();
    QLibrary library(fileName);
    auto cups = std::make_unique<Cups>();
    bool complete = library.load();
#define TAVREL_CUPS_RESOLVE(name)                                                                  \
    cups->name =                                                                                   \
        complete ? reinterpret_cast<decltype(cups->name)>(library.resolve(#name)) : nullptr;       \
    complete = complete && cups->name;
    TAVREL_CUPS_FUNCTIONS(TAVREL_CUPS_RESOLVE)
#undef TAVREL_CUPS_RESOLVE
    if (!complete)
        cups.reset();
    return loaded.emplace(fileName, std::move(cups)).first->second.get();
}

const char* const kA4 = "iso_a4_210x297mm";

// Hundredths of a millimetre in points.
double toPoints(int hundredthsOfMm)
{
    return hundredthsOfMm * 72.0 / 2540.0;
}

// One connection to the print service whose every wait ends with the deadline: libcups asks
// the timeout callback each quarter second and gives up when it says so.
class Connection {
public:
    Connection(const Cups& cups, const ServiceDeadline& deadline)
        : m_cups(cups)
        , m_deadline(deadline)
    {
        if (deadline.passed()) {
            m_timedOut = true;
            return;
        }
        m_http = m_cups.httpConnect2(m_cups.cupsServer(), m_cups.ippPort(), nullptr, AF_UNSPEC,
                                     m_cups.cupsEncryption(), 1, deadline.remainingMs(), nullptr);
        if (!m_http) {
            // Refused at once (no socket, nothing listening) or waited out the time it had.
            m_timedOut = deadline.passed();
            return;
        }
        m_cups.httpSetTimeout(m_http, 0.25, &Connection::keepWaiting, this);
    }
    ~Connection()
    {
        if (m_http)
            m_cups.httpClose(m_http);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    http_t* http() const { return m_http; }
    // Whether the service failed to answer in time (rather than refusing or saying no).
    bool timedOut() const { return m_timedOut || (m_http && m_deadline.passed()); }

    // The service's state as a failed call left it.
    PrinterState::Service failure() const
    {
        return timedOut() || m_http ? PrinterState::Service::NotAnswering
                                    : PrinterState::Service::NotRunning;
    }

private:
    static int keepWaiting(http_t*, void* self)
    {
        auto* connection = static_cast<Connection*>(self);
        if (connection->m_deadline.passed()) {
            connection->m_timedOut = true;
            return 0;
        }
        return 1;
    }

    const Cups& m_cups;
    const ServiceDeadline& m_deadline;
    http_t* m_http = nullptr;
    bool m_timedOut = false;
};

// The destinations of one call, freed with it.
class Destinations {
public:
    Destinations(const Cups& cups, http_t* http)
        : m_cups(cups)
    {
        m_count = m_cups.cupsGetDests2(http, &m_dests);
    }
    ~Destinations() { m_cups.cupsFreeDests(m_count, m_dests); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    // Whether the service answered: no destinations is an answer too.
    bool answered() const
    {
        return m_count > 0 || m_cups.cupsLastError() <= IPP_STATUS_OK_CONFLICTING ||
               m_cups.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
    }
    cups_dest_t* defaultDestination() const
    {
        for (int i = 0; i < m_count; ++i) {
            if (m_dests[i].is_default && !m_dests[i].instance)
                return &m_dests[i];
        }
        return nullptr;
    }
    PrinterState state() const
    {
        PrinterState state;
        state.service = PrinterState::Service::Answering;
        for (int i = 0; i < m_count; ++i) {
            if (m_dests[i].instance)
                continue;
            state.printers.append(QString::fromUtf8(m_dests[i].name));
            if (m_dests[i].is_default)
                state.defaultPrinter = state.printers.last();
        }
        return state;
    }

private:
    const Cups& m_cups;
    cups_dest_t* m_dests = nullptr;
    int m_count = 0;
};

// What the queue says of its state now, such as the reason it was told to reject jobs.
QString stateMessage(const Cups& cups, http_t* http, cups_dest_t* dest)
{
    const char* uri = cups.cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
    if (!uri)
        return QString();
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                      "printer-state-message");
    ipp_t* response = cups.cupsDoRequest(http, request, "/");
    QString message;
    if (ipp_attribute_t* attribute =
            cups.ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        message = QString::fromUtf8(cups.ippGetString(attribute, 0, nullptr));
    cups.ippDelete(response);
    return message;
}

// Why a queue did not take a job: what the queue says of itself where it explains it, else the
// service's own words.
QString refusal(const Cups& cups, http_t* http, cups_dest_t* dest)
{
    const QString error = QString::fromUtf8(cups.cupsLastErrorString());
    const char* accepting =
        cups.cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const QString stateMessage = ::stateMessage(cups, http, dest);
    if (accepting && QByteArray(accepting) == "false") {
        QString reason = QStringLiteral("принтер не принимает задания");
        if (!stateMessage.isEmpty())
            reason += QStringLiteral(" (") + stateMessage + u')';
        return reason;
    }
    return error.isEmpty() ? stateMessage : error;
}

// The queue's high quality: its print-quality "high" where it offers that, else its finest
// resolution, else what it does by default.
int addHighQuality(const Cups& cups, http_t* http, cups_dest_t* dest, cups_dinfo_t* info, int count,
                   cups_option_t** options)
{
    if (cups.cupsCheckDestSupported(http, dest, info, "print-quality", "5"))
        return cups.cupsAddOption("print-quality", "5", count, options);
    ipp_attribute_t* resolutions =
        cups.cupsFindDestSupported(http, dest, info, "printer-resolution");
    int bestX = 0, bestY = 0;
    for (int i = 0; i < cups.ippGetCount(resolutions); ++i) {
        ipp_res_t units{};
        int y = 0;
        const int x = cups.ippGetResolution(resolutions, i, &y, &units);
        if (units == IPP_RES_PER_INCH && qint64(x) * y > qint64(bestX) * bestY) {
            bestX = x;
            bestY = y;
        }
    }
    if (bestX <= 0)
        return count;
    const QByteArray value =
        bestX == bestY ? QByteArray::number(bestX) + "dpi"
                       : QByteArray::number(bestX) + 'x' + QByteArray::number(bestY) + "dpi";
    return cups.cupsAddOption("printer-resolution", value.constData(), count, options);
}

// The calls of one talk with the service, through the loaded library.
class Talk {
public:
    explicit Talk(const Cups& cups)
        : m_cups(cups)
    {
    }

    PrinterState learn(const ServiceDeadline& deadline) const
    {
        const Connection connection(m_cups, deadline);
        if (!connection.http())
            return {connection.failure(), {}, {}};
        const Destinations dests(m_cups, connection.http());
        if (connection.timedOut() || !dests.answered())
            return {connection.failure(), {}, {}};
        return dests.state();
    }

    SpoolerJob printOnDefault(const PrintablePage& page, const QString& documentName,
                              const ServiceDeadline& deadline) const
    {
        SpoolerJob job;
        const Connection connection(m_cups, deadline);
        const auto failed = [&job, &connection](PrinterState::Service service) {
            job.outcome = service == PrinterState::Service::NotRunning
                              ? SpoolerJob::Outcome::NotRunning
                              : SpoolerJob::Outcome::NotAnswering;
            job.state.service =
                connection.timedOut() ? PrinterState::Service::NotAnswering : service;
            return job;
        };
        if (!connection.http())
            return failed(connection.failure());
        http_t* http = connection.http();
        const Destinations dests(m_cups, http);
        if (connection.timedOut() || !dests.answered())
            return failed(connection.failure());
        job.state = dests.state();
        cups_dest_t* dest = dests.defaultDestination();
        if (!dest) {
            job.outcome = SpoolerJob::Outcome::NoDefault;
            return job;
        }
        job.printer = QString::fromUtf8(dest->name);

        cups_dinfo_t* info = m_cups.cupsCopyDestInfo(http, dest);
        if (!info)
            return failed(PrinterState::Service::NotAnswering);
        // The page starts at the printable area's corner, wherever the queue puts it.
        QMarginsF margins;
        cups_size_t a4{};
        if (m_cups.cupsGetDestMediaByName(http, dest, info, kA4, CUPS_MEDIA_FLAGS_DEFAULT, &a4))
            margins = QMarginsF(toPoints(a4.left), toPoints(a4.top), toPoints(a4.right),
                                toPoints(a4.bottom));
        cups_option_t* options = nullptr;
        int count = 0;
        // One copy whatever the queue's default; the page as it is, not fitted to the sheet.
        count = m_cups.cupsAddOption("copies", "1", count, &options);
        count = m_cups.cupsAddOption("media", kA4, count, &options);
        count = m_cups.cupsAddOption("print-scaling", "none", count, &options);
        count = m_cups.cupsAddOption("fit-to-page", "false", count, &options);
        count = addHighQuality(m_cups, http, dest, info, count, &options);

        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        const QByteArray title = documentName.toUtf8();
        if (!writePagePdf(page, buffer, documentName, margins)) {
            job.outcome = SpoolerJob::Outcome::Refused;
            job.reason = QStringLiteral("не удалось подготовить страницу");
        } else {
            submit(http, dest, info, title, pdf, count, options, job);
            if (job.outcome != SpoolerJob::Outcome::Accepted && connection.timedOut())
                job.outcome = SpoolerJob::Outcome::NotAnswering;
        }
        m_cups.cupsFreeOptions(count, options);
        m_cups.cupsFreeDestInfo(info);
        return job;
    }

private:
    void submit(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, const QByteArray& title,
                const QByteArray& pdf, int count, cups_option_t* options, SpoolerJob& job) const
    {
        job.outcome = SpoolerJob::Outcome::Refused;
        int id = 0;
        if (m_cups.cupsCreateDestJob(http, dest, info, &id, title.constData(), count, options) >
                IPP_STATUS_OK_CONFLICTING ||
            id <= 0) {
            job.reason = refusal(m_cups, http, dest);
            return;
        }
        bool sent =
            m_cups.cupsStartDestDocument(http, dest, info, id, title.constData(), CUPS_FORMAT_PDF,
                                         0, nullptr, 1) == HTTP_STATUS_CONTINUE;
        sent = sent && m_cups.cupsWriteRequestData(http, pdf.constData(), size_t(pdf.size())) ==
                           HTTP_STATUS_CONTINUE;
        if (m_cups.cupsFinishDestDocument(http, dest, info) > IPP_STATUS_OK_CONFLICTING || !sent) {
            job.reason = refusal(m_cups, http, dest);
            // A job without its page would wait in the queue for nothing.
            m_cups.cupsCancelDestJob(http, dest, id);
            return;
        }
        job.outcome = SpoolerJob::Outcome::Accepted;
        job.jobId = id;
    }

    const Cups& m_cups;
};

class CupsSpooler final : public Spooler {
public:
    explicit CupsSpooler(QString library)
        : m_library(std::move(library))
    {
    }

    PrinterState learn(const ServiceDeadline& deadline) override
    {
        if (const Cups* cups = loadCups(m_library))
            return Talk(*cups).learn(deadline);
        return {PrinterState::Service::NotRunning, {}, {}};
    }

    SpoolerJob printOnDefault(const PrintablePage& page, const QString& documentName,
                              const ServiceDeadline& deadline) override
    {
        if (const Cups* cups = loadCups(m_library))
            return Talk(*cups).printOnDefault(page, documentName, deadline);
        SpoolerJob job;
        job.outcome = SpoolerJob::Outcome::NotRunning;
        job.state.service = PrinterState::Service::NotRunning;
        return job;
    }

private:
    const QString m_library;
};

} // namespace

std::unique_ptr<Spooler> makeCupsSpooler(const QString& library)
{
    return std::make_unique<CupsSpooler>(library);
}

std::unique_ptr<Spooler> makeSystemSpooler()
{
    return makeCupsSpooler(QStringLiteral("libcups.so.2"));
}
