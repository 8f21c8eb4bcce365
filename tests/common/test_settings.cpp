/*
 * Checks how settings get from the setters through a QSettings store into an INI file and back,
 * down to the bytes on disk. Before each case init() makes a fresh folder and reopen() builds a
 * store with a Settings object on top of it; calling reopen() again inside a case plays the next
 * run of the program. Changes reach the file after a delay, on sync() or when Settings is
 * destroyed, so Settings has to go before the store it refers to. Later cases cover timing,
 * hand-edited files, places that cannot be written, and a separate process killed in the middle of
 * its writes.
 */
#include "Regional.h"
#include "ScriptedPrompter.h"
#include "Settings.h"
#include "SettingsFailureBox.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>

#include <memory>
#include <set>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

// Lets QTest::addColumn and QFETCH carry the enum as a column type.
Q_DECLARE_METATYPE(Qt::WindowState)

// Each case gets a store of its own in a temporary folder. The file is read as bytes: another
// QSettings on the same file in this process would share the unwritten changes.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void firstStartReadsTheDefaultsAndStoresNothing();
    void storedPort_data();
    void storedPort();
    void storedFontSize_data();
    void storedFontSize();
    void storedWindowState_data();
    void storedWindowState();
    void fontSizeIsStoredOnlyWhenNumeric();
    void fileKeepsItsSectionsKeysAndFormats();
    void textsReadBackExactly_data();
    void textsReadBackExactly();
    void userStoreIsTheOrganisationFile();
    void aWriteWaitsForTheSyncDelay();
    void aBurstOfWritesSyncsAtMostOncePerDelay();
    void theEndWritesThePendingChanges();
    void handEditedTextWithACommaReadsAsWritten_data();
    void handEditedTextWithACommaReadsAsWritten();
    void anUnwritableStoreIsReportedOnceAndTheValuesStay_data();
    void anUnwritableStoreIsReportedOnceAndTheValuesStay();
    void killedWhileWritingLeavesTheOldOrTheNewFile();

private:
    // Callers pass a delay of their own only to make the delayed write come sooner than in the
    // program.
    void reopen(std::chrono::milliseconds delay = Settings::kSyncDelay);
    QByteArray fileBytes() const;

    // Members are destroyed from the last to the first: Settings, then the store it refers to,
    // then the folder with the file. Keep this order when adding a member.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<Settings> m_settings;
};

// Runs before every test and every data row, so no row sees what another one stored.
void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(u"store.ini"_s);
    reopen();
}

void TestSettings::cleanup()
{
    // Settings may still write pending changes through the store as it goes, so it goes first; the
    // folder goes last because both work on a file in it.
    m_settings.reset();
    m_store.reset();
    m_dir.reset();
}

// As the next run of the program would find the file.
void TestSettings::reopen(std::chrono::milliseconds delay)
{
    // Ending the old Settings first puts its pending changes into the old store before that store
    // is replaced.
    m_settings.reset();
    m_store = std::make_unique<QSettings>(m_file, QSettings::IniFormat);
    m_settings = std::make_unique<Settings>(*m_store, delay);
}

QByteArray TestSettings::fileBytes() const
{
    QFile file(m_file);
    // A file that does not exist yet reads as empty, so a case can ask what the file holds before
    // the first write.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSettings::firstStartReadsTheDefaultsAndStoresNothing()
{
    QCOMPARE(m_settings->serverAddress(), u"localhost"_s);
    QCOMPARE(m_settings->serverPort(), u"400"_s);
    QCOMPARE(m_settings->fontSize(), 24.0);
    QCOMPARE(m_settings->calculationWindowState(), Qt::WindowNoState);
    // A sync with nothing changed must not store the defaults that were just read. An INI line
    // with a key needs a "=", so its absence shows that no key was written.
    m_settings->sync();
    QCOMPARE(m_store->allKeys(), QStringList());
    QVERIFY(!fileBytes().contains("="));
}

void TestSettings::storedPort_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    QTest::newRow("a port") << u"4001"_s << u"4001"_s;
    // Text that is not a number reads as 400, the same as an empty store; a number with blanks
    // around it comes back with them.
    QTest::newRow("o for zeros") << u"4oo"_s << u"400"_s;
    QTest::newRow("empty") << QString() << u"400"_s;
    QTest::newRow("blanks around a number") << u" 402 "_s << u" 402 "_s;
}

