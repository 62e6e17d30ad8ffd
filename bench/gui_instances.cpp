// GUI instances: the three walks of a frame (update, matrices, draw) over a
// bound layout of 5,000 instances, 200 of them animation instances with
// 25-object trees, as a fraction of a 33.3 ms frame; and the priority sort
// of 1,000 siblings beside std::stable_sort of as many pointers, as a ratio.
//
// The walks per iteration: every animation instance is moved (its matrix
// goes dirty, so it and its 24 child instances recompute, and its object
// tree is placed again), the update walk advances all 200 animations by one
// frame, the matrix walk runs, and the draw walk records the tree through a
// GUI draw context (the recorder has no frame, so only the context keeps
// its draws).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchTimes.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/draw/cDraw.h"

namespace {

constexpr u32 kAnimations = 200;
constexpr u32 kObjects = 25;
constexpr u32 kNullsPerAnimation = 24;
constexpr u32 kSiblings = 1000;
constexpr f64 kFrameSeconds = 1.0 / 30.0;
constexpr u32 N = rGUI::kNone;
constexpr u32 kVertexBytes = kAnimations * kObjects * 96 + 4096;

// Vertex memory of its own: the buffers cannot be mapped without a device.
class BenchGui : public sGUI {
public:
    BenchGui() : sGUI(sGUI::Values{64, kVertexBytes, 4096, 0}), mVertices(kVertexBytes) {}
    void beginFrame() override {
        sGUI::beginFrame();
        mpVertexWrite = mVertices.data();
    }
    std::vector<u8> mVertices;
};

// One animation: a root and 24 polygons below it, the first one moving
// along PosX in a looping 60-frame sequence.
std::vector<u8> buildLayout() {
    rGUIWriter w;
    const u32 seq = w.sequence(1, "loop", 60);
    const u32 root = cGUIObjRoot::DTI.getId(), poly = cGUIObjPolygon::DTI.getId();
    const u32 empty = w.objectSequence(0, 0, 0, 0, 0, 0, 0);
    const u32 k0 = w.key(0, 3, 0);
    w.key(60, 3, 0);
    const u32 track = w.track(2, 2, 0, "PosX", k0, w.floats({0.0f, 60.0f}));
    const u32 moving = w.objectSequence(1, 0, 1, 0, 59, 0, track);
    const u32 first = w.count(rGUI::T_OBJECT);
    w.object(0, 0, 0, N, first + 1, "root", root, 0, empty, N);
    for (u32 i = 1; i < kObjects; ++i)
        w.object(i, 0, i == 1 ? 1 : 0, i + 1 < kObjects ? first + i + 1 : N, N, "p", poly, 0, i == 1 ? moving : empty,
                 N);
    w.animation(1, kObjects, 1, 0, 1, first, "anim", seq);

    // Instances: a top null, then per animation instance its 24 nulls.
    const u32 p0 = w.param(18, "AnimationId", 1);
    w.param(18, "SequenceId", 1);
    const u32 perGroup = 1 + kNullsPerAnimation;
    const u32 total = 1 + kAnimations * perGroup - 1;  // the top takes the place of one null
    w.instance(1000, N, 1, 0, "top", cGUIInstNull::DTI.getId(), 0, N);
    u32 made = 1;
    for (u32 a = 0; a < kAnimations; ++a) {
        const u32 self = made;
        const u32 nulls = a == 0 ? kNullsPerAnimation - 1 : kNullsPerAnimation;
        const u32 next = self + 1 + nulls < total ? self + 1 + nulls : N;
        w.instance(2000 + a, next, nulls ? self + 1 : N, 2, "anim", cGUIInstAnimation::DTI.getId(), p0, N);
        ++made;
        for (u32 k = 0; k < nulls; ++k, ++made)
            w.instance(10000 + made, k + 1 < nulls ? made + 1 : N, N, 0, "null", cGUIInstNull::DTI.getId(), 0, N);
    }
    return w.build();
}

void BM_GuiInstanceWalks(benchmark::State& state) {
    BenchGui gui;
    gui.beginFrame();
    std::vector<u8> bytes = buildLayout();
    auto* layout = new rGUI();
    if (!layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) {
        state.SkipWithError(layout->getError());
        layout->release();
        return;
    }
    {
        uGUI unit;
        unit.setResource(layout);
        cGUIInstance* root = unit.getRoot();
        u32 instances = 0;
        std::vector<cGUIInstAnimation*> animations;
        for (cGUIInstance* in = root->mpChild; in; in = cGUIInstance::walkNext(in, root, true)) {
            in->setExecute(true);
            ++instances;
            if (auto* a = in->as<cGUIInstAnimation>()) animations.push_back(a);
        }
        if (instances != kAnimations * kObjects || animations.size() != kAnimations) {
            state.SkipWithError("the layout did not bind as planned");
        } else {
            cDraw recorder;
            nGUI::Draw context;
            f32 step = 0.0f;
            for (auto _ : state) {
                for (cGUIInstAnimation* a : animations) {
                    a->mPos[0] = step;
                    a->mFlags |= cGUIInstance::FLAG_MATRIX_DIRTY;
                }
                root->updateTree(1.0f);
                root->updateMatrices(vxIdentity());
                gui.beginFrame();
                context.begin(&recorder, false);
                root->drawTree(&context);
                step = step > 100.0f ? 0.0f : step + 1.0f;
                benchmark::DoNotOptimize(context.getDrawCount());
            }
            if (context.getDrawCount() < kAnimations * (kObjects - 1)) state.SkipWithError("not every object drew");
            state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * instances);
        }
        unit.clear();
    }
    layout->release();
    gui.endFrame();
}
BENCHMARK(BM_GuiInstanceWalks);

