#pragma once

#include <QString>

#include <memory>

class QSettings;

// The per-user settings store: text values by section and key under the organisation
// "Кводима". A backslash in a section name nests it, on every platform.
class SettingsBackend {
public:
    // Over a given QSettings (tests give each case a store of its own).
    explicit SettingsBackend(QSettings& settings) : m_settings(settings) {}

    // The user's own store: the registry under HKEY_CURRENT_USER\Software\Кводима on Windows,
    // Кводима.conf in the user's configuration folder elsewhere.
    static std::unique_ptr<QSettings> openUserStore();

    QString read(const QString& section, const QString& key, const QString& defaultValue) const;
    void write(const QString& section, const QString& key, const QString& value);

private:
    QSettings& m_settings;
};
