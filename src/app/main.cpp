#include "ClientProgram.h"
#include "FocusFrameStyle.h"
#include "KeyRepeat.h"
#include "PrinterAccess.h"
#include "Prompter.h"
#include "QuitSignals.h"
#include "Settings.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QSessionManager>
#include <QSettings>
#include <QTranslator>

#include <cstdio>

namespace {

// The program's icon, read from its pictures the first time anything asks for it: reading the
// first picture loads the image plugins' descriptions, and where nothing shows the icon before
// the event loop runs (a tray draws it when it paints) the first request does not wait for that.
class ProgramIconEngine final : public QIconEngine {
public:
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // At the pixel size asked for: the icon asking already allowed for the screen's scale.
        return pictures().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(
            rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return pictures().availableSizes(mode, state);
    }
    bool isNull() override { return false; }

private:
    const QIcon& pictures()
    {
        if (m_pictures.isNull()) {
            for (int size : {16, 32, 48})
                m_pictures.addFile(QStringLiteral(":/tavrel/icons/tavrel-%1.png").arg(size),
                                   QSize(size, size));
        }
        return m_pictures;
    }

    QIcon m_pictures;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The names window managers and compositors match with the desktop entry tavrel.desktop
    // (X11 window class "tavrel", Wayland app id "tavrel"). The settings keep their own place:
    // their store names the organisation itself.
    QApplication::setApplicationName(QStringLiteral("tavrel"));
    QApplication::setOrganizationName(QStringLiteral("Кводима"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tavrel"));

    // A tray program runs once per user: a second start brings the running one forward.
    SingleInstance instance(SingleInstance::userFolder());
    if (!instance.claim()) {
        if (instance.activateRunning())
            return 0;
        std::fputs("tavrel: already running, but the running program does not answer\n", stderr);
        return 1;
    }

    // A session's end or a service manager's stop ends the program as its own exit does.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app,
                     [] { QCoreApplication::exit(0); });

    // Qt's own buttons and shortcuts in Russian (Да, Нет, ОК, Отмена) whatever the machine's
    // language, as the rest of the interface is.
    QTranslator qtTranslation;
    if (qtTranslation.load(QStringLiteral("qtbase_ru"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    // The focused button or check box plainly framed.
    QApplication::setStyle(new FocusFrameStyle);
    // A held arrow in a list moves on press by press, and its search once, at the real release.
    reportHeldKeysAsPresses();
    // The program lives in the tray: hiding its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(new ProgramIconEngine));

    const std::unique_ptr<QSettings> userStore = Settings::openUserStore();
    Settings settings(*userStore);
    // Whatever ends the event loop, the last changes are written before anything goes.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &settings, &Settings::sync);
    QtPrompter prompter;

    PrinterAccess printers;
    ClientProgram program(prompter, settings, printers);
    QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                     [&program] { program.bringToFront(); });
    program.exitOnProgramEnd();

    // The end of the desktop session is a close request like any other: it asks its question,
    // and No keeps the program (and, where the session allows it, the session) going.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&program, &settings](QSessionManager& manager) {
                         // The session may end the program without another word.
                         settings.sync();
                         ConnectionWindow& connectionWindow = program.connectionWindow();
                         if (connectionWindow.asksBeforeClosing() && !manager.allowsInteraction())
                             return;
                         if (!connectionWindow.requestClose())
                             manager.cancel();
                     });

    program.start();
    return QApplication::exec();
}
