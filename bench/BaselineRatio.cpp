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

std::vector<Pair>& pairs()
{
    static std::vector<Pair> declared;
    return declared;
}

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
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // With only aggregates reported, the median stands for the runs.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_[name].push_back(seconds);
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[name] = seconds;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-45s %-30s %8s %6s\n", "figure", "baseline (same run)", "ratio", "goal");
        for (const Pair& pair : pairs()) {
            const std::optional<double> figure = medianOf(pair.figure);
            const std::optional<double> baseline = medianOf(pair.baseline);
            if (!figure || !baseline)
                continue; // filtered out of this run
            const double ratio = *figure / *baseline;
            std::printf("%-45s %-30s %7.2fx %5.1fx %s\n", pair.figure.c_str(), pair.baseline.c_str(), ratio, pair.goal,
                        ratio <= pair.goal ? "met" : "MISSED");
        }
        std::fflush(stdout);
    }

private:
    std::optional<double> medianOf(const std::string& name) const
    {
        if (const auto runs = seconds_.find(name); runs != seconds_.end())
            return median(runs->second);
        if (const auto found = medians_.find(name); found != medians_.end())
            return found->second;
        return std::nullopt;
    }

    std::map<std::string, std::vector<double>> seconds_;
    std::map<std::string, double> medians_;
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
