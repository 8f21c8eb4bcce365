// The least a Qt Widgets program with networking and printing does before its first request:
// it starts, opens one window, connects to host:port and sends one request.
#include <QApplication>
#include <QLabel>
#include <QPrinterInfo>
#include <QTcpSocket>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3)
        return 2;
    // Linked as the program links it, so loading the printing library is part of the floor.
    volatile auto printers = &QPrinterInfo::availablePrinterNames;
    (void)printers;

    QLabel window(QStringLiteral("Подключение"));
    window.resize(400, 300);
    window.show();

    QTcpSocket socket;
    // Flushed, so the request leaves at once: Qt would otherwise write the socket's buffer from
    // the event loop, after the window's first layout and paint.
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&socket] {
        socket.write("$GetDishTables<EB>");
        socket.flush();
    });
    socket.connectToHost(args[1], quint16(args[2].toUInt()));
    return QApplication::exec();
}
