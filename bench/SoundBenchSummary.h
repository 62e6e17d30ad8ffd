#pragma once
// The sound benchmarks' runner: the console report, then a summary that
// reads the time per iteration of each benchmark by its function name.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace sound_bench {

class SecondsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration && r.iterations > 0)
                mSeconds[r.run_name.function_name] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    // Seconds per iteration; 0 for a benchmark that did not run.
    double seconds(const char* name) const {
        auto it = mSeconds.find(name);
        return it == mSeconds.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> mSeconds;
};

// Runs the benchmarks the command line selects, then summary(reporter).
template <class Summary>
int run(int argc, char** argv, Summary&& summary) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summary(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace sound_bench
