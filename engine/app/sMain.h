#pragma once
// The base of a program's main system: the frame clock and frame pacing
// (fixed-rate or variable-rate frames, the time step, pause and single
// step), the processor checks, the job threads, the exit request and the
// debug-menu entries every program has. The game derives its own main
// system, which creates the other systems and whose update calls waitFrame
// first. One main system exists per process.
//
// Frame clock. The pacing counts "ticks": counter counts multiplied by mFps,
// so one nominal frame is one counter frequency's worth of ticks and the
// step mDeltaTime is measured in nominal frames (1.0 = one frame at mFps).
// The counter comes from platform/time, so a ManualClock drives the pacing
// in tests; how the pacing waits (idleSleep/idleSpin) is overridable for the
// same reason.
//
// Jobs. Two kinds of worker threads:
//  - parallel workers (15, started by the first runJobs) that run a batch of
//    jobs together with the calling thread and have finished it when
//    runJobs returns. A batch is queued with addJob and run with runJobs;
//    only the thread that owns the batch adds to it (never a job of the
//    batch), and a new batch is queued only after runJobs has returned. While a batch runs on more than
//    one thread, isParallelSection() is on, so every system's lock is
//    taken (see VxSystemLock).
//  - delay-job threads (up to 8) fed through a ring of 4096 entries and a
//    semaphore, for work that may finish frames later (queueDelayJob,
//    isDelayJobFinished).
//
// A job is an object and a JobFunction; jobMethod<&C::f>() makes the
// function for a member function of C taking no, one or two word-sized
// arguments (integers or pointers). What the arguments are depends on the
// batch's kind:
//   JOB_PLAIN           f()
//   JOB_THREAD_ARG      f(per-thread argument of the running thread)
//   JOB_ARG, JOB_ARG_B  f(argument 1)
//   JOB_ARG2            f(argument 1, argument 2)
//   JOB_THREAD_ARG_ARG  f(per-thread argument, argument 1)
// A kind above 5 runs nothing.

#include <atomic>
#include <memory>
#include <type_traits>

#include "engine/core/VxPerformance.h"
#include "engine/core/cSystem.h"

namespace platform {
class Event;
class Semaphore;
class Thread;
}  // namespace platform

class VxStream;

class sMain : public cSystem {
    VX_DTI_DECLARE(sMain)

public:
    // Processor capability bits (mCPUCaps).
    static constexpr u32 CPU_MMX = 0x01;
    static constexpr u32 CPU_MMX_EXT = 0x02;  // AMD
    static constexpr u32 CPU_SSE = 0x04;
    static constexpr u32 CPU_SSE2 = 0x08;  // only with SSE
    static constexpr u32 CPU_SSE3 = 0x10;  // only with SSE2
    static constexpr u32 CPU_3DNOW = 0x20;  // AMD
    static constexpr u32 CPU_3DNOW_EXT = 0x40;  // AMD, only with 3DNow!

    static constexpr u32 kMaxJobThreads = 16;  // the calling thread and 15 workers
    static constexpr u32 kMaxDelayJobThreads = 8;
    // The job list's room: a batch of up to this many jobs runs as one.
    static constexpr u32 kJobCapacity = 131072;
    static constexpr u32 kDelayRingSize = 4096;
    static constexpr u32 kProcessorNameLength = 255;

    enum JobKind : u32 {
        JOB_PLAIN = 0,
        JOB_THREAD_ARG = 1,
        JOB_ARG = 2,
        JOB_ARG2 = 3,
        JOB_ARG_B = 4,
        JOB_THREAD_ARG_ARG = 5,
    };

    using JobFunction = void (*)(VxObject* object, uintptr_t x, uintptr_t y);
    template <auto Method>
    static constexpr JobFunction jobMethod();

    // One entry of the job list (the batch's kind says which arguments its
    // jobs take). Entries are written by addJob before they are read, so the
    // list is left unset when made: only the room a batch uses is touched.
    struct JobRecord {
        VxObject* mpObject;
        JobFunction mpFunction;
        uintptr_t mArg1;
        uintptr_t mArg2;
    };

    // Reads one CPUID leaf (subleaf for leaf 4): regs = eax, ebx, ecx, edx.
    using CpuidFunction = void (*)(u32 leaf, u32 subleaf, u32 regs[4]);

    // While a shell exists, registers the job-thread count as its integer
    // option "JobThread" (CPU group, 1 to the logical processors).
    sMain();
    ~sMain() override;

    // The one main system, or null while none exists.
    static sMain* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;

    // ---- cSystem ----
    // The main system's update is the frame pacing.
    void update() override { waitFrame(); }
    // mPause, "Skip", the shell's option entries (when there is a shell)
    // and "Exit".
    void buildDebugMenu(VxPropertyList* menu) override;

