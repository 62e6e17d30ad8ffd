#include "engine/app/sMain.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "engine/app/sApp.h"
#include "engine/app/sSyncPoint.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxArray.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/VxStream.h"
#include "engine/core/VxString.h"
#include "engine/core/cResource.h"
#include "platform/sys/Event.h"
#include "platform/sys/Semaphore.h"
#include "platform/sys/Thread.h"

namespace {

// Filled by static initialisers of higher folders, read by the frame thread.
constinit std::atomic<sMain::FrameStartHook> gFrameStartHooks[sMain::kMaxFrameStartHooks] = {};
constinit std::atomic<u32> gFrameStartHookCount{0};
constinit std::atomic<sMain::CloseCheck> gCloseCheck{nullptr};

void runFrameStartHooks() {
    const u32 count = gFrameStartHookCount.load(std::memory_order_acquire);
    for (u32 i = 0; i < count && i < sMain::kMaxFrameStartHooks; ++i) {
        if (sMain::FrameStartHook hook = gFrameStartHooks[i].load(std::memory_order_acquire)) hook();
    }
}

}  // namespace

bool sMain::addFrameStartHook(FrameStartHook hook) {
    if (!hook) return false;
    const u32 slot = gFrameStartHookCount.fetch_add(1, std::memory_order_acq_rel);
    if (slot >= kMaxFrameStartHooks) {
        gFrameStartHookCount.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    gFrameStartHooks[slot].store(hook, std::memory_order_release);
    return true;
}

VX_DTI_DEFINE(sMain, cSystem, 0);

std::atomic<sMain*> sMain::sInstance{nullptr};

namespace {

// Plain object allocations come from the GLOBAL category.
constexpr u32 kObjectCategory = 1;

// The variable-rate pacing sleeps until this fraction of a second before
// the frame is due and spins (yielding) for the rest: enough to cover the
// scheduler's wake-up latency, small enough to leave the processor idle.
// The fixed-rate pacing sleeps all of the wait: it accepts the sleep's
// lateness, which the next frame's target takes back.
constexpr u64 kSpinDivisor = 5000;  // 200 microseconds

// Rates the pacing works with (a frame per 1000 s up to a million frames a
// second); anything else (0, negative, not a number) runs frames without
// waiting, and a maximum rate outside them sets no shortest frame.
constexpr f64 kMinPacingFps = 1.0e-3;
constexpr f64 kMaxPacingFps = 1.0e6;
// One advance adds at most this many ticks, and the tick sum and the frame
// target are moved back together before the sum passes the rebase limit,
// so neither can overflow however long the program runs.
constexpr f64 kMaxAdvanceTicks = 4.0e18;
constexpr s64 kRebaseLimit = s64{1} << 62;

#ifdef NDEBUG
#define QEL_BUILD_CONFIGURATION "Release"
#else
#define QEL_BUILD_CONFIGURATION "Debug"
#endif
constexpr char kBuildVersion[] = QEL_BUILD_CONFIGURATION " " __DATE__ " " __TIME__;

// count * numerator / denominator without overflowing the product.
u64 scaleCount(u64 count, u64 numerator, u64 denominator) {
    if (denominator == 0) return 0;
    return count / denominator * numerator + count % denominator * numerator / denominator;
}

}  // namespace

// ---- Construction ----

sMain::sMain() {
    std::snprintf(mDelayJobSemaphoreName, sizeof(mDelayJobSemaphoreName), "%s 0X%08x", "sMain::DelayJob",
                  static_cast<unsigned>(getpid()));
    mpDelayJobSemaphore =
        std::make_unique<platform::Semaphore>(0, static_cast<int32_t>(kDelayRingSize), mDelayJobSemaphoreName);
    setLockAlways(true);
    sInstance.store(this, std::memory_order_release);

    VxDTI::sortAll();
    detectCpu(&sMain::readCpuid, platform::processorCount());

    mMainThreadId = platform::currentThreadId();
    mJobThreadNum = defaultJobThreadNum(mCPULogicalProcessorNum);
    mFrameJobThreadNum = mJobThreadNum;

    mpJobList = std::make_unique_for_overwrite<JobRecord[]>(kJobCapacity);
    mpDelayRing = std::make_unique<DelaySlot[]>(kDelayRingSize);
    mpJobThreads = std::make_unique<JobThread[]>(kMaxJobThreads);
    mpDelayThreads = std::make_unique<DelayThread[]>(kMaxDelayJobThreads);
    startDelayThreads();

    mPerformance.init(false);

    // The job-thread count is a shell option: the settings file's [CPU]
    // "JobThread", from 1 to the logical processors (the setter also keeps
    // it within the job-thread records).
    if (sApp* app = sApp::getInstance()) {
        VxPropertyList records;
        const VxProperty* record =
            records.addAccessor<VX_TYPE_U32, &sMain::getJobThreadNum, &sMain::setJobThreadNum>(this, "JobThread");
        app->addIntOption(sApp::GROUP_CPU, *record, 1, static_cast<s32>(mCPULogicalProcessorNum), nullptr, 0);
    }

    resetTimer();
}

sMain::~sMain() {
    sMain::stopJobThreads();
    sMain* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sMain::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mFps", &mFps);
    list->addMember<VX_TYPE_F32>(this, "mActualFps", &mActualFps);
    list->addMember<VX_TYPE_F32>(this, "mMaxFps", &mMaxFps);
    list->addAccessor<VX_TYPE_BOOL, &sMain::getFrameWait, &sMain::setFrameWait>(this, "mFrameWait");
    list->addMember<VX_TYPE_U64>(this, "mTimer", &mTimer);
    list->addMember<VX_TYPE_U32>(this, "mFrameTimer", &mFrameTimer);
    list->addMember<VX_TYPE_F32>(this, "mDeltaTime", &mDeltaTime);
    list->addMember<VX_TYPE_F32>(this, "mDeltaTimeLimite", &mDeltaTimeLimite);
    list->addMember<VX_TYPE_F32>(this, "mDeltaTimeBorder", &mDeltaTimeBorder);
    list->addMember<VX_TYPE_F32>(this, "mDelayFrame", &mDelayFrame);
    list->addMember<VX_TYPE_F32>(this, "mGlobalSpeed", &mGlobalSpeed);
    list->addMember<VX_TYPE_BOOL>(this, "mPause", &mPause);
    list->addEvent<&sMain::resetFrame>(this, "ResetFrame");
    list->addEvent<&sMain::resetTimer>(this, "ResetTimer");
    list->addAccessor<VX_TYPE_U32, &sMain::getJobThreadNum, &sMain::setJobThreadNum>(this, "mJobThreadNum");
    // The delay-thread count and the ring pointers describe running threads:
    // they are read through getters only, so no document can change them.
    list->addAccessor<VX_TYPE_U32, &sMain::getDelayJobThreadNum>(this, "mDelayJobThreadNum");
    list->addAccessor<VX_TYPE_U64, &sMain::getDelayJobWritePt>(this, "mDelayJobWritePt");
    list->addAccessor<VX_TYPE_U64, &sMain::getDelayJobReadPt>(this, "mDelayJobReadPt");
    list->addAccessor<VX_TYPE_CSTRING, &sMain::getBuildVersionText>(this, "mBuildVersion");
    list->addMember<VX_TYPE_U32>(this, "mCPUCaps", &mCPUCaps);
    list->addMember<VX_TYPE_U32>(this, "mCPUCoreNum", &mCPUCoreNum);
    list->addMember<VX_TYPE_U32>(this, "mCPULogicalProcessorNum", &mCPULogicalProcessorNum);
}

void sMain::buildDebugMenu(VxPropertyList* menu) {
    if (!menu) return;
    menu->addMember<VX_TYPE_BOOL>(this, "mPause", &mPause);
    menu->addEvent<&sMain::skipFrame>(this, "Skip");
    if (sApp* app = sApp::getInstance()) app->buildDebugMenu(menu);
    menu->addEvent<&sMain::requestExit>(this, "Exit");
}

bool sMain::canClose() {
    // A benchmark system under a harness keeps the program running until
    // the harness ends it.
    if (const CloseCheck check = gCloseCheck.load(std::memory_order_acquire)) return check();
    return true;
}

void sMain::setCloseCheck(CloseCheck check) { gCloseCheck.store(check, std::memory_order_release); }

namespace {

constexpr u32 kDocumentObjectCapacity = 0x10000;

bool saveDocument(VxStream* stream, const char* header, VxObject* root, s32 mode) {
    if (!stream) return false;
    VxSerializer serializer;
    return serializer.setObjectCapacity(kDocumentObjectCapacity).saveXml(stream, header, root, mode);
}

bool loadDocument(VxStream* stream, const char* header, VxObject* root, s32 mode) {
    if (!stream || !stream->isReadable()) return false;
    VxSerializer serializer;
    return serializer.setObjectCapacity(kDocumentObjectCapacity).loadXml(stream, header, root, mode) != nullptr;
}

}  // namespace

bool sMain::saveScene(VxStream* stream) {
    return saveDocument(stream, VxSerializer::kSceneHeader, this, VxSerializer::MODE_SCENE);
}

bool sMain::loadScene(VxStream* stream) {
    return loadDocument(stream, VxSerializer::kSceneHeader, this, VxSerializer::MODE_SCENE);
}

bool sMain::saveConfig(VxStream* stream) {
    return saveDocument(stream, VxSerializer::kConfigHeader, this, VxSerializer::MODE_CONFIG);
}

bool sMain::loadConfig(VxStream* stream) {
    return loadDocument(stream, VxSerializer::kConfigHeader, this, VxSerializer::MODE_CONFIG);
}

void sMain::requestExit() {
    mExitRequested.store(true, std::memory_order_release);
    // Destroying the main window ends the message loop, which then ends the
    // frame loop.
    if (sApp* app = sApp::getInstance()) app->requestDestroy();
}

const char* sMain::getBuildVersion() { return kBuildVersion; }

// ---- Memory ----

void sMain::markCoreAllocators() {
    VxAllocator* const allocators[] = {
        cResource::DTI.getAllocator(), cSystem::DTI.getAllocator(), VxArray::DTI.getAllocator(),
        getDefaultAllocator(),         VxString::getHeap(),         getCategoryAllocator(kObjectCategory),
    };
    for (VxAllocator* a : allocators) {
        if (a) a->setAttr(static_cast<u16>(a->getAttr() | VxAllocator::ATTR_LOCK));
    }
}

void sMain::releaseMemory() {
    VxPropertyList::freePoolBlocks();
    destroyAllAllocators();
}

// ---- Processor ----

void sMain::readCpuid(u32 leaf, u32 subleaf, u32 regs[4]) {
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
    // Leaves above the highest supported one are not asked for.
    const u32 highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
    if (highest == 0 || leaf > highest) return;
    __cpuid_count(leaf, subleaf, regs[0], regs[1], regs[2], regs[3]);
#else
    (void)leaf;
    (void)subleaf;
#endif
}

u32 sMain::coreCount(u32 logicalProcessors, u32 logicalPerPackage, u32 coresPerPackage) {
    if (logicalPerPackage == 0) logicalPerPackage = 1;
    if (logicalPerPackage == logicalProcessors) return coresPerPackage;
    if (logicalProcessors % logicalPerPackage == 0) return logicalProcessors / logicalPerPackage * coresPerPackage;
    return 1;
}

u32 sMain::defaultJobThreadNum(u32 logicalProcessors) {
    u32 n = logicalProcessors < kMaxJobThreads ? logicalProcessors : kMaxJobThreads;
    if (n == 0) n = 1;
    return n >= 4 ? n - 1 : n;
}

void sMain::detectCpu(CpuidFunction cpuid, u32 logicalProcessors) {
    mCPUCaps = 0;
    mCPUCoreNum = 1;
    mHyperThreading = false;
    mCPUName[0] = '\0';
    mCPULogicalProcessorNum = logicalProcessors ? logicalProcessors : 1;

    u32 r[4];
    cpuid(0, 0, r);
    const u32 highest = r[0];
    char vendor[13];
    std::memcpy(vendor, &r[1], 4);
    std::memcpy(vendor + 4, &r[3], 4);
    std::memcpy(vendor + 8, &r[2], 4);
    vendor[12] = '\0';

    u32 logicalPerPackage = 1;
    if (highest != 0) {
        cpuid(1, 0, r);
        const u32 ebx = r[1], ecx = r[2], edx = r[3];
        if (edx & (1u << 23)) mCPUCaps |= CPU_MMX;
        if (edx & (1u << 25)) {
            mCPUCaps |= CPU_SSE;
            if (edx & (1u << 26)) {
                mCPUCaps |= CPU_SSE2;
                if (ecx & 1u) mCPUCaps |= CPU_SSE3;
            }
        }
        if (edx & (1u << 28)) {
            mHyperThreading = true;
            logicalPerPackage = (ebx >> 16) & 0xFFu;
        }
    }

    u32 coresPerPackage = 1;
    cpuid(0x80000000u, 0, r);
    const u32 highestExtended = r[0];
    if (std::strcmp(vendor, "GenuineIntel") == 0) {
        if (highest >= 4) {
            cpuid(4, 0, r);
            coresPerPackage = (r[0] >> 26) + 1;
        }
    } else if (std::strcmp(vendor, "AuthenticAMD") == 0 && highestExtended != 0) {
        cpuid(0x80000001u, 0, r);
        const u32 ecx = r[2], edx = r[3];
        if (edx & (1u << 23)) mCPUCaps |= CPU_MMX;
        if (edx & (1u << 22)) mCPUCaps |= CPU_MMX_EXT;
        if (edx & (1u << 31)) {
            mCPUCaps |= CPU_3DNOW;
            if (edx & (1u << 30)) mCPUCaps |= CPU_3DNOW_EXT;
        }
        if (highestExtended >= 0x80000008u) {
            const bool legacyMultiCore = (ecx & 1u) != 0;
            cpuid(0x80000008u, 0, r);
            coresPerPackage = (r[2] & 0xFFu) + 1;
            if (legacyMultiCore) logicalPerPackage = coresPerPackage;
        }
    }
    mCPUCoreNum = coreCount(mCPULogicalProcessorNum, logicalPerPackage, coresPerPackage);

    // The processor's brand text, without leading blanks and with every run
    // of blanks reduced to one.
    if (highestExtended >= 0x80000004u) {
        char brand[49];
        for (u32 i = 0; i < 3; ++i) {
            cpuid(0x80000002u + i, 0, r);
            std::memcpy(brand + i * 16, r, 16);
        }
        brand[48] = '\0';
        u32 n = 0;
        for (const char* p = brand; *p && n < kProcessorNameLength; ++p) {
            if (*p == ' ' && (n == 0 || mCPUName[n - 1] == ' ')) continue;
            mCPUName[n++] = *p;
        }
        mCPUName[n] = '\0';
    }

    if (!(mCPUCaps & CPU_SSE2)) VxErrorHandler::fatal("ERR02 : Could not use SSE2 instructions.");
}

// ---- Frame pacing ----

u64 sMain::readClock() {
    VxPerformanceCounter& c = mPerformance.mCounter;
    const u64 now = VxPerformanceCounter::getCount();
    c.mStartCount = c.mCurrentCount;
    c.mCurrentCount = now;
    c.mDiff = static_cast<u32>(now - c.mStartCount);
    mPerformance.mStartTime = mPerformance.mCurrentTime;
    mPerformance.mCurrentTime = static_cast<f64>(now) * mPerformance.mInvFrequency;
    mPerformance.mElapsedTime = static_cast<f32>(mPerformance.mCurrentTime - mPerformance.mStartTime);
    return now;
}

bool sMain::pacingFps(f64* fps) const {
    const f64 f = mFps;
    if (!(f >= kMinPacingFps && f <= kMaxPacingFps)) return false;  // also false for not-a-number
    *fps = f;
    return true;
}

void sMain::advance(u64 now) {
    f64 fps;
    if (!mLastCountValid || mLastCount > now) {
        // First reading, or a counter that stepped back: no time is added.
        mLastCount = now;
        mLastCountValid = true;
    }
    if (pacingFps(&fps)) {
        f64 ticks = static_cast<f64>(now - mLastCount) * fps;
        if (ticks > kMaxAdvanceTicks) ticks = kMaxAdvanceTicks;
        mTickSum += static_cast<s64>(ticks);
        if (mTickSum > kRebaseLimit) rebaseTicks();
    }
    mLastCount = now;
}

void sMain::rebaseTicks() {
    // Only the difference of the two counts matters.
    const s64 base = mTickSum < mFrameTarget ? mTickSum : mFrameTarget;
    mTickSum -= base;
    mFrameTarget -= base;
}

void sMain::idleFor(s64 ticks, f64 fps, bool spinLast) {
    const u64 frequency = mPerformance.mFrequency;
    u64 counts = 0;
    if (ticks > 0) counts = static_cast<u64>(std::min(std::ceil(static_cast<f64>(ticks) / fps), kMaxAdvanceTicks));
    const u64 margin = spinLast ? frequency / kSpinDivisor : 0;
    if (counts > margin)
        idleSleep(counts - margin);
    else
        idleSpin();
}

void sMain::idleSleep(u64 counts) {
    const u64 ns = scaleCount(counts, 1000000000ull, mPerformance.mFrequency);
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

void sMain::idleSpin() { platform::yieldThread(); }

void sMain::updateTimers(u64 now) {
    const u64 frequency = mPerformance.mFrequency;
    const s64 elapsed = static_cast<s64>(now - static_cast<u64>(mTimerBase));
    mTimer = elapsed > 0 ? scaleCount(static_cast<u64>(elapsed), 1000, frequency) : 0;
    const f32 fps = mFps;
    const u64 whole = (fps >= 1.0f && fps < 4294967296.0f) ? static_cast<u64>(fps) : 0;
    mFrameTimer = static_cast<u32>(scaleCount(mTimer, whole, 1000));
}

void sMain::resetTimer() {
    mTimerBase = static_cast<s64>(readClock());
    mTimer = 0;
    mFrameTimer = 0;
}

void sMain::resetFrame() {
    mFrameTarget = mTickSum;
    mLastCount = 0;
    mLastCountValid = false;
    mDeltaTime = 1.0f;
    mDelayFrame = 0.0f;
}

void sMain::setFrameWait(bool on) {
    mFrameWait = on;
    resetFrame();
}

void sMain::waitFrame() {
    mFrameJobThreadNum = mJobThreadNum;

    if (mPause && mSkipCount != 0)
        --mSkipCount;
    else
        mSkipCount = 0;

    // Rate meter.
    readClock();
    ++mRateFrames;
    if (mPerformance.mCurrentTime - mRateMark > 1.0) {
        mRateFps = static_cast<f32>(mRateFrames / (mPerformance.mCurrentTime - mRateMark));
        mRateMark = mPerformance.mCurrentTime;
        mRateFrames = 0;
    }
    mActualFps = mRateFps;

    mPerformance.mFrequency = VxPerformanceCounter::getFrequency();
    if (mPerformance.mFrequency == 0) mPerformance.mFrequency = 1;
    mPerformance.mInvFrequency = 1.0 / static_cast<f64>(mPerformance.mFrequency);
    const u64 now = readClock();
    updateTimers(now);
    advance(now);

    const s64 frame = static_cast<s64>(mPerformance.mFrequency);
    const f64 inv = mPerformance.mInvFrequency;
    f64 fps = 0.0;
    f32 step = 1.0f;
    if (!pacingFps(&fps)) {
        // No usable rate: the frame starts at once with a step of one frame.
    } else if (mFrameWait) {
        while (mTickSum < mFrameTarget) {
            idleFor(mFrameTarget - mTickSum, fps, false);
            advance(readClock());
        }
        mFrameTarget += frame;
        // At most one frame of lateness is carried into the next frame.
        if (mTickSum > mFrameTarget) mTickSum = mFrameTarget;
    } else {
        step = static_cast<f32>(static_cast<f64>(mTickSum - mFrameTarget) * inv);
        const f64 maxFps = mMaxFps;
        const f32 minStep = maxFps >= kMinPacingFps && maxFps <= kMaxPacingFps ? static_cast<f32>(fps / maxFps) : 0.0f;
        while (step < minStep) {
            idleFor(static_cast<s64>(std::ceil(static_cast<f64>(minStep - step) * static_cast<f64>(frame))), fps, true);
            advance(readClock());
            step = static_cast<f32>(static_cast<f64>(mTickSum - mFrameTarget) * inv);
        }
        if (step < 0.0f) step = 0.0f;
        if (step > mDeltaTimeBorder) {
            // A long stall counts as one frame.
            mDelayFrame += step - 1.0f;
            mFrameTarget = mTickSum;
            step = 1.0f;
        }
        if (step > mDeltaTimeLimite) step = mDeltaTimeLimite;
        if (!(step >= 0.0f)) step = 0.0f;  // a limit that is not a number
        // Only the reported step moves the target: lateness cut off by the
        // limit is reported by the following frames.
        f64 ticks = static_cast<f64>(step) * static_cast<f64>(frame);
        if (ticks > kMaxAdvanceTicks) ticks = kMaxAdvanceTicks;
        mFrameTarget += static_cast<s64>(ticks);
    }
    mDeltaTime = step * mGlobalSpeed;

    FramePhaseHook hook(0);
    runFrameStartHooks();
}
