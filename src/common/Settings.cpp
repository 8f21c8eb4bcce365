#include "Settings.h"

#include "Regional.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryFile>

#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcSettings, "tavrel.settings")

namespace {

// Section and key of each preference, as "section/key" paths.
constexpr QStringView kAddressPath = u"User/DefaultIPQuosten";
constexpr QStringView kPortPath = u"Data/Server.Port";
constexpr QStringView kFontSizePath = u"UserInterface/Quosten.FontSize";
constexpr QStringView kWindowStatePath = u"UserInterface/TavrelResizeStatus";

constexpr QStringView kDefaultAddress = u"localhost";
constexpr QStringView kDefaultPort = u"400";
constexpr double kDefaultFontSize = 24;

// The stored numbers of the window states.
constexpr int kNormal = 0;
constexpr int kMinimised = 1;
constexpr int kMaximised = 2;

// The text after "key=" in the file's "[section]", as a hand edit left it. QSettings reads an
// unquoted value with a comma (12,5 or "a, b") as a list and keeps no trace of the text itself.
std::optional<QString> writtenText(const QString& fileName, QStringView path)
{
    const qsizetype slash = path.indexOf(u'/');
    const QStringView section = path.left(slash);
    const QStringView key = path.mid(slash + 1);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inSection = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inSection = QStringView(line).sliced(1, line.size() - 2).trimmed() == section;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inSection && equals > 0 && QStringView(line).left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

// Why the file cannot be written, as the system words it.
QString unwritableReason(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (info.isDir())
        return QStringLiteral("на месте файла папка");
    if (info.exists()) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadWrite))
            return file.errorString();
    }
    // The file is replaced by a new one written beside it.
    QDir().mkpath(info.absolutePath());
    QTemporaryFile probe(QDir(info.absolutePath()).filePath(QStringLiteral("XXXXXX")));
    if (!probe.open())
        return probe.errorString();
    return QStringLiteral("ошибка записи");
}

// QSettings guards its file with "<file>.lock", made by QLockFile: created empty, locked with
// flock(), then given its owner's process id. A run killed between the first and the last step
// leaves a lock that names no one, which QSettings takes over only after 30 s of waiting on the
// interface thread. An empty lock that no live process holds is such a leftover.
void removeAbandonedLock([[maybe_unused]] const QString& fileName)
{
#ifdef Q_OS_UNIX
    const QByteArray lock = QFile::encodeName(fileName + QStringLiteral(".lock"));
    const int fd = ::open(lock.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && info.st_size == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        qCInfo(lcSettings, "removing the abandoned lock %s", lock.constData());
        ::unlink(lock.constData());
    }
    ::close(fd);
#endif
}

} // namespace

Settings::Settings(QSettings& store, std::chrono::milliseconds syncDelay, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    m_syncTimer.setSingleShot(true);
    m_syncTimer.setInterval(syncDelay);
    connect(&m_syncTimer, &QTimer::timeout, this, &Settings::sync);
}

Settings::~Settings()
{
    if (!m_unwritten.isEmpty())
        sync();
}

std::unique_ptr<QSettings> Settings::openUserStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Кводима"));
}

QString Settings::location() const
{
    return m_store.fileName();
}

void Settings::sync()
{
    m_syncTimer.stop();
    // The store gets the values only now, and writes them at once: QSettings' own write at the
    // next event-loop turn then finds nothing left to do.
    for (auto it = m_unwritten.cbegin(); it != m_unwritten.cend(); ++it)
        m_store.setValue(it.key(), it.value());
    m_unwritten.clear();
    removeAbandonedLock(location());
    m_store.sync();
    checkStatus();
    Q_EMIT synced();
}

void Settings::checkStatus()
{
    if (m_store.status() != QSettings::AccessError || m_failureReported)
        return;
    m_failureReported = true;
    const QString reason = unwritableReason(location());
    qCWarning(lcSettings,
              "settings cannot be stored in %s (%s): changes hold until the program ends",
              qUtf8Printable(location()), qUtf8Printable(reason));
    Q_EMIT storeFailed(location(), reason);
}

QString Settings::value(QStringView path, const QString& defaultValue) const
{
    if (const auto kept = m_unwritten.constFind(path.toString()); kept != m_unwritten.cend())
        return *kept;
    const QVariant stored = m_store.value(path);
    if (!stored.isValid())
        return defaultValue;
    if (stored.typeId() == QMetaType::QStringList)
        return writtenText(location(), path).value_or(stored.toStringList().join(u','));
    return stored.toString();
}

void Settings::setValue(QStringView path, const QString& value)
{
    m_unwritten.insert(path.toString(), value);
    // The first change after a write of the file starts the clock; later ones ride along.
    if (!m_syncTimer.isActive())
        m_syncTimer.start();
}

QString Settings::serverAddress() const
{
    return value(kAddressPath, kDefaultAddress.toString());
}

void Settings::setServerAddress(const QString& address)
{
    setValue(kAddressPath, address);
}

QString Settings::serverPort() const
{
    const QString stored = value(kPortPath, kDefaultPort.toString());
    return regional::isNumeric(stored) ? stored : kDefaultPort.toString();
}

void Settings::setServerPort(const QString& port)
{
    setValue(kPortPath, port);
}

double Settings::fontSize() const
{
    return regional::readNumber(value(kFontSizePath, QString())).value_or(kDefaultFontSize);
}

bool Settings::setFontSize(const QString& text)
{
    if (!regional::isNumeric(text))
        return false;
    setValue(kFontSizePath, text);
    return true;
}

Qt::WindowState Settings::calculationWindowState() const
{
    bool whole = false;
    const int stored = value(kWindowStatePath, QString()).trimmed().toInt(&whole);
    if (!whole)
        return Qt::WindowNoState;
    switch (stored) {
    case kMaximised:
        return Qt::WindowMaximized;
    case kMinimised:
        return Qt::WindowMinimized;
    default:
        return Qt::WindowNoState;
    }
}

void Settings::setCalculationWindowState(Qt::WindowStates state)
{
    const int stored = state.testFlag(Qt::WindowMinimized)   ? kMinimised
                       : state.testFlag(Qt::WindowMaximized) ? kMaximised
                                                             : kNormal;
    setValue(kWindowStatePath, QString::number(stored));
}
