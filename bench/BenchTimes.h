#pragma once
// A console reporter that also notes the real time per iteration (seconds)
// of each benchmark, for the ratios a benchmark prints after its table. With
// repetitions a run's figure is the median of them (also when only the
// aggregates are reported), not whichever repetition came last.

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace benchtimes {

class TimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = r.run_name.str();
            // A repetition does not overwrite the median of its run.
            if (!median && mFromMedian.count(name)) continue;
            if (median) mFromMedian.insert(name);
            mSeconds[r.run_name.function_name] = r.GetAdjustedRealTime() * 1e-9;
            mRunSeconds[name] = r.GetAdjustedRealTime() * 1e-9;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // 0 for a benchmark that did not run.
    double seconds(const char* name) const {
        const auto it = mSeconds.find(name);
        return it == mSeconds.end() ? 0.0 : it->second;
    }

    // The same for one run by its full name ("BM_Name/arg:3/real_time").
    double runSeconds(const std::string& name) const {
        const auto it = mRunSeconds.find(name);
        return it == mRunSeconds.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> mSeconds;
    std::map<std::string, double> mRunSeconds;
    std::set<std::string> mFromMedian;
};

}  // namespace benchtimes
