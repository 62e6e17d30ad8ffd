// One headless frame of QelCenter in its busiest mode, the jackpot chance:
// the program's main system over its own table on the null audio device,
// with the jackpot mode and its staging units on the program's unit system,
// played from its opening to its result over and over; side by side on the
// null graphics device and on OpenGL (Mesa's llvmpipe, headless through
// EGL). Reported against the center's frame of 1/60 s (16.7 ms) as the
// counters "frame_fraction" (wall time per frame / frame time) and
// "cpu_fraction" (the process's CPU time per frame, the GL driver's threads
// included, / frame time), with the frame's time by system (counters
// "sys:<name>" and a breakdown on standard error); run it on one core
// (taskset) for the share of one core. The scene is drawn at the center's
// screen size, 1024 x 768, without the boot logo that the center's unended
// boot would leave over it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/ProgramFrame.h"
#include "engine/core/VxRandom.h"
#include "engine/core/VxRegistry.h"
#include "engine/scene/sUnit.h"
#include "game/center/flow/sQelSystem.h"
#include "game/center/modes/cQelJpCenter.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/QelBuild.h"
#include "game/common/QelMemory.h"
#include "game/common/cQelArchive.h"
#include "game/common/sQelMain.h"

namespace center_frame_jackpot {

// The playfield of the chance: every ball asked for lands at once, in the
// next pocket round the wheel.
class Wheel : public cQelJpCenter::Devices {
public:
    u32 getLaunchedCount() const override { return mBalls; }
    u32 getBallsInPockets() const override { return mBalls; }
    s32 getPocketAt(u32 i) const override { return static_cast<s32>(i % 18); }
    void launchUpTo(s32 n) override {
        if (n > 0 && static_cast<u32>(n) > mBalls) mBalls = static_cast<u32>(n);
    }
    void setSync(bool) override {}
    void stirNow() override {}
    void requestStopSequence() override {}
    bool isKurunArrived() const override { return true; }
    bool isKurunReady() const override { return true; }
    void luckyStart() override {}
    void luckyStop() override {}
    bool isLuckyDone() const override { return true; }
    bool isLuckyBusy() const override { return false; }
    bool luckyHasValue() const override { return true; }
    void setLamp(s32, s32, s32, s32) override {}
    u32 mBalls = 0;
};

// The mode's own sound requests: a voice of the null audio device never
// plays out, so the announcer's lines count as played at once (the program's
// sound system still runs its frame).
class QuickVoices : public cQelSoundCenter {
public:
    bool isVoiceDone(s32) const override { return true; }
    bool isEventVoiceDone(s32) const override { return true; }
    bool isEventSeDone(s32) const override { return true; }
};

constexpr s32 kStates[] = {89, 90, 91, 92, 93, 94, 95, 96, 102, 103, 104, 105};
// At most this many frames of warm-up (a round takes about 3500).
constexpr u32 kWarmUpFrames = 20000;
// The frames measured, from the next round's start: half a minute of play
// (the title, the levels, the opening and the first chances), the same on
// both devices. A fixed count, so that the warm-up round is played once a
// row.
constexpr u32 kMeasuredFrames = 1800;

void frame(benchmark::State& state, const char* gpu) {
    const QelBuild* build = QelBuild::get();
    if (!build) {
        state.SkipWithError("no build record");
        return;
    }
    const double budget = 1.0 / static_cast<double>(build->mFps);
    double seconds = 0.0, cpu = 0.0, mainThread = 0.0;
    u64 rounds = 0;
    u64 statesPlayed = 0;
    u64 draws = 0;
    {
        programbench::ScratchRun scratch(gpu);
        if (!scratch.ready()) {
            state.SkipWithError("no scratch folder");
            return;
        }
        sQelMain main;
        main.setFrameWait(false);
        // The center's screen is 1024 x 768: the scene's targets take that
        // size, as in the program's window.
        if (!programbench::useProgramScreen()) {
            state.SkipWithError("the build's screen size does not read");
            return;
        }
        // The program's first frames make its systems and unit lines; the
        // jackpot's archives load as the game control loads them.
        auto run = [&main] {
            for (u32 step = 2; step <= sQelMain::kFrameSteps; ++step) main.runFrameStep(step);
        };
        for (int f = 0; f < 3; ++f) run();
        std::vector<cQelArchive*> archives;
        for (const char* list : {"cQelArchiveCenter", "cQelArchiveJpCenter"})
            requestArchiveList(archives, createArchiveList(list));
        for (int f = 0; f < 100000 && !areArchiveListsLoaded(archives); ++f) run();
        if (!areArchiveListsLoaded(archives)) {
            state.SkipWithError("the jackpot's archives do not load");
            releaseArchiveLists(archives);
            return;
        }
        // Here the center's boot never ends (no boards answer, no station
        // links), so its logo, an opaque panel over the whole screen, would
        // be drawn with the chance all run long; the program's chance never
        // shows it. The boot screens' line is left out of the picture (the system
        // still runs its boot).
        sUnit* units = sUnit::getInstance();
        sUnit::MoveLine* bootLine = units ? units->getLine(nQelCenter::sQelSystem::kBootLine) : nullptr;
        if (!bootLine) {
            state.SkipWithError("no boot screen line");
            releaseArchiveLists(archives);
            return;
        }
        bootLine->setDraw(false);
        cQelDataCenter data;
        data.getCommon()[1] = 0x3F;  // every station takes part
        VxRandom random{7};
        Wheel wheel;
        QuickVoices voices;
        cQelJpCenter* mode = nullptr;
        u32 next = 0;
        programbench::SystemTimes times(main);
        // One frame of the chance: the mode's next state when it is idle, a
        // new round after the last one; `counted` false leaves it out of the
        // times and counts.
        auto play = [&](bool counted) {
            if (!mode) {
                mode = new cQelJpCenter(nullptr, &data);
                mode->setDevices(&wheel);
                mode->setSound(&voices);
                mode->setRandom(&random);
                mode->init();
                wheel.mBalls = 0;
                next = 0;
            }
            if (mode->isIdle()) {
                if (next < sizeof kStates / sizeof kStates[0]) {
                    mode->requestStep(kStates[next++]);
                    statesPlayed += counted;
                } else {
                    mode->end();
                    delete mode;
                    mode = nullptr;
                    rounds += counted;
                }
            }
            if (mode) mode->update();
            times.frame(counted);
        };
        // One whole round first, so that what the first frames of each state
        // make once (the GL driver's programs, the textures' uploads) is not
        // counted; the measured frames start with the next round.
        u32 warm = 0;
        for (; warm < kWarmUpFrames && !(warm > 0 && !mode); ++warm) play(false);
        state.counters["warm_up_frames"] = warm;
        for (auto _ : state) {
            const auto begin = std::chrono::steady_clock::now();
            const double cpuBegin = programbench::processSeconds(), threadBegin = programbench::threadSeconds();
            play(true);
            draws += programbench::recordedDraws();
            mainThread += programbench::threadSeconds() - threadBegin;
            cpu += programbench::processSeconds() - cpuBegin;
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        if (mode) state.counters["step"] = static_cast<double>(mode->mStep);
        if (mode) {
            mode->end();
            delete mode;
        }
        releaseArchiveLists(archives);
        programbench::reportParts(state, std::string("center jackpot on ") + gpu, budget, times, mainThread, cpu);
    }
    programbench::reportFrame(state, budget, seconds, cpu);
    state.counters["rounds"] = static_cast<double>(rounds);
    state.counters["states"] = static_cast<double>(statesPlayed);
    state.counters["draws"] =
        state.iterations() ? static_cast<double>(draws) / static_cast<double>(state.iterations()) : 0.0;
}

void onNull(benchmark::State& state) { frame(state, "null"); }
void onGl(benchmark::State& state) { frame(state, "gl"); }

}  // namespace center_frame_jackpot

int main(int argc, char** argv) {
    setupMemory();
    using center_frame_jackpot::kMeasuredFrames;
    benchmark::RegisterBenchmark("CenterFrameJackpot/null", &center_frame_jackpot::onNull)
        ->UseRealTime()
        ->Iterations(kMeasuredFrames);
    benchmark::RegisterBenchmark("CenterFrameJackpot/gl", &center_frame_jackpot::onGl)
        ->UseRealTime()
        ->Iterations(kMeasuredFrames);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
