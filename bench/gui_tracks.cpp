// GUI tracks and unit drawing.
//  - The hinted key search of 1,000 tracks of 32 keys each, played forward
//    half a frame per step, beside std::upper_bound over each track's key
//    frames (the reference); the ratio is hinted / upper_bound.
//  - Drawing a layout of 500 instances through the draw context; the
//    "ns_per_instance" and "of_frame" (share of a 33.3 ms frame) counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/gui/cGUIInstance.h"
#include "engine/gui/nGUIParam.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/draw/cDraw.h"

// Its draw only bumps a counter, so the drawing benchmark times how the unit reaches and calls its
// instances, not any rendering.
class cBenchDrawInst : public cGUIInstance {
    VX_DTI_DECLARE(cBenchDrawInst)

public:
    void update(f32) override {}
    void draw(nGUI::Draw*) override { benchmark::DoNotOptimize(++mDraws); }
    u32 mDraws = 0;
};
VX_DTI_DEFINE(cBenchDrawInst, cGUIInstance, 0);

namespace {

constexpr u32 kTracks = 1000;
constexpr u32 kKeys = 32;
// Keys lie 10 frames apart, so a track's last key is at frame 310 to 316 and playback up to frame
// 319 also covers the stretch after it.
constexpr u32 kFrames = kKeys * 10;

// Each track's mpKeys points into the shared keys vector, so keys gets its full size before the
// first pointer is taken. Growing it later would leave the tracks pointing at freed memory.
struct TrackSet {
    std::vector<nGUI::Key> keys;
    std::vector<u32> frames;
    std::vector<nGUI::Track> tracks;
    TrackSet() {
        keys.resize(kTracks * kKeys);
        frames.resize(kTracks * kKeys);
        tracks.resize(kTracks);
        for (u32 t = 0; t < kTracks; ++t) {
            for (u32 k = 0; k < kKeys; ++k) {
                // The shift keeps the tracks from all changing key on the same frame. Track 8 has
                // its keys at 1, 11, 21 and so on, so at frame 0 it has no key yet.
                const u32 frame = k * 10 + (t % 7);
                keys[t * kKeys + k] = nGUI::Key{frame, 3, 0, nullptr};
                frames[t * kKeys + k] = frame;
            }
            tracks[t] = nGUI::Track{};
            tracks[t].mKeyCount = kKeys;
            tracks[t].mpKeys = &keys[t * kKeys];
        }
    }
};

const TrackSet& trackSet() {
    static const TrackSet sSet;
    return sSet;
}

void BM_KeySearchHinted(benchmark::State& state) {
    const TrackSet& set = trackSet();
    std::vector<u32> hints(kTracks, 0);
    u64 sum = 0;
    for (auto _ : state) {
        for (u32 step = 0; step < 2 * kFrames; ++step) {
            const s64 f = step / 2;
            // The index found becomes the hint of the next step. Two steps share a frame, so the
            // key moves on by one at most, except when a new iteration jumps from frame 319 back
            // to 0.
            for (u32 t = 0; t < kTracks; ++t) hints[t] = nGUI::findKey(&set.tracks[t], f, hints[t]);
            sum += hints[0];
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * kFrames * kTracks);
}
BENCHMARK(BM_KeySearchHinted)->Unit(benchmark::kMicrosecond);

void BM_KeySearchUpperBound(benchmark::State& state) {
    const TrackSet& set = trackSet();
    u64 sum = 0;
    for (auto _ : state) {
        for (u32 step = 0; step < 2 * kFrames; ++step) {
            const u32 f = step / 2;
            for (u32 t = 0; t < kTracks; ++t) {
                const u32* first = &set.frames[t * kKeys];
                const u32* it = std::upper_bound(first, first + kKeys, f);
                // The current key is the one before the first later key: in track 0 at frame 25
                // the search stops at index 3 and gives 2, the key at frame 20. Before the first
                // key the answer is 0, as the subtraction would wrap.
                sum += it == first ? 0 : static_cast<u64>(it - first - 1);
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2 * kFrames * kTracks);
}
BENCHMARK(BM_KeySearchUpperBound)->Unit(benchmark::kMicrosecond);

void BM_Draw500Instances(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count, and the system is to be built once.
    static sGUI* gui = new sGUI(sGUI::Values{4096, 65536, 65536, 1});
    (void)gui;
    constexpr u32 kInstances = 500;
    rGUIWriter w;
    w.setScreen(1280, 720);
    // A top instance with 499 siblings after it.
    for (u32 i = 0; i < kInstances; ++i)
        w.instance(10 + i, i + 1 < kInstances ? i + 1 : rGUI::kNone, rGUI::kNone, 0, "i", cBenchDrawInst::DTI.getId(),
                   0, rGUI::kNone);
    std::vector<u8> bytes = w.build();
    auto* layout = new rGUI();
    if (!layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) {
        state.SkipWithError("layout");
        return;
    }
    layout->addRef();
    uGUI unit;
    unit.setResource(layout);
    unit.setPlay(1);
    for (u32 i = 0; i < kInstances; ++i)
        if (cGUIInstance* in = unit.findInstanceById(10 + i)) in->setExecute(true);
    cDraw draw;
    draw.setViewport(0, 0, 0, 1280, 720);
    for (auto _ : state) unit.draw(&draw);
    // An inverted rate is time divided by the value: at 10 us a draw, 1e-5 / (500 * 1e-9) gives
    // 20, the nanoseconds per instance.
    state.counters["ns_per_instance"] = benchmark::Counter(static_cast<f64>(state.iterations()) * kInstances * 1e-9,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["of_frame"] = benchmark::Counter(static_cast<f64>(state.iterations()) * 0.0333,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The unit is cleared while the layout it was given still exists.
    unit.clear();
    delete layout;
}
BENCHMARK(BM_Draw500Instances)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
