#pragma once
// The benchmark system: measures the average frame rate of a list of
// benchmark scenes (areas). For each benchmark it changes to the
// benchmark's area, waits until the area has started, lets 21 frames pass
// with the game paused, then runs the scene unpaced until the measured time
// has reached the benchmark's length in frames, and keeps the average
// frame rate ("AvgFPS").
//
// Started with "-openautomate <initialisation string>" on the command line,
// it takes its commands from an outside harness through the automation kit
// (platform/automation): list and set the shell options of the GRAPHICS,
// DISPLAY and CPU groups, list and run the benchmarks, exit. Without it, the
// debug menu's items start the runs.
//
// A run changes the main system's frame mode, its maximum rate and its
// pause; they are given back when the run finishes, and also when it is
// cut short (reset, destruction of the system, an exit request).
//
// Main thread only (the main system's frame). No main system creates it by
// itself; the main system's close check asks it (canClose) while it exists.

#include <atomic>
#include <memory>

#include "engine/core/cSystem.h"

namespace platform::automation {
class Kit;
}

class sBenchmark : public cSystem {
    VX_DTI_DECLARE(sBenchmark)

public:
    static constexpr u32 kMaxBenchmarks = 256;
    static constexpr u32 kMaxNameLength = 63;
    static constexpr u32 kWarmUpFrames = 21;
    static constexpr f32 kUnpacedMaxFps = 10000.0f;
    static constexpr u32 kMaxInitStringLength = 1023;

    enum State : u32 {
        STATE_COMMANDS = 0,
        STATE_IDLE = 1,
        STATE_JUMP = 2,
        STATE_WAIT_AREA = 3,
        STATE_WARM_UP = 4,
        STATE_MEASURE = 5,
        STATE_FINISH = 6,
    };

    // One benchmark.
    class BenchmarkInfo : public VxObject {
        VX_DTI_DECLARE(BenchmarkInfo)

    public:
        BenchmarkInfo() = default;
        // mName, mMeasureFrame, mAvgFPS, mPrevAvgFPS.
        void registerProperties(VxPropertyList* list) override;

        const VxDTI* mpArea = nullptr;
        const char* mName = nullptr;
        u32 mMeasureFrame = 0;
        f32 mAvgFPS = 0.0f;
        f32 mPrevAvgFPS = 0.0f;

    private:
        friend class sBenchmark;
        char mNameText[kMaxNameLength + 1] = {};
    };

    // Reads the process's command line.
    sBenchmark();
    // Reads the given command line instead (null: none).
    explicit sBenchmark(const char* commandLine);
    // Gives back what a run in progress changed; shuts the kit down.
    ~sBenchmark() override;

    // The one benchmark system, or null while none exists.
    static sBenchmark* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;

    // ---- cSystem ----
    // Ends a run in progress (giving back what it changed).
    void reset() override;
    // The state machine.
    void update() override;
    // "All" and one item per benchmark, when there are benchmarks.
    void buildDebugMenu(VxPropertyList* menu) override;

    // ---- The benchmark system's own operations ----
    // Asks the area system for the benchmark's area; false when there is
    // no area system or the class is no area.
    virtual bool jumpToArea(const BenchmarkInfo* benchmark);
    // True once a live area of the benchmark's class (or one derived from
    // it) has started.
    virtual bool isAreaStarted(const BenchmarkInfo* benchmark);

    // Starts benchmark `index` (Jump); a negative index runs all from the first.
    void select(s32 index);
    // Without the kit true; with it false, and an idle system goes back to
    // the harness's commands.
    bool canClose();

    // Adds a benchmark; false when the list is full, the name is empty or
    // longer than 63 characters, or the class is null.
    bool addBenchmark(const VxDTI* area, const char* name, u32 measureFrames);
    u32 getBenchmarkNum() const { return mBenchmarkNum; }
    BenchmarkInfo* getBenchmark(u32 index) { return index < mBenchmarkNum ? &mBenchmarks[index] : nullptr; }

    // The initialisation string after "-openautomate": blanks and double
    // quotes skipped, up to the next double quote or the end. False when
    // the switch is absent or the string longer than kMaxInitStringLength.
    static bool findInitString(const char* commandLine, char* out, u32 size);

    u32 getState() const { return mBenchmarkState; }
    bool isAutomated() const { return mOAEnable; }
    f32 getFrameTime() const { return mFrameTime; }
    u32 getFrameCount() const { return mFrameCount; }
    bool isAll() const { return mBenchmarkAll; }
    u32 getBenchmarkIndex() const { return mBenchmarkIndex; }

private:
    static std::atomic<sBenchmark*> sInstance;

    void runCommands();
    void listOptions(bool current);
    void setOptions();
    void runBenchmarkByName(const char* name);
    void finish();
    // Saves and gives back the main system's frame mode, maximum rate and pause.
    void saveMain();
    void restoreMain();
    void selectItem(s32 index) { select(index); }
    BenchmarkInfo* getBenchmarkProperty(u32 index) { return getBenchmark(index); }
    void setBenchmarkProperty(BenchmarkInfo*, u32) {}

    BenchmarkInfo mBenchmarks[kMaxBenchmarks];
    u32 mBenchmarkNum = 0;
    u32 mBenchmarkIndex = 0;
    bool mBenchmarkAll = false;
    bool mOAEnable = false;
    u32 mBenchmarkState = STATE_IDLE;
    f32 mFrameTime = 0.0f;
    u32 mMaxFrameTime = 0;
    u32 mFrameCount = 0;
    bool mSavedFrameWait = false;
    f32 mSavedMaxFps = 0.0f;
    bool mSavedPause = false;
    bool mSaved = false;
    std::unique_ptr<platform::automation::Kit> mpKit;
};
