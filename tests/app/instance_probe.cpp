// A program that guards itself as Tavrel does, for the tests of a second start: the running
// one prints "running" and then "activated" for every later start that asks it to come
// forward; a later start exits 0 once the running one has its request, 1 if it does not answer.
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    QTextStream out(stdout);
    if (!instance.claim())
        return instance.activateRunning(10000) ? 0 : 1;
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [&out] {
        out << "activated\n";
        out.flush();
    });
    out << "running\n";
    out.flush();
    return QCoreApplication::exec();
}