void TestSettings::storedPort()
{
    QFETCH(QString, stored);
    QFETCH(QString, read);
    // The setter takes any text unchecked, so the bad values can go in by the normal way.
    m_settings->setServerPort(stored);
    reopen();
    QCOMPARE(m_settings->serverPort(), read);
    // Only the reading falls back; the store keeps what it was given.
    QCOMPARE(m_store->value(u"Data/Server.Port"_s).toString(), stored);
}

void TestSettings::storedFontSize_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("size");
    QTest::newRow("leading zero") << u"018"_s << 18.0;
    QTest::newRow("decimal comma") << u"12,50"_s << 12.5;
    // Only the comma is a decimal sign here, so "12.5" falls back to the default 24 while "12,50"
    // gives 12.5.
    QTest::newRow("decimal point") << u"12.5"_s << 24.0;
    QTest::newRow("letters") << u"abc"_s << 24.0;
    QTest::newRow("exponent") << u"1E1"_s << 10.0;
    // Zero is a readable number and must not be mistaken for a missing value.
    QTest::newRow("zero") << u"0"_s << 0.0;
}

void TestSettings::storedFontSize()
{
    QFETCH(QString, stored);
    QFETCH(double, size);
    // Written straight into the store, because setFontSize() refuses texts that are not numeric
    // and these rows need them there.
    m_store->setValue(u"UserInterface/Quosten.FontSize"_s, stored);
    QCOMPARE(m_settings->fontSize(), size);
}

void TestSettings::storedWindowState_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("0") << u"0"_s << Qt::WindowNoState;
    QTest::newRow("1") << u"1"_s << Qt::WindowMinimized;
    QTest::newRow("2") << u"2"_s << Qt::WindowMaximized;
    QTest::newRow("2 with blanks") << u" 2 "_s << Qt::WindowMaximized;
    // Anything but a whole 0, 1 or 2 reads as the normal state; blanks around the digit do no
    // harm.
    QTest::newRow("3") << u"3"_s << Qt::WindowNoState;
    QTest::newRow("not whole") << u"2,0"_s << Qt::WindowNoState;
    QTest::newRow("letters") << u"max"_s << Qt::WindowNoState;
}

void TestSettings::storedWindowState()
{
    QFETCH(QString, stored);
    QFETCH(Qt::WindowState, state);
    m_store->setValue(u"UserInterface/TavrelResizeStatus"_s, stored);
    QCOMPARE(m_settings->calculationWindowState(), state);
}

void TestSettings::fontSizeIsStoredOnlyWhenNumeric()
{
    // The good value goes in first, so that finding it after reopening shows that the two refused
    // calls left it alone.
    QVERIFY(m_settings->setFontSize(u"12,5"_s));
    QVERIFY(!m_settings->setFontSize(u"1/2"_s));
    QVERIFY(!m_settings->setFontSize(QString()));
    reopen();
    QCOMPARE(m_store->value(u"UserInterface/Quosten.FontSize"_s).toString(), u"12,5"_s);
    QCOMPARE(m_settings->fontSize(), 12.5);
}