    // ---- The main system's own operations ----
    // True unless something still needs the frame loop before the program
    // may close: the close check's answer when one is set, else true.
    virtual bool canClose();
    // The close check of a higher folder (the benchmark system answers
    // while it exists), set by a static initialiser of its source; null
    // clears it.
    using CloseCheck = bool (*)();
    static void setCloseCheck(CloseCheck check);
    // Ends and joins every job thread; later calls do nothing. Delay jobs
    // still queued are dropped (queueDelayJob runs new ones inline from
    // then on).
    virtual void stopJobThreads();
    // The main system's object graph as an XML scene document ("Korvanel
    // Scene 1.0", scene properties) or configuration document ("Korvanel
    // Config 1.0", configuration properties). The loads answer false, with
    // nothing read, for a stream that is not readable, and false for a
    // document that does not load.
    virtual bool saveScene(VxStream* stream);
    virtual bool loadScene(VxStream* stream);
    virtual bool saveConfig(VxStream* stream);
    virtual bool loadConfig(VxStream* stream);

    // ---- Frame pacing ----
    // Start of every frame: single step, the rate meter, the clocks, the
    // wait for the frame's start and the frame's step; then frame point 0
    // of the sync points, then the frame-start hooks.
    void waitFrame();
    // Work of the engine's higher folders that runs at the start of every
    // frame, after frame point 0 and before any system's update (the units'
    // weak links drop units that stopped being alive). Registered at
    // start-up by the folder that owns the work; false when the list is full.
    using FrameStartHook = void (*)();
    static constexpr u32 kMaxFrameStartHooks = 8;
    static bool addFrameStartHook(FrameStartHook hook);
    // Restarts the pacing from the current tick sum: step 1.0, no delay.
    void resetFrame();
    // Restarts mTimer and mFrameTimer at 0 from the current count.
    void resetTimer();
    // "Skip": lets exactly one frame run while paused.
    void skipFrame() { mSkipCount = 2; }
    // The unit passes do nothing in a paused frame.
    bool isFramePaused() const { return mPause && mSkipCount == 0; }

    bool getFrameWait() const { return mFrameWait; }
    // Stores the mode and restarts the pacing (a direct write of mFrameWait
    // does not).
    void setFrameWait(bool on);

    void requestExit();
    bool isExitRequested() const { return mExitRequested.load(std::memory_order_acquire); }

    // ---- Memory ----
    // Sets the always-lock bit on the allocators of cResource, cSystem and
    // VxArray and on the default, string and object allocators.
    void markCoreAllocators();
    // The last step of the game's main system's destructor: frees the extra
    // blocks of the property-record pool, then destroys every registered
    // allocator; only the default allocator stays usable.
    void releaseMemory();

    // ---- Processor ----
    // Fills mCPUCaps, mCPUCoreNum, mCPULogicalProcessorNum, the
    // hyper-threading flag and the processor name from `cpuid` and the
    // number of logical processors. Without SSE2 the program ends
    // ("ERR02 : Could not use SSE2 instructions.").
    void detectCpu(CpuidFunction cpuid, u32 logicalProcessors);
    static void readCpuid(u32 leaf, u32 subleaf, u32 regs[4]);
    // Physical cores from the logical processor count and the per-package
    // logical and core counts (1 when they do not fit together).
    static u32 coreCount(u32 logicalProcessors, u32 logicalPerPackage, u32 coresPerPackage);
    // The default job-thread count for a number of logical processors.
    static u32 defaultJobThreadNum(u32 logicalProcessors);
    const char* getProcessorName() const { return mCPUName; }
    bool isHyperThreading() const { return mHyperThreading; }
    static const char* getBuildVersion();

    // ---- Jobs ----
    // Appends a job to the batch. When the list is full, the jobs queued so
    // far run first (runJobs(kind)), so `kind` must be the form the batch
    // will run in.
    void addJob(u32 kind, VxObject* object, JobFunction function, uintptr_t arg1 = 0, uintptr_t arg2 = 0);
    u32 getJobCount() const { return mJobCount; }
    // Runs every queued job on the calling thread and the workers and
    // returns when all have finished; empties the list. A batch of one job,
    // or a frame with one job thread, runs on the calling thread alone.
    // Otherwise at most one worker per job beyond the first is asked to
    // help (the workers pass the wake-ups on). The batch is cut into one
    // share of neighbouring jobs per thread in thread order (the calling
    // thread's first); each thread claims runs of its own share, then of
    // the others', so a batch of the same size puts the same jobs on the
    // same threads as the last one. A worker that has not joined by the
    // time every job is claimed is not waited for.
    void runJobs(u32 kind);
    // The per-thread argument of job thread i (0: the calling thread, 1-15
    // the workers) for batches of kinds 1 and 5.
    void setJobThreadArgument(u32 index, uintptr_t value);
    uintptr_t getJobThreadArgument(u32 index) const;
    // 0 on the main thread, the worker's number (1-15) on a parallel
    // worker, -1 elsewhere.
    s32 getJobThreadIndex() const;
    // 0 on the main thread, the thread's number (0-7) on a delay-job
    // thread, -1 elsewhere.
    s32 getDelayJobThreadIndex() const;

