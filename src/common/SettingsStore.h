#pragma once

#include <QString>

class SettingsBackend;

// Settings by section index. Every call with a valid index (0..14) makes that section the
// current one; any other index uses the current section of the latest valid call.
class SettingsStore {
public:
    enum Section { Data = 0, User = 8, UserInterface = 9 };

    explicit SettingsStore(SettingsBackend& backend) : m_backend(backend) {}

    QString ReadSetting(int sectionIndex, const QString& key, const QString& defaultValue);
    void WriteSetting(int sectionIndex, const QString& key, const QString& value);
    void WriteSetting(int sectionIndex, const QString& key, int value);

    const QString& currentSection() const { return m_currentSection; }
    static QString sectionName(int sectionIndex); // empty outside 0..14

private:
    void chooseSection(int sectionIndex);

    SettingsBackend& m_backend;
    QString m_currentSection;
};

// The keys the client uses, with their defaults.
namespace settingkey {
inline QString serverAddress() { return QStringLiteral("DefaultIPQuosten"); }
inline QString serverPort() { return QStringLiteral("Server.Port"); }
inline QString fontSize() { return QStringLiteral("Quosten.FontSize"); }
inline QString resizeStatus() { return QStringLiteral("TavrelResizeStatus"); }
inline QString defaultServerAddress() { return QStringLiteral("localhost"); }
inline QString defaultPort() { return QStringLiteral("400"); }
inline QString defaultFontSize() { return QStringLiteral("24"); }
} // namespace settingkey
