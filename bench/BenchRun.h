#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace tessaly::bench {

// How every bench program runs its pairs. Each pair is two (or three)
// benchmarks doing the same work, the component's path and a baseline that
// does it directly; all repetitions of all of them run interleaved in random
// order in one process, so that a drift of the machine (another build, the
// CPU's clock) hits both sides alike. At the end one line per pair gives the
// ratio of the medians: "ratio NAME component/baseline = X.XX".
class BenchRun
{
public:
    using Body = std::function<void(benchmark::State &)>;

    // BENCH_QUICK=1: fewer repetitions and shorter runs, for a look rather
    // than a measurement.
    static bool quick();

    // The targets of the lines: a path against the engine's own API, against
    // libpq, a scale line of the component.
    static constexpr double EngineTarget = 1.20;
    static constexpr double LibpqTarget = 1.35;
    static constexpr double ScaleTarget = 1.05;

    // Registers one side of a pair as "PAIR/SIDE"; `repetitions` (when not
    // 0) in place of the run's, for a side whose single run takes seconds.
    static void side(const std::string &pair, const std::string &side, Body body, int repetitions = 0);
    // Asks for the line "ratio NAME component/baseline" comparing two sides;
    // a target of 0 means none (the line is reported, not judged).
    static void ratio(const std::string &name, const std::string &component, const std::string &baseline,
                      double target);
    // Asks for the line "ratio NAME SIDES" of a scale pair: the same path on a
    // large and on a small case, each side's median divided by its units
    // (rows, pages; 1 for a whole call), so that 1.00 means no growth.
    static void scaleRatio(const std::string &name, const std::string &sides, const std::string &large,
                           double largeUnits, const std::string &small, double smallUnits, double target);

    // Fixes the heap's thresholds, runs every registered benchmark with the
    // command line's flags after the defaults, prints the ratios. Returns
    // the program's exit status.
    static int main(int argc, char **argv);

    // The heap's thresholds are fixed before anything is allocated: glibc
    // otherwise raises its mmap and trim thresholds as large blocks come
    // and go, so that one side would pay for page faults the other's history
    // spared it. Called by main; a program that allocates much before main
    // runs calls it first.
    static void fixAllocator();
};

} // namespace tessaly::bench
