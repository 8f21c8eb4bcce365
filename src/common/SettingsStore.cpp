/*
 * Turns a section index into a section name and passes reads and writes to the backend under that
 * name. Both go through chooseSection() first, so a read also moves the current section that a
 * later call may fall back on.
 */
#include "SettingsStore.h"

#include "SettingsBackend.h"

#include <array>

namespace {
// The position is the section index, and the header's enum relies on it (User is 8, UserInterface
// 9): inserting or reordering entries would send keys to other sections.
const std::array<const char16_t*, 15> kSections = {
    u"Data",         u"Documents",     u"Bl",           u"Prod",
    u"MB",           u"Language",      u"Losses",       u"HelpSystem",
    u"User",         u"UserInterface", u"Documents\\TTK", u"Documents\\TTKk",
    u"Documents\\TK", u"Documents\\TTKk_prom", u"Documents\\Label"};
}

QString SettingsStore::sectionName(int sectionIndex)
{
    if (sectionIndex < 0 || sectionIndex >= int(kSections.size()))
        return QString();
    return QString::fromUtf16(kSections[std::size_t(sectionIndex)]);
}

void SettingsStore::chooseSection(int sectionIndex)
{
    // Until the first valid index arrives the current section is an empty name, and that is what
    // the backend gets.
    if (sectionIndex >= 0 && sectionIndex < int(kSections.size()))
        m_currentSection = sectionName(sectionIndex);
}

QString SettingsStore::ReadSetting(int sectionIndex, const QString& key,
                                   const QString& defaultValue)
{
    chooseSection(sectionIndex);
    return m_backend.read(m_currentSection, key, defaultValue);
}

void SettingsStore::WriteSetting(int sectionIndex, const QString& key, const QString& value)
{
    chooseSection(sectionIndex);
    m_backend.write(m_currentSection, key, value);
}

void SettingsStore::WriteSetting(int sectionIndex, const QString& key, int value)
{
    WriteSetting(sectionIndex, key, QString::number(value));
}
