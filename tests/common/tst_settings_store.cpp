/*
 * Checks how SettingsStore turns a section index into a named group and keeps values there, using
 * a real INI file. The cases work from both sides: they write through the store and look at the
 * raw QSettings keys, or plant a raw value and read it through the store. The store remembers the
 * section of its latest valid call, so the order of calls within a case matters. Qt Test runs
 * init() and cleanup() around each row, which gives each one an empty file and a store with no
 * remembered section.
 */
#include "SettingsBackend.h"
#include "SettingsStore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Each case gets a store of its own in a temporary file; raw reads go through QSettings paths,
// where a nested section "A\B" is the group path "A/B".
class TestSettingsStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void sectionTable_data();
    void sectionTable();
    void invalidIndexUsesTheLatestValidSection_data();
    void invalidIndexUsesTheLatestValidSection();
    void neighbouringDocumentSectionsStayApart();
    void readGivesTheDefaultWithoutStoringIt();
    void windowStateIsStoredAsItsNumber();

private:
    // Each object is built on the one above it, so the order of declaration is also the order of
    // creation, and release runs the other way.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<SettingsBackend> m_backend;
    std::unique_ptr<SettingsStore> m_store;
};

void TestSettingsStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // If this fails, Qt Test does not run the body of the case, which would otherwise use null
    // pointers.
    QVERIFY(m_dir->isValid());
    m_settings = std::make_unique<QSettings>(m_dir->filePath(u"store.ini"_s), QSettings::IniFormat);
    m_backend = std::make_unique<SettingsBackend>(*m_settings);
    m_store = std::make_unique<SettingsStore>(*m_backend);
}

void TestSettingsStore::cleanup()
{
    // Released from the top layer down. QSettings writes pending changes when destroyed, so it has
    // to go while the directory still exists.
    m_store.reset();
    m_backend.reset();
    m_settings.reset();
    m_dir.reset();
}

void TestSettingsStore::sectionTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("group");

    // The position in the list is the section index, so the order is part of the check: index 9 is
    // UserInterface and index 12 is Documents/TK.
    const QStringList groups = {u"Data"_s,
                                u"Documents"_s,
                                u"Bl"_s,
                                u"Prod"_s,
                                u"MB"_s,
                                u"Language"_s,
                                u"Losses"_s,
                                u"HelpSystem"_s,
                                u"User"_s,
                                u"UserInterface"_s,
                                u"Documents/TTK"_s,
                                u"Documents/TTKk"_s,
                                u"Documents/TK"_s,
                                u"Documents/TTKk_prom"_s,
                                u"Documents/Label"_s};
    for (int i = 0; i < groups.size(); ++i)
        QTest::addRow("%d %s", i, qPrintable(groups[i])) << i << groups[i];
}

void TestSettingsStore::sectionTable()
{
    QFETCH(int, index);
    QFETCH(QString, group);

    m_store->WriteSetting(index, u"Key"_s, u"значение"_s);
    // allKeys() covers the whole file, so this also shows that nothing was written to another
    // group.
    QCOMPARE(m_settings->allKeys(), QStringList{group + u"/Key"_s});
    // The default differs from the stored text, so a missed lookup cannot pass for a hit.
    QCOMPARE(m_store->ReadSetting(index, u"Key"_s, u"нет"_s), u"значение"_s);
    // The store names nested sections with a backslash, while QSettings paths use a slash:
    // Documents/TTK is Documents\TTK here.
    QCOMPARE(m_store->currentSection(), QString(group).replace(u'/', u'\\'));
}

