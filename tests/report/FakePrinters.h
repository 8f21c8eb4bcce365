#pragma once

#include "PrinterAccess.h"

#include <QMutex>
#include <QStringList>

// The system's printers as a test sets them, behind the real background printing. Without a
// default printer the page goes to a PDF in the given folder, as on a real machine; a default
// printer only records the pages it gets, or refuses them.
class FakePrinters final : public PrinterAccess {
public:
    explicit FakePrinters(const QString& pdfFolder = QString())
        : PrinterAccess(std::make_unique<Spooler>(*this), pdfFolder)
    {
    }

    // Set while no print or refresh is under way.
    QString defaultName;
    QStringList names;
    bool printerWorks = true;
    PrinterState::Service service = PrinterState::Service::Answering;

    QStringList printedOn() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_printedOn;
    }

private:
    class Spooler final : public ::Spooler {
    public:
        explicit Spooler(FakePrinters& printers)
            : m_printers(printers)
        {
        }
        PrinterState learn(const ServiceDeadline&) override
        {
            PrinterState state;
            state.service = m_printers.service;
            if (state.service == PrinterState::Service::Answering) {
                state.defaultPrinter = m_printers.defaultName;
                state.printers = m_printers.names;
            }
            return state;
        }
        SpoolerJob printOnDefault(const PrintablePage&, const QString&,
                                  const ServiceDeadline& deadline) override
        {
            SpoolerJob job;
            job.state = learn(deadline);
            job.printer = job.state.defaultPrinter;
            if (job.state.service == PrinterState::Service::NotRunning)
                job.outcome = SpoolerJob::Outcome::NotRunning;
            else if (job.state.service != PrinterState::Service::Answering)
                job.outcome = SpoolerJob::Outcome::NotAnswering;
            else if (job.printer.isEmpty())
                job.outcome = SpoolerJob::Outcome::NoDefault;
            else {
                const QMutexLocker lock(&m_printers.m_mutex);
                m_printers.m_printedOn.append(job.printer);
                job.outcome = m_printers.printerWorks ? SpoolerJob::Outcome::Accepted
                                                      : SpoolerJob::Outcome::Refused;
                job.reason = QStringLiteral("принтер не принимает задания");
            }
            return job;
        }

    private:
        FakePrinters& m_printers;
    };

    mutable QMutex m_mutex;
    QStringList m_printedOn;
};
