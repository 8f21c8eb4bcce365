/*
 * Exercises SettingsBackend on real QSettings files: values written under a section and key must
 * read back unchanged, and the text on disk must have the expected shape. The tests work in a
 * temporary folder that init() replaces before each run, so no row sees another's data. Most write
 * in an inner scope whose end destroys the QSettings and flushes it, then check through a second
 * QSettings on the same file.
 */
#include "SettingsBackend.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSettingsBackend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void valuesReadBackExactly_data();
    void valuesReadBackExactly();
    void backslashNestsTheSection();
    void missingKeyGivesTheDefaultAndStoresNothing();
    void userStoreIsTheOrganisationFile();

private:
    QString fileText() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

void TestSettingsBackend::init()
{
    // The new folder exists before the assignment destroys the old QTemporaryDir, which deletes
    // its folder, so the two paths can't coincide.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(u"store.ini"_s);
}

QString TestSettingsBackend::fileText() const
{
    QFile file(m_file);
    // A file that can't be opened, for example one not yet written, counts as empty text.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void TestSettingsBackend::valuesReadBackExactly_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("value");

    QTest::newRow("port") << u"Data"_s << u"400"_s;
    // An unquoted comma separates list items in QSettings' INI format, so this value comes back
    // whole only if it was stored quoted.
    QTest::newRow("decimal comma") << u"UserInterface"_s << u"12,5"_s;
    QTest::newRow("empty text") << u"Data"_s << QString();
    QTest::newRow("blanks kept") << u"User"_s << u"  сервер  "_s;
    QTest::newRow("Cyrillic") << u"User"_s << u"Кводима-сервер"_s;
    QTest::newRow("INI punctuation") << u"User"_s << u"a;b=c \"d\" [e] @f #g"_s;
    QTest::newRow("nested section") << u"Documents\\TTKk_prom"_s << u"1,2"_s;
    QTest::newRow("no section") << QString() << u"x"_s;
}

void TestSettingsBackend::valuesReadBackExactly()
{
    QFETCH(QString, section);
    QFETCH(QString, value);
    {
        QSettings settings(m_file, QSettings::IniFormat);
        SettingsBackend(settings).write(section, u"Key.Name"_s, value);
    }
    // A store opened afresh reads what the first one wrote: nothing waits for an exit.
    QSettings settings(m_file, QSettings::IniFormat);
    // The default differs from every row's value, so a lost key can't pass, not even in the
    // empty-text row.
    QCOMPARE(SettingsBackend(settings).read(section, u"Key.Name"_s, u"default"_s), value);
}

void TestSettingsBackend::backslashNestsTheSection()
{
    {
        QSettings settings(m_file, QSettings::IniFormat);
        SettingsBackend backend(settings);
        backend.write(u"Documents\\TTK"_s, u"Key"_s, u"nested"_s);
        backend.write(u"Documents"_s, u"Key"_s, u"outer"_s);
    }
    QSettings settings(m_file, QSettings::IniFormat);
    QCOMPARE(settings.childGroups(), QStringList{u"Documents"_s});
    settings.beginGroup(u"Documents"_s);
    QCOMPARE(settings.value(u"Key"_s).toString(), u"outer"_s);
    QCOMPARE(settings.childGroups(), QStringList{u"TTK"_s});
    settings.beginGroup(u"TTK"_s);
    QCOMPARE(settings.value(u"Key"_s).toString(), u"nested"_s);
    // QSettings percent-encodes a backslash inside a key name as %5C; finding it would mean the
    // section was stored as one flat name instead of nested groups.
    QVERIFY2(!fileText().contains(u"%5C"_s, Qt::CaseInsensitive), qPrintable(fileText()));
}

void TestSettingsBackend::missingKeyGivesTheDefaultAndStoresNothing()
{
    QSettings settings(m_file, QSettings::IniFormat);
    SettingsBackend backend(settings);
    QCOMPARE(backend.read(u"Data"_s, u"Server.Port"_s, u"400"_s), u"400"_s);
    // A second read with another default would return 400 if the first read had stored its
    // default.
    QCOMPARE(backend.read(u"Data"_s, u"Server.Port"_s, QString()), QString());
    // Forces pending changes out, so that the file check below would see a stray write.
    settings.sync();
    QCOMPARE(settings.allKeys(), QStringList());
    QVERIFY(!QFile::exists(m_file) || !fileText().contains(u"Server.Port"_s));
}

void TestSettingsBackend::userStoreIsTheOrganisationFile()
{
    // Points the user scope at the temporary folder, as XDG_CONFIG_HOME would.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->path());
    {
        const std::unique_ptr<QSettings> store = SettingsBackend::openUserStore();
        QCOMPARE(store->organizationName(), u"Кводима"_s);
        QCOMPARE(store->applicationName(), QString());
        QCOMPARE(store->fileName(), m_dir->filePath(u"Кводима.conf"_s));
        SettingsBackend(*store).write(u"User"_s, u"DefaultIPQuosten"_s, u"сервер"_s);
    }
    QSettings file(m_dir->filePath(u"Кводима.conf"_s), QSettings::IniFormat);
    QCOMPARE(file.value(u"User/DefaultIPQuosten"_s).toString(), u"сервер"_s);
}

QTEST_MAIN(TestSettingsBackend)
#include "tst_settings_backend.moc"
