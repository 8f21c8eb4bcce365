// The print service through CUPS itself: Qt's printing hides whether a job was taken, waits up
// to a minute per call on a service that does not answer, and asks the queue's defaults for
// copies and quality.
#include "Spooler.h"

#include <QBuffer>
#include <QByteArray>

#include <cups/cups.h>

namespace {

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
    explicit Connection(const ServiceDeadline& deadline)
        : m_deadline(deadline)
    {
        if (deadline.passed()) {
            m_timedOut = true;
            return;
        }
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              deadline.remainingMs(), nullptr);
        if (!m_http) {
            // Refused at once (no socket, nothing listening) or waited out the time it had.
            m_timedOut = deadline.passed();
            return;
        }
        httpSetTimeout(m_http, 0.25, &Connection::keepWaiting, this);
    }
    ~Connection()
    {
        if (m_http)
            httpClose(m_http);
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

    const ServiceDeadline& m_deadline;
    http_t* m_http = nullptr;
    bool m_timedOut = false;
};

// The destinations of one call, freed with it.
class Destinations {
public:
    explicit Destinations(http_t* http) { m_count = cupsGetDests2(http, &m_dests); }
    ~Destinations() { cupsFreeDests(m_count, m_dests); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    // Whether the service answered: no destinations is an answer too.
    bool answered() const
    {
        return m_count > 0 || cupsLastError() <= IPP_STATUS_OK_CONFLICTING ||
               cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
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
    cups_dest_t* m_dests = nullptr;
    int m_count = 0;
};

// What the queue says of its state now, such as the reason it was told to reject jobs.
QString stateMessage(http_t* http, cups_dest_t* dest)
{
    const char* uri = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
    if (!uri)
        return QString();
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state-message");
    ipp_t* response = cupsDoRequest(http, request, "/");
    QString message;
    if (ipp_attribute_t* attribute =
            ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        message = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
    ippDelete(response);
    return message;
}

// Why a queue did not take a job: what the queue says of itself where it explains it, else the
// service's own words.
QString refusal(http_t* http, cups_dest_t* dest)
{
    const QString error = QString::fromUtf8(cupsLastErrorString());
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const QString stateMessage = ::stateMessage(http, dest);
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
int addHighQuality(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, int count,
                   cups_option_t** options)
{
    if (cupsCheckDestSupported(http, dest, info, "print-quality", "5"))
        return cupsAddOption("print-quality", "5", count, options);
    ipp_attribute_t* resolutions = cupsFindDestSupported(http, dest, info, "printer-resolution");
    int bestX = 0, bestY = 0;
    for (int i = 0; i < ippGetCount(resolutions); ++i) {
        ipp_res_t units{};
        int y = 0;
        const int x = ippGetResolution(resolutions, i, &y, &units);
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
    return cupsAddOption("printer-resolution", value.constData(), count, options);
}

class CupsSpooler final : public Spooler {
public:
    PrinterState learn(const ServiceDeadline& deadline) override
    {
        const Connection connection(deadline);
        if (!connection.http())
            return {connection.failure(), {}, {}};
        const Destinations dests(connection.http());
        if (connection.timedOut() || !dests.answered())
            return {connection.failure(), {}, {}};
        return dests.state();
    }

    SpoolerJob printOnDefault(const PrintablePage& page, const QString& documentName,
                              const ServiceDeadline& deadline) override
    {
        SpoolerJob job;
        const Connection connection(deadline);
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
        const Destinations dests(http);
        if (connection.timedOut() || !dests.answered())
            return failed(connection.failure());
        job.state = dests.state();
        cups_dest_t* dest = dests.defaultDestination();
        if (!dest) {
            job.outcome = SpoolerJob::Outcome::NoDefault;
            return job;
        }
        job.printer = QString::fromUtf8(dest->name);

        cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
        if (!info)
            return failed(PrinterState::Service::NotAnswering);
        // The page starts at the printable area's corner, wherever the queue puts it.
        QMarginsF margins;
        cups_size_t a4{};
        if (cupsGetDestMediaByName(http, dest, info, kA4, CUPS_MEDIA_FLAGS_DEFAULT, &a4))
            margins = QMarginsF(toPoints(a4.left), toPoints(a4.top), toPoints(a4.right),
                                toPoints(a4.bottom));
        cups_option_t* options = nullptr;
        int count = 0;
        // One copy whatever the queue's default; the page as it is, not fitted to the sheet.
        count = cupsAddOption("copies", "1", count, &options);
        count = cupsAddOption("media", kA4, count, &options);
        count = cupsAddOption("print-scaling", "none", count, &options);
        count = cupsAddOption("fit-to-page", "false", count, &options);
        count = addHighQuality(http, dest, info, count, &options);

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
        cupsFreeOptions(count, options);
        cupsFreeDestInfo(info);
        return job;
    }

private:
    static void submit(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, const QByteArray& title,
                       const QByteArray& pdf, int count, cups_option_t* options, SpoolerJob& job)
    {
        job.outcome = SpoolerJob::Outcome::Refused;
        int id = 0;
        if (cupsCreateDestJob(http, dest, info, &id, title.constData(), count, options) >
                IPP_STATUS_OK_CONFLICTING ||
            id <= 0) {
            job.reason = refusal(http, dest);
            return;
        }
        bool sent = cupsStartDestDocument(http, dest, info, id, title.constData(), CUPS_FORMAT_PDF,
                                          0, nullptr, 1) == HTTP_STATUS_CONTINUE;
        sent = sent && cupsWriteRequestData(http, pdf.constData(), size_t(pdf.size())) ==
                           HTTP_STATUS_CONTINUE;
        if (cupsFinishDestDocument(http, dest, info) > IPP_STATUS_OK_CONFLICTING || !sent) {
            job.reason = refusal(http, dest);
            // A job without its page would wait in the queue for nothing.
            cupsCancelDestJob(http, dest, id);
            return;
        }
        job.outcome = SpoolerJob::Outcome::Accepted;
        job.jobId = id;
    }
};

} // namespace

std::unique_ptr<Spooler> makeSystemSpooler()
{
    return std::make_unique<CupsSpooler>();
}
