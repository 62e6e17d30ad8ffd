#pragma once
// One headless frame of a program: the program's main system over its own
// table (the systems that exist, null graphics and audio), every frame step
// but the pacing, after the shell's device reset. Reported against the program's frame time as the counter
// "frame_fraction" (time per frame / frame time), with the share of the
// frame each system of the table takes (SystemTimes).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/RenderView.h"
#include "engine/core/VxRegistry.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/sRender.h"
#include "game/common/QelBuild.h"
#include "game/common/QelMemory.h"
#include "game/common/QelSystemTable.h"
#include "game/common/sQelMain.h"

namespace programbench {

// CPU time of the whole process so far.
inline double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU time of the calling thread so far.
inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The frame steps of a main system after QelFrameStep::Pacing, each
// call of a system timed on its own: the calls of a step gathered and
// ordered from the table and made as sQelMain::runFrameStep makes them
// (the render system's end of frame pivoting the last of them), through
// the same public operations. The time is the calling thread's CPU time,
// so that the threads sharing its core are not counted against a system;
// what the render, job and driver threads spend shows apart as the process
// time beyond the calling thread's. The clock reads cost about a
// microsecond a call.
class SystemTimes {
public:
    explicit SystemTimes(sQelMain& main) : mMain(main) {
        const QelBuild* build = main.getBuild();
        const u32 mask = build ? build->mMask : QelBuild::SATELLITE;
        const QelSystemRow* rows = main.getRows();
        for (u32 i = 0; i < main.getRowCount(); ++i) {
            if ((rows[i].mBuilds & mask) == 0 || rows[i].mKind != QelSystemRow::SYSTEM) continue;
            // Made once, when the main system is: a row without one has
            // none for the program's life.
            if (cSystem* system = main.getRowSystem(i)) mRows.push_back(Row{&rows[i], system, 0.0});
        }
    }

    // One frame, every step but the pacing; `counted` false plays it
    // without adding it to the times.
    void frame(bool counted = true) {
        mCounting = counted;
        // The shell's device reset before the main system's frame, as its
        // loop runs it: the render system's start-up reset (its back
        // buffers and scene) and any later one take effect here.
        if (RenderView* view = RenderView::getCurrent()) view->resetDevice();
        for (u32 number = 2; number <= sQelMain::kFrameSteps; ++number) runStep(qelFrameStep(number));
        if (counted) ++mFrames;
    }
    void clear() {
        for (Row& r : mRows) r.mSeconds = 0.0;
        mFrames = 0;
    }

    // Thread CPU seconds per frame of every system, over the frames since
    // the last clear; largest first.
    struct Share {
        const char* mName;
        double mSeconds;
    };
    std::vector<Share> shares() const {
        std::vector<Share> out;
        const double n = mFrames ? static_cast<double>(mFrames) : 1.0;
        for (const Row& r : mRows) out.push_back(Share{r.mpRow->mName, r.mSeconds / n});
        std::stable_sort(out.begin(), out.end(),
                         [](const Share& a, const Share& b) { return a.mSeconds > b.mSeconds; });
        return out;
    }
    double totalPerFrame() const {
        double sum = 0.0;
        for (const Share& s : shares()) sum += s.mSeconds;
        return sum;
    }
    u64 frames() const { return mFrames; }

    // The counters "sys:<name>" (each system's share of the frame time
    // `budget`, those of 0.1 % and more) and the breakdown, every system,
    // on standard error under `label`.
    void report(benchmark::State& state, const std::string& label, double budget) const {
        const std::vector<Share> all = shares();
        std::fprintf(stderr, "%s: by system, thread CPU per frame over %llu frames (share of %.1f ms)\n", label.c_str(),
                     static_cast<unsigned long long>(mFrames), budget * 1000.0);
        for (const Share& s : all) {
            const double share = s.mSeconds / budget;
            if (s.mSeconds > 0.0)
                std::fprintf(stderr, "  %-20s %8.3f ms %6.2f %%\n", s.mName, s.mSeconds * 1000.0, share * 100.0);
            if (share >= 0.001) state.counters[std::string("sys:") + s.mName] = share;
        }
    }

private:
    struct Row {
        const QelSystemRow* mpRow;
        cSystem* mpSystem;
        double mSeconds;
    };
    struct Call {
        u8 mOrder;
        u32 mRow;
        QelOp mOp;
    };

    bool operate(u32 index, QelOp op) {
        const QelSystemRow& row = *mRows[index].mpRow;
        cSystem* system = mRows[index].mpSystem;
        const double begin = threadSeconds();
        bool done = true;
        if (op == QelOp::Update)
            system->update();
        else
            done = row.mpOperate && row.mpOperate(system, op, mMain, row);
        if (mCounting) mRows[index].mSeconds += threadSeconds() - begin;
        return done;
    }

