// The reference server's data load: 200,000 dishes in 20,000 bases, against a floor that only
// cuts the same bytes into lines and fields and decodes each field once, the two timed in turns;
// and the load's own time against its absolute goal.

#include "Interleaved.h"
#include "QuostenData.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringDecoder>

namespace {

constexpr int kBases = 20000;
constexpr int kDishes = 200000;

const QByteArray& dishTable()
{
    static const QByteArray bytes = [] {
        QByteArray tsv = "base\tdish\tyield\tprotein_g\tfat_g\tcarb1_g\tcarb2_g\n";
        for (int i = 0; i < kDishes; ++i)
            tsv += "Base " + QByteArray::number(i % kBases) + "\tDish " + QByteArray::number(i) +
                   "\t150/50\t3,1\t7,0\t9,3\t3,8\n";
        return tsv;
    }();
    return bytes;
}

// One load of the table into the server's data, checked; its milliseconds.
double loadPath()
{
    QElapsedTimer clock;
    clock.start();
    {
        QuostenData data;
        const auto error = readDishTable(dishTable(), QStringLiteral("dishes.tsv"), data);
        if (error || data.bases.size() != kBases || data.dishes.size() != kDishes)
            return -1;
        benchmark::DoNotOptimize(data);
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// The same bytes cut into lines and fields, each field decoded once and kept.
double loadFloor()
{
    QElapsedTimer clock;
    clock.start();
    {
        QList<QStringList> rows;
        rows.reserve(kDishes + 1);
        const QByteArray& bytes = dishTable();
        QStringDecoder utf8(QStringDecoder::Utf8);
        for (qsizetype start = 0; start < bytes.size();) {
            qsizetype end = bytes.indexOf('\n', start);
            if (end < 0)
                end = bytes.size();
            QStringList fields;
            for (qsizetype field = start; field <= end;) {
                qsizetype tab = bytes.indexOf('\t', field);
                if (tab < 0 || tab > end)
                    tab = end;
                fields.append(utf8(QByteArrayView(bytes).sliced(field, tab - field)));
                field = tab + 1;
            }
            rows.append(std::move(fields));
            start = end + 1;
        }
        benchmark::DoNotOptimize(rows);
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    using interleaved::Case;
    using interleaved::Round;
    dishTable();
    interleaved::add(
        "server/load-dishes",
        Case{"200,000 dishes in 20,000 bases loaded", "ms", 3.0, 0, {}, {}, {}}, 9,
        [] { return Round(loadPath); }, [] { return Round(loadFloor); });
    interleaved::add("server/load-dishes-time",
                     Case{"the same load, on its own", "ms", 0, 1000.0, {}, {}, {}}, 7,
                     [] { return Round(loadPath); }, {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    interleaved::printTable("The reference server's data load against its floor");
    return 0;
}
