// Layout set-up and the GUI flow.
//  - Setting up a layout of about 1 MB (5,000 instances, 50,000 keys) from
//    memory, against reading its bytes through the same kind of stream
//    (the reference: the least any loader does).
//  - The flow of 200 GUI units with 50 instance tracks each for one frame;
//    the "of_frame" counter is the share of a 33.3 ms frame it takes.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"

class cBenchInst : public cGUIInstance {
    VX_DTI_DECLARE(cBenchInst)

public:
    void registerProperties(VxPropertyList* list) override {
        cGUIInstance::registerProperties(list);
        list->addMember<VX_TYPE_U32>(this, "Value", &mValue);
        list->addMember<VX_TYPE_F32>(this, "Alpha", &mAlpha);
    }
    void update(f32) override {}
    u32 mValue = 0;
    f32 mAlpha = 0;
};
VX_DTI_DEFINE(cBenchInst, cGUIInstance, 0);

namespace {

constexpr u32 N = rGUI::kNone;

sGUI* gui() {
    static sGUI* sGui = new sGUI(sGUI::Values{4096, 786432, 65536, 1});
    return sGui;
}

// instances in a flat list under the first; each with two parameters and
// tracksPer tracks of keysPer keys in one never-ending flow sequence.
std::vector<u8> makeLayout(u32 instances, u32 tracks, u32 keysPer) {
    rGUIWriter w;
    const u32 cls = cBenchInst::DTI.getId();
    const u32 value = w.words({7});
    for (u32 i = 0; i < instances; ++i) {
        const u32 p = w.param(1, "Value", value);
        w.param(1, "Priority", value);
        const u32 next = i + 1 < instances ? i + 1 : N;
        w.instance(100 + i, i == 0 ? N : next, i == 0 && instances > 1 ? 1 : N, 2, "inst", cls, p, N);
    }
    std::vector<f32> vals(keysPer);
    for (u32 k = 0; k < keysPer; ++k) vals[k] = static_cast<f32>(k);
    const u32 pool = w.floats(vals);
    u32 firstTrack = 0;
    for (u32 t = 0; t < tracks; ++t) {
        const u32 first = w.key(0, 3, 0);
        for (u32 k = 1; k < keysPer; ++k) w.key(k * 4, 3, 0);
        const u32 at = w.track(2, static_cast<u8>(keysPer), 100 + (t % instances), "Alpha", first, pool);
        if (t == 0) firstTrack = at;
    }
    w.flowSequence(0, tracks, firstTrack, 0, 2, 0, N, 0);
    w.flowStep(0, 2, "play", 0);
    w.setStartStep(0);
    return w.build();
}

const std::vector<u8>& bigLayout() {
    static const std::vector<u8> sBytes = [] {
        gui();
        return makeLayout(5000, 50000 / 10, 10);
    }();
    return sBytes;
}

void BM_LayoutSetup(benchmark::State& state) {
    const std::vector<u8>& bytes = bigLayout();
    for (auto _ : state) {
        VxMemoryStream in(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        rGUI layout;
        if (!layout.load(&in)) state.SkipWithError("layout refused");
        benchmark::DoNotOptimize(layout.getInstanceCount());
    }
    state.SetBytesProcessed(static_cast<s64>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LayoutSetup)->Unit(benchmark::kMicrosecond);

void BM_LayoutReadBytes(benchmark::State& state) {
    const std::vector<u8>& bytes = bigLayout();
    std::vector<u8> copy(bytes.size());
    for (auto _ : state) {
        VxMemoryStream in(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        in.read(copy.data(), static_cast<u32>(copy.size()));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<s64>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LayoutReadBytes)->Unit(benchmark::kMicrosecond);

void BM_Flow200Units(benchmark::State& state) {
    gui();
    const std::vector<u8> bytes = makeLayout(50, 50, 8);
    auto* layout = new rGUI;
    if (!layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) {
        state.SkipWithError("layout refused");
        return;
    }
    std::vector<uGUI*> units(200);
    for (uGUI*& u : units) {
        u = new uGUI;
        u->setResource(layout);
        u->setPlay(1);
    }
    for (auto _ : state) {
        for (uGUI* u : units) {
            u->stepFlow(1.0f);
            if (u->mFrame > 28.0f) u->mFrame = 0.0f;  // stay inside the keys
        }
    }
    state.counters["of_frame"] =
        benchmark::Counter(0.0333, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (uGUI* u : units) delete u;
    layout->release();
}
BENCHMARK(BM_Flow200Units)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
