// The calculation window's list paths as a user's action takes them, each beside a floor
// measured in the same run over the same data:
//  - a "$Dishes=" message of 20,000 and 200,000 names: the dispatcher into the shown window's
//    dish list until the event loop is idle (layout and paint included), against the payload
//    split once and set into a shown list view of the same size and font;
//  - a typed search key and an arrow key after a search: a real key event to the focused list,
//    its selection change, the composition request written to the peer and the repaint, against
//    a case-insensitive contains scan, setCurrentIndex and the repaint;
//  - the resident memory a 200,000-name list costs at its peak, beside what the list holds.
// Every timed iteration moves the selection across the whole list, and each case proves it has
// painted; the summary gives each path's min and median time as multiples of its floor's.

#include "BenchScene.h"

#include "FastestRunReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <cstdio>

namespace {

constexpr int kSizes[] = {20000, 200000};
const QByteArray request = QByteArrayLiteral("$GetHSDishes=");

// Skips the case when the program could not be brought to the scene.
bool ready(benchmark::State& state, const RealScene& scene)
{
    if (scene.failure.isEmpty())
        return true;
    state.SkipWithError(scene.failure.toStdString().c_str());
    return false;
}

void dishesArrival(benchmark::State& state, int count)
{
    RealScene scene(count);
    if (!ready(state, scene))
        return;
    const QString message = dishesMessage(count);
    PaintCounter painted(*scene.list().viewport());
    for (auto _ : state) {
        state.PauseTiming();
        scene.list().clear();
        settle();
        painted.paints = 0;
        state.ResumeTiming();
        scene.dispatch(message);
        settle();
        state.PauseTiming();
        if (painted.paints == 0)
            state.SkipWithError("the filled list was not painted");
        state.ResumeTiming();
    }
    if (scene.list().count() != count || scene.prompter.boxes != 0)
        state.SkipWithError("the dishes did not arrive");
}

void dishesFloor(benchmark::State& state, int count)
{
    RealScene like(count);
    if (!ready(state, like))
        return;
    FloorScene floor(like);
    const QString message = dishesMessage(count);
    PaintCounter painted(*floor.view->viewport());
    for (auto _ : state) {
        state.PauseTiming();
        floor.model->setStringList({});
        settle();
        painted.paints = 0;
        state.ResumeTiming();
        QStringList names;
        for (QStringView name :
             QStringTokenizer(QStringView(message).mid(8), u"<BL>", Qt::KeepEmptyParts))
            names.append(name.toString());
        floor.model->setStringList(names);
        settle();
        state.PauseTiming();
        if (painted.paints == 0)
            state.SkipWithError("the filled list was not painted");
        state.ResumeTiming();
    }
    if (floor.model->rowCount() != count)
        state.SkipWithError("the list was not filled");
}

// The peak resident memory one 200,000-name list adds on its way in, and what it holds once
// in; the time is incidental.
void dishesMemory(benchmark::State& state, bool real)
{
    constexpr int count = 200000;
    RealScene scene(count);
    if (!ready(state, scene))
        return;
    std::optional<FloorScene> floor;
    if (!real)
        floor.emplace(scene);
    const QString message = dishesMessage(count);
    double peak = 0;
    double kept = 0;
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.list().clear();
        if (floor)
            floor->model->setStringList({});
        settle();
        restartPeak();
        const Resident before = resident();
        state.ResumeTiming();
        if (real) {
            scene.dispatch(message);
        } else {
            QStringList names;
            for (QStringView name :
                 QStringTokenizer(QStringView(message).mid(8), u"<BL>", Qt::KeepEmptyParts))
                names.append(name.toString());
            floor->model->setStringList(names);
        }
        settle();
        state.PauseTiming();
        const Resident after = resident();
        peak = double(after.peak - before.now);
        kept = double(after.now - before.now);
        held = double(heldBytes(real ? scene.list().entries() : floor->model->stringList()));
        state.ResumeTiming();
    }
    constexpr double mb = 1024.0 * 1024.0;
    state.counters["peak_MB"] = peak / mb;
    state.counters["kept_MB"] = kept / mb;
    state.counters["list_MB"] = held / mb;
    state.counters["peak_per_list"] = held > 0 ? peak / held : 0;
}

