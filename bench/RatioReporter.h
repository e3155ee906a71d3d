#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tessaly::bench {

// The console report, plus one line per requested pair at the end: the
// ratio of the two sides' median real times.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Pair
    {
        std::string name;
        std::string component;
        std::string baseline;
        std::string sides = "component/baseline"; // what the line calls the two
        double componentUnits = 1; // each side's median is divided by its units
        double baselineUnits = 1;
    };

    // Coloured only on a terminal.
    explicit RatioReporter(std::vector<Pair> pairs);

    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

private:
    std::vector<Pair> m_pairs;
    std::map<std::string, double> m_medians; // seconds per iteration, by benchmark name
};

} // namespace tessaly::bench
