/*
 * Runs the server as a command-line program: arguments are checked, then the data is loaded, then
 * the socket is opened, and a failure in these steps ends the run through fail() before the event
 * loop starts. After that, work happens in callbacks on the loop: a stop signal closes the server
 * and quits, typed lines are broadcast, and the server logs through out(). The objects in main()
 * depend on each other, so their order matters: data, queue and server come before the sources of
 * signals and typed lines, and are destroyed after them.
 */
#include "AdminConsole.h"
#include "OutputQueue.h"
#include "QuostenData.h"
#include "QuostenServer.h"
#include "SignalWatcher.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace {

// Writes directly and may block until the reader takes the bytes, so it serves standard error and
// the lines printed while no queue is set.
void printLine(FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream); // scripts wait for these lines, so none may sit in a buffer
}

// Not owned: main() points it at a queue on its own stack and clears it once the event loop has
// ended.
OutputQueue* output = nullptr;

void out(const QString& line)
{
    if (output)
        output->post(line);
    else
        printLine(stdout, line);
}

// Hands the exit code back so that main() can report and leave in one statement: 1 for bad data or
// an address that cannot be listened on, 2 for bad arguments.
int fail(const QString& line, int code = 1)
{
    printLine(stderr, QStringLiteral("quosten-demo: ") + line);
    return code;
}

// The shipped data: a "data" folder next to the executable, else the installed one (found
// relative to the executable, so an installed tree can move), else the one in the source tree.
QString defaultDataDir()
{
    // applicationDirPath() needs the QCoreApplication, so this function may only be called after
    // main() has built it.
    const QDir executableDir(QCoreApplication::applicationDirPath());
    for (const char* candidate : {"data", QUOSTEN_INSTALLED_DATA_DIR}) {
        // filePath() leaves an absolute candidate as it is and puts a relative one under the
        // executable's folder; cleanPath() then resolves any "..", so "/opt/q/bin/../share"
        // becomes "/opt/q/share".
        QString dir = QDir::cleanPath(executableDir.filePath(QString::fromUtf8(candidate)));
        if (QFileInfo::exists(QDir(dir).filePath(kDishesFile.toString())))
            return dir;
    }
    // Returned without a look at the disk: if the table is missing here too, it is up to
    // loadQuostenData() to report it.
    return QString::fromUtf8(QUOSTEN_SOURCE_DATA_DIR);
}

