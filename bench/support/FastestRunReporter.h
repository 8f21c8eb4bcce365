#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Prints as usual and keeps each benchmark's fastest run and, when it repeats, its median run,
// with their counters, so that a program can close with its ratios against the floors it
// measured in the same run. On a busy machine the fastest run is the one least disturbed by
// others; the median says how typical it was.
class FastestRunReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration) {
                keepLower(m_fastest, name, run.GetAdjustedRealTime());
                for (const auto& [counter, value] : run.counters)
                    keepLower(m_fastest, name + '/' + counter, value.value);
            } else if (run.aggregate_name == "min" || run.aggregate_name == "median") {
                auto& kept = run.aggregate_name == "min" ? m_fastest : m_median;
                keepLower(kept, name, run.GetAdjustedRealTime());
                for (const auto& [counter, value] : run.counters)
                    keepLower(kept, name + '/' + counter, value.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The fastest run's time (or, with a counter name, its lowest value of that counter); 0 when
    // there is none.
    double fastest(const std::string& name, const std::string& counter = std::string()) const
    {
        return find(m_fastest, counter.empty() ? name : name + '/' + counter);
    }

    // The median over the repetitions; the fastest run's when the benchmark did not repeat.
    double median(const std::string& name, const std::string& counter = std::string()) const
    {
        const std::string key = counter.empty() ? name : name + '/' + counter;
        const double value = find(m_median, key);
        return value > 0 ? value : find(m_fastest, key);
    }

    // One summary line: what was measured, its time over its floor's, fastest against fastest
    // and median against median.
    void printRatio(const std::string& what, const std::string& path, const std::string& floor,
                    double goal) const
    {
        printLine(what, {fastest(path), median(path)}, {fastest(floor), median(floor)}, goal);
    }

    // The same for a counter both benchmarks report, such as the resident memory.
    void printCounterRatio(const std::string& what, const std::string& path,
                           const std::string& floor, const std::string& counter, double goal) const
    {
        printLine(what, {fastest(path, counter), median(path, counter)},
                  {fastest(floor, counter), median(floor, counter)}, goal);
    }

private:
    using Kept = std::map<std::string, double>;

    static void keepLower(Kept& kept, const std::string& key, double value)
    {
        auto [it, added] = kept.try_emplace(key, value);
        if (!added)
            it->second = std::min(it->second, value);
    }

    static double find(const Kept& kept, const std::string& key)
    {
        const auto it = kept.find(key);
        return it == kept.end() ? 0 : it->second;
    }

    static void printLine(const std::string& what, std::pair<double, double> path,
                          std::pair<double, double> floor, double goal)
    {
        if (path.first > 0 && floor.first > 0 && floor.second > 0)
            std::printf("  %-48s %.2fx-%.2fx (min-median; goal: at most %.1fx)\n", what.c_str(),
                        path.first / floor.first, path.second / floor.second, goal);
    }

    Kept m_fastest;
    Kept m_median;
};

// Runs the registered benchmarks through the reporter; false when the command line holds an
// argument the library does not know.
inline bool runBenchmarks(int& argc, char** argv, FastestRunReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

// The statistic that feeds the reporter's fastest run when a benchmark repeats.
inline double minimum(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// Repeats a benchmark five times and reports its fastest and median runs, the figures the
// reporter's ratios are made of.
inline benchmark::internal::Benchmark* repeated(benchmark::internal::Benchmark* benchmark,
                                                int repetitions = 5)
{
    return benchmark->Repetitions(repetitions)
        ->ComputeStatistics("min", minimum)
        ->DisplayAggregatesOnly(true);
}
