// GUI objects: 2,000 textured quads updated, placed and recorded, against
// Dear ImGui's ImDrawList::AddImage of as many quads, as a ratio; the
// update and matrix pass of a 5,000-object tree as a fraction of a
// 33.3 ms frame; and the frame updates of 400 layout animations of 25
// objects (one of them moving, or none) against an update that visits
// every object of each table, as a ratio.
//
// Ours, per iteration: every texture object gets a new position (its matrix
// goes dirty), the tree's matrices are recomputed, and each object writes
// its quad into the GUI vertex memory and records its draw through the GUI
// draw context (the recorder here has no frame, so the draw records
// themselves are not kept; the context still logs them).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTimes.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUIParam.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "testing/GuiUpdateVisitingEvery.h"

#ifdef QEL_BENCH_IMGUI
#include <imgui.h>
#endif

namespace {

constexpr u32 kQuads = 2000;
constexpr u32 kTreeObjects = 5000;
constexpr f64 kFrameSeconds = 1.0 / 30.0;
const VxMatrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// Vertex memory of its own: the buffers cannot be mapped without a device.
class BenchGui : public sGUI {
public:
    BenchGui() : sGUI(sGUI::Values{64, kQuads * 96 + 4096, 4096, 0}), mVertices(kQuads * 96 + 4096) {}
    void beginFrame() override {
        sGUI::beginFrame();
        mpVertexWrite = mVertices.data();
    }
    std::vector<u8> mVertices;
};

struct QuadSide {
    QuadSide() {
        gui.beginFrame();
        texture = new nDraw::Texture();
        resource.setTexture(texture);
        entry = rGUI::Texture{1, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, &resource, nullptr, nullptr};
        root = new cGUIObjRoot();
        cGUIObject* prev = nullptr;
        for (u32 i = 0; i < kQuads; ++i) {
            auto* t = new cGUIObjTexture();
            t->mpTexture = &entry;
            t->mSize[0] = t->mSize[1] = 16.0f;
            if (prev)
                prev->setNextSibling(t);
            else
                root->setFirstChild(t);
            prev = t;
            quads.push_back(t);
        }
        context.begin(&recorder, false);
    }
    ~QuadSide() {
        delete root;
        gui.endFrame();
    }
    void run(f32 step) {
        for (u32 i = 0; i < kQuads; ++i) {
            cGUIObjTexture* t = quads[i];
            t->mPos[0] = static_cast<f32>(i % 64) * 16.0f + step;
            t->mPos[1] = static_cast<f32>(i / 64) * 16.0f;
            t->mFlags |= cGUIObject::FLAG_MATRIX_DIRTY;
            t->invalidateVertices();
        }
        root->updateWorldMatrices(kIdentity, false);
        for (cGUIObjTexture* t : quads) t->draw(&context);
    }

    BenchGui gui;
    nDraw::Texture* texture = nullptr;
    rTexture resource;
    rGUI::Texture entry{};
    cGUIObjRoot* root = nullptr;
    std::vector<cGUIObjTexture*> quads;
    cDraw recorder;
    nGUI::Draw context;
};

void BM_GuiTexturedQuads(benchmark::State& state) {
    QuadSide ours;
    f32 step = 0.0f;
    for (auto _ : state) {
        ours.run(step);
        step = step > 100.0f ? 0.0f : step + 1.0f;
        benchmark::DoNotOptimize(ours.gui.mVertices.data());
    }
    if (ours.context.getDrawCount() < kQuads) state.SkipWithError("not every quad was drawn");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQuads);
}
BENCHMARK(BM_GuiTexturedQuads);

