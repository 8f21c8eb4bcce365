#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Prints as usual and keeps each benchmark's fastest repetition, so that a program can close
// with its ratios against the floors it measured in the same run. On a busy machine the
// fastest run is the one least disturbed by others.
class FastestRunReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool fastest = run.run_type == Run::RT_Iteration ||
                                 (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min");
            if (fastest && !run.error_occurred) {
                const double time = run.GetAdjustedRealTime();
                auto [it, added] = m_fastest.try_emplace(run.run_name.function_name, time);
                if (!added)
                    it->second = std::min(it->second, time);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double fastest(const std::string& name) const
    {
        const auto it = m_fastest.find(name);
        return it == m_fastest.end() ? 0 : it->second;
    }

    // One summary line: what was measured and its time over its floor's.
    void printRatio(const std::string& what, const std::string& path, const std::string& floor,
                    double goal) const
    {
        const double p = fastest(path);
        const double f = fastest(floor);
        if (p > 0 && f > 0)
            std::printf("  %-48s %.2fx (goal: at most %.1fx)\n", what.c_str(), p / f, goal);
    }

private:
    std::map<std::string, double> m_fastest;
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
