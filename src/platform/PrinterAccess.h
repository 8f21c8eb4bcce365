#pragma once

#include "Spooler.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What a click on print came to.
struct PrintResult {
    enum class Kind {
        Printed,      // the default printer's queue took the page
        Refused,      // the default printer did not take it, for reason
        NoDefault,    // printers installed, none of them the default
        NoPrinters,   // no printer installed
        NotRunning,   // the print service is not running
        NotAnswering, // the print service did not answer in time
    };
    Kind kind = Kind::NotAnswering;
    QString printer;
    QString reason;
    int jobId = 0;
    // Unless printed, the page was saved here as a PDF file, or, with pdfError, could not be.
    QString pdfPath;
    QString pdfError;
};

// The system's printers as the program sees them: the last known state of the print service
// (the default printer and the installed ones), learned in the background, and printing one page
// on the default printer in the background within a bounded wait. The program never selects
// another printer. Whatever does not reach a printer is saved as a PDF file in the documents
// folder, so a report the user asked for is never lost.
class PrinterAccess : public QObject {
    Q_OBJECT
public:
    // How long one talk with the print service may take before it counts as not answering.
    static constexpr std::chrono::milliseconds kServiceWait{10000};

    // pdfFolder: where a page goes as a PDF file when it is not printed; empty means the user's
    // documents folder. The system's print service.
    explicit PrinterAccess(QString pdfFolder = QString(), QObject* parent = nullptr);
    PrinterAccess(std::unique_ptr<Spooler> spooler, QString pdfFolder, QObject* parent = nullptr);
    // Ends the talks in progress at once and waits for their threads.
    ~PrinterAccess() override;

    // The last state learned; Unknown until the first answer.
    const PrinterState& state() const { return m_state; }
    // Learns the state again in the background, unless that is already under way; stateChanged
    // follows when it is known.
    void refresh();

    // Hands the page to the default printer in the background. done runs on this object's
    // thread with the result, unless context is gone by then; the state is learned afresh on
    // the way and stateChanged follows. The page's PDF file is drawn while the service is asked,
    // so a page that reaches no printer does not wait for the answer and then for the drawing.
    void print(const PrintablePage& page, const QString& documentName, QObject* context,
               std::function<void(const PrintResult&)> done);

    QString pdfFolder() const;

    // The folder's free name for a page's PDF file: the document's name, the date and the time.
    QString uniquePdfPath(const QString& documentName) const;

Q_SIGNALS:
    void stateChanged();

private:
    struct Pending {
        QPointer<QObject> context;
        std::function<void(const PrintResult&)> done;
    };

    // The two halves of one click: the service's answer and the page's PDF bytes.
    struct PrintJoin {
        QMutex mutex;
        std::optional<SpoolerJob> job;
        std::optional<QByteArray> pdf;
    };

    void joinPrint(int id, PrintJoin& join, const QString& documentName,
                   std::optional<SpoolerJob> job, std::optional<QByteArray> pdf);
    PrintResult finishJob(const QByteArray& pdf, const QString& documentName,
                          const SpoolerJob& job);
    void learned(const PrinterState& state);
    void printed(int id, const PrintResult& result, const PrinterState& state);

    std::unique_ptr<Spooler> m_spooler;
    QString m_pdfFolder;
    PrinterState m_state;
    bool m_refreshing = false;
    int m_nextPrint = 0;
    QHash<int, Pending> m_pending;
    std::atomic_bool m_cancelled{false};
    QMutex m_pdfNames; // two pages saved at once get two names
    QThreadPool m_pool;
    // The one thread that draws the pages' PDF files, kept while this object lives: the fonts it
    // loads for the first page (a thread's own, in Qt) serve every later one.
    QThreadPool m_drawing;
};