// Types the second letter of the search ("Щи" after "Щ"): the search walks from the first
// entry to the last. The Backspace that takes the letter back (and the selection to the first
// entry) is outside the time.
void typedKey(benchmark::State& state, int count)
{
    RealScene scene(count);
    if (!ready(state, scene))
        return;
    CalcList& list = scene.list();
    if (!scene.focusList()) {
        state.SkipWithError("the dish list has no focus");
        return;
    }
    QTest::sendKeyEvent(QTest::Click, &list, Qt::Key(kFirstLetter[0].unicode()),
                        kFirstLetter.toLower(), Qt::NoModifier);
    settle();
    const QChar second = kFirstTwo[1];
    PaintCounter painted(*list.viewport());
    scene.peer.clearReceived();
    for (auto _ : state) {
        const int paintsBefore = painted.paints;
        QTest::sendKeyEvent(QTest::Click, &list, Qt::Key(second.toUpper().unicode()),
                            QString(second), Qt::NoModifier);
        settle();
        state.PauseTiming();
        if (painted.paints == paintsBefore)
            state.SkipWithError("the key did not paint");
        const bool moved =
            list.currentRow() == count - 1 && scene.peer.received().contains(request);
        QTest::keyClick(&list, Qt::Key_Backspace);
        settle();
        if (!moved || list.currentRow() != 0)
            state.SkipWithError("the search did not move the selection or request the dish");
        scene.peer.clearReceived();
        state.ResumeTiming();
    }
    if (scene.prompter.boxes != 0)
        state.SkipWithError("a box came up");
}

// After the search "Щ", Down goes from the first entry to the last and Up back: each key
// walks the whole list, and both are timed.
void arrowKey(benchmark::State& state, int count)
{
    RealScene scene(count);
    if (!ready(state, scene))
        return;
    CalcList& list = scene.list();
    if (!scene.focusList()) {
        state.SkipWithError("the dish list has no focus");
        return;
    }
    QTest::sendKeyEvent(QTest::Click, &list, Qt::Key(kFirstLetter[0].unicode()),
                        kFirstLetter.toLower(), Qt::NoModifier);
    settle();
    PaintCounter painted(*list.viewport());
    scene.peer.clearReceived();
    bool down = true;
    for (auto _ : state) {
        const int paintsBefore = painted.paints;
        QTest::keyClick(&list, down ? Qt::Key_Down : Qt::Key_Up);
        settle();
        state.PauseTiming();
        if (painted.paints == paintsBefore)
            state.SkipWithError("the key did not paint");
        if (list.currentRow() != (down ? count - 1 : 0) || !scene.peer.received().contains(request))
            state.SkipWithError("the arrow did not move the selection or request the dish");
        scene.peer.clearReceived();
        down = !down;
        state.ResumeTiming();
    }
    if (scene.prompter.boxes != 0)
        state.SkipWithError("a box came up");
}

// The floor of both keys: the same search over the same texts, the found entry made current
// in a plain view, painted.
void keyFloor(benchmark::State& state, int count, bool arrow)
{
    RealScene like(count);
    if (!ready(state, like))
        return;
    FloorScene floor(like);
    const QStringList names = dishNames(count);
    floor.model->setStringList(names);
    floor.view->setCurrentIndex(floor.model->index(0));
    settle();
    PaintCounter painted(*floor.view->viewport());
    const QString& needle = arrow ? kFirstLetter : kFirstTwo;
    bool down = true;
    for (auto _ : state) {
        const int paintsBefore = painted.paints;
        const int current = floor.view->currentIndex().row();
        const int step = arrow && !down ? -1 : 1;
        int found = -1;
        for (int row = arrow ? current + step : 0; row >= 0 && row < count; row += step) {
            if (names[row].contains(needle, Qt::CaseInsensitive)) {
                found = row;
                break;
            }
        }
        floor.view->setCurrentIndex(floor.model->index(found));
        settle();
        state.PauseTiming();
        if (painted.paints == paintsBefore)
            state.SkipWithError("the change did not paint");
        if (found != (down ? count - 1 : 0))
            state.SkipWithError("the scan did not find the entry");
        if (arrow) {
            down = !down;
        } else {
            floor.view->setCurrentIndex(floor.model->index(0));
            settle();
        }
        state.ResumeTiming();
    }
}

