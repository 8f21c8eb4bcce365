// The reference server's data load: 200,000 dishes in 20,000 bases, against a floor that only
// cuts the same bytes into lines and fields and decodes each field once.

#include "FastestRunReporter.h"
#include "QuostenData.h"

#include <QByteArray>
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

void loadDishTable(benchmark::State& state)
{
    for (auto _ : state) {
        QuostenData data;
        const auto error = readDishTable(dishTable(), QStringLiteral("dishes.tsv"), data);
        if (error || data.bases.size() != kBases) {
            state.SkipWithError("the table did not load");
            return;
        }
        benchmark::DoNotOptimize(data);
    }
}

void loadFloor(benchmark::State& state)
{
    for (auto _ : state) {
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
}

} // namespace

BENCHMARK(loadFloor)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { repeated(b); });
BENCHMARK(loadDishTable)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { repeated(b); });

int main(int argc, char** argv)
{
    FastestRunReporter reporter;
    if (!runBenchmarks(argc, argv, reporter))
        return 1;
    std::printf("Ratios against the floor:\n");
    reporter.printRatio("200,000 dishes in 20,000 bases loaded", "loadDishTable", "loadFloor", 3.0);
    std::printf("  %-48s %.0f ms (goal: under 1000 ms)\n", "the same load, fastest run",
                reporter.fastest("loadDishTable"));
    return 0;
}
