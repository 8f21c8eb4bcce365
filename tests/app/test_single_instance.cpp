// A second start: real processes over a runtime folder of the test's own. The running program
// hears of every later start, a later start ends at once, and a lock left by a crashed run
// does not keep the next start from running.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// A process of the probe or of the program, killed when the test is over.
struct Started {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    Started() = default;
    Started(Started&&) = default;
    ~Started()
    {
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
};

Started startProbe(const QString& folder)
{
    Started s;
    s.process->start(QStringLiteral(PROBE_PATH), {folder});
    return s;
}

// Waits for the process's next line of output.
QByteArray nextLine(QProcess& p, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!p.canReadLine() && !deadline.hasExpired() && p.state() != QProcess::NotRunning)
        p.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
    return p.canReadLine() ? p.readLine().trimmed() : QByteArray();
}

// A later start: its exit code, or -1 when it keeps running.
int laterStart(const QString& folder, int timeoutMs = 5000)
{
    Started later = startProbe(folder);
    if (!later.process->waitForFinished(timeoutMs))
        return -1;
    if (!later.process->readAllStandardOutput().isEmpty())
        return -2; // it ran as the program
    return later.process->exitStatus() == QProcess::NormalExit ? later.process->exitCode() : -3;
}

// The process id written on the first line of a QLockFile.
QByteArray lockOwner(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine().trimmed();
}

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void laterStartsBringTheRunningOneForward();
    void aCrashedRunDoesNotBlock();
    void aRunningProgramThatDoesNotAnswer();
    void nobodyElseReachesTheSocket_data();
    void nobodyElseReachesTheSocket();
    void theProgramItself();
    void twentyStartsAtOnceWithoutARuntimeFolder_data();
    void twentyStartsAtOnceWithoutARuntimeFolder();
};

void TestSingleInstance::laterStartsBringTheRunningOneForward()
{
    QTemporaryDir folder;
    Started first = startProbe(folder.path());
    QCOMPARE(nextLine(*first.process), QByteArray("running"));

    QCOMPARE(laterStart(folder.path()), 0);
    QCOMPARE(nextLine(*first.process), QByteArray("activated"));
    QCOMPARE(laterStart(folder.path()), 0);
    QCOMPARE(nextLine(*first.process), QByteArray("activated"));
    QCOMPARE(first.process->state(), QProcess::Running);
}

void TestSingleInstance::aCrashedRunDoesNotBlock()
{
    QTemporaryDir folder;
    {
        Started crashed = startProbe(folder.path());
        QCOMPARE(nextLine(*crashed.process), QByteArray("running"));
        crashed.process->kill();
        QVERIFY(crashed.process->waitForFinished(5000));
    }
    // The crash left its lock file behind.
    QVERIFY(QFile::exists(QDir(folder.path()).filePath(u"tavrel.lock"_s)));

    Started next = startProbe(folder.path());
    QCOMPARE(nextLine(*next.process), QByteArray("running"));
    QCOMPARE(laterStart(folder.path()), 0);
    QCOMPARE(nextLine(*next.process), QByteArray("activated"));
}

void TestSingleInstance::aRunningProgramThatDoesNotAnswer()
{
    QTemporaryDir folder;
    // A live process holds the lock but listens nowhere.
    QLockFile held(QDir(folder.path()).filePath(u"tavrel.lock"_s));
    QVERIFY(held.tryLock(0));
    QCOMPARE(laterStart(folder.path(), 30000), 1);
}

void TestSingleInstance::nobodyElseReachesTheSocket_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::newRow("a folder of the user's alone") << 0700;
    QTest::newRow("a folder others may enter") << 0755;
    QTest::newRow("a folder others may write to") << 0777;
}

// Another user could bring the program forward through its socket: either the folder or the
// socket itself keeps everyone else out.
void TestSingleInstance::nobodyElseReachesTheSocket()
{
#ifndef Q_OS_UNIX
    QSKIP("named pipes carry their own access rights");
#else
    QFETCH(int, folderMode);
    QTemporaryDir home;
    const QString folder = QDir(home.path()).filePath(u"run"_s);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
    Started first = startProbe(folder);
    QCOMPARE(nextLine(*first.process), QByteArray("running"));

    struct stat folderInfo = {};
    struct stat socketInfo = {};
    QVERIFY(::lstat(QFile::encodeName(folder).constData(), &folderInfo) == 0);
    const QByteArray socket = QFile::encodeName(QDir(folder).filePath(u"tavrel.socket"_s));
    QVERIFY(::lstat(socket.constData(), &socketInfo) == 0);
    QVERIFY(S_ISSOCK(socketInfo.st_mode));
    const mode_t others = S_IRWXG | S_IRWXO;
    QVERIFY2((folderInfo.st_mode & others) == 0 || (socketInfo.st_mode & others) == 0,
             qPrintable(u"folder %1, socket %2"_s.arg(folderInfo.st_mode & 0777, 0, 8)
                            .arg(socketInfo.st_mode & 0777, 0, 8)));
    // Its user still reaches it.
    QCOMPARE(laterStart(folder), 0);
    QCOMPARE(nextLine(*first.process), QByteArray("activated"));
#endif
}

