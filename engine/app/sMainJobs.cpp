// The main system's job threads: the parallel workers that run a batch of
// jobs with the calling thread, and the delay-job threads fed through the
// delay ring.

#include <cstdio>

#include "engine/app/sMain.h"
#include "platform/sys/Cpu.h"
#include "platform/sys/Event.h"
#include "platform/sys/Semaphore.h"
#include "platform/sys/Thread.h"
#include "platform/time/Clock.h"

namespace {

thread_local bool tDelayJobRunning = false;

// A thread claims 1 / kClaimShares of the jobs still unclaimed in a share
// at a time (at least one job).
constexpr u32 kClaimShares = 8;

// How long the batch's owner, out of jobs, watches a joined worker finish
// before it sleeps on the worker's ready event: about the cost of being
// woken again, so a worker still on its last claims is not paid for twice.
constexpr u64 kFinishSpinNs = 20'000;

}  // namespace

// ---- Thread counts and indices ----

void sMain::setJobThreadNum(u32 n) {
    u32 limit = mCPULogicalProcessorNum < kMaxJobThreads ? mCPULogicalProcessorNum : kMaxJobThreads;
    if (limit == 0) limit = 1;
    if (n > limit) n = limit;
    if (n < 1) n = 1;
    mJobThreadNum = n;
}

void sMain::setJobThreadArgument(u32 index, uintptr_t value) {
    if (index < kMaxJobThreads) mpJobThreads[index].mArgument = value;
}

uintptr_t sMain::getJobThreadArgument(u32 index) const {
    return index < kMaxJobThreads ? mpJobThreads[index].mArgument : 0;
}

s32 sMain::getJobThreadIndex() const {
    const u32 self = platform::currentThreadId();
    if (self == mMainThreadId) return 0;
    for (u32 i = 1; i < kMaxJobThreads; ++i) {
        if (mpJobThreads[i].mThreadId.load(std::memory_order_acquire) == self) return static_cast<s32>(i);
    }
    return -1;
}

s32 sMain::getDelayJobThreadIndex() const {
    const u32 self = platform::currentThreadId();
    if (self == mMainThreadId) return 0;
    for (u32 i = 0; i < kMaxDelayJobThreads; ++i) {
        if (mpDelayThreads[i].mThreadId.load(std::memory_order_acquire) == self) {
            return static_cast<s32>(mpDelayThreads[i].mNumber);
        }
    }
    return -1;
}

const char* sMain::getDelayJobSemaphoreName() const { return mDelayJobSemaphoreName; }

// ---- Parallel jobs ----

void sMain::runJobRun(u32 begin, u32 end, uintptr_t threadArgument) const {
    const JobRecord* const list = mpJobList.get();
    // The kind is the batch's: chosen once for the whole run.
    switch (mJobKind) {
        case JOB_PLAIN:
            for (u32 i = begin; i < end; ++i) {
                if (list[i].mpFunction) list[i].mpFunction(list[i].mpObject, 0, 0);
            }
            break;
        case JOB_THREAD_ARG:
            for (u32 i = begin; i < end; ++i) {
                if (list[i].mpFunction) list[i].mpFunction(list[i].mpObject, threadArgument, 0);
            }
            break;
        case JOB_ARG:
        case JOB_ARG_B:
            for (u32 i = begin; i < end; ++i) {
                if (list[i].mpFunction) list[i].mpFunction(list[i].mpObject, list[i].mArg1, 0);
            }
            break;
        case JOB_ARG2:
            for (u32 i = begin; i < end; ++i) {
                if (list[i].mpFunction) list[i].mpFunction(list[i].mpObject, list[i].mArg1, list[i].mArg2);
            }
            break;
        case JOB_THREAD_ARG_ARG:
            for (u32 i = begin; i < end; ++i) {
                if (list[i].mpFunction) list[i].mpFunction(list[i].mpObject, threadArgument, list[i].mArg1);
            }
            break;
        default: break;
    }
}

void sMain::runQueuedJobs(u32 self, uintptr_t threadArgument) {
    // The batch is cut into one share of neighbouring jobs per thread, in
    // thread order. A thread runs its own share first, then helps with the
    // others' in turn, so a worker that joins late (or never) holds nothing
    // up. A batch of the same size then gives each thread the same jobs as
    // the last one did, which for the unit passes are the same units: what
    // a thread wrote in one pass it finds in its own caches in the next,
    // instead of fetching it from another processor's.
    const u32 threads = mJobRunThreads;
    for (u32 k = 0; k < threads; ++k) {
        const u32 share = self + k < threads ? self + k : self + k - threads;
        runShare(mpJobClaim[share], threadArgument);
    }
}

