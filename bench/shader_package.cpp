// The engine's built shader package and root combination package: loading
// both and initialising the shader system on the null device (what an area
// change may do between frames), in milliseconds and as a share of the
// 33.3 ms frame, against reading the same bytes with plain file reads.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/render/device/sRender.h"
#include "engine/render/shader/sShader2.h"
#include "platform/gpu/NullDevice.h"

namespace {

const std::string kNative = QEL_CONTENT_NATIVE;
// Each path starts with a slash because it is appended directly to kNative.
const char* const kFiles[] = {"/system/shader/ShaderPackage.mfx", "/sa/DX11/root.arc"};
constexpr double kFrameMs = 1000.0 / 30.0;

// Averages the summed time over the iterations. For example, 200 ms over 40 iterations gives 5 ms,
// a frame share of 5 / 33.3 = 0.15.
void reportFrameShare(benchmark::State& state, double totalMs) {
    const double ms = totalMs / static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
    state.counters["frame_share"] = ms / kFrameMs;
}

// The resource system and the null device are set up once, outside the measured span, and serve
// every iteration.
void BM_LoadPackagesAndInit(benchmark::State& state) {
    sResource resources;
    resources.setRootDirectory((kNative + "/..").c_str());
    platform::gpu::NullDevice* device = nullptr;
    platform::gpu::Context* context = nullptr;
    platform::gpu::NullDevice::create(platform::gpu::defaultNullConfig(), nullptr, 0, nullptr, &device, &context,
                                      nullptr);
    sRender* render = new sRender();
    render->setDevice(device, context);
    double total = 0;
    for (auto _ : state) {
        // The span holds both the construction and the destruction of the shader system, so each
        // iteration starts without one.
        const auto start = std::chrono::steady_clock::now();
        sShader2* shader = new sShader2();
        benchmark::DoNotOptimize(shader->getPackageSlot(0));
        delete shader;
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    reportFrameShare(state, total);
    // The render system was given the device and context, so it is deleted before they are
    // released.
    delete render;
    context->release();
    device->release();
}

void BM_PlainFileReads(benchmark::State& state) {
    // Shared by both files and all iterations: shrinking a vector keeps its capacity, so later
    // passes don't allocate again.
    std::vector<char> bytes;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const char* name : kFiles) {
            FILE* f = fopen((kNative + name).c_str(), "rb");
            if (!f) {
                // Returning here skips the report, so a missing file yields an error instead of a
                // misleading time.
                state.SkipWithError("the built content is missing");
                return;
            }
            // The size comes from the position at the end of the file; the seek back is needed, or
            // the read would start there and return nothing.
            fseek(f, 0, SEEK_END);
            bytes.resize(static_cast<size_t>(ftell(f)));
            fseek(f, 0, SEEK_SET);
            benchmark::DoNotOptimize(fread(bytes.data(), 1, bytes.size(), f));
            fclose(f);
        }
        // Opening, sizing and closing both files count towards the time as well as the reads.
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    reportFrameShare(state, total);
}

}  // namespace

BENCHMARK(BM_LoadPackagesAndInit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFileReads)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
