#pragma once

#include "PrinterAccess.h"

#include <QStringList>

// The system's printers as a test sets them. With no default printer the page goes to a PDF in
// the given folder, as on a machine without printers; a named printer only records the pages.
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
