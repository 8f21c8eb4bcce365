#pragma once

#include "PrinterAccess.h"

#include <QStringList>

// The system's printers as a test sets them. Without a default printer the page goes to a PDF in
// the given folder, as on a real machine; a default printer only records the pages it gets.
class FakePrinters final : public PrinterAccess {
public:
    using PrinterAccess::PrinterAccess;

    QString defaultName;
    QStringList names;
    bool printerWorks = true;
    QStringList printedOn;

    QString defaultPrinterName() const override { return defaultName; }
    QStringList printerNames() const override { return names; }

protected:
    bool printOnPrinter(const QString& printerName, const PagePicture&, const QString&) override
    {
        printedOn.append(printerName);
        return printerWorks;
    }
};
