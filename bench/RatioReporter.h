#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tessaly::bench {

// The console report of the aggregates, plus one line per requested pair at
// the end: the ratio of the two sides' median real times, the range of the
// ratios of their runs taken in the order they ran (the k-th run of one side
// against the k-th of the other), the same for CPU time, and the line's
// target, flagged "OVER TARGET" when the median ratio is above it.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Pair
    {
        std::string name;
        std::string component;
        std::string baseline;
        std::string sides = "component/baseline"; // what the line calls the two
        double componentUnits = 1; // each side's times are divided by its units
        double baselineUnits = 1;
        double target = 0; // the highest ratio the line may show; 0: none
    };

    // Coloured only on a terminal.
    explicit RatioReporter(std::vector<Pair> pairs);

    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

    // "1.16 [1.08-1.25]": the ratio of the medians and the range of the
    // runs' ratios. Empty when either side has no run.
    static std::string ratioText(const std::vector<double> &component, const std::vector<double> &baseline,
                                 double componentUnits, double baselineUnits, double *median = nullptr);

private:
    struct Times
    {
        std::vector<double> real; // seconds per iteration, one per repetition in the order they ran
        std::vector<double> cpu;
    };

    std::vector<Pair> m_pairs;
    std::map<std::string, Times> m_times; // by benchmark name
};

} // namespace tessaly::bench