const char* signalName(int number)
{
    return number == SIGINT ? "SIGINT" : number == SIGTERM ? "SIGTERM" : "a signal";
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // showVersion() prints this name and the version below, so both are set before the arguments
    // are read.
    QCoreApplication::setApplicationName(QStringLiteral("quosten-demo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(TAVREL_VERSION_MAJOR)
                                                .arg(TAVREL_VERSION_MINOR)
                                                .arg(TAVREL_VERSION_PATCH));
    // A reader of our output that goes away must not take the server down with it.
    std::signal(SIGPIPE, SIG_IGN);

    QCommandLineParser parser;
    // The limits in this text are typed by hand: a change to kRequestLimit, kBacklogLimit,
    // kUnfinishedBudget, kNotesPerSecond or kLinesPerSecond in QuostenServer must be repeated
    // here.
    parser.setApplicationDescription(QStringLiteral(
        "Reference recipe server for Tavrel: serves recipe bases, dishes and norm tables.\n"
        "\n"
        "Speaks the Tavrel protocol in Windows-1251, every message ending in \"<\u0490>\",\n"
        "to many clients at once. Listens only on the address given (default 127.0.0.1:4000);\n"
        "port 0 takes a free one. A client whose unfinished message passes 1 MiB, or whose\n"
        "message is not whole --request-timeout seconds after it began, is disconnected; so is\n"
        "a client that leaves 1 MiB of answers untaken that long (it gets no administrator's\n"
        "messages meanwhile). Past 32 MiB in the unfinished messages of all clients, the\n"
        "client holding the most is disconnected. One peer address holds at most\n"
        "--max-per-address connections, all together at most --max-clients; the server\n"
        "accepts only while a descriptor is free below its limit (ulimit -n), and the rest\n"
        "wait in the system's queue.\n"
        "\n"
        "Each line typed on standard input goes to every connected client as a message from\n"
        "the administrator; at end of input the server keeps serving. SIGINT (Ctrl+C) or\n"
        "SIGTERM stops it cleanly (exit code 0), also while its output is read slowly or\n"
        "not at all: the lines not written within a second are dropped and counted, and the\n"
        "count and \"stopped\" get two seconds more.\n"
        "\n"
        "Standard output, one line each, flushed at once; the first names the real address:\n"
        "  listening on 127.0.0.1:4000\n"
        "  data DIR: N bases, N dishes, N norm rows        (or: no norm table)\n"
        "  connected ADDR:PORT (N connected)\n"
        "  disconnected ADDR:PORT (N connected)\n"
        "  message from ADDR:PORT: TEXT\n"
        "  unknown command from ADDR:PORT: TEXT\n"
        "  suppressed N more lines from ADDR:PORT         (over 10 a second from a client)\n"
        "  suppressed N more lines in all                 (over 100 a second in all)\n"
        "  refused ADDR:PORT: N clients connected, the most --max-clients allows\n"
        "  refused ADDR:PORT: N clients from that address connected, the most\n"
        "    --max-per-address allows\n"
        "  cannot accept connections: WHY; pausing        (at most once a second)\n"
        "  dropped N lines of output: standard output was not read\n"
        "  error ADDR:PORT: WHAT                           (then \"disconnecting\" where it goes)\n"
        "  admin message to N clients: TEXT\n"
        "  standard input closed; still serving\n"
        "  stopping on SIGINT                              (or SIGTERM)\n"
        "  stopped\n"
        "Texts from clients show control characters as \\xNN and are cut after 300 characters.\n"
        "\n"
        "Data: dishes.tsv (base, dish, yield, protein_g, fat_g, carb1_g, carb2_g) and,\n"
        "optionally, norms.tsv (gender, group, description, kfa, age, kcal): UTF-8,\n"
        "tab-separated, with that header line, numbers with a decimal comma. Without\n"
        "norms.tsv the norm requests get \"$No_Fiz_NormDB\".\n"
        "\n"
        "A bad data file, or an address that cannot be listened on, stops the server at start\n"
        "with a line on standard error naming the file, line and fault (exit code 1); bad\n"
        "arguments give exit code 2."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("Address and port to listen on: 127.0.0.1:4000, [::1]:4000 or "
                       "localhost:4000."),
        QStringLiteral("ADDRESS:PORT"), QStringLiteral("127.0.0.1:4000"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"),
        QStringLiteral("Folder with dishes.tsv and norms.tsv (default: the shipped data)."),
        QStringLiteral("DIR"));
    // The default stands both in the description and as the value, and main() hands it to the
    // server on every run, so it overrides the initial m_maxClients. The same holds for the two
    // options that follow.
    const QCommandLineOption maxClientsOption(
        QStringLiteral("max-clients"),
        QStringLiteral("Connections past N clients are closed at once (default 1000)."),
        QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption maxPerAddressOption(
        QStringLiteral("max-per-address"),
        QStringLiteral("Connections from one peer address past N clients are closed at once "
                       "(default 100)."),
        QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption requestTimeoutOption(
        QStringLiteral("request-timeout"),
        QStringLiteral("A client whose request is still unfinished S seconds after it began, or "
                       "that leaves 1 MiB of answers untaken for S seconds, is disconnected "
                       "(default 10)."),
        QStringLiteral("S"), QStringLiteral("10"));
    parser.addOption(listenOption);
    parser.addOption(maxClientsOption);
    parser.addOption(maxPerAddressOption);
    parser.addOption(requestTimeoutOption);
    parser.addOption(dataOption);
    // parse() only reports a bad option, where process() would end the program itself with code 1;
    // this way bad arguments give code 2. In return, help and version must be handled by hand
    // below.
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText() + QStringLiteral(" (see --help)"), 2);
    // showHelp() and showVersion() end the process, so nothing after them runs. "help-all" is
    // asked for by name because addHelpOption() registers it without returning it.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    if (parser.isSet(versionOption))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\" (see --help)")
                        .arg(parser.positionalArguments().first()),
                    2);

    const std::optional<Endpoint> endpoint = parseEndpoint(parser.value(listenOption));
    if (!endpoint)
        return fail(QStringLiteral("--listen wants ADDRESS:PORT with an IP address or "
                                   "localhost, not \"%1\"")
                        .arg(parser.value(listenOption)),
                    2);

    // Zero stands for every unusable value, as no option accepts it: "12" gives 12, while "0",
    // "-3", "ten" and a number too large for int all give 0.
    const auto count = [&parser](const QCommandLineOption& option) {
        bool read = false;
        const int value = parser.value(option).toInt(&read);
        return read && value >= 1 ? value : 0;
    };
    const int maxClients = count(maxClientsOption);
    const int maxPerAddress = count(maxPerAddressOption);
    const int requestTimeout = count(requestTimeoutOption);
    for (const auto& [value, option] :
         {std::pair{maxClients, &maxClientsOption}, std::pair{maxPerAddress, &maxPerAddressOption},
          std::pair{requestTimeout, &requestTimeoutOption}}) {
        // The timeout is multiplied by 1000 further down: 86400 seconds make 86400000 ms, which
        // fits an int, while 3000000 seconds would overflow it. The two counts are used as they
        // are and need no lower ceiling.
        const int most = option == &requestTimeoutOption ? 86400 : std::numeric_limits<int>::max();
        if (value == 0 || value > most)
            return fail(QStringLiteral("--%1 wants a whole number from 1 to %2, not \"%3\"")
                            .arg(option->names().constFirst())
                            .arg(most)
                            .arg(parser.value(*option)),
                        2);
    }

    // A folder given with --data is taken as it is; the search through the shipped places runs
    // only without the option.
    const QString dataDir = parser.isSet(dataOption) ? parser.value(dataOption) : defaultDataDir();
    DataLoad load = loadQuostenData(dataDir);
    if (!load.data)
        return fail(load.error);
    // Refers into load, which must therefore stay in scope as long as the data is used.
    const QuostenData& data = *load.data;

    // Declared before the server, so it is destroyed after it, and set as output before the server
    // gets out() as its log sink.
    OutputQueue queue(STDOUT_FILENO);
    output = &queue;
    QuostenServer server(data, out);
    server.setMaxClients(maxClients);
    server.setMaxPerAddress(maxPerAddress);
    server.setTimeLimit(requestTimeout * 1000);
    // Listening comes before the first line of output, so a failure leaves standard output empty,
    // and with port 0 the line below can name the port the system chose.
    if (!server.listen(endpoint->address, endpoint->port))
        return fail(
            QStringLiteral("cannot listen on %1: %2")
                .arg(formatEndpoint(endpoint->address, endpoint->port), server.errorString()));
    out(QStringLiteral("listening on %1").arg(server.listenAddress()));
    // All four values go into one arg() call, which fills the places in a single pass: a folder
    // name containing "%2" is printed unchanged.
    out(QStringLiteral("data %1: %2 bases, %3 dishes, %4")
            .arg(QDir(dataDir).absolutePath(), QString::number(data.bases.size()),
                 QString::number(data.dishes.size()),
                 data.hasNorms ? QStringLiteral("%1 norm rows").arg(data.norms.size())
                               : QStringLiteral("no norm table")));

    // Until this line SIGINT and SIGTERM end the process by default. From here on, one that
    // arrives before exec() waits in the socket pair and is delivered when the loop starts.
    SignalWatcher stopSignals;
    QObject::connect(&stopSignals, &SignalWatcher::received, &app, [&server](int number) {
        out(QStringLiteral("stopping on %1").arg(QLatin1StringView(signalName(number))));
        // Closing comes before quit(), while output still points at the queue, so any line it
        // causes keeps its place after "stopping on".
        server.close();
        QCoreApplication::quit();
    });

    AdminConsole console(STDIN_FILENO);
    // An empty line is neither sent nor logged, so pressing Enter alone does nothing.
    QObject::connect(&console, &AdminConsole::lineRead, &server, [&server](const QString& line) {
        if (line.isEmpty())
            return;
        // The count covers the clients that got the text, not all those connected: with five
        // clients and one past its backlog it is 4. The text is filled in last, so a "%1" typed in
        // it stays as typed.
        const int sent = server.broadcast(line);
        out(QStringLiteral("admin message to %1 clients: %2").arg(sent).arg(line));
    });
    QObject::connect(&console, &AdminConsole::closed, &server,
                     [] { out(QStringLiteral("standard input closed; still serving")); });

    // Returns 0 after the quit() in the signal callback; the end of standard input does not stop
    // the loop.
    const int code = QCoreApplication::exec();
    // Cleared before finish(), so a line logged from here on is printed directly instead of being
    // posted to a queue that is closing down. "stopped" is handed to finish() itself for the same
    // reason.
    output = nullptr;
    queue.finish(QStringLiteral("stopped"));
    return code;
}