// The file a user already has reads and writes the same: these bytes are what earlier versions
// wrote for the same values.
void TestSettings::fileKeepsItsSectionsKeysAndFormats()
{
    // The address mixes Cyrillic with characters that mean something in an INI file, so the
    // expected bytes fix both the UTF-8 encoding and the quoting.
    m_settings->setServerAddress(u"сервер.пример; a=b \"q\""_s);
    m_settings->setServerPort(u"4001"_s);
    m_settings->setFontSize(u"12,5"_s);
    m_settings->setCalculationWindowState(Qt::WindowMaximized);
    m_settings->sync();
    // The comma puts "12,5" in quotes: unquoted, QSettings would read it as a list of two items.
    // The address is set first, yet [Data] leads the file.
    QCOMPARE(fileBytes(), QByteArray("[Data]\n"
                                     "Server.Port=4001\n"
                                     "\n"
                                     "[User]\n"
                                     "DefaultIPQuosten=\"\xD1\x81\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5"
                                     "\xD1\x80.\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80; "
                                     "a=b \\\"q\\\"\"\n"
                                     "\n"
                                     "[UserInterface]\n"
                                     "Quosten.FontSize=\"12,5\"\n"
                                     "TavrelResizeStatus=2\n"));

    // Window states are flags that can be combined: minimised wins over maximised, and full screen
    // is stored as the normal state.
    const QList<std::pair<Qt::WindowStates, QByteArray>> states = {
        {Qt::WindowNoState, "0"},
        {Qt::WindowMinimized, "1"},
        {Qt::WindowMinimized | Qt::WindowMaximized, "1"},
        {Qt::WindowFullScreen, "0"}};
    for (const auto& [state, stored] : states) {
        m_settings->setCalculationWindowState(state);
        m_settings->sync();
        // The window state is the last key of the last section, so the end of the file is enough
        // to check.
        QVERIFY2(fileBytes().endsWith("TavrelResizeStatus=" + stored + '\n'), fileBytes());
    }
}

void TestSettings::textsReadBackExactly_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty text") << QString();
    QTest::newRow("blanks kept") << u"  сервер  "_s;
    QTest::newRow("INI punctuation") << u"a;b=c \"d\" [e] @f #g \\h"_s;
    // QSettings splits an unquoted value at its commas, so this text comes back whole only if it
    // was quoted on writing.
    QTest::newRow("a comma") << u"a,b"_s;
}

void TestSettings::textsReadBackExactly()
{
    QFETCH(QString, address);
    m_settings->setServerAddress(address);
    reopen();
    QCOMPARE(m_settings->serverAddress(), address);
}

void TestSettings::userStoreIsTheOrganisationFile()
{
    // Points the user scope at the temporary folder, as XDG_CONFIG_HOME would.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path());
    {
        // Only an organisation name is set, so the file lies directly in the settings folder under
        // that name, with no subfolder for an application.
        const std::unique_ptr<QSettings> store = Settings::openUserStore();
        QCOMPARE(store->organizationName(), u"Кводима"_s);
        QCOMPARE(store->applicationName(), QString());
        QCOMPARE(store->fileName(), m_dir->filePath(u"Кводима.conf"_s));
        // The temporary Settings ends with this statement, and its destructor writes the address
        // without waiting for the delay.
        Settings(*store).setServerAddress(u"сервер"_s);
    }
    QSettings file(m_dir->filePath(u"Кводима.conf"_s), QSettings::IniFormat);
    QCOMPARE(file.value(u"User/DefaultIPQuosten"_s).toString(), u"сервер"_s);
}

void TestSettings::aWriteWaitsForTheSyncDelay()
{
    QSignalSpy synced(m_settings.get(), &Settings::synced);
    m_settings->setServerPort(u"4001"_s);
    // QSettings itself would write the file at this turn of the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(!fileBytes().contains("4001"));
    // The getter already gives the new value while the file still lacks it.
    QCOMPARE(m_settings->serverPort(), u"4001"_s);

    QVERIFY(synced.wait(5000));
    // One change must give one write, announced once.
    QCOMPARE(synced.size(), 1);
    QVERIFY(fileBytes().contains("Server.Port=4001"));
}