void TestSettingsStore::invalidIndexUsesTheLatestValidSection_data()
{
    QTest::addColumn<bool>("earlierWasWrite");
    QTest::addColumn<int>("earlierIndex");
    QTest::addColumn<int>("invalidIndex");
    QTest::addColumn<QString>("group");

    // Valid indexes run from 0 to 14. Any other falls back on the section of the latest valid
    // call, read or write alike, so the group in a row is the one its earlier index stands for.
    QTest::newRow("15 after a read with 9") << false << 9 << 15 << u"UserInterface"_s;
    QTest::newRow("-1 after a write with 8") << true << 8 << -1 << u"User"_s;
    QTest::newRow("15 after a write with 12") << true << 12 << 15 << u"Documents/TK"_s;
    QTest::newRow("a large index after a read with 0") << false << 0 << 1000 << u"Data"_s;
}

void TestSettingsStore::invalidIndexUsesTheLatestValidSection()
{
    QFETCH(bool, earlierWasWrite);
    QFETCH(int, earlierIndex);
    QFETCH(int, invalidIndex);
    QFETCH(QString, group);

    m_settings->setValue(group + u"/Key"_s, u"stored"_s);
    // The earlier call uses another key, so it can affect the checks below only through the
    // section it leaves behind.
    if (earlierWasWrite)
        m_store->WriteSetting(earlierIndex, u"Other"_s, u"x"_s);
    else
        m_store->ReadSetting(earlierIndex, u"Other"_s, u"x"_s);

    QCOMPARE(m_store->ReadSetting(invalidIndex, u"Key"_s, u"default"_s), u"stored"_s);
    // Writing with the invalid index follows the same fallback, and the invalid read just before
    // has not disturbed it.
    m_store->WriteSetting(invalidIndex, u"Written"_s, u"new"_s);
    QCOMPARE(m_settings->value(group + u"/Written"_s).toString(), u"new"_s);
}

void TestSettingsStore::neighbouringDocumentSectionsStayApart()
{
    // The names overlap: TTK begins TTKk, and Documents is the parent of both. A match by prefix
    // or a search in the parent would return a neighbour's value instead of the default.
    m_settings->setValue(u"Documents/TTK/Key"_s, u"ttk"_s);
    m_store->WriteSetting(12, u"Key"_s, u"tk"_s);
    QCOMPARE(m_settings->value(u"Documents/TK/Key"_s).toString(), u"tk"_s);
    QCOMPARE(m_store->ReadSetting(10, u"Key"_s, QString()), u"ttk"_s);
    QCOMPARE(m_store->ReadSetting(11, u"Key"_s, u"none"_s), u"none"_s);
    QCOMPARE(m_store->ReadSetting(1, u"Key"_s, u"none"_s), u"none"_s);
}

void TestSettingsStore::readGivesTheDefaultWithoutStoringIt()
{
    QCOMPARE(m_store->ReadSetting(SettingsStore::Data, settingkey::serverPort(), u"400"_s),
             u"400"_s);
    QCOMPARE(m_store->ReadSetting(SettingsStore::UserInterface, settingkey::fontSize(), u"24"_s),
             u"24"_s);
    // An index outside the table before any valid call names no section at all.
    SettingsStore fresh(*m_backend);
    // The calls above have already given m_store a valid section, so only a new store can show
    // this state.
    QCOMPARE(fresh.ReadSetting(-5, u"Key"_s, u"d"_s), u"d"_s);
    m_settings->sync();
    // No key at all exists after three reads, so a default is handed back without being saved.
    QCOMPARE(m_settings->allKeys(), QStringList());

    m_store->WriteSetting(SettingsStore::Data, settingkey::serverPort(), QString());
    QCOMPARE(m_store->ReadSetting(SettingsStore::Data, settingkey::serverPort(), u"400"_s),
             QString()); // a stored empty text is a value, not a missing key
}

void TestSettingsStore::windowStateIsStoredAsItsNumber()
{
    m_store->WriteSetting(SettingsStore::UserInterface, settingkey::resizeStatus(), 2);
    // QVariants of different types do not match here, so the number must have been stored as the
    // text 2. The literal key also pins the name used in the file.
    QCOMPARE(m_settings->value(u"UserInterface/TavrelResizeStatus"_s), QVariant(u"2"_s));
}

QTEST_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