void sMain::runShare(JobClaim& share, uintptr_t threadArgument) {
    // Each thread claims a run of neighbouring entries per atomic step: a
    // share of what is left, so the runs shrink towards the end of the share
    // and the threads helping with it finish together; the last runs are
    // single entries. Each entry is claimed by exactly one thread. The
    // counter's line is shared by every thread that helps, so it is touched
    // once a claim: what is left is judged from this thread's last claim
    // (others may have claimed since, which only makes the next run a
    // little longer).
    const s32 count = share.mEnd;
    const s32 shares = static_cast<s32>(kClaimShares);
    std::atomic<s32>& next = share.mNext;
    s32 seen = next.load(std::memory_order_relaxed);
    while (seen < count) {
        s32 run = (count - seen) / shares;
        if (run < 1) run = 1;
        const s32 begin = next.fetch_add(run, std::memory_order_relaxed);
        if (begin >= count) break;
        const s32 end = count - begin < run ? count : begin + run;
        runJobRun(static_cast<u32>(begin), static_cast<u32>(end), threadArgument);
        seen = end;
    }
}

bool sMain::areJobsLeft() const {
    for (u32 k = 0; k < mJobRunThreads; ++k) {
        if (mpJobClaim[k].mNext.load(std::memory_order_relaxed) < mpJobClaim[k].mEnd) return true;
    }
    return false;
}

void sMain::workerEntry(void* record) {
    JobThread* t = static_cast<JobThread*>(record);
    t->mpOwner->jobWorkerLoop(*t);
}

void sMain::jobWorkerLoop(JobThread& t) {
    // A worker that asks others must not be put off its processor by the
    // worker it wakes (the scheduler often places the woken one there, its
    // processor looking lightly loaded after the sleep): the asker would
    // wait behind it for most of the batch.
    platform::setCallingThreadBatch();
    t.mpReady->set();  // started
    for (;;) {
        while (!t.mpGo->wait()) {
            if (t.mEnd.load(std::memory_order_acquire)) return;
        }
        if (t.mEnd.load(std::memory_order_acquire)) return;
        // A go left over from a batch that finished without this worker
        // finds it no longer asked: back to sleep.
        u32 asked = WAKE_ASKED;
        if (!t.mWake.compare_exchange_strong(asked, WAKE_JOINED, std::memory_order_acq_rel)) continue;
        askWorkers(t.mNumber);
        runQueuedJobs(t.mNumber, t.mArgument);
        t.mWake.store(WAKE_DONE, std::memory_order_release);
        t.mpReady->set();
    }
}

void sMain::askWorkers(u32 parent) {
    // The wake-ups spread as a binary tree: the batch's owner (0) asks
    // workers 1 and 2, worker k asks 2k + 1 and 2k + 2, so no thread pays
    // for more than two of them. A worker asks only while jobs are left;
    // its children come after it in number, and the owner settles the
    // workers in number order, so each is settled after whoever asked it.
    // (The owner asking every worker itself pays a wake-up each before it
    // starts its share, which small batches feel most.)
    const u32 threads = mJobRunThreads;
    for (u32 i = 2 * parent + 1; i <= 2 * parent + 2 && i < threads; ++i) {
        if (!areJobsLeft()) return;
        JobThread& t = mpJobThreads[i];
        if (!(t.mEnabled & 1u) || !t.mpThread) {
            askWorkers(i);  // a worker that never started: its children are asked here
            continue;
        }
        t.mpReady->reset();
        // The batch is written before the worker can see itself asked.
        t.mWake.store(WAKE_ASKED, std::memory_order_release);
        t.mpGo->set();
    }
}

void sMain::startWorkers() {
    mpJobThreads[0].mpOwner = this;
    mpJobThreads[0].mThreadId.store(platform::currentThreadId(), std::memory_order_release);
    for (u32 i = 1; i < kMaxJobThreads; ++i) {
        JobThread& t = mpJobThreads[i];
        t.mpOwner = this;
        t.mpGo = std::make_unique<platform::Event>(false, false);
        t.mpReady = std::make_unique<platform::Event>(false, false);
        t.mEnabled = 1;
        t.mEnd.store(false);
        t.mWake.store(WAKE_IDLE);
        t.mNumber = i;
        t.mpThread = std::make_unique<platform::Thread>();
        char name[32];
        std::snprintf(name, sizeof(name), "sMain::Job%u", static_cast<unsigned>(i));
        if (!t.mpThread->create(&sMain::workerEntry, &t, 0, name, true)) {
            // A worker the system would not create is never woken.
            t.mEnabled = 0;
            t.mpThread.reset();
            continue;
        }
        t.mpThread->setIdealProcessor(i);
        t.mThreadId.store(t.mpThread->id(), std::memory_order_release);
    }
    for (u32 i = 1; i < kMaxJobThreads; ++i) {
        JobThread& t = mpJobThreads[i];
        if (!t.mpThread) continue;
        t.mpThread->resume();
        t.mpReady->wait();
    }
    mWorkersStarted = true;
}