// A window edge dragged for a second: a resize every 10 ms writes the window state.
void TestSettings::aBurstOfWritesSyncsAtMostOncePerDelay()
{
    QSignalSpy synced(m_settings.get(), &Settings::synced);
    // Collects each distinct content of the file seen after a write; repeated contents fall
    // together, so the size counts how often the file changed.
    std::set<QByteArray> fileStates;
    int written = 0;
    int syncsDuringTheBurst = 0;
    QElapsedTimer burst;
    QTimer drag;
    QEventLoop loop;
    drag.setInterval(10);
    connect(&drag, &QTimer::timeout, &loop, [&] {
        // The clock starts at the first write, not when the timer is armed, so the elapsed time
        // covers the writes alone.
        if (!burst.isValid())
            burst.start();
        // Each tick stores a new number, 1001, 1002 and so on, so two syncs at different moments
        // leave different files.
        m_settings->setServerPort(QString::number(1000 + ++written));
        fileStates.insert(fileBytes());
        if (burst.elapsed() >= 1000) {
            drag.stop();
            // Taken before the loop ends, to tell syncs made during the burst from the one that
            // follows it.
            syncsDuringTheBurst = int(synced.size());
            loop.quit();
        }
    });
    drag.start();
    loop.exec();
    const qint64 elapsed = burst.elapsed();
    // The closing line break keeps a longer number that starts with the same digits from matching.
    const QByteArray last = "Server.Port=" + QByteArray::number(1000 + written) + '\n';

    QTRY_VERIFY_WITH_TIMEOUT(fileBytes().contains(last), 5000);
    // Two more delays pass so that a surplus sync would still be counted.
    QTest::qWait(int(2 * Settings::kSyncDelay.count()));
    // One sync for each full delay within the burst, and one for the changes left at its end. With
    // a delay of 300 ms and 1005 ms of writes that would be 1005 / 300 + 1 = 4.
    const qint64 allowed = elapsed / Settings::kSyncDelay.count() + 1;
    QVERIFY2(synced.size() <= allowed,
             qPrintable(u"%1 syncs in %2 ms of writes"_s.arg(synced.size()).arg(elapsed)));
    // The file followed during the burst too, not only after it.
    QVERIFY(syncsDuringTheBurst >= 1);
    // What the file held between the writes: one state per sync, and the one before the first.
    QVERIFY2(qint64(fileStates.size()) <= allowed + 1,
             qPrintable(u"%1 file states in %2 writes"_s.arg(fileStates.size()).arg(written)));
}

void TestSettings::theEndWritesThePendingChanges()
{
    m_settings->setFontSize(u"14"_s);
    m_settings->setServerAddress(u"127.0.0.1"_s);
    QVERIFY(!fileBytes().contains("14"));
    // Only Settings goes here while the store stays open, so the write has to come from the
    // destructor of Settings and not from that of QSettings.
    m_settings.reset();
    QVERIFY(fileBytes().contains("Quosten.FontSize=14"));
    QVERIFY(fileBytes().contains("DefaultIPQuosten=127.0.0.1"));
}

void TestSettings::handEditedTextWithACommaReadsAsWritten_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("address");
    QTest::addColumn<double>("fontSize");
    // Each row sets one key by hand; the other column holds the default that a missing key gives.
    QTest::newRow("decimal comma") << QByteArray("Quosten.FontSize=12,5") << u"localhost"_s << 12.5;
    QTest::newRow("address with a comma")
        << QByteArray("DefaultIPQuosten=host,1") << u"host,1"_s << 24.0;
    // Blanks at the ends of the value go, but those around the commas and the empty part between
    // two commas stay.
    QTest::newRow("blanks around commas")
        << QByteArray("DefaultIPQuosten= a , b,,c ") << u"a , b,,c"_s << 24.0;
    QTest::newRow("quoted") << QByteArray("DefaultIPQuosten=\"a, b\"") << u"a, b"_s << 24.0;
}

// A user's own edit of the file, its value unquoted: the program's start-up writes back what it
// read, so reading it wrong would overwrite the user's value.
void TestSettings::handEditedTextWithACommaReadsAsWritten()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, address);
    QFETCH(double, fontSize);
    // Both objects are closed before the file is written by hand, so a late write of theirs cannot
    // replace it.
    m_settings.reset();
    m_store.reset();
    // The section follows from the key: the font size belongs to [UserInterface] and the address
    // to [User].
    const QByteArray section = line.startsWith("Quosten") ? "[UserInterface]\n" : "[User]\n";
    {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Data]\nServer.Port=4001\n\n" + section + line + "\n");
    }
    reopen();
    // The first round reads the user's own line, the second what the program wrote back for it;
    // both must give the same values.
    for (int run = 0; run < 2; ++run) {
        QCOMPARE(m_settings->serverAddress(), address);
        QCOMPARE(m_settings->fontSize(), fontSize);
        QCOMPARE(m_settings->serverPort(), u"4001"_s);
        // The connection window's start-up fill.
        m_settings->setServerAddress(m_settings->serverAddress());
        // The size goes back as text, which must use the decimal comma: fontSize() would read
        // "12.5" as the default 24.
        m_settings->setFontSize(regional::formatGeneral(m_settings->fontSize()));
        reopen();
    }
}