void TestSingleInstance::theProgramItself()
{
    QTemporaryDir home;
    QDir root(home.path());
    QVERIFY(root.mkpath(u"run"_s) && root.mkpath(u"config"_s));
    QFile::setPermissions(root.filePath(u"run"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        // Pointed at a local port where nobody listens: no traffic leaves the machine.
        QSettings settings(root.filePath(u"config/Кводима.conf"_s), QSettings::IniFormat);
        settings.setValue(u"User/DefaultIPQuosten"_s, u"127.0.0.1"_s);
        settings.setValue(u"Data/Server.Port"_s, QString::number(closedPort()));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, root.filePath(u"run"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, root.filePath(u"config"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    auto startProgram = [&env] {
        Started s;
        s.process->setProcessEnvironment(env);
        s.process->start(QStringLiteral(TAVREL_PATH), {});
        return s;
    };
    const QString lock = root.filePath(u"run/tavrel.lock"_s);
    const QString socket = root.filePath(u"run/tavrel.socket"_s);

    Started first = startProgram();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
    QVERIFY(QFile::exists(lock));
    // The settings are where they always were: the start-up wrote its font size there, and
    // nowhere else.
    QTRY_VERIFY_WITH_TIMEOUT(
        QSettings(root.filePath(u"config/Кводима.conf"_s), QSettings::IniFormat)
            .contains(u"UserInterface/Quosten.FontSize"_s),
        10000);
    // QSettings' lock and temporary files come and go beside the file while it writes; what
    // matters is that nothing else appears there.
    const QStringList others = QDir(root.filePath(u"config"_s))
                                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                                   .filter(QRegularExpression(u"^(?!Кводима\\.conf($|\\.))"_s));
    QCOMPARE(others, QStringList());
    {
        Started second = startProgram();
        QVERIFY(second.process->waitForFinished(10000));
        QCOMPARE(second.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process->exitCode(), 0);
    }
    QCOMPARE(first.process->state(), QProcess::Running);

    // After a crash the next start runs, and a start after that comes back at once.
    first.process->kill();
    QVERIFY(first.process->waitForFinished(5000));
    QVERIFY(QFile::exists(lock));
    Started third = startProgram();
    // It runs as the program once it holds the lock: the lock file names its process.
    const QByteArray thirdPid = QByteArray::number(third.process->processId());
    QTRY_VERIFY_WITH_TIMEOUT(lockOwner(lock) == thirdPid, 10000);
    QCOMPARE(third.process->state(), QProcess::Running);
    Started fourth = startProgram();
    QVERIFY(fourth.process->waitForFinished(10000));
    QCOMPARE(fourth.process->exitCode(), 0);
    QCOMPARE(third.process->state(), QProcess::Running);
}

void TestSingleInstance::twentyStartsAtOnceWithoutARuntimeFolder_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::newRow("read-only") << u"read-only"_s;
    QTest::newRow("not a folder") << u"not a folder"_s;
    QTest::newRow("none") << QString();
    // A local socket's name holds at most 107 bytes; the lock's has room.
    QTest::newRow("too long for a socket") << u"long"_s;
}

// Twenty starts at the same moment where the runtime folder cannot hold the lock or the
// socket: one runs, from the user's private folder, and the nineteen others bring it forward
// and end.
void TestSingleInstance::twentyStartsAtOnceWithoutARuntimeFolder()
{
#ifndef Q_OS_UNIX
    QSKIP("the runtime folder is a Unix desktop's");
#else
    QFETCH(QString, runtime);
    QTemporaryDir home;
    QDir root(home.path());
    QVERIFY(root.mkpath(u"tmp"_s) && root.mkpath(u"work"_s) && root.mkpath(u"run"_s));
    QString folder;
    if (runtime == u"read-only"_s) {
        folder = root.filePath(u"run"_s);
    } else if (runtime == u"not a folder"_s) {
        QFile file(root.filePath(u"file"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        folder = root.filePath(u"file/run"_s);
    } else if (runtime == u"long"_s) {
        folder = root.filePath(u"run-"_s + QString(110, u'x'));
        QVERIFY(root.mkpath(folder));
    }
    // Root may write anywhere: the starts run as nobody then, in a tree given to nobody.
    const bool asNobody = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (asNobody) {
        QDirIterator it(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        QStringList paths = {root.path()};
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : std::as_const(paths))
            QVERIFY(::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0);
    }
    QVERIFY(QFile::setPermissions(root.filePath(u"run"_s),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TMPDIR"_s, root.filePath(u"tmp"_s));

    std::vector<Started> starts(20);
    for (Started& start : starts) {
        start.process->setProcessEnvironment(env);
        start.process->setWorkingDirectory(root.filePath(u"work"_s));
        if (asNobody) {
            start.process->setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                    ::setuid(kNobody) != 0)
                    ::_exit(125);
            });
        }
    }
    for (Started& start : starts)
        start.process->start(QStringLiteral(PROBE_PATH), {folder});

    // Each start either runs, saying so, or ends.
    Started* running = nullptr;
    int ended = 0;
    for (Started& start : starts) {
        const QByteArray line = nextLine(*start.process, 60000);
        if (line == "running") {
            QVERIFY2(!running, "two starts run");
            running = &start;
            continue;
        }
        QVERIFY2(line.isEmpty(), line.constData());
        QVERIFY(start.process->state() == QProcess::NotRunning ||
                start.process->waitForFinished(60000));
        QCOMPARE(start.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(start.process->exitCode(), 0);
        ++ended;
    }
    QVERIFY2(running, "no start runs");
    QCOMPARE(ended, 19);
    for (int later = 0; later < 19; ++later)
        QCOMPARE(nextLine(*running->process), QByteArray("activated"));
    QCOMPARE(running->process->state(), QProcess::Running);

    const QString fallback = root.filePath(u"tmp/tavrel-%1"_s.arg(asNobody ? kNobody : ::getuid()));
    QVERIFY(QFile::exists(fallback + u"/tavrel.lock"_s));
    QCOMPARE(QFileInfo(fallback).permissions() &
                 ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!QFile::exists(root.filePath(u"work/tavrel.lock"_s)));
    running->process->kill();
    running->process->waitForFinished(5000);
    QFile::setPermissions(root.filePath(u"run"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
