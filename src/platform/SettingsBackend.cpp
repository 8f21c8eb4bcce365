/*
 * Reads and writes text settings in a QSettings store, both through one path builder so they
 * address the same entry.
 */
#include "SettingsBackend.h"

#include <QSettings>

namespace {

QString entryPath(const QString& section, const QString& key)
{
    // Section "A\B" with key "C" gives "A/B/C"; an empty section leaves the bare key.
    QString group = section;
    group.replace(u'\\', u'/');
    return group.isEmpty() ? key : group + u'/' + key;
}

} // namespace

std::unique_ptr<QSettings> SettingsBackend::openUserStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Кводима"));
}

QString SettingsBackend::read(const QString& section, const QString& key,
                              const QString& defaultValue) const
{
    const QVariant v = m_settings.value(entryPath(section, key));
    // The default stands in only for an absent entry; a stored empty text comes back empty.
    return v.isValid() ? v.toString() : defaultValue;
}

void SettingsBackend::write(const QString& section, const QString& key, const QString& value)
{
    m_settings.setValue(entryPath(section, key), value);
    // Writes the change out now instead of waiting for QSettings' own later sync.
    m_settings.sync();
}
