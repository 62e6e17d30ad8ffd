// A GUI layout of 2,000 objects whose turn, tilt, depth, corner colours,
// tiling size and parent scale are animated by the layout's tracks, stepped,
// placed and drawn per frame, as a share of the 33.3 ms frame.
//
// Per iteration: the object root advances one frame (every track is
// evaluated and written through the objects' properties), the dirty
// matrices are recomputed, and the draw list is walked: each polygon and
// tiled texture rewrites its vertices in the GUI vertex memory and records
// its draw through the GUI draw context (the recorder has no frame here, so
// the records themselves are not kept; the context still counts them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchTimes.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"

namespace {

constexpr u32 kGroups = 100;  // nulls with animated x scale
constexpr u32 kPerGroup = 19;  // under each: polygons and tiled textures
constexpr u32 kObjects = kGroups * (kPerGroup + 1);  // 2,000
constexpr f64 kFrameSeconds = 1.0 / 30.0;
constexpr u32 N = rGUI::kNone;
const VxMatrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Vertex memory of its own: the buffers cannot be mapped without a device.
class LayoutBenchGui : public sGUI {
public:
    static constexpr u32 kBytes = kObjects * 3 * 96 + 0x10000;
    LayoutBenchGui() : sGUI(sGUI::Values{64, kBytes, kBytes / 4, 0}), mVertices(kBytes) {}
    void beginFrame() override {
        sGUI::beginFrame();
        mpVertexWrite = mVertices.data();
    }
    std::vector<u8> mVertices;
};

// The layout: root, then per group a null (SclX track, ReferenceScaleX 2)
// with polygons (RotationZ, RotationX, PosZ and VertexColorLT tracks,
// control point 5) and tiled textures (RotationZ and Size tracks, Tiling
// 2), all looping over 60 frames.
std::vector<u8> buildLayout() {
    rGUIWriter w;
    const u32 seq = w.sequence(1, "run");
    auto floatTrack = [&](const char* name, f32 a, f32 b) {
        const u32 k = w.key(0, 3, 0);
        w.key(59, 3, 0);
        return w.track(2, 2, 0, name, k, w.floats({a, b}));
    };
    auto vecTrack = [&](const char* name, std::vector<f32> ab) {
        const u32 k = w.key(0, 3, 0);
        w.key(59, 3, 0);
        return w.track(4, 2, 0, name, k, w.vectors(ab));
    };
    // Parameters and tracks first (their tables are indexed by the records).
    const u32 groupParams = w.param(1, "ReferenceScaleX", w.words({2}));
    const u32 groupTracks = floatTrack("SclX", 1.0f, 1.5f);
    const u32 polyParams = w.param(1, "ControlPoint", w.words({5}));
    w.param(4, "Size", w.vectors({24, 24, 0, 0}));
    const u32 polyTracks = floatTrack("RotationZ", 0.0f, 360.0f);
    floatTrack("RotationX", 0.0f, 45.0f);
    floatTrack("PosZ", 0.0f, 1.0f);
    vecTrack("VertexColorLT", {255, 0, 0, 255, 0, 0, 255, 255});
    const u32 texParams = w.param(1, "Tiling", w.words({2}));
    w.param(1, "Texture", w.words({1}));
    const u32 texTracks = floatTrack("RotationZ", 0.0f, -90.0f);
    vecTrack("Size", {32, 16, 0, 0, 96, 48, 0, 0});
    w.texture(1, 4, nullptr, "tile");

    const u32 first = w.count(rGUI::T_OBJECT);
    w.object(0, 0, 0, N, first + 1, "root", cGUIObjRoot::DTI.getId(), 0, w.objectSequence(0, 0, 0, 0, 0, 0, 0), N);
    u32 index = first + 1;
    for (u32 g = 0; g < kGroups; ++g) {
        const u32 groupIndex = index++;
        const bool lastGroup = g + 1 == kGroups;
        const u32 groupNext = lastGroup ? N : groupIndex + kPerGroup + 1;
        w.object(groupIndex, 1, 1, groupNext, groupIndex + 1, "group", cGUIObjNull::DTI.getId(), groupParams,
                 w.objectSequence(1, 0, 1, 0, 59, 0, groupTracks), N);
        for (u32 k = 0; k < kPerGroup; ++k) {
            const u32 at = index++;
            const u32 next = k + 1 == kPerGroup ? N : at + 1;
            const bool texture = k % 3 == 2;
            if (texture)
                w.object(at, 2, 2, next, N, "tiled", cGUIObjTexture::DTI.getId(), texParams,
                         w.objectSequence(1, 0, 2, 0, 59, 0, texTracks), N);
            else
                w.object(at, 2, 4, next, N, "poly", cGUIObjPolygon::DTI.getId(), polyParams,
                         w.objectSequence(1, 0, 4, 0, 59, 0, polyTracks), N);
        }
    }
    w.animation(1, static_cast<u16>(kObjects + 1), 1, 0, static_cast<u16>(4 * kObjects), first, "main", seq);
    return w.build();
}

struct LayoutSide {
    LayoutSide() {
        gui.beginFrame();
        const std::vector<u8> bytes = buildLayout();
        layout.addRef();
        ok = layout.loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()));
        if (!ok) return;
        texture = new nDraw::Texture();
        resource.setTexture(texture);
        entry = rGUI::Texture{1, 4, {0, 0, 0, 0}, {0, 0, 0, 0}, &resource, nullptr, nullptr};
        root = cGUIObjRoot::createAnimation(nullptr, &layout, 1, &objects, 0);
        if (!root) {
            ok = false;
            return;
        }
        for (u32 i = 1; i <= kObjects; ++i) {
            auto* o = static_cast<cGUIObj2D*>(objects[i]);
            o->mPos[0] = static_cast<f32>(i % 40) * 30.0f;
            o->mPos[1] = static_cast<f32>(i / 40) * 14.0f;
        }
        root->setSequence(1);
        // The layout's texture entry has no file behind it: the tiles draw
        // from a texture object of their own.
        for (u32 i = 1; i <= kObjects; ++i)
            if (auto* t = objects[i]->as<cGUIObjTexture>()) t->mpTexture = &entry;
        context.begin(&recorder, false);
    }
    ~LayoutSide() {
        if (root) {
            cGUIObjRoot keep;
            delete root;
            keep.freeWork(objects);
        }
        gui.endFrame();
    }
    void frame() {
        gui.beginFrame();
        root->update(1.0f);
        root->updateWorldMatrices(kIdentity, false);
        root->draw(&context);
    }

    LayoutBenchGui gui;
    rGUI layout;
    bool ok = false;
    nDraw::Texture* texture = nullptr;
    rTexture resource;
    rGUI::Texture entry{};
    cGUIObjRoot* root = nullptr;
    cGUIObject** objects = nullptr;
    cDraw recorder;
    nGUI::Draw context;
};

void BM_GuiLayoutAnimatedFrame(benchmark::State& state) {
    LayoutSide side;
    if (!side.ok) {
        state.SkipWithError("the layout did not load");
        return;
    }
    const u32 before = side.context.getDrawCount();
    side.frame();
    const u32 perFrame = side.context.getDrawCount() - before;
    for (auto _ : state) {
        side.frame();
        benchmark::DoNotOptimize(side.gui.mVertices.data());
    }
    if (perFrame < kGroups * kPerGroup)
        state.SkipWithError(("not every object was drawn: " + std::to_string(perFrame)).c_str());
    state.counters["draws"] = perFrame;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kObjects);
}
BENCHMARK(BM_GuiLayoutAnimatedFrame);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double frame = reporter.seconds("BM_GuiLayoutAnimatedFrame");
    if (frame > 0)
        std::printf("\n2,000 animated layout objects stepped, placed and drawn: %.4f of a 33.3 ms frame\n",
                    frame / kFrameSeconds);
    benchmark::Shutdown();
    return 0;
}