namespace {

#ifdef Q_OS_UNIX
// Root passes every permission check: a case about read-only files runs as nobody while it
// lasts, in a tree given to nobody.
class UnprivilegedScope {
public:
    // Does nothing unless the process runs as root. The tree must be complete by then, since files
    // made by root afterwards would not belong to nobody.
    explicit UnprivilegedScope(const QString& tree)
    {
        if (geteuid() != 0)
            return;
        constexpr uid_t kNobody = 65534;
        QDirIterator it(tree, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        // The iterator lists only what lies below the folder, so the folder itself is handed over
        // separately.
        QVERIFY(::chown(QFile::encodeName(tree).constData(), kNobody, kNobody) == 0);
        while (it.hasNext())
            QVERIFY(::chown(QFile::encodeName(it.next()).constData(), kNobody, kNobody) == 0);
        // The group changes first, because after the user has changed the process may no longer
        // set it. Only the effective ids change, so the real user is still root and the destructor
        // can switch back.
        QVERIFY(setegid(kNobody) == 0 && seteuid(kNobody) == 0);
        m_dropped = true;
    }
    ~UnprivilegedScope()
    {
        // The user comes back first, as the mirror of the constructor. A failure stops the whole
        // test program, or the later cases would run as the wrong user.
        if (m_dropped && (seteuid(0) != 0 || setegid(0) != 0))
            qFatal("cannot take back the test's own user");
    }
    // A copy would switch the user back a second time, possibly while the first object still needs
    // it dropped.
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

private:
    bool m_dropped = false;
};
#endif

} // namespace

void TestSettings::anUnwritableStoreIsReportedOnceAndTheValuesStay_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the folder is a file") << u"folder is a file"_s;
#ifdef Q_OS_UNIX
    // These two rows need Unix permissions; the first one needs only a file standing where the
    // folder should be.
    QTest::newRow("read-only file") << u"read-only file"_s;
    QTest::newRow("read-only folder") << u"read-only folder"_s;
#endif
}

void TestSettings::anUnwritableStoreIsReportedOnceAndTheValuesStay()
{
    QFETCH(QString, how);
    m_settings.reset();
    m_store.reset();
    const QString folder = m_dir->filePath(u"config"_s);
    if (how == u"folder is a file"_s) {
        // A plain file takes the folder's name, so no path below it can be created.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(folder));
    }
    // Both reopen() and fileBytes() use m_file, so from here on they work on the blocked place.
    m_file = folder + u"/store.ini"_s;
    if (how == u"read-only file"_s) {
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Data]\nServer.Port=4001\n");
        file.close();
        // Permissions are taken away only after the content is in and the file is closed.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner));
    } else if (how == u"read-only folder"_s) {
        // The owner may list and enter the folder but create nothing in it.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
#ifdef Q_OS_UNIX
    // Stands after the files are set up and lasts to the end of the function, so the writes and
    // the clean-up below run without root's rights.
    UnprivilegedScope unprivileged(m_dir->path());
#endif
    // A delay of 1 ms lets the three changes below each have their own attempt to write.
    reopen(std::chrono::milliseconds(1));
    ScriptedPrompter prompter;
    showSettingsFailures(*m_settings, prompter);
    QSignalSpy failed(m_settings.get(), &Settings::storeFailed);
    QSignalSpy synced(m_settings.get(), &Settings::synced);
    // Waiting for synced after each change keeps the changes from sharing one attempt; the signal
    // comes even when the write fails.
    for (int change = 1; change <= 3; ++change) {
        m_settings->setServerPort(QString::number(5000 + change));
        QVERIFY(synced.wait(5000));
    }
    // One more attempt, made directly: it must not bring a second report either.
    m_settings->sync();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), m_file);
    const QString reason = failed.at(0).at(1).toString();
    QVERIFY(!reason.isEmpty());
    // Runs the event loop until the box is there, as it may come later than the signal.
    QTRY_COMPARE(prompter.boxes.size(), 1);
    const ScriptedPrompter::Box& box = prompter.boxes.at(0);
    QVERIFY2(box.text.contains(m_file) && box.text.contains(reason), qPrintable(box.text));
    QCOMPARE(box.icon, BoxIcon::Critical);
    QCOMPARE(box.title, u"Tavrel"_s);
    // The program goes on with what the user chose.
    QCOMPARE(m_settings->serverPort(), u"5003"_s);
    QVERIFY(!fileBytes().contains("5003"));
    // Both close before the folder becomes writable again, so their last write meets the same
    // obstacle.
    m_settings.reset();
    m_store.reset();
