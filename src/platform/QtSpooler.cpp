// The print service through Qt's printer support, where there is no CUPS (Windows). The calls
// still run on worker threads; the platform's own printing API bounds their waits.
#include "Spooler.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

class QtSpooler final : public Spooler {
public:
    PrinterState learn(const ServiceDeadline&) override
    {
        PrinterState state;
        state.service = PrinterState::Service::Answering;
        state.printers = QPrinterInfo::availablePrinterNames();
        state.defaultPrinter = QPrinterInfo::defaultPrinterName();
        return state;
    }

    SpoolerJob printOnDefault(const PrintablePage& page, const QString& documentName,
                              const ServiceDeadline& deadline) override
    {
        SpoolerJob job;
        job.state = learn(deadline);
        job.printer = job.state.defaultPrinter;
        if (job.printer.isEmpty()) {
            job.outcome = SpoolerJob::Outcome::NoDefault;
            return job;
        }
        QPrinter printer(QPrinterInfo::printerInfo(job.printer), QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setCopyCount(1);
        printer.setDocName(documentName);
        printer.setFullPage(false); // the painter's origin is the printable area's corner
        QPainter painter;
        if (!painter.begin(&printer)) {
            job.outcome = SpoolerJob::Outcome::Refused;
            job.reason = QStringLiteral("принтер не удалось открыть");
            return job;
        }
        page.paint(painter);
        job.outcome = painter.end() ? SpoolerJob::Outcome::Accepted : SpoolerJob::Outcome::Refused;
        if (job.outcome == SpoolerJob::Outcome::Refused)
            job.reason = QStringLiteral("принтер не принял страницу");
        return job;
    }
};

} // namespace

std::unique_ptr<Spooler> makeSystemSpooler()
{
    return std::make_unique<QtSpooler>();
}
