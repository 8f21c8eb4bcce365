#include "Settings.h"

#include "Regional.h"

#include <QEvent>
#include <QSettings>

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

} // namespace

Settings::Settings(QSettings& store, std::chrono::milliseconds syncDelay, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    m_syncTimer.setSingleShot(true);
    m_syncTimer.setInterval(syncDelay);
    connect(&m_syncTimer, &QTimer::timeout, this, &Settings::sync);
    // QSettings writes its file at the next event-loop turn after every change; this object
    // decides when the file is written instead.
    m_store.installEventFilter(this);
}

Settings::~Settings()
{
    m_store.removeEventFilter(this);
    if (m_syncTimer.isActive())
        sync();
}

std::unique_ptr<QSettings> Settings::openUserStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Кводима"));
}

bool Settings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_store && event->type() == QEvent::UpdateRequest)
        return true;
    return QObject::eventFilter(watched, event);
}

void Settings::sync()
{
    m_syncTimer.stop();
    m_store.sync();
    Q_EMIT synced();
}

QString Settings::value(QStringView path, const QString& defaultValue) const
{
    const QVariant stored = m_store.value(path);
    return stored.isValid() ? stored.toString() : defaultValue;
}

void Settings::setValue(QStringView path, const QString& value)
{
    m_store.setValue(path, value);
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
