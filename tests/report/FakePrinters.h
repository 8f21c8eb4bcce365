#pragma once

#include "PrinterAccess.h"

#include <QMutex>
#include <QStringList>

#include <memory>

using namespace Qt::StringLiterals;

// The system's printers as a test sets them, behind the real background printing. Without a
// default printer the page goes to a PDF in the given folder, as on a real machine; a default
// printer only records the pages it gets, or refuses them.
class FakePrinters final : public PrinterAccess {
    // What the test sets lives with the spooler, which the printing threads use until they end.
    struct Setup {
        QString defaultName;
        QStringList names;
        bool printerWorks = true;
        PrinterState::Service service = PrinterState::Service::Answering;
        QMutex mutex; // guards printedOn
        QStringList printedOn;
    };

public:
    explicit FakePrinters(const QString& pdfFolder = QString())
        : FakePrinters(std::make_shared<Setup>(), pdfFolder)
    {
    }

    QStringList printedOn() const
    {
        const QMutexLocker lock(&m_setup->mutex);
        return m_setup->printedOn;
    }

private:
    std::shared_ptr<Setup> m_setup;

public:
    // Set while no print or refresh is under way.
    QString& defaultName;
    QStringList& names;
    bool& printerWorks;
    PrinterState::Service& service;

private:
    FakePrinters(const std::shared_ptr<Setup>& setup, const QString& pdfFolder)
        : PrinterAccess(std::make_unique<Spooler>(setup), pdfFolder)
        , m_setup(setup)
        , defaultName(setup->defaultName)
        , names(setup->names)
        , printerWorks(setup->printerWorks)
        , service(setup->service)
    {
    }

    class Spooler final : public ::Spooler {
    public:
        explicit Spooler(std::shared_ptr<Setup> setup)
            : m_setup(std::move(setup))
        {
        }
        PrinterState learn(const ServiceDeadline&) override
        {
            PrinterState state;
            state.service = m_setup->service;
            if (state.service == PrinterState::Service::Answering) {
                state.defaultPrinter = m_setup->defaultName;
                state.printers = m_setup->names;
            }
            return state;
        }
        SpoolerJob printOnDefault(const PrintablePage&, const QString&,
                                  const ServiceDeadline& deadline) override
        {
            SpoolerJob job;
            job.state = learn(deadline);
            job.printer = job.state.defaultPrinter;
            if (job.state.service == PrinterState::Service::NotRunning) {
                job.outcome = SpoolerJob::Outcome::NotRunning;
            } else if (job.state.service != PrinterState::Service::Answering) {
                job.outcome = SpoolerJob::Outcome::NotAnswering;
            } else if (job.printer.isEmpty()) {
                job.outcome = SpoolerJob::Outcome::NoDefault;
            } else {
                const QMutexLocker lock(&m_setup->mutex);
                m_setup->printedOn.append(job.printer);
                job.outcome = m_setup->printerWorks ? SpoolerJob::Outcome::Accepted
                                                    : SpoolerJob::Outcome::Refused;
                job.reason = u"принтер не принимает задания"_s;
            }
            return job;
        }

    private:
        std::shared_ptr<Setup> m_setup;
    };
};
