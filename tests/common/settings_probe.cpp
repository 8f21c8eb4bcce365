// Changes the settings without a pause, as a user typing without end would, with the file
// written at every event-loop turn: the port counts up from what the file holds and the address
// names the same number. Prints "writing" once the first write is done.
#include "Settings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const std::unique_ptr<QSettings> store = Settings::openUserStore();
    Settings settings(*store, std::chrono::milliseconds(0));
    int counter = settings.serverPort().toInt();
    QObject::connect(&settings, &Settings::synced, &app, [] {
        static bool told = false;
        if (!told) {
            told = true;
            std::puts("writing");
            std::fflush(stdout);
        }
    });
    QTimer change;
    QObject::connect(&change, &QTimer::timeout, &app, [&] {
        ++counter;
        settings.setServerPort(QString::number(counter));
        settings.setServerAddress(u"host-%1"_s.arg(counter));
    });
    change.start(0);
    return QCoreApplication::exec();
}