void sMain::runJobs(u32 kind) {
    if (mJobCount == 0) return;
    const bool stopped = mJobThreadsStopped.load(std::memory_order_acquire);
    if (!mWorkersStarted && !stopped) startWorkers();
    mJobKind = kind;

    u32 threads = mFrameJobThreadNum < kMaxJobThreads ? mFrameJobThreadNum : kMaxJobThreads;
    // No more workers than the batch can feed: the caller takes a job too.
    if (threads > mJobCount) threads = mJobCount;
    if (stopped) threads = 1;
    if (threads < 1) threads = 1;
    // Thread k's share: jobs [k * count / threads, (k + 1) * count / threads).
    const u64 count = mJobCount;
    for (u32 k = 0; k < threads; ++k) {
        mpJobClaim[k].mNext.store(static_cast<s32>(count * k / threads), std::memory_order_relaxed);
        mpJobClaim[k].mEnd = static_cast<s32>(count * (k + 1) / threads);
    }
    if (threads <= 1) {
        // Inline: no worker is woken and the systems stay unlocked.
        const u32 saved = mFrameJobThreadNum;
        mFrameJobThreadNum = 1;
        mJobRunThreads = 1;
        runQueuedJobs(0, mpJobThreads[0].mArgument);
        mFrameJobThreadNum = saved;
        mJobCount = 0;
        return;
    }

    setParallelSection(true);
    mJobRunThreads = threads;
    askWorkers(0);
    runQueuedJobs(0, mpJobThreads[0].mArgument);
    // Every job is claimed now. A worker that has not joined yet is taken
    // off the batch; the ones that joined are waited for, as they may still
    // be running what they claimed.
    for (u32 i = 1; i < threads; ++i) {
        JobThread& t = mpJobThreads[i];
        u32 asked = WAKE_ASKED;
        if (t.mWake.compare_exchange_strong(asked, WAKE_IDLE, std::memory_order_acq_rel)) continue;
        if (asked == WAKE_IDLE) continue;  // not asked
        if (t.mWake.load(std::memory_order_acquire) == WAKE_JOINED) {
            const u64 until = platform::performanceCounter() + kFinishSpinNs;
            do {
                platform::spinPause();
            } while (t.mWake.load(std::memory_order_acquire) == WAKE_JOINED && platform::performanceCounter() < until);
        }
        t.mpReady->wait();
        t.mWake.store(WAKE_IDLE, std::memory_order_relaxed);
    }
    setParallelSection(false);
    mJobCount = 0;
}

// ---- Delay jobs ----

void sMain::delayEntry(void* record) {
    DelayThread* t = static_cast<DelayThread*>(record);
    t->mpOwner->delayJobLoop(*t);
}

void sMain::startDelayThreads() {
    const u32 wanted = mCPULogicalProcessorNum < kMaxDelayJobThreads ? mCPULogicalProcessorNum : kMaxDelayJobThreads;
    u32 made = 0;
    for (u32 i = 0; i < wanted; ++i) {
        DelayThread& t = mpDelayThreads[made];
        t.mpOwner = this;
        t.mEnabled = 1;
        t.mEnd.store(false);
        t.mNumber = made;
        t.mpThread = std::make_unique<platform::Thread>();
        char name[32];
        std::snprintf(name, sizeof(name), "sMain::Delay%u", static_cast<unsigned>(made));
        if (!t.mpThread->create(&sMain::delayEntry, &t, 0, name, true)) {
            t.mpThread.reset();
            t.mEnabled = 0;
            continue;
        }
        t.mpThread->setPriority(platform::kPriorityBelowNormal);
        t.mpThread->setIdealProcessor(made);
        t.mThreadId.store(t.mpThread->id(), std::memory_order_release);
        ++made;
    }
    mDelayJobThreadNum = made;
    for (u32 i = 0; i < made; ++i) mpDelayThreads[i].mpThread->resume();
}