    u32 getJobThreadNum() const { return mJobThreadNum; }
    // Clamped to 1 .. min(mCPULogicalProcessorNum, 16).
    void setJobThreadNum(u32 n);
    // Threads a batch of this frame may use (copied at the frame's start).
    u32 getFrameJobThreadNum() const { return mFrameJobThreadNum; }

    // Queues a delay job, object->function(argument), and returns its
    // ticket. When 4096 delay jobs are outstanding, waits until the oldest
    // has finished. A job that cannot be queued runs at once on the calling
    // thread and gets ticket 0 (finished): after stopJobThreads, and on a
    // delay-job thread that finds the ring full. Null object or function:
    // nothing runs, ticket 0.
    u64 queueDelayJob(VxObject* object, JobFunction function, uintptr_t argument);
    // True once the job of the ticket has run (never for a ticket not yet
    // issued).
    bool isDelayJobFinished(u64 ticket) const;
    u32 getDelayJobThreadNum() const { return mDelayJobThreadNum; }
    u64 getDelayJobWritePt() const { return mDelayJobWritePt.load(std::memory_order_acquire); }
    u64 getDelayJobReadPt() const { return mDelayJobReadPt.load(std::memory_order_acquire); }
    const char* getDelayJobSemaphoreName() const;

    // ---- Fields other systems read ----
    u64 mTimer = 0;  // milliseconds since the last timer reset
    u32 mFrameTimer = 0;  // whole frames since then at the nominal rate
    f32 mFps = 60.0f;
    f32 mMaxFps = 3000.0f;
    bool mFrameWait = false;
    f32 mActualFps = 0.0f;
    bool mPause = false;
    f32 mDeltaTime = 1.0f;
    f32 mDeltaTimeBorder = 100.0f;
    f32 mDeltaTimeLimite = 16.0f;
    f32 mGlobalSpeed = 1.0f;
    f32 mDelayFrame = 0.0f;
    u32 mSkipCount = 0;
    u32 mCPUCaps = 0;
    u32 mCPUCoreNum = 1;
    u32 mCPULogicalProcessorNum = 1;

protected:
    // How the pacing waits. idleSleep blocks for about `counts` counter
    // counts; idleSpin offers the processor once while the last fraction of
    // a wait runs out.
    virtual void idleSleep(u64 counts);
    virtual void idleSpin();

private:
    // One job thread: record 0 stands for the thread that runs a batch (only
    // its argument and id are used), records 1-15 for the parallel workers.
    // Each record has cache lines of its own.
    struct alignas(64) JobThread {
        sMain* mpOwner = nullptr;
        uintptr_t mArgument = 0;  // written before a batch, read by the thread running it
        std::atomic<u32> mWake{0};  // JobWake: whether the worker takes part in the batch
        std::unique_ptr<platform::Thread> mpThread;
        std::atomic<u32> mThreadId{0};
        std::unique_ptr<platform::Event> mpGo;  // auto-reset
        std::unique_ptr<platform::Event> mpReady;  // auto-reset
        u32 mNumber = 0;
        u32 mEnabled = 0;
        std::atomic<bool> mEnd{false};
    };

    // A worker's part in a batch: the batch owner marks it asked before
    // setting its go event; the worker joins by turning asked into joined.
    // A worker still asked when the owner has run out of jobs is taken off
    // again and not waited for (it goes back to sleep when it wakes). A
    // joined worker marks itself done just before it sets its ready event.
    enum JobWake : u32 { WAKE_IDLE = 0, WAKE_ASKED = 1, WAKE_JOINED = 2, WAKE_DONE = 3 };

    // One thread's share of the running batch: the next unclaimed job of
    // its run of neighbouring jobs and the run's end, alone on a cache line.
    struct alignas(64) JobClaim {
        std::atomic<s32> mNext{0};
        s32 mEnd = 0;
    };

    struct DelayThread {
        sMain* mpOwner = nullptr;
        std::unique_ptr<platform::Thread> mpThread;
        std::atomic<u32> mThreadId{0};
        u32 mNumber = 0;
        u32 mEnabled = 0;
        std::atomic<bool> mEnd{false};
    };