#ifdef Q_OS_UNIX
    // Given back, so the temporary folder can go.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
}

// The real process, killed outright 200 times at random moments while it changes and writes
// its settings: each time the file reads whole, with a value of one moment, never older than
// the one the file held before.
void TestSettings::killedWhileWritingLeavesTheOldOrTheNewFile()
{
    // The probe process finds this folder through XDG_CONFIG_HOME, and the file stays from one run
    // to the next, so the port keeps counting up.
    const QString folder = m_dir->filePath(u"config"_s);
    const QString file = folder + u"/Кводима.conf"_s;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, folder);
    // The seed goes into the log and into the failure messages, so the same delays can be drawn
    // again.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random moments from seed %u", seed);
    int before = 0;
    for (int run = 1; run <= 200; ++run) {
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(PROBE_PATH), {});
        QVERIFY(probe.waitForStarted(10000));
        const QDeadlineTimer deadline(20000);
        // The probe prints its line after its first finished write, so from then on the file
        // exists and holds a newer value than the last run left. The loop also ends when the probe
        // dies or 20 seconds pass.
        while (!probe.canReadLine() && probe.state() == QProcess::Running && !deadline.hasExpired())
            probe.waitForReadyRead(100);
        QVERIFY2(probe.readLine() == "writing\n",
                 qPrintable(u"run %1 did not write: %2"_s.arg(run).arg(
                     QString::fromLocal8Bit(probe.readAllStandardError()))));
        // The moment: anywhere in the next 20 ms of changes and writes.
        QThread::usleep(random.bounded(20000));
        // kill() gives the probe no chance to run destructors, so nothing completes a write that
        // was under way.
        probe.kill();
        QVERIFY(probe.waitForFinished(10000));

        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // The raw bytes are read before QSettings opens the file, so the messages show exactly
        // what the killed process left.
        const QByteArray bytes = raw.readAll();
        const QString what = u"run %1, seed %2: "_s.arg(run).arg(seed) + QString::fromUtf8(bytes);
        // A whole file ends with a line break, which a file cut off inside a line would lack.
        QVERIFY2(bytes.endsWith('\n'), qPrintable(what));
        QSettings read(file, QSettings::IniFormat);
        QVERIFY2(read.status() == QSettings::NoError, qPrintable(what));
        QCOMPARE(read.allKeys(), QStringList({u"Data/Server.Port"_s, u"User/DefaultIPQuosten"_s}));
        bool number = false;
        const int port = read.value(u"Data/Server.Port"_s).toString().toInt(&number);
        // The probe starts from the stored port and adds 1 before its first write, so the value
        // must have grown. The first run starts from the default 400, and 401 is the lowest port
        // it can leave.
        QVERIFY2(number && port > before && port > 400, qPrintable(what));
        // Port and address are set together with the same number, such as 412 and host-412; a mix
        // of two moments would show two numbers.
        QCOMPARE(read.value(u"User/DefaultIPQuosten"_s).toString(), u"host-%1"_s.arg(port));
        before = port;
    }
}

// Supplies the application object whose event loop drives the sync delay and the timers in these
// cases.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
