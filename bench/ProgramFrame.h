#pragma once
// One headless frame of a program: the program's main system over its own
// table (the systems that exist, null graphics and audio), every frame step
// but the pacing. Reported against the program's frame time as the counter
// "frame_fraction" (time per frame / frame time).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/core/VxRegistry.h"
#include "game/common/QelBuild.h"
#include "game/common/QelMemory.h"
#include "game/common/sQelMain.h"

namespace programbench {

// CPU time of the whole process so far.
inline double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A program's run in a scratch folder: the folder made and made the current
// one, the built content linked into it, the settings file in it, the
// devices headless on the graphics back end `gpu` and no serial boards;
// the folder it started in is current again and the scratch folder gone,
// with all the program wrote in it, when this goes. `ready()` is false (with the reason in `error()`) when the
// folder could not be made.
class ScratchRun {
public:
    ScratchRun(const char* gpu, const char* serial1 = "/nonexistent/qel-bench-com1",
               const char* serial2 = "/nonexistent/qel-bench-com2") {
        if (!mkdtemp(mFolder) || !getcwd(mPrevious, sizeof mPrevious)) return;
        mMade = true;
        mContent = std::string(mFolder) + "/nativeDX11";
        if (symlink(QEL_CONTENT_NATIVE, mContent.c_str()) != 0 || chdir(mFolder) != 0) return;
        const std::string ini = std::string(mFolder) + "/config.ini";
        VxRegistry::getInstance().setPath(2, ini.c_str(), 0);
        setenv("QEL_GPU_BACKEND", gpu, 1);
        setenv("QEL_AUDIO_BACKEND", "null", 1);
        setenv("QEL_SERIAL_COM1", serial1, 1);
        setenv("QEL_SERIAL_COM2", serial2, 1);
        mReady = true;
    }
    ~ScratchRun() {
        if (!mMade) return;
        [[maybe_unused]] const int back = chdir(mPrevious);
        // The link to the content first, then whatever the program wrote
        // (settings, its backup store).
        unlink(mContent.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    ScratchRun(const ScratchRun&) = delete;
    ScratchRun& operator=(const ScratchRun&) = delete;

    bool ready() const { return mReady; }
    const char* folder() const { return mFolder; }

private:
    char mFolder[32] = "/tmp/qel_bench_frame_XXXXXX";
    char mPrevious[4096] = {};
    std::string mContent;
    bool mMade = false, mReady = false;
};

// The program's frame counters: wall and process CPU seconds over the
// iterations, against the frame time of the build.
inline void reportFrame(benchmark::State& state, double budget, double seconds, double cpu) {
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_fraction"] = n > 0 ? seconds / n / budget : 0.0;
    state.counters["cpu_fraction"] = n > 0 ? cpu / n / budget : 0.0;
    state.counters["frame_ms"] = budget * 1000.0;
}

// The frame on the graphics back end `gpu` ("null" or "gl"); besides
// "frame_fraction" (wall time) it reports "cpu_fraction", the process's CPU
// time per frame (every thread, the GL driver's included) against the frame
// time.
inline void frameOn(benchmark::State& state, const char* gpu) {
    const QelBuild* build = QelBuild::get();
    if (!build) {
        state.SkipWithError("no build record");
        return;
    }
    const double budget = 1.0 / static_cast<double>(build->mFps);
    double seconds = 0.0, cpu = 0.0;
    {
        ScratchRun scratch(gpu);
        if (!scratch.ready()) {
            state.SkipWithError("no scratch folder");
            return;
        }
        sQelMain main;
        main.setFrameWait(false);
        for (auto _ : state) {
            const auto begin = std::chrono::steady_clock::now();
            const double cpuBegin = processSeconds();
            for (u32 step = 2; step <= sQelMain::kFrameSteps; ++step) main.runFrameStep(step);
            cpu += processSeconds() - cpuBegin;
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
    }
    reportFrame(state, budget, seconds, cpu);
}

inline void frame(benchmark::State& state) { frameOn(state, "null"); }

}  // namespace programbench

#define QEL_PROGRAM_FRAME_BENCHMARK(Name)                                                                              \
    int main(int argc, char** argv) {                                                                                  \
        setupMemory();                                                                                                 \
        benchmark::RegisterBenchmark(Name, &programbench::frame);                                                      \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
