// GUI objects: 2,000 textured quads updated, placed and recorded, against
// Dear ImGui's ImDrawList::AddImage of as many quads, as a ratio; and the
// update and matrix pass of a 5,000-object tree as a fraction of a
// 33.3 ms frame.
//
// Ours, per iteration: every texture object gets a new position (its matrix
// goes dirty), the tree's matrices are recomputed, and each object writes
// its quad into the GUI vertex memory and records its draw through the GUI
// draw context (the recorder here has no frame, so the draw records
// themselves are not kept; the context still logs them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchTimes.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"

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
    benchmark::Shutdown();
    return 0;
}