// A root with 50 nulls of 99 children each (5,000 objects with the root).
void BM_GuiTreeUpdateAndMatrices(benchmark::State& state) {
    cGUIObjRoot root;
    cGUIObject* prevGroup = nullptr;
    u32 made = 1;
    while (made < kTreeObjects) {
        auto* group = new cGUIObjNull();
        ++made;
        if (prevGroup)
            prevGroup->setNextSibling(group);
        else
            root.setFirstChild(group);
        prevGroup = group;
        cGUIObject* prev = nullptr;
        for (u32 k = 0; k < 99 && made < kTreeObjects; ++k, ++made) {
            auto* o = new cGUIObjNull();
            o->mPos[0] = static_cast<f32>(k);
            if (prev)
                prev->setNextSibling(o);
            else
                group->setFirstChild(o);
            prev = o;
        }
    }
    for (auto _ : state) {
        root.update(1.0f);
        root.updateWorldMatrices(kIdentity, true);
        benchmark::DoNotOptimize(root.mpChild->mWorldMatrix.m[3][0]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTreeObjects);
}
BENCHMARK(BM_GuiTreeUpdateAndMatrices);

// ---- Frame updates of many small animations ----

constexpr u32 kAnimations = 400;
constexpr u32 kAnimationObjects = 25;

// Animation 1: a root and 24 polygons; in sequence 1 the first polygon
// moves along PosX (a looping 60-frame track), sequence 2 moves nothing.
std::vector<u8> buildAnimationLayout() {
    const u32 N = rGUI::kNone;
    rGUIWriter w;
    const u32 seq = w.sequence(1, "moving", 60);
    w.sequence(2, "still", 60);
    const u32 root = cGUIObjRoot::DTI.getId(), poly = cGUIObjPolygon::DTI.getId();
    const u32 k0 = w.key(0, 3, 0);
    w.key(60, 3, 0);
    const u32 track = w.track(2, 2, 0, "PosX", k0, w.floats({0.0f, 60.0f}));
    const u32 moving = w.objectSequence(1, 0, 1, 0, 59, 0, track);
    w.objectSequence(0, 0, 0, 0, 0, 0, 0);
    const u32 empty = w.objectSequence(0, 0, 0, 0, 0, 0, 0);
    w.objectSequence(0, 0, 0, 0, 0, 0, 0);
    const u32 first = w.count(rGUI::T_OBJECT);
    w.object(0, 0, 0, N, first + 1, "root", root, 0, empty, N);
    for (u32 i = 1; i < kAnimationObjects; ++i)
        w.object(i, 0, i == 1 ? 1 : 0, i + 1 < kAnimationObjects ? first + i + 1 : N, N, "p", poly, 0,
                 i == 1 ? moving : empty, N);
    w.animation(1, kAnimationObjects, 2, 0, 1, first, "anim", seq);
    return w.build();
}

// The reference: the plain update of every object (testing/).
using guitest::updateVisitingEvery;

// 400 trees of the layout in one sequence; each frame updates every tree by
// one frame and runs its matrix pass when it asks for one, as the animation
// instances do. Argument 0: sequence 1 (one moving object a tree), 1:
// sequence 2 (nothing moves).
template <bool kReference>
void runAnimationFrames(benchmark::State& state) {
    const std::vector<u8> bytes = buildAnimationLayout();
    auto* layout = new rGUI();
    if (!layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) {
        state.SkipWithError(layout->getError());
        layout->release();
        return;
    }
    std::vector<cGUIObjRoot*> roots;
    std::vector<cGUIObject**> tables;
    for (u32 i = 0; i < kAnimations; ++i) {
        cGUIObject** objects = nullptr;
        cGUIObjRoot* r = cGUIObjRoot::createAnimation(nullptr, layout, 1, &objects, 0);
        if (!r) break;
        r->setSequence(state.range(0) == 0 ? 1 : 2);
        roots.push_back(r);
        tables.push_back(objects);
    }
    if (roots.size() != kAnimations) state.SkipWithError("the trees were not built");
    for (auto _ : state) {
        for (cGUIObjRoot* r : roots) {
            if (kReference)
                updateVisitingEvery(r, 1.0f);
            else
                r->update(1.0f);
            if (r->mRootFlags & cGUIObjRoot::ROOT_MATRICES_PENDING) r->updateWorldMatrices(kIdentity, false);
        }
        benchmark::DoNotOptimize(roots.front()->mpChild->mWorldMatrix.m[3][0]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAnimations);
    cGUIObjRoot keep;
    for (u32 i = 0; i < roots.size(); ++i) {
        delete roots[i];
        keep.freeWork(tables[i]);
    }
    layout->release();
}

void BM_GuiAnimationFrames(benchmark::State& state) { runAnimationFrames<false>(state); }
BENCHMARK(BM_GuiAnimationFrames)->Arg(0)->Arg(1);

void BM_GuiAnimationFramesVisitingEvery(benchmark::State& state) { runAnimationFrames<true>(state); }
BENCHMARK(BM_GuiAnimationFramesVisitingEvery)->Arg(0)->Arg(1);

#ifdef QEL_BENCH_IMGUI
void BM_ImGuiAddImage(benchmark::State& state) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no settings file
    io.DisplaySize = ImVec2(1920, 1080);
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    ImDrawList list(ImGui::GetDrawListSharedData());
    f32 step = 0.0f;
    for (auto _ : state) {
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        list.PushTextureID(io.Fonts->TexID);
        for (u32 i = 0; i < kQuads; ++i) {
            const ImVec2 a(static_cast<f32>(i % 64) * 16.0f + step, static_cast<f32>(i / 64) * 16.0f);
            list.AddImage(io.Fonts->TexID, a, ImVec2(a.x + 16.0f, a.y + 16.0f));
        }
        step = step > 100.0f ? 0.0f : step + 1.0f;
        benchmark::DoNotOptimize(list.VtxBuffer.Data);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQuads);
    ImGui::EndFrame();
    ImGui::DestroyContext();
}
BENCHMARK(BM_ImGuiAddImage);
#endif

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.seconds("BM_GuiTexturedQuads");
    const double theirs = reporter.seconds("BM_ImGuiAddImage");
    if (ours > 0 && theirs > 0)
        std::printf("\n2,000 textured quads updated, placed and recorded: %.2f x the time of ImDrawList::AddImage\n",
                    ours / theirs);
    const double tree = reporter.seconds("BM_GuiTreeUpdateAndMatrices");
    if (tree > 0) std::printf("Update and matrices of 5,000 objects: %.4f of a 33.3 ms frame\n", tree / kFrameSeconds);
    const char* kinds[] = {"one object moving", "none moving"};
    for (u32 k = 0; k < 2; ++k) {
        const std::string arg = "/" + std::to_string(k);
        const double frames = reporter.runSeconds("BM_GuiAnimationFrames" + arg);
        const double every = reporter.runSeconds("BM_GuiAnimationFramesVisitingEvery" + arg);
        if (frames > 0 && every > 0)
            std::printf("Frame updates of 400 animations of 25 objects, %s: %.2f x the time of visiting every object\n",
                        kinds[k], frames / every);
    }
    benchmark::Shutdown();
    return 0;
}
