#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>

class QIODevice;
class QPainter;

// A page that draws itself at its natural size, one page pixel being 1/96 inch, with its top-left
// corner at the painter's origin, on whatever device the painter is open on: the screen, a
// printer, a PDF file. The same drawing reaches all of them.
class PrintablePage {
public:
    static constexpr int kDpi = 96;

    virtual ~PrintablePage() = default;
    virtual void paint(QPainter& painter) const = 0;
    // A copy that shares nothing with this page, for drawing on another thread.
    virtual std::shared_ptr<const PrintablePage> detachedCopy() const = 0;
};

// How long a talk with the print service may take, and an early end when the program closes.
class ServiceDeadline {
public:
    ServiceDeadline(std::chrono::milliseconds wait, const std::atomic_bool& cancelled)
        : m_end(std::chrono::steady_clock::now() + wait)
        , m_cancelled(cancelled)
    {
    }

    bool passed() const { return m_cancelled || std::chrono::steady_clock::now() >= m_end; }
    int remainingMs() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_end - std::chrono::steady_clock::now());
        return passed() ? 0 : int(left.count());
    }

private:
    std::chrono::steady_clock::time_point m_end;
    const std::atomic_bool& m_cancelled;
};

// What the print service said about its printers.
struct PrinterState {
    enum class Service {
        Unknown,      // not asked yet
        Answering,    // the printers and the default below are the service's
        NotRunning,   // nothing listens where the service should be
        NotAnswering, // the service took the call and did not answer in time
    };
    Service service = Service::Unknown;
    QString defaultPrinter; // empty: none
    QStringList printers;   // in the service's order
};

// What became of a page handed to the default printer.
struct SpoolerJob {
    enum class Outcome {
        Accepted,     // the printer's queue took the job (it may print later)
        Refused,      // the printer named did not take it, for reason
        NoDefault,    // no default printer (state tells whether there are printers at all)
        NotRunning,   // the print service is not running
        NotAnswering, // the print service did not answer in time
    };
    Outcome outcome = Outcome::NotAnswering;
    QString printer;
    QString reason;
    int jobId = 0;
    PrinterState state;
};

// The platform's print service. Its calls wait on another process, so they run on worker
// threads, never on the interface thread, each within its deadline; one object may serve several
// calls at once.
class Spooler {
public:
    virtual ~Spooler() = default;
    virtual PrinterState learn(const ServiceDeadline& deadline) = 0;
    // One copy of the page on the default printer, on A4 at the queue's high quality, at its
    // natural size from the top-left corner of the queue's printable area, without a dialogue.
    virtual SpoolerJob printOnDefault(const PrintablePage& page, const QString& documentName,
                                      const ServiceDeadline& deadline) = 0;
};

// The print service of this platform: CUPS where it exists, Qt's printer support elsewhere.
std::unique_ptr<Spooler> makeSystemSpooler();

// Writes the page as one A4 page of PDF to device, its origin moved in by margins (points).
// False when the painter could not be opened or ended.
bool writePagePdf(const PrintablePage& page, QIODevice& device, const QString& documentName,
                  const QMarginsF& margins = QMarginsF());

// The page as the bytes of a one-page A4 PDF file; empty when it could not be drawn.
QByteArray makePagePdf(const PrintablePage& page, const QString& documentName);

// Writes pdf (from makePagePdf; empty: the page could not be drawn) as a file at path, completely
// or not at all: into a temporary file beside it, renamed into place when every write and the
// close succeeded. The error's text, or empty.
QString writePdfFile(const QByteArray& pdf, const QString& path);

// makePagePdf, then writePdfFile.
QString savePagePdf(const PrintablePage& page, const QString& path, const QString& documentName);
