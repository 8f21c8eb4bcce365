/*
 * Writes small dish and norm tables to a temporary folder, loads them and compares either the data
 * or the error text. The faulty tables are rows of badFile_data(): each names the file to spoil,
 * its content, the line to be blamed and a part of the message. badFile() runs once for each row
 * with a fresh folder. One further test hands a large table straight to readDishTable(), without a
 * file.
 */
#include "QuostenData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kDishHeader = "base\tdish\tyield\tprotein_g\tfat_g\tcarb1_g\tcarb2_g\n";
const QByteArray kNormHeader = "gender\tgroup\tdescription\tkfa\tage\tkcal\n";
const QByteArray kGoodDish = "Супы\tБорщ\t250/10\t3,1\t7,0\t9,3\t3,8\n";
const QByteArray kGoodNorm = "М\tI группа\tумственный труд\t1,4\t18-29\t2450\n";

// A short write counts as a failure. The file closes on return, so its bytes are flushed before
// the loader opens it.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestQuostenData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shippedData()
    {
        const DataLoad load = loadQuostenData(QString::fromUtf8(QUOSTEN_SOURCE_DATA_DIR));
        // QVERIFY2 leaves the test when the load failed, so load.data is not dereferenced empty
        // below.
        QVERIFY2(load.data, qPrintable(load.error));
        const QuostenData& data = *load.data;
        // These counts belong to the shipped tables: adding or removing a base, a dish or a norm
        // row there means changing them here.
        QCOMPARE(data.bases.size(), 6);
        QCOMPARE(data.bases.first(), u"Первые блюда"_s);
        QCOMPARE(data.dishes.size(), 42);
        QVERIFY(data.hasNorms);
        QCOMPARE(data.norms.size(), 29);
    }

    void tolerantReading()
    {
        // A byte-order mark, CRLF line ends and blank lines are all fine; a missing norms file
        // means a server without a norm table, not an error.
        QTemporaryDir dir;
        // replace() edits the array it is called on, so each constant is copied first.
        QVERIFY(write(dir.filePath(u"dishes.tsv"_s),
                      "\xEF\xBB\xBF" + QByteArray(kDishHeader).replace("\n", "\r\n") + "\r\n" +
                          QByteArray(kGoodDish).replace("\n", "\r\n") + "\n\n"));
        const DataLoad load = loadQuostenData(dir.path());
        QVERIFY2(load.data, qPrintable(load.error));
        QCOMPARE(load.data->dishes.size(), 1);
        // carb2 is the last column, so a carriage return left on the line would show here.
        QCOMPARE(load.data->dishes.first().carb2, u"3,8"_s);
        QVERIFY(!load.data->hasNorms);
    }

    void badFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("line"); // 0: the error names no line
        QTest::addColumn<QString>("what");

        const QString dishes = u"dishes.tsv"_s;
        const QString norms = u"norms.tsv"_s;
        QTest::newRow("wrong header")
            << dishes << QByteArray("base\tdish\n" + kGoodDish) << 1 << u"the header must be"_s;
        QTest::newRow("empty file") << dishes << QByteArray() << 0 << u"empty file"_s;
        QTest::newRow("missing field")
            << dishes << kDishHeader + kGoodDish + "Супы\tЩи\t250\t2,9\t5,1\t4,8\n"
            << 3 << u"7 fields separated by tabs expected, found 6"_s;
        QTest::newRow("decimal point") << dishes << kDishHeader + "Супы\tЩи\t250\t2.9\t5\t4\t5\n"
                                       << 2 << u"protein_g \"2.9\" is not a number"_s;
        QTest::newRow("yield with a unit")
            << dishes << kDishHeader + "Супы\tЩи\t250 г\t2\t5\t4\t5\n"
            << 2 << u"yield \"250 г\""_s;
        QTest::newRow("no base") << dishes << kDishHeader + "\tЩи\t250\t2\t5\t4\t5\n"
                                 << 2 << u"base is empty"_s;
        QTest::newRow("same dish twice")
            << dishes << kDishHeader + kGoodDish + "\n" + kGoodDish << 4 << u"already on line 2"_s;
        QTest::newRow("separator in a name")
            << dishes << kDishHeader + "Супы\tЩи<Sc>борщ\t250\t2\t5\t4\t5\n"
            << 2 << u"dish holds \"<Sc>\""_s;
        QTest::newRow("letter outside Windows-1251")
            << dishes << kDishHeader + "Супы\tЩи \xE2\x84\x96\xEF\xBC\x91\t250\t2\t5\t4\t5\n"
            << 2 << u"(U+FF11), which Windows-1251 lacks"_s;
        // 0xD9 opens a two-byte UTF-8 sequence, which 0xE8 cannot continue.
        QTest::newRow("not UTF-8") << dishes << kDishHeader + "Супы\t\xD9\xE8\t250\t2\t5\t4\t5\n"
                                   << 2 << u"not valid UTF-8"_s;
        QTest::newRow("a fault before a line not UTF-8 is the one named")
            << dishes
            << kDishHeader + kGoodDish + "Супы\tЩи\t250\t2\t5\t4\n" + "Супы\t\xD9\t1\t2\t5\t4\t5\n"
            << 3 << u"7 fields separated by tabs expected, found 6"_s;
        QTest::newRow("a line not UTF-8 before another fault is the one named")
            << dishes
            << kDishHeader + kGoodDish + "\n" + "Супы\t\xD9\t1\t2\t5\t4\t5\n" + "Супы\tЩи\t2\n"
            << 4 << u"not valid UTF-8"_s;
        QTest::newRow("gender in Latin") << norms << kNormHeader + "M\tI\tx\t1,4\t18-29\t2450\n"
                                         << 2 << u"gender \"M\" must be М or Ж"_s;
        QTest::newRow("kcal not a number")
            << norms << kNormHeader + kGoodNorm + "Ж\tI\tx\t1,4\t18-29\tмного\n"
            << 3 << u"kcal \"много\""_s;
        QTest::newRow("no age") << norms << kNormHeader + "Ж\tI\tx\t1,4\t\t2000\n"
                                << 2 << u"age is empty"_s;
    }
    void badFile()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, line);
        QFETCH(QString, what);
        QTemporaryDir dir;
        // A row about norms.tsv still needs a good dish table, because without one the load fails
        // for that reason instead.
        QVERIFY(write(dir.filePath(u"dishes.tsv"_s),
                      file == u"dishes.tsv" ? content : kDishHeader + kGoodDish));
        if (file == u"norms.tsv")
            QVERIFY(write(dir.filePath(file), content));

        const DataLoad load = loadQuostenData(dir.path());
        QVERIFY(!load.data);
        const QString where = dir.filePath(file) + (line ? u":%1: "_s.arg(line) : u": "_s);
        QVERIFY2(load.error.startsWith(where), qPrintable(load.error));
        QVERIFY2(load.error.contains(what), qPrintable(load.error));
    }

    // Many bases and dishes read right: each base listed once, in the order of its first dish.
    void largeTable()
    {
        QByteArray tsv = "base\tdish\tyield\tprotein_g\tfat_g\tcarb1_g\tcarb2_g\n";
        constexpr int kBases = 20000;
        constexpr int kDishes = 200000;
        // Each base gets 200000 / 20000 = 10 dishes, spread 20000 rows apart, so a base comes back
        // long after its first row. Base 19999 first appears at i = 19999 and is therefore last in
        // the list. The dish names all differ, so no row is a duplicate.
        for (int i = 0; i < kDishes; ++i)
            tsv += "Base " + QByteArray::number(i % kBases) + "\tDish " + QByteArray::number(i) +
                   "\t100\t1\t2\t3\t4\n";
        QuostenData data;
        QCOMPARE(readDishTable(tsv, u"big.tsv"_s, data), std::nullopt);
        QCOMPARE(data.dishes.size(), kDishes);
        QCOMPARE(data.bases.size(), kBases);
        QCOMPARE(data.bases.first(), u"Base 0"_s);
        QCOMPARE(data.bases.last(), u"Base 19999"_s);
        QCOMPARE(data.dishes.last().name, u"Dish 199999"_s);
    }

    void noDishTable()
    {
        QTemporaryDir dir;
        // The norm table is good, so the absent dish table is the only thing to complain of.
        QVERIFY(write(dir.filePath(u"norms.tsv"_s), kNormHeader + kGoodNorm));
        const DataLoad load = loadQuostenData(dir.path());
        QVERIFY(!load.data);
        QCOMPARE(load.error,
                 dir.filePath(u"dishes.tsv"_s) + u": no such file (the dish table is required)"_s);
    }
};

QTEST_GUILESS_MAIN(TestQuostenData)
#include "test_quosten_data.moc"
