// The unit manager's three move passes (move, middle, last) over 100,000
// (and 10,000) units of a simple moving class, on one line run serially and on one line
// run in parallel on the main system's job threads (its default count),
// against the same work done straight over an array of the same units: a
// plain loop, a plain std::thread pool and TBB's parallel_for with the same
// number of threads (TBB when built with it). The middle pass always runs on the calling thread.
//
// Two kinds of movers: simple ones, and turning ones with about four times
// the work in the last pass.
//
// frame_share is the time of one frame's three passes as a fraction of the
// satellite's 33.3 ms frame; per_unit is the wall time per unit and frame;
// move_ms, middle_ms and last_ms the time of each pass in a frame. All of
// them include the movers' own work: the plain loop's figures are that work
// alone, on one thread. The CPU column is the processor time of all the
// process's threads per frame (a pool that spins between batches pays for
// it there).
//
// On a loaded machine the wall times include the time the threads wait for
// a processor; compare figures of one run only.
//
// The "DEBUG library" warning concerns Debian's build of the benchmark
// library itself, not this program.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/PlainPool.h"
#include "engine/app/sMain.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uCoord.h"
#include "platform/time/Clock.h"

#ifdef QEL_BENCH_TBB
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#endif

namespace {

constexpr double kFrameSeconds = 1.0 / 30.0;

// Moves at its own velocity, rebuilding its matrices; the middle pass adds
// up the distance travelled, the last pass rebuilds the world matrix again
// (as a unit would after its parent has moved). A turning mover also turns
// about y in the last pass (Euler view out and in, about four times the
// work).
class BenchMover : public uCoord {
public:
    BenchMover(u32 i, bool turning) : mTurning(turning) {
        mVelocity = VxVector4{0.001f * static_cast<f32>(i % 101), 0.0f, -0.002f * static_cast<f32>(i % 37), 0.0f};
        mPos = VxVector4{static_cast<f32>(i % 1000), 0.0f, static_cast<f32>(i / 1000), 0.0f};
        mOrder = 0;
        setAngle(VxVector4{0.0f, 0.001f * static_cast<f32>(i % 6283), 0.0f, 0.0f});
    }

    void move() override {
        mPos.x += mVelocity.x * mDeltaTime;
        mPos.y += mVelocity.y * mDeltaTime;
        mPos.z += mVelocity.z * mDeltaTime;
        updateLocalMatrix();
        updateWorldMatrix();
    }
    void movePassC() override { mTravelled += mDeltaTime; }
    void movePassB() override {
        if (mTurning) {
            setAngleY(0.01f * mTravelled);
            updateLocalMatrix();
        }
        updateWorldMatrix();
    }

