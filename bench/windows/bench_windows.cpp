// The calculation window's two list paths beside floors measured in the same run:
//  - one "$Dishes=" message of 20,000 names, dispatched into the dish list, against
//    QListWidget::addItems of the same names into a plain list;
//  - one quick-search keystroke in the dish list holding 20,000 entries, against a plain loop of
//    case-insensitive QString::contains over the same entries.
// Both start from the same state on every iteration (an empty list; an empty search text, the
// only match being the last entry). The summary gives each path's time as a multiple of its floor.

#include "CalcLink.h"
#include "CalcList.h"
#include "CalculationHost.h"
#include "CalculationWindow.h"
#include "DishLists.h"
#include "DishState.h"
#include "PrinterAccess.h"
#include "Prompter.h"
#include "ServerCommands.h"
#include "ServerLog.h"
#include "Settings.h"

#include "FastestRunReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kNames = 20000;

class SilentLink final : public CalcLink {
public:
    void sendCommand(const QString&) override {}
    void logStatus(const QString&) override {}
    void endProgram() override {}
    void restoreConnectionWindow() override {}
};

class SilentPrompter final : public Prompter {
public:
    int boxes = 0;
    BoxAnswer message(const QString&, const QString&, BoxIcon, BoxButtons) override
    {
        ++boxes;
        return BoxAnswer::No;
    }
    std::optional<QString> input(const QString&, const QString&) override { return {}; }
};

// Dish names as a large base has them; only the last one holds a "Щ".
QStringList dishNames()
{
    QStringList names;
    names.reserve(kNames);
    for (int i = 0; i < kNames - 1; ++i)
        names.append(QStringLiteral("Блюдо из круп и зелени № ") + QString::number(i));
    names.append(QStringLiteral("Щи зелёные со сметаной"));
    return names;
}

// The program around one calculation window, shown and focused on its dish list.
struct Program {
    QTemporaryDir dir;
    QSettings qsettings{dir.filePath(QStringLiteral("bench.ini")), QSettings::IniFormat};
    Settings store{qsettings};
    SilentPrompter prompter;
    SilentLink link;
    ServerLog log;
    DishState dishes;
    PrinterAccess printers{dir.path()};
    CalculationHost host{link, dishes, store, prompter, printers};

    CalculationWindow& window() { return *host.calculationWindow(); }
};

bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void dishesMessage(benchmark::State& state)
{
    Program p;
    const QStringList names = dishNames();
    const QString message = QStringLiteral("$Dishes=") + names.join(QStringLiteral("<BL>"));
    p.window().show();
    for (auto _ : state) {
        state.PauseTiming();
        p.window().dishesList()->clear();
        state.ResumeTiming();
        dispatchServerCommand(message, p.host, p.prompter, p.log);
    }
    if (p.window().dishesList()->count() != kNames || p.prompter.boxes != 0)
        state.SkipWithError("the dishes did not arrive");
}

void dishesFloor(benchmark::State& state)
{
    const QStringList names = dishNames();
    QWidget window;
    auto* list = new QListWidget(&window);
    list->resize(400, 300);
    window.show();
    for (auto _ : state) {
        state.PauseTiming();
        list->clear();
        state.ResumeTiming();
        list->addItems(names);
    }
    if (list->count() != kNames)
        state.SkipWithError("the list was not filled");
}

void searchKeystroke(benchmark::State& state)
{
    Program p;
    CalculationWindow& w = p.window();
    w.showDishes(readDishes(dishNames().join(QStringLiteral("<BL>"))));
    w.show();
    w.activateWindow();
    w.dishesList()->setFocus();
    if (!waitFor([&] { return QApplication::focusWidget() == w.dishesList(); })) {
        state.SkipWithError("the dish list has no focus");
        return;
    }
    QKeyEvent typed(QEvent::KeyPress, Qt::Key(QChar(u'Щ').unicode()), Qt::NoModifier,
                    QStringLiteral("щ"));
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    for (auto _ : state) {
        // Back to an empty search text, outside the time.
        state.PauseTiming();
        QApplication::sendEvent(w.dishesList(), &backspace);
        state.ResumeTiming();
        QApplication::sendEvent(w.dishesList(), &typed);
    }
    if (w.dishesList()->currentRow() != kNames - 1)
        state.SkipWithError("the search did not find the last entry");
}

void searchFloor(benchmark::State& state)
{
    const QStringList names = dishNames();
    const QString needle = QStringLiteral("Щ");
    qsizetype found = -1;
    for (auto _ : state) {
        found = -1;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i].contains(needle, Qt::CaseInsensitive)) {
                found = i;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != kNames - 1)
        state.SkipWithError("the loop did not find the last entry");
}

struct Pair {
    const char* path;
    const char* floor;
    const char* what;
    double goal;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const std::vector<Pair> pairs{
        {"dishes/message", "dishes/floor", "a $Dishes= message of 20,000 names", 1.5},
        {"search/keystroke", "search/floor", "a search keystroke in 20,000 entries", 2.0},
    };
    for (auto* benchmark : {benchmark::RegisterBenchmark("dishes/message", dishesMessage),
                            benchmark::RegisterBenchmark("dishes/floor", dishesFloor),
                            benchmark::RegisterBenchmark("search/keystroke", searchKeystroke),
                            benchmark::RegisterBenchmark("search/floor", searchFloor)})
        benchmark->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ComputeStatistics("min", minimum)
            ->DisplayAggregatesOnly(true);
    FastestRunReporter reporter;
    if (!runBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\nCalculation window lists against their floors, fastest runs:\n");
    for (const Pair& pair : pairs)
        reporter.printRatio(pair.what, pair.path, pair.floor, pair.goal);
    return 0;
}
