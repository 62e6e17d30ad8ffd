// The main system's job threads against a plain std::thread pool and TBB's
// parallel_for (when built with it), on batches of 16 to 100,000 jobs of 0,
// 1 and 100 microseconds, all three with the same number of threads (the
// main system's default job-thread count). The per_job counter is wall time
// per job; with W microseconds of work and T threads, W / T is the floor.
//
// The frame pacing's jitter: 10,000 frames at a 1 ms period on the real
// clock, fixed-rate mode, against a plain sleep_until loop. Lateness is how
// much a frame's interval exceeds the period; cpu_share is the pacing thread's
// processor time over the wall time (1.0 would be a busy spin).
//
// The "DEBUG library" warning concerns Debian's build of the benchmark
// library itself, not this program.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "bench/PlainPool.h"
#include "engine/app/sMain.h"
#include "platform/time/Clock.h"

#ifdef QEL_BENCH_TBB
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#endif

namespace {

// Busy work of `us` microseconds (0: nothing but the call).
void work(uintptr_t us) {
    if (us == 0) return;
    const u64 until = platform::performanceCounter() + us * 1000;
    while (platform::performanceCounter() < until) {}
}

class Worker : public VxObject {
public:
    void job(uintptr_t us) {
        work(us);
        mDone.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<u64> mDone{0};
};

sMain& mainSystem() {
    static sMain* main = new sMain;  // lives for the whole run
    return *main;
}

u32 threadCount() { return mainSystem().getJobThreadNum(); }

void setCounters(benchmark::State& state, s64 jobs) {
    state.SetItemsProcessed(state.iterations() * jobs);
    state.counters["per_job"] = benchmark::Counter(
        static_cast<double>(jobs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["threads"] = threadCount();
}

void BM_runJobs(benchmark::State& state) {
    sMain& main = mainSystem();
    main.waitFrame();  // the frame's job-thread count
    const s64 jobs = state.range(0);
    const uintptr_t us = static_cast<uintptr_t>(state.range(1));
    Worker worker;
    const sMain::JobFunction fn = sMain::jobMethod<&Worker::job>();
    for (auto _ : state) {
        for (s64 i = 0; i < jobs; ++i) main.addJob(sMain::JOB_ARG, &worker, fn, us);
        main.runJobs(sMain::JOB_ARG);
    }
    if (worker.mDone.load() != static_cast<u64>(state.iterations() * jobs)) state.SkipWithError("jobs lost");
    setCounters(state, jobs);
}

// One claim per job, as the main system's job threads did before their
// claims came in runs.
void BM_stdThreadPool(benchmark::State& state) {
    static PlainPool* pool = new PlainPool(threadCount());
    const s64 jobs = state.range(0);
    const uintptr_t us = static_cast<uintptr_t>(state.range(1));
    std::atomic<u64> done{0};
    for (auto _ : state) {
        pool->run(jobs, 1, [&](s64 begin, s64 end) {
            for (s64 i = begin; i < end; ++i) {
                work(us);
                done.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    if (done.load() != static_cast<u64>(state.iterations() * jobs)) state.SkipWithError("jobs lost");
    setCounters(state, jobs);
}

#ifdef QEL_BENCH_TBB
void BM_tbbParallelFor(benchmark::State& state) {
    static tbb::task_arena* arena = new tbb::task_arena(static_cast<int>(threadCount()));
    const s64 jobs = state.range(0);
    const uintptr_t us = static_cast<uintptr_t>(state.range(1));
    std::atomic<u64> done{0};
    for (auto _ : state) {
        arena->execute([&] {
            tbb::parallel_for(tbb::blocked_range<s64>(0, jobs), [&](const tbb::blocked_range<s64>& r) {
                for (s64 i = r.begin(); i != r.end(); ++i) {
                    work(us);
                    done.fetch_add(1, std::memory_order_relaxed);
                }
            });
        });
    }
    if (done.load() != static_cast<u64>(state.iterations() * jobs)) state.SkipWithError("jobs lost");
    setCounters(state, jobs);
}
#endif

void jobArguments(benchmark::internal::Benchmark* b) {
    for (s64 us : {0, 1, 100}) {
        for (s64 jobs : {16, 256, 4096, 100000}) b->Args({jobs, us});
    }
    b->UseRealTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_runJobs)->Apply(jobArguments);
BENCHMARK(BM_stdThreadPool)->Apply(jobArguments);
#ifdef QEL_BENCH_TBB
BENCHMARK(BM_tbbParallelFor)->Apply(jobArguments);
#endif

// ---- Frame pacing ----

constexpr u32 kFrames = 10000;
constexpr u64 kPeriodNs = 1'000'000;  // 1 ms: 1000 frames a second

u64 threadCpuNs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<u64>(ts.tv_sec) * 1'000'000'000ull + static_cast<u64>(ts.tv_nsec);
}

// Lateness of each frame: how much longer than the period its interval from
// the frame before took (0 when it was not longer). Both pacers aim at a
// fixed grid, so a frame that starts early after a late one is not counted.
void reportLateness(benchmark::State& state, const std::vector<u64>& starts, u64 cpuNs) {
    std::vector<double> late;
    late.reserve(starts.size());
    for (size_t k = 1; k < starts.size(); ++k) {
        const u64 interval = starts[k] - starts[k - 1];
        late.push_back(interval > kPeriodNs ? static_cast<double>(interval - kPeriodNs) / 1000.0 : 0.0);
    }
    std::sort(late.begin(), late.end());
    state.counters["late_median_us"] = late[late.size() / 2];
    state.counters["late_p99_us"] = late[late.size() * 99 / 100];
    state.counters["late_max_us"] = late.back();
    const u64 wall = starts.back() - starts.front();
    state.counters["cpu_share"] = wall ? static_cast<double>(cpuNs) / static_cast<double>(wall) : 0.0;
}

void BM_framePacing(benchmark::State& state) {
    sMain& main = mainSystem();
    std::vector<u64> starts(kFrames);
    for (auto _ : state) {
        main.mFps = 1000.0f;
        main.setFrameWait(true);
        main.waitFrame();
        const u64 cpu0 = threadCpuNs();
        for (u32 i = 0; i < kFrames; ++i) {
            main.waitFrame();
            starts[i] = platform::performanceCounter();
        }
        reportLateness(state, starts, threadCpuNs() - cpu0);
    }
}

// The reference: sleep_until each due time of a fixed grid (both clocks
// are the monotonic clock).
void BM_sleepUntilPacing(benchmark::State& state) {
    std::vector<u64> starts(kFrames);
    for (auto _ : state) {
        const u64 cpu0 = threadCpuNs();
        auto due = std::chrono::steady_clock::now();
        for (u32 i = 0; i < kFrames; ++i) {
            due += std::chrono::nanoseconds(kPeriodNs);
            std::this_thread::sleep_until(due);
            starts[i] = platform::performanceCounter();
        }
        reportLateness(state, starts, threadCpuNs() - cpu0);
    }
}

BENCHMARK(BM_framePacing)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sleepUntilPacing)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
