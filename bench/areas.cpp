// The area system's two costly moments: building the area tree from a class
// registry of 500 area classes (the area system's construction, which makes
// and deletes one instance of each class), and one change of the area stack
// across a six-level path, where every level of the old path is ended and
// deleted and every level of the new one created.
//
// frame_share is the time of one as a fraction of the satellite's 33.3 ms
// frame.
//
// The "DEBUG library" warning concerns Debian's build of the benchmark
// library itself, not this program.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/cArea.h"
#include "engine/scene/sArea.h"

namespace {

// Area classes made here at run time: class records hung below cArea (flat,
// or as a chain in which each is the parent area of the next) for the life
// of the set, and taken out of the class tree afterwards.
class RecordArea : public cArea {
public:
    explicit RecordArea(const VxDTI* record) : mpRecord(record) {}
    VxDTI* getDTI() const override { return const_cast<VxDTI*>(mpRecord); }
    const VxDTI* getParentArea() const override { return mpRecord->getParent(); }

private:
    const VxDTI* mpRecord;
};

class AreaClassSet {
public:
    AreaClassSet(u32 count, bool chain, const char* prefix) : mNames(count) {
        for (u32 i = 0; i < count; ++i) {
            mNames[i] = prefix + std::to_string(i);
            VxDTI* parent = chain && i > 0 ? mRecords.back().get() : &cArea::DTI;
            mRecords.push_back(std::make_unique<VxDTI>(mNames[i].c_str(), parent, sizeof(RecordArea), 0u, 0u,
                                                       cArea::DTI.getCategory(), &make));
            VxDTI** tail = &parent->mpChild;
            while (*tail) tail = &(*tail)->mpNext;
            *tail = mRecords.back().get();
        }
    }
    ~AreaClassSet() {
        while (!mRecords.empty()) {
            VxDTI* record = mRecords.back().get();
            VxDTI** link = &record->mpParent->mpChild;
            while (*link != record) link = &(*link)->mpNext;
            *link = record->mpNext;
            mRecords.pop_back();
        }
    }
    AreaClassSet(const AreaClassSet&) = delete;
    AreaClassSet& operator=(const AreaClassSet&) = delete;
    const VxDTI* last() const { return mRecords.back().get(); }

private:
    static VxObject* make(const VxDTI* record) { return new RecordArea(record); }

    std::vector<std::string> mNames;
    std::vector<std::unique_ptr<VxDTI>> mRecords;
};

constexpr double kFrameSeconds = 1.0 / 30.0;

void setFrameShare(benchmark::State& state) {
    state.counters["frame_share"] =
        benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuildTree500(benchmark::State& state) {
    AreaClassSet classes(500, false, "aBench");
    for (auto _ : state) {
        auto areas = std::make_unique<sArea>();
        benchmark::DoNotOptimize(areas->getNodeCount());
    }
    setFrameShare(state);
}
BENCHMARK(BM_BuildTree500)->Unit(benchmark::kMicrosecond);

void BM_ChangeSixLevelPath(benchmark::State& state) {
    AreaClassSet first(6, true, "aPathA");
    AreaClassSet second(6, true, "aPathB");
    sArea areas;
    const VxDTI* targets[2] = {first.last(), second.last()};
    areas.changeArea(targets[1]);
    u32 next = 0;
    for (auto _ : state) {
        areas.changeArea(targets[next]);
        next ^= 1;
    }
    if (areas.getDepth() != 6) state.SkipWithError("the stack is not six levels deep");
    setFrameShare(state);
}
BENCHMARK(BM_ChangeSixLevelPath);

}  // namespace

BENCHMARK_MAIN();