    bool mTurning;
    VxVector4 mVelocity;
    f32 mTravelled = 0.0f;
};

sMain& mainSystem() {
    static sMain* main = new sMain;  // lives for the whole run
    return *main;
}

void startFrame() {
    sMain& main = mainSystem();
    main.waitFrame();  // the frame's job-thread count
    main.mDeltaTime = 1.0f;
}

// Each pass's wall time per frame, in milliseconds (move_ms, middle_ms,
// last_ms).
struct PassClock {
    u64 spent[3] = {};
    u64 last = 0;
    void start() { last = platform::performanceCounter(); }
    void mark(u32 pass) {
        const u64 now = platform::performanceCounter();
        spent[pass] += now - last;
        last = now;
    }
    void report(benchmark::State& state) const {
        const double ms = 1000.0 / static_cast<double>(platform::performanceFrequency());
        const char* const names[3] = {"move_ms", "middle_ms", "last_ms"};
        for (u32 k = 0; k < 3; ++k) {
            state.counters[names[k]] =
                benchmark::Counter(static_cast<double>(spent[k]) * ms, benchmark::Counter::kAvgIterations);
        }
    }
};

void setCounters(benchmark::State& state) {
    state.counters["frame_share"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["per_unit"] =
        benchmark::Counter(static_cast<double>(state.range(1)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["threads"] = mainSystem().getFrameJobThreadNum();
}

void unitPasses(benchmark::State& state, bool parallel) {
    startFrame();
    auto units = std::make_unique<sUnit>(4, 32);
    units->getLine(0)->setParallel(parallel);
    const u32 count = static_cast<u32>(state.range(1));
    for (u32 i = 0; i < count; ++i) units->addUnit(0, new BenchMover(i, state.range(0) != 0), 0);
    units->update();  // every unit started
    PassClock clock;
    for (auto _ : state) {
        clock.start();
        units->update();
        clock.mark(0);
        units->updatePassC();
        clock.mark(1);
        units->updatePassB();
        clock.mark(2);
    }
    setCounters(state);
    clock.report(state);
}

void BM_unitPassesSerialLine(benchmark::State& state) { unitPasses(state, false); }
void BM_unitPassesParallelLine(benchmark::State& state) { unitPasses(state, true); }

// The same units in an array, outside any unit manager. They are held and
// called as units, as a unit manager holds and calls units of many classes:
// through pointers to the mover the compiler would know every call's target,
// inline the movers' work into the loops and drop the calls and their
// dispatch, which no manager of mixed units can do.
std::vector<std::unique_ptr<cUnit>> makeArray(const benchmark::State& state) {
    const u32 count = static_cast<u32>(state.range(1));
    const bool turning = state.range(0) != 0;
    std::vector<std::unique_ptr<cUnit>> units;
    units.reserve(count);
    for (u32 i = 0; i < count; ++i) units.push_back(std::make_unique<BenchMover>(i, turning));
    return units;
}

void BM_arrayPlainLoop(benchmark::State& state) {
    startFrame();
    auto units = makeArray(state);
    const f32 step = mainSystem().mDeltaTime;
    PassClock clock;
    for (auto _ : state) {
        clock.start();
        for (auto& u : units) {
            u->mDeltaTime = step;
            u->move();
        }
        clock.mark(0);
        for (auto& u : units) u->movePassC();
        clock.mark(1);
        for (auto& u : units) u->movePassB();
        clock.mark(2);
    }
    setCounters(state);
    clock.report(state);
}

// A plain std::thread pool with the same number of threads, in runs of 32
// units.
void BM_arrayStdThreadPool(benchmark::State& state) {
    startFrame();
    static PlainPool* pool = new PlainPool(mainSystem().getFrameJobThreadNum());
    auto units = makeArray(state);
    const f32 step = mainSystem().mDeltaTime;
    const s64 count = static_cast<s64>(units.size());
    PassClock clock;
    for (auto _ : state) {
        clock.start();
        pool->run(count, 32, [&](s64 begin, s64 end) {
            for (s64 i = begin; i < end; ++i) {
                units[static_cast<size_t>(i)]->mDeltaTime = step;
                units[static_cast<size_t>(i)]->move();
            }
        });
        clock.mark(0);
        for (auto& u : units) u->movePassC();
        clock.mark(1);
        pool->run(count, 32, [&](s64 begin, s64 end) {
            for (s64 i = begin; i < end; ++i) units[static_cast<size_t>(i)]->movePassB();
        });
        clock.mark(2);
    }
    setCounters(state);
    clock.report(state);
}

#ifdef QEL_BENCH_TBB
void BM_arrayTbbParallelFor(benchmark::State& state) {
    startFrame();
    static tbb::task_arena* arena = new tbb::task_arena(static_cast<int>(mainSystem().getFrameJobThreadNum()));
    auto units = makeArray(state);
    const f32 step = mainSystem().mDeltaTime;
    const tbb::blocked_range<size_t> all(0, units.size());
    PassClock clock;
    for (auto _ : state) {
        clock.start();
        arena->execute([&] {
            tbb::parallel_for(all, [&](const tbb::blocked_range<size_t>& r) {
                for (size_t i = r.begin(); i < r.end(); ++i) {
                    units[i]->mDeltaTime = step;
                    units[i]->move();
                }
            });
        });
        clock.mark(0);
        for (auto& u : units) u->movePassC();
        clock.mark(1);
        arena->execute([&] {
            tbb::parallel_for(all, [&](const tbb::blocked_range<size_t>& r) {
                for (size_t i = r.begin(); i < r.end(); ++i) units[i]->movePassB();
            });
        });
        clock.mark(2);
    }
    setCounters(state);
    clock.report(state);
}
#endif

}  // namespace

// Arguments: 0 simple movers, 1 turning movers; the number of units. With
// 100,000 units the units' data is far larger than the processor's caches;
// 10,000 units mostly fit them.
void unitArguments(benchmark::internal::Benchmark* b) {
    for (s64 count : {100000, 10000}) b->Args({0, count})->Args({1, count});
    b->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_unitPassesSerialLine)->Apply(unitArguments);
BENCHMARK(BM_unitPassesParallelLine)->Apply(unitArguments);
BENCHMARK(BM_arrayPlainLoop)->Apply(unitArguments);
BENCHMARK(BM_arrayStdThreadPool)->Apply(unitArguments);
#ifdef QEL_BENCH_TBB
BENCHMARK(BM_arrayTbbParallelFor)->Apply(unitArguments);
#endif

BENCHMARK_MAIN();
