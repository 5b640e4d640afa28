/*
 * Gives a benchmark program its main and prints, after the usual table, how declared figures
 * compare with their baselines. Pairs are collected in one list while static objects are
 * initialized. As the benchmarks run, the reporter gathers their real and CPU times by name; at
 * the end it looks up both names of each pair, takes medians and prints the ratios. The names have
 * to match exactly, since a pair with an unknown name is left out without a message.
 */
#include "BaselineRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Pair {
    std::string figure;
    std::string baseline;
    double goal;
};

// A function-local static is built on first use, so pairs can be declared from initializers in
// other source files, whatever order those run in.
std::vector<Pair>& pairs()
{
    static std::vector<Pair> declared;
    return declared;
}

// Takes a copy because it sorts. The list must not be empty; medianOf keeps to this, as a name
// enters runs_ only together with its first time. {10, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The console table, then the ratios of the declared pairs.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            // Brings times to seconds, so that a figure and a baseline reported in different units
            // can be divided: 12 ms / 1000 = 0.012 s.
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const Times times{run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit};
            // With only aggregates reported, the median stands for the runs.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                runs_[name].push_back(times);
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[name] = times;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Real time is what a user waits; CPU time (user and system) leaves
        // out the waits for a core that a loaded machine adds to both sides.
        std::printf("\n%-40s %-26s %11s %11s %6s\n", "figure", "baseline (same run)", "real ratio", "CPU ratio",
                    "goal");
        for (const Pair& pair : pairs()) {
            const std::optional<Times> figure = medianOf(pair.figure);
            const std::optional<Times> baseline = medianOf(pair.baseline);
            if (!figure || !baseline)
                continue; // filtered out of this run
            const double real = figure->real / baseline->real;
            const double cpu = figure->cpu / baseline->cpu;
            std::printf("%-40s %-26s %10.2fx %10.2fx", pair.figure.c_str(), pair.baseline.c_str(), real, cpu);
            // A goal of zero prints a dash. With a goal of 2.0, a real ratio of 2.3 and a CPU
            // ratio of 1.8 read "met in CPU time".
            if (pair.goal > 0)
                std::printf(" %5.1fx %s\n", pair.goal,
                            real <= pair.goal ? "met" : (cpu <= pair.goal ? "met in CPU time" : "MISSED"));
            else
                std::printf(" %6s\n", "-");
        }
        std::fflush(stdout);
    }

private:
    struct Times {
        double real;
        double cpu;
    };

    std::optional<Times> medianOf(const std::string& name) const
    {
        // Single runs take precedence; the reported median is used only when there are none.
        if (const auto runs = runs_.find(name); runs != runs_.end()) {
            std::vector<double> real;
            std::vector<double> cpu;
            for (const Times& times : runs->second) {
                real.push_back(times.real);
                cpu.push_back(times.cpu);
            }
            return Times{median(real), median(cpu)};
        }
        if (const auto found = medians_.find(name); found != medians_.end())
            return found->second;
        return std::nullopt;
    }

    std::map<std::string, std::vector<Times>> runs_;
    std::map<std::string, Times> medians_;
};

} // namespace

bool ferloCompareWithBaseline(const char* figure, const char* baseline, double goal)
{
    pairs().push_back(Pair{figure, baseline, goal});
    return true;
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