    // A delay ring entry. The object word is written last when a job is
    // queued and cleared once its call has returned: null means free or
    // finished. The other fields are written and read under the lock.
    struct DelaySlot {
        std::atomic<VxObject*> mpObject{nullptr};
        std::atomic<JobFunction> mpFunction{nullptr};
        uintptr_t mArg1 = 0;
        uintptr_t mArg2 = 0;
        u32 mKind = 0;
    };

    static std::atomic<sMain*> sInstance;

    // ---- Pacing ----
    u64 readClock();
    void advance(u64 now);
    // Waits about `ticks` ticks at the rate: sleeps, and with `spinLast`
    // spins the last fraction of the wait instead.
    void idleFor(s64 ticks, f64 fps, bool spinLast);
    bool pacingFps(f64* fps) const;
    void updateTimers(u64 now);
    void rebaseTicks();

    // ---- Jobs ----
    void startWorkers();
    void startDelayThreads();
    // The jobs thread `self` claims: first from its own share, then from the
    // others' in turn.
    void runQueuedJobs(u32 self, uintptr_t threadArgument);
    // Claims and runs runs of the share's jobs until it has none left.
    void runShare(JobClaim& share, uintptr_t threadArgument);
    bool areJobsLeft() const;
    void runJobRun(u32 begin, u32 end, uintptr_t threadArgument) const;
    void askWorkers(u32 parent);
    void jobWorkerLoop(JobThread& thread);
    void delayJobLoop(DelayThread& thread);
    static void workerEntry(void* record);
    static void delayEntry(void* record);
    void runDelayJobInline(VxObject* object, JobFunction function, uintptr_t argument);
    const char* getBuildVersionText() const { return getBuildVersion(); }

    // Pacing state.
    s64 mTimerBase = 0;
    std::atomic<bool> mExitRequested{false};
    s64 mTickSum = 0;
    s64 mFrameTarget = 0;
    u64 mLastCount = 0;
    bool mLastCountValid = false;
    u32 mMainThreadId = 0;
    VxPerformance mPerformance;
    f64 mRateMark = 0.0;
    u32 mRateFrames = 0;
    f32 mRateFps = 0.0f;

    // Processor.
    bool mHyperThreading = false;
    char mCPUName[kProcessorNameLength + 1] = {};

    // Jobs.
    u32 mJobCount = 0;
    std::unique_ptr<JobClaim[]> mpJobClaim = std::make_unique<JobClaim[]>(kMaxJobThreads);
    u32 mJobKind = 0;
    u32 mJobRunThreads = 1;  // threads that may take part in the running batch
    u32 mFrameJobThreadNum = 1;
    u32 mJobThreadNum = 1;
    u32 mDelayJobThreadNum = 0;
    std::atomic<u64> mDelayJobWritePt{1};
    std::atomic<u64> mDelayJobReadPt{1};
    bool mWorkersStarted = false;
    std::atomic<bool> mJobThreadsStopped{false};
    char mDelayJobSemaphoreName[64] = {};
    std::unique_ptr<platform::Semaphore> mpDelayJobSemaphore;
    std::unique_ptr<JobRecord[]> mpJobList;
    std::unique_ptr<DelaySlot[]> mpDelayRing;
    std::unique_ptr<JobThread[]> mpJobThreads;  // [kMaxJobThreads]; 0 = the calling thread
    std::unique_ptr<DelayThread[]> mpDelayThreads;  // [kMaxDelayJobThreads]
};

// Inline: a unit pass adds a job per run of units.
inline void sMain::addJob(u32 kind, VxObject* object, JobFunction function, uintptr_t arg1, uintptr_t arg2) {
    if (mJobCount >= kJobCapacity) runJobs(kind);
    mpJobList[mJobCount++] = JobRecord{object, function, arg1, arg2};
}

// ---- jobMethod ----

namespace sMainDetail {

template <class T>
inline T fromWord(uintptr_t w) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(w);
    else
        return static_cast<T>(w);
}

template <auto Method>
struct JobThunk;

template <class C, void (C::*M)()>
struct JobThunk<M> {
    static void call(VxObject* o, uintptr_t, uintptr_t) { (static_cast<C*>(o)->*M)(); }
};

template <class C, class A, void (C::*M)(A)>
struct JobThunk<M> {
    static void call(VxObject* o, uintptr_t x, uintptr_t) { (static_cast<C*>(o)->*M)(fromWord<A>(x)); }
};

template <class C, class A, class B, void (C::*M)(A, B)>
struct JobThunk<M> {
    static void call(VxObject* o, uintptr_t x, uintptr_t y) {
        (static_cast<C*>(o)->*M)(fromWord<A>(x), fromWord<B>(y));
    }
};

}  // namespace sMainDetail

template <auto Method>
constexpr sMain::JobFunction sMain::jobMethod() {
    return &sMainDetail::JobThunk<Method>::call;
}
