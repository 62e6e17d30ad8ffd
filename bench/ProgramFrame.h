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
    // Settings into a scratch file, headless devices.
    char folder[] = "/tmp/qel_bench_frame_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    // The scratch folder is the current one, with the built content in it.
    char previous[4096];
    const std::string content = std::string(folder) + "/nativeDX11";
    if (!getcwd(previous, sizeof previous) || symlink(QEL_CONTENT_NATIVE, content.c_str()) != 0 || chdir(folder) != 0) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string ini = std::string(folder) + "/config.ini";
    VxRegistry::getInstance().setPath(2, ini.c_str(), 0);
    setenv("QEL_GPU_BACKEND", gpu, 1);
    setenv("QEL_AUDIO_BACKEND", "null", 1);
    setenv("QEL_SERIAL_COM1", "/nonexistent/qel-bench-com1", 1);
    setenv("QEL_SERIAL_COM2", "/nonexistent/qel-bench-com2", 1);

    const double budget = 1.0 / static_cast<double>(build->mFps);
    double seconds = 0.0, cpu = 0.0;
    {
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
    if (chdir(previous) != 0) state.SkipWithError("lost the folder it started in");
    unlink(ini.c_str());
    unlink(content.c_str());
    rmdir(folder);
    const double perFrame = state.iterations() ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["frame_fraction"] = perFrame / budget;
    state.counters["cpu_fraction"] = state.iterations() ? cpu / static_cast<double>(state.iterations()) / budget : 0.0;
    state.counters["frame_ms"] = budget * 1000.0;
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
