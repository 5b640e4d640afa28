#pragma once

// Speed figures stated as ratios to a plain-syscall baseline measured in the
// same program run, so that machine load and caches weigh on both alike.
//
// A program declares its pairs with ferloCompareWithBaseline() and links
// ferlo_bench_ratio (which gives it its main) instead of benchmark_main.
// After the usual table it prints one line per pair: the median real time of
// the figure's runs over the median of the baseline's, the same for CPU time
// (which a loaded machine distorts less), and whether it is within its goal.
// Run with --benchmark_repetitions=N (and, on a busy machine,
// --benchmark_enable_random_interleaving=true) for medians of N runs taken
// side by side.
//
// Names are the benchmark's name and arguments as the table shows them,
// without "/min_time:..." and such suffixes: "BM_FileDataOneAttribute/kind".

// Registers a pair; call it from a namespace-scope initializer. Answers true.
// A pair shown for what it tells (a floor, a part of a whole) has no goal.
inline constexpr double ferloNoGoal = 0.0;
bool ferloCompareWithBaseline(const char* figure, const char* baseline, double goal);