void sMain::delayJobLoop(DelayThread& t) {
    tDelayJobRunning = true;
    while (!t.mEnd.load(std::memory_order_acquire)) {
        while (!mpDelayJobSemaphore->wait()) {}
        lock();
        const u64 ticket = mDelayJobReadPt.load(std::memory_order_relaxed);
        if (ticket >= mDelayJobWritePt.load(std::memory_order_relaxed)) {
            unlock();
            platform::sleepMs(1);
            continue;
        }
        mDelayJobReadPt.store(ticket + 1, std::memory_order_release);
        DelaySlot& slot = mpDelayRing[ticket % kDelayRingSize];
        VxObject* const object = slot.mpObject.load(std::memory_order_acquire);
        const uintptr_t arg1 = slot.mArg1;
        const uintptr_t arg2 = slot.mArg2;
        const u32 kind = slot.mKind;
        unlock();

        if (JobFunction function = slot.mpFunction.exchange(nullptr, std::memory_order_acq_rel)) {
            if (kind == 0)
                function(object, arg1, 0);
            else if (kind == 2)
                function(object, arg1, arg2);
        }
        // The finish mark: the ticket's entry is free again.
        slot.mpObject.store(nullptr, std::memory_order_release);
    }
}

void sMain::runDelayJobInline(VxObject* object, JobFunction function, uintptr_t argument) {
    function(object, argument, 0);
}

u64 sMain::queueDelayJob(VxObject* object, JobFunction function, uintptr_t argument) {
    // An entry without an object would read as finished before it ran.
    if (!object || !function) return 0;
    for (;;) {
        if (mJobThreadsStopped.load(std::memory_order_acquire) || mDelayJobThreadNum == 0) {
            // Nothing would ever take the entry.
            runDelayJobInline(object, function, argument);
            return 0;
        }
        lock();
        const u64 ticket = mDelayJobWritePt.load(std::memory_order_relaxed);
        DelaySlot& slot = mpDelayRing[ticket % kDelayRingSize];
        if (slot.mpObject.load(std::memory_order_acquire) == nullptr) {
            slot.mArg1 = argument;
            slot.mArg2 = 0;
            slot.mKind = 0;
            slot.mpFunction.store(function, std::memory_order_relaxed);
            slot.mpObject.store(object, std::memory_order_release);
            mDelayJobWritePt.store(ticket + 1, std::memory_order_release);
            unlock();
            mpDelayJobSemaphore->release(1);
            return ticket;
        }
        unlock();
        // 4096 jobs are outstanding: the entry is reused only once the job
        // that holds it has finished.
        if (tDelayJobRunning) {
            // A delay thread waiting for its own kind could wait for ever.
            runDelayJobInline(object, function, argument);
            return 0;
        }
        platform::sleepMs(1);
    }
}

bool sMain::isDelayJobFinished(u64 ticket) const {
    if (ticket == 0) return true;  // nothing was queued
    const u64 write = mDelayJobWritePt.load(std::memory_order_acquire);
    if (ticket >= write) return false;  // not issued yet
    // The entry is reused by ticket + 4096 only once this ticket's job has
    // finished, so a ticket that far back is done.
    if (write - ticket > kDelayRingSize) return true;
    return mpDelayRing[ticket % kDelayRingSize].mpObject.load(std::memory_order_acquire) == nullptr;
}

void sMain::stopJobThreads() {
    if (mJobThreadsStopped.exchange(true, std::memory_order_acq_rel)) return;

    for (u32 i = 0; i < mDelayJobThreadNum; ++i) mpDelayThreads[i].mEnd.store(true, std::memory_order_release);
    // One unit per thread; a semaphore at its maximum already wakes them all.
    for (u32 i = 0; i < mDelayJobThreadNum; ++i) mpDelayJobSemaphore->release(1);
    for (u32 i = 0; i < mDelayJobThreadNum; ++i) {
        DelayThread& t = mpDelayThreads[i];
        if (!t.mpThread) continue;
        t.mpThread->join();
        t.mpThread.reset();
    }

    if (mWorkersStarted) {
        for (u32 i = 1; i < kMaxJobThreads; ++i) {
            JobThread& t = mpJobThreads[i];
            if (!t.mpThread) continue;
            t.mEnd.store(true, std::memory_order_release);
            t.mpReady->reset();
            t.mpGo->set();
            t.mpThread->join();
            t.mpThread.reset();
            t.mpGo.reset();
            t.mpReady.reset();
        }
    }
}