// 1,000 siblings whose priorities are dealt from a fixed shuffled table
// before each sort (the deal is part of both measurements).
struct Siblings {
    Siblings() {
        std::mt19937 rng(11);
        for (u32 i = 0; i < kSiblings; ++i) priorities.push_back(rng() % 64);
        cGUIInstance* prev = nullptr;
        for (u32 i = 0; i < kSiblings; ++i) {
            auto* n = new cGUIInstNull();
            if (prev)
                prev->mpNext = n;
            else
                parent.mpChild = n;
            n->mpParent = &parent;
            prev = n;
            nodes.push_back(n);
        }
    }
    cGUIInstNull parent;
    std::vector<u32> priorities;
    std::vector<cGUIInstance*> nodes;
};

void BM_GuiInstanceSortChildren(benchmark::State& state) {
    Siblings s;
    for (auto _ : state) {
        u32 i = 0;
        for (cGUIInstance* c = s.parent.mpChild; c; c = c->mpNext) c->mPriority = s.priorities[i++];
        s.parent.sortChildren();
        benchmark::DoNotOptimize(s.parent.mpChild);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSiblings);
}
BENCHMARK(BM_GuiInstanceSortChildren);

void BM_StdStableSort(benchmark::State& state) {
    Siblings s;
    std::vector<cGUIInstance*> order = s.nodes;
    for (auto _ : state) {
        for (u32 i = 0; i < kSiblings; ++i) order[i]->mPriority = s.priorities[i];
        std::stable_sort(order.begin(), order.end(),
                         [](const cGUIInstance* a, const cGUIInstance* b) { return a->mPriority < b->mPriority; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSiblings);
}
BENCHMARK(BM_StdStableSort);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double walks = reporter.seconds("BM_GuiInstanceWalks");
    if (walks > 0)
        std::printf("\nUpdate, matrix and draw walks over 5,000 instances (200 animations of 25 objects): %.4f of a "
                    "33.3 ms frame\n",
                    walks / kFrameSeconds);
    const double ours = reporter.seconds("BM_GuiInstanceSortChildren");
    const double theirs = reporter.seconds("BM_StdStableSort");
    if (ours > 0 && theirs > 0)
        std::printf("Priority sort of 1,000 siblings: %.2f x the time of std::stable_sort\n", ours / theirs);
    benchmark::Shutdown();
    return 0;
}