struct Pair {
    std::string path;
    std::string floor;
    std::string what;
    double goal;
};

// One line per pair: the path's and the floor's fastest and median times, and their ratios.
void printPair(const FastestRunReporter& reporter, const Pair& pair)
{
    const double pathMin = reporter.fastest(pair.path);
    const double floorMin = reporter.fastest(pair.floor);
    const double pathMedian = reporter.median(pair.path);
    const double floorMedian = reporter.median(pair.floor);
    // A case left out by a filter, or skipped with its error shown above.
    if (pathMin <= 0 || floorMin <= 0 || pathMedian <= 0 || floorMedian <= 0)
        return;
    std::printf("  %-44s %7.2f-%.2f ms, floor %.2f-%.2f ms: %.2fx-%.2fx (goal: at most %.1fx)\n",
                pair.what.c_str(), pathMin, pathMedian, floorMin, floorMedian, pathMin / floorMin,
                pathMedian / floorMedian, pair.goal);
}

// The median repetition's memory counters; goal: the most the peak may be as a multiple of the
// list, none for a floor.
void printMemory(const FastestRunReporter& reporter, const std::string& what,
                 const std::string& name, double goal)
{
    const auto value = [&](const char* counter) { return reporter.median(name, counter); };
    if (value("list_MB") <= 0)
        return;
    std::printf("  %-44s peak %.1f MB, kept %.1f MB, the list holds %.1f MB: peak %.2fx the list",
                what.c_str(), value("peak_MB"), value("kept_MB"), value("list_MB"),
                value("peak_per_list"));
    if (goal > 0)
        std::printf(" (goal: at most %.1fx)", goal);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<Pair> pairs;
    std::vector<benchmark::internal::Benchmark*> cases;
    // The memory first, while the heap holds no other case's leftovers for the list to reuse.
    cases.push_back(benchmark::RegisterBenchmark("memory/dishes/200000", dishesMemory, true));
    cases.push_back(benchmark::RegisterBenchmark("memory/floor/200000", dishesMemory, false));
    for (int count : kSizes) {
        const std::string n = std::to_string(count);
        const std::string names = count == 20000 ? "20,000" : "200,000";
        pairs.push_back({"dishes/message/" + n, "dishes/floor/" + n,
                         "a $Dishes= message of " + names + " names", 1.2});
        pairs.push_back({"key/typed/" + n, "key/typedFloor/" + n,
                         "a typed search key in " + names + " entries", 1.5});
        pairs.push_back({"key/arrow/" + n, "key/arrowFloor/" + n,
                         "an arrow key after a search in " + names, 1.5});
        cases.push_back(
            benchmark::RegisterBenchmark(("dishes/message/" + n).c_str(), dishesArrival, count));
        cases.push_back(
            benchmark::RegisterBenchmark(("dishes/floor/" + n).c_str(), dishesFloor, count));
        cases.push_back(benchmark::RegisterBenchmark(("key/typed/" + n).c_str(), typedKey, count));
        cases.push_back(
            benchmark::RegisterBenchmark(("key/typedFloor/" + n).c_str(), keyFloor, count, false));
        cases.push_back(benchmark::RegisterBenchmark(("key/arrow/" + n).c_str(), arrowKey, count));
        cases.push_back(
            benchmark::RegisterBenchmark(("key/arrowFloor/" + n).c_str(), keyFloor, count, true));
    }
    for (auto* benchmark : cases)
        repeated(benchmark->Unit(benchmark::kMillisecond));

    FastestRunReporter reporter;
    if (!runBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\nCalculation window against its floors, min-median:\n");
    for (const Pair& pair : pairs)
        printPair(reporter, pair);
    printMemory(reporter, "one 200,000-name list", "memory/dishes/200000", 2.0);
    printMemory(reporter, "its floor", "memory/floor/200000", 0);
    return 0;
}
