#pragma once
// What the render benchmarks share: a render system over a null device, and
// a console reporter that keeps each benchmark's time per iteration so that
// the program can print ratios of medians at its end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/render/device/sRender.h"
#include "platform/gpu/NullDevice.h"

namespace renderbench {

// The registries of a render system on a null device with a short log.
struct NullRenderer {
    platform::gpu::NullDevice* device = nullptr;
    platform::gpu::Context* context = nullptr;
    sRender* render = nullptr;

    NullRenderer() {
        platform::gpu::NullConfig config = platform::gpu::defaultNullConfig();
        config.logCapacity = 16;
        platform::gpu::NullDevice::create(config, nullptr, 0, nullptr, &device, &context, nullptr);
        render = new sRender(sRender::kRegistriesOnly);
        render->setDevice(device, context);
    }
    ~NullRenderer() {
        delete render;
        context->release();
        device->release();
    }
    NullRenderer(const NullRenderer&) = delete;
    NullRenderer& operator=(const NullRenderer&) = delete;
};

// Seconds per iteration of every run (or of the median aggregate when only
// aggregates are reported), by function name.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            if (r.run_type == Run::RT_Iteration || (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median"))
                mSeconds[r.run_name.function_name].push_back(r.real_accumulated_time /
                                                             static_cast<double>(r.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median seconds per iteration; 0 when the benchmark did not run.
    double median(const char* name) const {
        const auto found = mSeconds.find(name);
        if (found == mSeconds.end() || found->second.empty()) return 0;
        std::vector<double> v = found->second;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> mSeconds;
};

}  // namespace renderbench
