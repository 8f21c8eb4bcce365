#include "ClientProgram.h"
#include "NotifyShell.h"
#include "PrinterAccess.h"
#include "Prompter.h"
#include "Settings.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QSettings>
#include <QTranslator>

namespace {

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/tavrel/icons/tavrel-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    // Qt's own buttons and shortcuts in Russian (Да, Нет, ОК, Отмена) whatever the machine's
    // language, as the rest of the interface is.
    QTranslator qtTranslation;
    if (qtTranslation.load(QStringLiteral("qtbase_ru"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    // The program lives in the tray: hiding its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(programIcon());

    const std::unique_ptr<QSettings> userStore = Settings::openUserStore();
    Settings settings(*userStore);
    QtPrompter prompter;
    SystemTrayShell shell;

    PrinterAccess printers;
    ClientProgram program(prompter, settings, shell, printers);
    // exit(), not quit(): quit() asks every window to close first, and the program ends here
    // without any other window's question.
    QObject::connect(&program.connectionWindow(), &ConnectionWindow::programEnded, &app,
                     [] { QCoreApplication::exit(0); });

    // The end of the desktop session is a close request like any other: it asks its question,
    // and No keeps the program (and, where the session allows it, the session) going.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&program](QSessionManager& manager) {
                         ConnectionWindow& window = program.connectionWindow();
                         if (window.asksBeforeClosing() && !manager.allowsInteraction())
                             return;
                         if (!window.requestClose())
                             manager.cancel();
                     });

    program.start();
    return QApplication::exec();
}