    void runStep(QelFrameStep step) {
        Call calls[sQelMain::kMaxRows * QelSystemRow::kMaxFrameCalls];
        u32 n = 0;
        s32 pivot = -1;
        for (u32 i = 0; i < mRows.size(); ++i) {
            for (const QelFrameCall& call : mRows[i].mpRow->mFrame) {
                if (call.mStep != step) continue;
                if (call.mOrder == QelSystemRow::kPivotOrder)
                    pivot = static_cast<s32>(i);
                else
                    calls[n++] = Call{call.mOrder, i, call.mOp};
            }
        }
        std::stable_sort(calls, calls + n, [](const Call& a, const Call& b) { return a.mOrder < b.mOrder; });
        if (pivot < 0) {
            for (u32 k = 0; k < n; ++k) operate(calls[k].mRow, calls[k].mOp);
            return;
        }
        const u32 pivotRow = static_cast<u32>(pivot);
        const bool onCaller = operate(pivotRow, QelOp::ListOnCaller);
        if (!onCaller) operate(pivotRow, QelOp::EndFrame);
        for (u32 k = 0; k < n; ++k) operate(calls[k].mRow, calls[k].mOp);
        if (onCaller) operate(pivotRow, QelOp::EndFrame);
    }

    sQelMain& mMain;
    std::vector<Row> mRows;
    u64 mFrames = 0;
    bool mCounting = true;
};

// The program's own screen size (its build's resolution) on the render
// system, which takes 1280 x 720 where no shell window gives it one; the
// reset it asks for comes with the next frame's device reset. False when
// the build's resolution does not read as a size or there is no render
// system.
inline bool useProgramScreen() {
    const QelBuild* build = QelBuild::get();
    sRender* render = sRender::getInstance();
    unsigned width = 0, height = 0;
    char end = 0;
    if (!build || !render || !build->mResolution ||
        std::sscanf(build->mResolution, "%ux%u%c", &width, &height, &end) != 2 || width == 0 || height == 0)
        return false;
    render->sRender::setScreenSize(sRender::Size{width, height}, false, true);
    return true;
}

// The draws of a recorded list, those of its sections included (as deep as
// the executor goes).
inline u64 countDraws(const nDraw::CommandTag* tags, u32 count, u32 depth = 0) {
    u64 n = 0;
    for (u32 i = 0; tags && i < count; ++i) {
        const auto* header = static_cast<const u32*>(tags[i].record);
        if (!header) continue;
        const u32 kind = nDraw::commandKind(*header);
        if (kind == nDraw::CMD_SECTION && depth < 64) {
            const auto* section = static_cast<const nDraw::SectionRecord*>(tags[i].record);
            n += countDraws(section->tags, section->count, depth + 1);
        }
        n += kind == nDraw::CMD_DRAW || kind == nDraw::CMD_DRAW_INDEXED || kind == nDraw::CMD_DRAW_INSTANCED ||
            kind == nDraw::CMD_DRAW_INDEXED_INSTANCED;
    }
    return n;
}

// The draws the render system recorded for the frame just played (its
// list of the frame's parity); 0 without a render system.
inline u64 recordedDraws() {
    const sRender* render = sRender::getInstance();
    if (!render) return 0;
    const u32 parity = render->getFrameParity();
    return countDraws(render->getListHead(parity), render->getListCount(parity));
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

// The frames' CPU time in parts, each against the frame time `budget`:
// "systems" (the calling thread inside the table's systems), "main_other"
// (the calling thread outside them: the frame's own glue) and
// "other_threads" (the rest of `cpu`, the process's time over the same
// frames: the render thread, job threads, the GL driver's threads, audio
// and network), with each system's share (SystemTimes::report).
inline void reportParts(benchmark::State& state, const std::string& label, double budget, const SystemTimes& times,
                        double mainThread, double cpu) {
    const double n = times.frames() ? static_cast<double>(times.frames()) : 1.0;
    const double systems = times.totalPerFrame();
    state.counters["systems"] = systems / budget;
    state.counters["main_other"] = (mainThread / n - systems) / budget;
    state.counters["other_threads"] = (cpu - mainThread) / n / budget;
    times.report(state, label, budget);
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
    double seconds = 0.0, cpu = 0.0, mainThread = 0.0;
    {
        ScratchRun scratch(gpu);
        if (!scratch.ready()) {
            state.SkipWithError("no scratch folder");
            return;
        }
        sQelMain main;
        main.setFrameWait(false);
        SystemTimes times(main);
        for (auto _ : state) {
            const auto begin = std::chrono::steady_clock::now();
            const double cpuBegin = processSeconds(), threadBegin = threadSeconds();
            times.frame();
            mainThread += threadSeconds() - threadBegin;
            cpu += processSeconds() - cpuBegin;
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        reportParts(state, std::string("frame on ") + gpu, budget, times, mainThread, cpu);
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
