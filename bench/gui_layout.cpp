// A GUI layout of 2,000 objects whose turn, tilt, depth, corner colours,
// tiling size and parent scale are animated by the layout's tracks, stepped,
// placed and drawn per frame, as a share of the 33.3 ms frame; and the same
// layout with a third of its polygons replaced by texts that are shrunk
// into their box, monospaced, aligned and carry ruby, whose character size
// and colour are animated.
//
// Per iteration: the object root advances one frame (every track is
// evaluated and written through the objects' properties), the dirty
// matrices are recomputed, and the draw list is walked: each polygon and
// tiled texture rewrites its vertices and indices in the GUI buffer memory,
// each text is laid out again at its new size and refills its glyph quads,
// and every object records its draw through the GUI draw context (the
// recorder has no frame here, so the records themselves are not kept; the
// context still counts them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchTimes.h"
#include "GuiBenchFont.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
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

// Vertex and index memory of its own: the buffers cannot be mapped without
// a device.
class LayoutBenchGui : public sGUI {
public:
    static constexpr u32 kBytes = kObjects * 1024;
    LayoutBenchGui() : sGUI(sGUI::Values{32768, kBytes, kBytes / 4, 0}), mVertices(kBytes), mIndices(kBytes / 4) {}
    void beginFrame() override {
        sGUI::beginFrame();
        mpVertexWrite = mVertices.data();
        mpIndexWrite = mIndices.data();
    }
    void endFrame() override {
        mpVertexWrite = nullptr;
        mpIndexWrite = nullptr;
    }
    std::vector<u8> mVertices;
    std::vector<u8> mIndices;
};

// A ruby group and a plain run: six base glyphs and four ruby glyphs.
const char kText[] = "<RUBY><RB>Qel</RB><RT>qe</RT></RUBY> 12";

// The layout: root, then per group a null (SclX track, ReferenceScaleX 2)
// with polygons (RotationZ, RotationX, PosZ and VertexColorLT tracks,
// control point 5) and tiled textures (RotationZ and Size tracks, Tiling
// 2), all looping over 60 frames. With texts, every third child from the
// second on is a text instead of a polygon (AutoScale, Monospace, UseRuby
// and both letter alignments set; RotationZ, FontSize and Color tracks).
std::vector<u8> buildLayout(bool texts) {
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
    const u32 textParams = w.param(1, "ControlPoint", w.words({5}));
    w.param(4, "Size", w.vectors({60, 14, 0, 0}));
    w.param(3, "AutoScale", w.bytes({1}));
    w.param(3, "Monospace", w.bytes({1}));
    w.param(3, "UseRuby", w.bytes({1}));
    w.param(1, "LetterHAlign", w.words({1}));
    w.param(1, "LetterVAlign", w.words({1}));
    const u32 textTracks = floatTrack("RotationZ", 0.0f, 30.0f);
    vecTrack("FontSize", {12, 12, 0, 0, 20, 20, 0, 0});
    vecTrack("Color", {255, 255, 255, 255, 255, 128, 0, 255});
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
            const bool text = texts && k % 3 == 1;
            if (text)
                w.object(at, 7, 3, next, N, "text", cGUIObjMessage::DTI.getId(), textParams,
                         w.objectSequence(1, 0, 3, 0, 59, 0, textTracks), N);
            else if (texture)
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
    explicit LayoutSide(bool texts) {
        // The texts take their font (and their ruby font) from the GUI
        // system's slot 0: 8 x 13 glyphs of one page.
        fillBenchFont(font, glyphs, page);
        gui.setFontSlot(&font, 0);
        gui.setRubyFont(&font);
        gui.setUseSystemFont(true);
        gui.beginFrame();
        const std::vector<u8> bytes = buildLayout(texts);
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
        for (u32 i = 1; i <= kObjects; ++i) {
            if (auto* t = objects[i]->as<cGUIObjTexture>()) t->mpTexture = &entry;
            if (auto* m = objects[i]->as<cGUIObjMessage>()) {
                m->setText(kText, sizeof kText - 1, -1);
                if (m->mpCode) ++textCount;
            }
        }
        context.begin(&recorder, false);
    }
    ~LayoutSide() {
        if (root) {
            cGUIObjRoot keep;
            delete root;
            keep.freeWork(objects);
        }
        gui.endFrame();
        gui.setRubyFont(nullptr);
        gui.setFontSlot(nullptr, 0);
        page->release();
    }
    void frame() {
        gui.beginFrame();
        root->update(1.0f);
        root->updateWorldMatrices(kIdentity, false);
        root->draw(&context);
    }

    LayoutBenchGui gui;
    rGUIFont font;
    std::vector<rGUIFont::Glyph> glyphs;
    nDraw::Texture* page = nullptr;
    u32 textCount = 0;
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

void runLayout(benchmark::State& state, bool texts) {
    LayoutSide side(texts);
    if (!side.ok) {
        state.SkipWithError("the layout did not load");
        return;
    }
    if (texts && side.textCount != kGroups * 6) {
        state.SkipWithError("the layout has not every text");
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

void BM_GuiLayoutAnimatedFrame(benchmark::State& state) { runLayout(state, false); }
void BM_GuiLayoutAnimatedFrameWithTexts(benchmark::State& state) { runLayout(state, true); }
BENCHMARK(BM_GuiLayoutAnimatedFrame);
BENCHMARK(BM_GuiLayoutAnimatedFrameWithTexts);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double frame = reporter.seconds("BM_GuiLayoutAnimatedFrame");
    const double withTexts = reporter.seconds("BM_GuiLayoutAnimatedFrameWithTexts");
    if (frame > 0)
        std::printf("\n2,000 animated layout objects stepped, placed and drawn: %.4f of a 33.3 ms frame\n",
                    frame / kFrameSeconds);
    if (withTexts > 0)
        std::printf("the same with 600 of them animated texts: %.4f of a 33.3 ms frame\n", withTexts / kFrameSeconds);
    benchmark::Shutdown();
    return 0;
}
