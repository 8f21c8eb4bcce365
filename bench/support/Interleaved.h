#pragma once

// Paired measurements: each round times the real path once and its floor once, the two taking
// turns at going first, so a load that comes and goes on the machine falls on both alike. A case
// reports the minimum and the median of each over its rounds, and the ratios between them; a
// program closes with one table of all its cases and the machine's load while they ran.
//
// A round returns its measurement (milliseconds, or another unit the case names), or a negative
// number when it could not do its work, which fails the case with the given reason.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace interleaved {

using Round = std::function<double()>;

// A round for a case whose scene could not be set up: its negative value marks the case failed.
inline Round failing()
{
    return [] { return -1.0; };
}

struct Case {
    std::string what; // the user's action, as the table shows it
    std::string unit; // "ms", "MiB", ...
    double goal = 0;  // the most the ratio may be; 0: the path alone, against an absolute goal
    double limit = 0; // an absolute goal for the path's median (with no floor), in unit
    std::vector<double> path;
    std::vector<double> floor;
    std::string failure;
};

inline std::vector<Case>& cases()
{
    static std::vector<Case> all;
    return all;
}

inline double minimum(std::vector<double> values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The one-minute load average, or -1 where the system does not say.
inline double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = -1;
    file >> load;
    return load;
}

inline double& highestLoad()
{
    static double load = 0;
    return load;
}

// Runs rounds of path and floor (floor may be empty: the path against an absolute limit) and
// keeps the case for the table. At least 7 rounds.
inline void run(benchmark::State& state, Case c, int rounds, const Round& path, const Round& floor)
{
    // More rounds on request, for a profile of one case.
    rounds = std::max(
        {rounds, 7,
         std::atoi(std::getenv("TAVREL_BENCH_ROUNDS") ? std::getenv("TAVREL_BENCH_ROUNDS") : "0")});
    for (auto _ : state) {
        for (int r = 0; r < rounds && c.failure.empty(); ++r) {
            highestLoad() = std::max(highestLoad(), loadAverage());
            const bool floorFirst = floor && r % 2 == 1;
            if (floorFirst)
                c.floor.push_back(floor());
            c.path.push_back(path());
            if (floor && !floorFirst)
                c.floor.push_back(floor());
            const bool failed = c.path.back() < 0 || (floor && c.floor.back() < 0);
            if (failed)
                c.failure = "a round could not do its work";
        }
        // The library's time column: the path's median where it is a time.
        state.SetIterationTime(c.unit == "ms" ? median(c.path) / 1e3 : 1e-9);
    }
    if (!c.failure.empty())
        state.SkipWithError(c.failure.c_str());
    state.counters["path_min"] = minimum(c.path);
    state.counters["path_median"] = median(c.path);
    if (floor) {
        state.counters["floor_min"] = minimum(c.floor);
        state.counters["floor_median"] = median(c.floor);
    }
    cases().push_back(std::move(c));
}

// Registers a case run once (its rounds inside), timed by its rounds' median.
inline void add(const std::string& name, Case c, int rounds, std::function<Round()> makePath,
                std::function<Round()> makeFloor)
{
    benchmark::RegisterBenchmark(name.c_str(),
                                 [c, rounds, makePath, makeFloor](benchmark::State& state) {
                                     // The scenes are built outside the rounds, once per case.
                                     const Round path = makePath();
                                     const Round floor = makeFloor ? makeFloor() : Round();
                                     run(state, c, rounds, path, floor);
                                 })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

inline bool met(const Case& c)
{
    if (c.goal > 0)
        return minimum(c.path) / minimum(c.floor) <= c.goal &&
               median(c.path) / median(c.floor) <= c.goal;
    return median(c.path) <= c.limit;
}

// The closing table: per case the path's and the floor's min and median, their ratios, the goal,
// whether it is met, and the highest one-minute load average seen while the rounds ran.
inline void printTable(const char* title)
{
    std::printf("\n%s (min / median of each, rounds interleaved):\n", title);
    for (const Case& c : cases()) {
        if (!c.failure.empty()) {
            std::printf("  %-58s FAILED: %s\n", c.what.c_str(), c.failure.c_str());
            continue;
        }
        const double pm = minimum(c.path);
        const double pd = median(c.path);
        if (c.goal > 0) {
            const double fm = minimum(c.floor);
            const double fd = median(c.floor);
            std::printf("  %-58s %8.2f / %8.2f %s, floor %8.2f / %8.2f: %.2fx / %.2fx "
                        "(goal <= %.2fx) %s\n",
                        c.what.c_str(), pm, pd, c.unit.c_str(), fm, fd, pm / fm, pd / fd, c.goal,
                        met(c) ? "met" : "NOT MET");
        } else {
            std::printf("  %-58s %8.2f / %8.2f %s (goal: median <= %.2f %s) %s\n", c.what.c_str(),
                        pm, pd, c.unit.c_str(), c.limit, c.unit.c_str(),
                        met(c) ? "met" : "NOT MET");
        }
    }
    std::printf("  machine load: highest 1-minute load average %.1f on %u cores\n", highestLoad(),
                std::max(1u, static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN))));
}

} // namespace interleaved
