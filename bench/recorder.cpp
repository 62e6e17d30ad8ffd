// The draw-command recorder.
//
//  - cDraw::finish over 131,072 tags in 8 branches of 16,384, sorted on 8
//    job workers, against std::stable_sort of the same 8 branches on one
//    thread: the ratio of the times.
//  - Recording 10,000 draws of one shared state on 16 forked recorders (fork,
//    record on the job workers, join, finish), as a share of the 33.3 ms
//    frame of a 30 fps program.
//  - One view's scene passes over a 1280 x 720 scene with every flag on
//    (HDR mode 2, multisampled, deferred lighting, translucency, reduction,
//    bloom, distortion ...) and the display output, as shares of the same
//    frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/core/sResource.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScenePasses.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/sShader2.h"

namespace {

// 8 branches of 16,384 tags give 131,072, and both sorting benchmarks cut the same key array at
// these boundaries.
constexpr u32 kBranches = 8;
constexpr u32 kBranchTags = 16384;
constexpr u32 kDraws = 10000;
// kDraws must divide evenly by this count: 10,000 / 16 gives 625 draws a recorder. A remainder
// would be left undrawn, and the tag count check in BM_Record16 would fail.
constexpr u32 kRecorders = 16;
constexpr double kFrameNs = 33.3e6;

// Both are set in main before any benchmark runs, and the benchmark bodies use them without a null
// check.
sMain* gMain = nullptr;
sRender* gRender = nullptr;

// The keys of the sorted tags: a few sets, many priorities, many ties.
std::vector<u32> makeKeys() {
    // The seed is fixed, so the two sorting benchmarks get identical keys and their times can be
    // compared.
    std::mt19937 rng(2024);
    std::vector<u32> keys(kBranches * kBranchTags);
    // The set (0 to 5) sits from bit 27 up and the priority (0 to 4999) in the low bits, so the
    // set decides first. Set 3 with priority 10 gives 3 << 27 | 10 = 402653194. There are only
    // 30,000 possible keys, so a branch of 16,384 tags holds many equal ones.
    for (u32& k : keys) k = static_cast<u32>(rng() % 6) << 27 | static_cast<u32>(rng() % 5000);
    return keys;
}

// Gives the tags something to point at; i & 15 cycles through the 16 entries.
u32 gRecords[16];

// Only finish() is timed. The frame is rewound and all tags are recorded again in each iteration
// with the clock paused, so every pass starts from unsorted branches.
void BM_FinishOnWorkers(benchmark::State& state) {
    const std::vector<u32> keys = makeKeys();
    std::vector<nDraw::CommandTag> tags(sRender::kTagsPerList);
    auto draw = std::make_unique<cDraw>();
    for (auto _ : state) {
        state.PauseTiming();
        gRender->update();  // rewinds the frame memory
        draw->beginFrame(tags.data(), sRender::kTagsPerList);
        for (u32 b = 0; b < kBranches; ++b) {
            draw->beginSection(1, "Branch");
            for (u32 i = 0; i < kBranchTags; ++i) draw->tagCommand(&gRecords[i & 15], keys[b * kBranchTags + i]);
            draw->endSection();
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(draw->finish());
    }
    // Guards the meaning of the figure: 8 branches in 8 pieces each must make 64 sort jobs. The 8
    // goes with the job thread count set in main, so change the two together.
    if (draw->getSortJobNum() != kBranches * 8) state.SkipWithError("the branches were not cut into 8 pieces");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBranches * kBranchTags);
}

void BM_StableSort(benchmark::State& state) {
    const std::vector<u32> keys = makeKeys();
    std::vector<nDraw::CommandTag> tags(keys.size());
    for (auto _ : state) {
        state.PauseTiming();
        // Refilled each time because the sort works in place; otherwise the second iteration would
        // measure input that is already sorted.
        for (size_t i = 0; i < keys.size(); ++i) tags[i] = nDraw::CommandTag{keys[i], &gRecords[i & 15]};
        state.ResumeTiming();
        // Each branch is sorted within its own range, never across a boundary. Only the key is
        // compared, so tags with equal keys keep the order they were recorded in.
        for (u32 b = 0; b < kBranches; ++b)
            std::stable_sort(tags.begin() + b * kBranchTags, tags.begin() + (b + 1) * kBranchTags,
                             [](const nDraw::CommandTag& x, const nDraw::CommandTag& y) { return x.key < y.key; });
        benchmark::DoNotOptimize(tags.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBranches * kBranchTags);
}

// Wall time is needed here because the sorting runs on job workers, whose work the processor time
// of the calling thread would leave out.
BENCHMARK(BM_FinishOnWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StableSort)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Recording ----

// Recorder `o` draws its share of the draws.
void recordShare(VxObject* o, uintptr_t first, uintptr_t) {
    // The job passes its target as a VxObject, so the object queued with this function must really
    // be a cDraw.
    auto* d = static_cast<cDraw*>(o);
    const u32 end = static_cast<u32>(first) + kDraws / kRecorders;
    for (u32 i = static_cast<u32>(first); i < end; ++i) {
        // Varies the sort word from draw to draw, repeating every 64 draws: i = 70 gives 70 & 63 =
        // 6, then 6 << 5 | 12 = 204.
        d->mSortWord = 12 | (i & 63) << 5;
        d->commitState();
        // 3 vertices of 28 bytes are 84 bytes, or the 21 floats cleared below. When the allocation
        // returns null the fill is skipped but the draw is still ended.
        if (auto* v = static_cast<f32*>(d->allocVertexData(3, 28)))
            for (u32 k = 0; k < 21; ++k) v[k] = 0.0f;
        d->endDraw();
    }
}

// The timed part runs from the fork to finish(); the frame, the shared state and the opening of
// the section are prepared with the clock paused. Each recorder writes through its own cDraw, so
// the jobs share no recording object.
void BM_Record16(benchmark::State& state) {
    sShader2* shader = sShader2::getInstance();
    const u32 technique = shader ? shader->findObjectByName("TClear") : 0;
    const u32 format = shader ? shader->findObjectByName("VFPositionColour") : 0;
    // Leaves before the target and the recorders are created, so there is nothing to release on
    // this path.
    if (!technique) {
        state.SkipWithError("no shader package");
        return;
    }
    auto* target = new nDraw::Texture(1280, 720, 1, 1, 7, 2, 0, nullptr, nullptr);
    std::vector<nDraw::CommandTag> tags(sRender::kTagsPerList);
    auto context = std::make_unique<cDraw>();
    auto workers = std::make_unique<cDraw[]>(kRecorders);
    u32 recorded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gRender->update();
        context->beginFrame(tags.data(), sRender::kTagsPerList);
        context->setTechnique(technique, 1);
        context->setVertexFormat(0, format);
        context->setRenderTarget(0, target->getRenderTargetView(0));
        context->setTargetSize(1280, 720);
        context->setViewport(0, 0, 0, 1280, 720);
        // This draw is made on the context before the fork, and it is the extra one in the kDraws
        // + 1 check after the loop.
        context->commitState();  // the shared blocks
        context->endDraw();
        context->beginSection(1, "Units");
        state.ResumeTiming();
        // The order matters: the recorders are forked from the prepared context, filled by the
        // jobs, and joined back before the section is closed and the frame finished.
        cDraw::fork(*context, workers.get(), kRecorders);
        for (u32 k = 0; k < kRecorders; ++k)
            gMain->addJob(sMain::JOB_ARG_B, &workers[k], &recordShare, k * (kDraws / kRecorders));
        // The jobs queued above start at k * 625, so recorder 3 records draws 1875 to 2499.
        gMain->runJobs(sMain::JOB_ARG_B);
        cDraw::join(*context, workers.get(), kRecorders);
        context->endSection();
        context->finish();
        recorded = context->getTotalTagNum();
    }
    // Looks at the last iteration only: 10,000 forked draws and the one made before the fork must
    // give 10,001 tags, or the time would cover less work than reported.
    if (recorded != kDraws + 1) state.SkipWithError("draws were dropped");
    target->release();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
}

BENCHMARK(BM_Record16)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Scene passes and display output ----

// Every scene flag the passes and the target table read.
constexpr u32 kAllSceneFlags = 0x2 | nDraw::Scene::FLAG_LIGHT_MASK | nDraw::Scene::FLAG_BLOOM |
    nDraw::Scene::FLAG_READABLE_DEPTH | nDraw::Scene::FLAG_REDUCTION | 0x40 | nDraw::Scene::FLAG_SCREEN_RELATIVE |
    nDraw::Scene::FLAG_DISTORTION | 0x400 | nDraw::Scene::FLAG_FLOAT_TARGET | nDraw::Scene::FLAG_TRANSLUCENT |
    nDraw::Scene::FLAG_DEFERRED | nDraw::Scene::FLAG_BACK_FACE_DEPTH | nDraw::Scene::FLAG_AMBIENT_MASK |
    nDraw::Scene::FLAG_TANGENT;

// The scene is built once outside the loop, so the time covers recording its passes, not creating
// its targets.
void BM_ScenePasses(benchmark::State& state) {
    auto* scene = new nDraw::Scene(1280, 720, 2, 2, kAllSceneFlags, 1.0f, 0xFF404040u, 2, 1, 0);
    std::vector<nDraw::CommandTag> tags(sRender::kTagsPerList);
    auto draw = std::make_unique<cDraw>();
    const s32 viewport[4] = {0, 0, 1280, 720};
    u32 recorded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gRender->update();
        draw->beginFrame(tags.data(), sRender::kTagsPerList);
        draw->mView = 0;
        draw->setViewport(viewport);
        state.ResumeTiming();
        drawScenePasses(draw.get(), scene, 1, "Scene");
        // The count is taken while the section is still open; it only serves to reject a run that
        // recorded nothing.
        recorded = draw->getTagNum();
        draw->closeSection();
    }
    if (recorded == 0) state.SkipWithError("nothing was recorded");
    scene->release();
}

// Needs no scene of its own: the renderer records its display output into a fresh frame, and the
// tag count shows that something was recorded.
void BM_DisplayOutput(benchmark::State& state) {
    std::vector<nDraw::CommandTag> tags(sRender::kTagsPerList);
    auto draw = std::make_unique<cDraw>();
    u32 recorded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gRender->update();
        draw->beginFrame(tags.data(), sRender::kTagsPerList);
        state.ResumeTiming();
        gRender->drawDisplayOutput(draw.get(), 0);
        recorded = draw->getTagNum();
    }
    if (recorded == 0) state.SkipWithError("nothing was recorded");
}

BENCHMARK(BM_ScenePasses)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DisplayOutput)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Culling ----

constexpr u32 kVolumes = 1000000;
// Volumes g * 16 to g * 16 + 15 belong to parent g, which is how hierarchy() finds the children.
// kVolumes must stay a multiple of this; 1,000,000 / 16 gives 62,500 parents.
constexpr u32 kGroup = 16;

// A perspective view and a million spheres and boxes around it, in groups
// of 16 neighbours with a parent sphere around each group.
struct CullScene {
    cDraw draw;
    std::vector<nDraw::CommandTag> tags = std::vector<nDraw::CommandTag>(1024);
    std::vector<VxVector4> spheres, parents, boxes;
    // Six planes of four floats (normal, then offset), copied from the block that draw computed,
    // so both kinds of test work on the same view.
    f32 planes[24];

    CullScene() {
        gRender->update();
        draw.beginFrame(tags.data(), 1024);
        VxMatrix p = vxIdentity();
        // 90 degrees, 4:3, depth 1..1000 (left-handed).
        p.m[0][0] = 0.75f;
        p.m[1][1] = 1.0f;
        // With positions as row vectors, depth comes out as (z - 1) * 1000 / 999 and w as z: z = 1
        // gives 0, and z = 1000 gives 1000 / 1000 = 1.
        p.m[2][2] = 1000.0f / 999.0f;
        p.m[2][3] = 1.0f;
        p.m[3][2] = -1000.0f / 999.0f;
        p.m[3][3] = 0.0f;
        const s32 viewport[4] = {0, 0, 1280, 720};
        // Has to come before the cull block is read, since the planes follow from this view and
        // projection.
        draw.setView(vxIdentity(), p, viewport, 0.0f);
        if (const f32* b = draw.getCullBlock()) std::copy(b, b + 24, planes);
        std::mt19937 rng(99);
        // The ranges reach behind the eye, past the far plane and beyond the sides, so the tests
        // meet both kept and rejected volumes.
        std::uniform_real_distribution<f32> pos(-1200.0f, 1200.0f), depth(-200.0f, 1200.0f), jitter(-20.0f, 20.0f);
        for (u32 g = 0; g < kVolumes / kGroup; ++g) {
            const VxVector4 centre{pos(rng), pos(rng), depth(rng), 0};
            // Radius 40 encloses the child spheres: a centre is at most 20 * sqrt(3) = 34.6 away,
            // and the child radius adds 5, giving 39.6.
            parents.push_back({centre.x, centre.y, centre.z, 40.0f});
            for (u32 i = 0; i < kGroup; ++i) {
                const VxVector4 c{centre.x + jitter(rng), centre.y + jitter(rng), centre.z + jitter(rng), 0};
                spheres.push_back({c.x, c.y, c.z, 5.0f});
                // Each box takes two entries, minimum corner then maximum corner, so volume i
                // starts at boxes[2 * i].
                boxes.push_back({c.x - 5, c.y - 5, c.z - 5, 0});
                boxes.push_back({c.x + 5, c.y + 5, c.z + 5, 0});
            }
        }
    }

    // The textbook tests: outside when any plane has the volume wholly
    // behind it.
    bool outsideSphere(const VxVector4& s) const {
        for (u32 i = 0; i < 6; ++i) {
            const f32* q = planes + 4 * i;
            // With a unit normal the left side is the signed distance from the plane, positive
            // inside. For radius 5, a distance of -6 is outside, while -5 just touches and is
            // kept.
            if (q[0] * s.x + q[1] * s.y + q[2] * s.z + q[3] < -s.w) return true;
        }
        // Not being behind any single plane counts as visible, so a volume near a corner of the
        // view can be kept although it misses the view.
        return false;
    }
    // Expects b[0] as the minimum and b[1] as the maximum corner. One corner per plane is enough:
    // if the one farthest along the normal is behind, so are the other seven.
    bool outsideBox(const VxVector4* b) const {
        for (u32 i = 0; i < 6; ++i) {
            const f32* q = planes + 4 * i;
            // The corner farthest along the normal.
            const f32 x = q[0] >= 0 ? b[1].x : b[0].x, y = q[1] >= 0 ? b[1].y : b[0].y, z = q[2] >= 0 ? b[1].z : b[0].z;
            if (q[0] * x + q[1] * y + q[2] * z + q[3] < 0) return true;
        }
        return false;
    }
};

CullScene* gCull = nullptr;

CullScene& cullScene() {
    // Built by the first culling benchmark that runs, before its timed loop, then shared by the
    // others. gRender must exist by then, because the constructor uses it.
    if (!gCull) gCull = new CullScene();
    return *gCull;
}

template <class F>
void cullRun(benchmark::State& state, F f) {
    // Fetched ahead of the loop so that generating a million volumes is not timed.
    CullScene& c = cullScene();
    u32 kept = 0;
    for (auto _ : state) {
        kept = f(c);
        benchmark::DoNotOptimize(kept);
    }
    // Reports the survivors of the last pass, so a cull and its textbook counterpart can be
    // compared by result as well as by time.
    state.counters["kept"] = kept;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVolumes);
}

void BM_CullSphere(benchmark::State& state) {
    cullRun(state, [](CullScene& c) {
        u32 kept = 0;
        // A result of zero or more means the sphere is kept; the comparison adds 1 or 0 without a
        // branch in this loop.
        for (const VxVector4& s : c.spheres) kept += c.draw.cullSphere(s) >= 0;
        return kept;
    });
}
void BM_TextbookSphere(benchmark::State& state) {
    cullRun(state, [](CullScene& c) {
        u32 kept = 0;
        for (const VxVector4& s : c.spheres) kept += !c.outsideSphere(s);
        return kept;
    });
}
// Two levels: a group's children are tested only when its parent sphere
// is not outside, with the parent's mask (the textbook test has none).
template <class Parent, class Child>
u32 hierarchy(CullScene& c, Parent parent, Child child) {
    u32 kept = 0;
    for (u32 g = 0; g < kVolumes / kGroup; ++g) {
        const s32 mask = parent(c.parents[g]);
        // A negative mask drops the whole group, saving 16 child tests for one parent test.
        if (mask < 0) continue;
        for (u32 i = g * kGroup; i < (g + 1) * kGroup; ++i) kept += child(i, static_cast<u32>(mask));
    }
    return kept;
}

void BM_CullSphereHierarchy(benchmark::State& state) {
    cullRun(state, [](CullScene& c) {
        // The parent's result is handed to the masked child test, which is what this variant adds
        // over two plain levels.
        return hierarchy(
            c, [&](const VxVector4& s) { return c.draw.cullSphere(s); },
            [&](u32 i, u32 mask) { return c.draw.cullSphereMasked(c.spheres[i], mask) >= 0; });
    });
}
void BM_TextbookSphereHierarchy(benchmark::State& state) {
    cullRun(state, [](CullScene& c) {
        return hierarchy(
            c, [&](const VxVector4& s) { return c.outsideSphere(s) ? -1 : 0; },
            [&](u32 i, u32) { return !c.outsideSphere(c.spheres[i]); });
    });
}
void BM_CullAABB(benchmark::State& state) {
    cullRun(state, [](CullScene& c) {
        u32 kept = 0;
        for (u32 i = 0; i < kVolumes; ++i) kept += c.draw.cullAABB(&c.boxes[2 * i]) >= 0;
        return kept;
    });
}
void BM_TextbookAABB(benchmark::State& state) {
    cullRun(state, [](CullScene& c) {
        u32 kept = 0;
        for (u32 i = 0; i < kVolumes; ++i) kept += !c.outsideBox(&c.boxes[2 * i]);
        return kept;
    });
}
void BM_CullAABBHierarchy(benchmark::State& state) {
    cullRun(state, [](CullScene& c) {
        // The parents are spheres here too; only the children are tested as boxes.
        return hierarchy(
            c, [&](const VxVector4& s) { return c.draw.cullSphere(s); },
            [&](u32 i, u32 mask) { return c.draw.cullAABBMasked(&c.boxes[2 * i], mask) >= 0; });
    });
}
void BM_TextbookAABBHierarchy(benchmark::State& state) {
    cullRun(state, [](CullScene& c) {
        return hierarchy(
            c, [&](const VxVector4& s) { return c.outsideSphere(s) ? -1 : 0; },
            [&](u32 i, u32) { return !c.outsideBox(&c.boxes[2 * i]); });
    });
}

BENCHMARK(BM_CullSphere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextbookSphere)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CullSphereHierarchy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextbookSphereHierarchy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CullAABB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextbookAABB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CullAABBHierarchy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextbookAABBHierarchy)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration for the figures at the end.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Leaves out failed runs and aggregate rows such as means, which would otherwise be
            // mixed with the measured times.
            if (r.error_occurred || r.iterations <= 0 || r.run_type != Run::RT_Iteration) continue;
            // The accumulated time is in seconds for all iterations: 0.5 s over 1,000 iterations
            // is stored as 500,000 ns. The key is the bare function name, without suffixes such as
            // /real_time, so repetitions collect in one list and printFigures can look them up.
            mNs[r.run_name.function_name].push_back(r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // A line is printed only when its times exist, so a filtered run shows just the figures it
    // measured.
    void printFigures() const {
        const double finish = median("BM_FinishOnWorkers"), stable = median("BM_StableSort");
        if (finish > 0 && stable > 0)
            std::printf("\nfinish, %u tags in %u branches on %u workers: %.0f us; std::stable_sort: %.0f us: "
                        "%.2f of its time\n",
                        kBranches * kBranchTags, kBranches, gMain->getFrameJobThreadNum(), finish / 1e3, stable / 1e3,
                        finish / stable);
        for (const char* name : {"Sphere", "SphereHierarchy", "AABB", "AABBHierarchy"}) {
            // The names are put together from strings, so renaming a BM_Cull or BM_Textbook
            // function makes its line vanish without an error.
            const double ours = median(("BM_Cull" + std::string(name)).c_str()),
                         book = median(("BM_Textbook" + std::string(name)).c_str());
            if (ours > 0 && book > 0)
                std::printf("cull%s over %u volumes: %.0f us, six-plane test %.0f us: %.2f of its time\n", name,
                            kVolumes, ours / 1e3, book / 1e3, ours / book);
        }
        const double passes = median("BM_ScenePasses"), output = median("BM_DisplayOutput");
        if (passes > 0 && output > 0)
            std::printf("scene passes of a scene with every flag on: %.1f us, %.3f%% of a 33.3 ms frame; display "
                        "output: %.1f us, %.3f%%\n",
                        passes / 1e3, 100.0 * passes / kFrameNs, output / 1e3, 100.0 * output / kFrameNs);
        // Times are in nanoseconds: 3,330,000 ns prints as 3330 us and 10.0% of a frame.
        if (const double record = median("BM_Record16"); record > 0)
            std::printf("recording %u draws on %u recorders: %.0f us, %.1f%% of a 33.3 ms frame\n", kDraws, kRecorders,
                        record / 1e3, 100.0 * record / kFrameNs);
    }

private:
    double median(const char* name) const {
        const auto it = mNs.find(name);
        // Zero stands for "not measured", which the callers test with > 0.
        if (it == mNs.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        // For an even count this is the upper of the two middle values: of four times, the third
        // smallest.
        return v[v.size() / 2];
    }

    std::map<std::string, std::vector<double>> mNs;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The job system comes first: the renderer, the shader object and the benchmarks are set up
    // after it, and it is deleted last.
    gMain = new sMain();
    gMain->mCPULogicalProcessorNum = 8;
    gMain->setJobThreadNum(8);
    gMain->mFps = 0.0f;
    gMain->waitFrame();
    // Lives on the stack of main, so it outlasts the shader and the renderer, which are deleted
    // explicitly below.
    sResource resources;
    resources.setRootDirectory((std::string(QEL_CONTENT_NATIVE) + "/..").c_str());
    gRender = new sRender(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, 64u << 20, 0, 16u << 20, 0x100000,
                          2, 0, sRender::kDefaultSceneAttribute);
    gRender->clearResetRequest();
    // BM_Record16 does not get this pointer; it reaches the shader through
    // sShader2::getInstance().
    auto* shader = new sShader2();
    gRender->beginFrame();  // maps the dynamic buffers
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the run, since the reporter gathers its times while the benchmarks report.
    reporter.printFigures();
    // The cull scene holds a cDraw that began a frame on gRender, so it goes before the renderer.
    // The pointer is still null when no culling benchmark ran, and deleting null does nothing.
    delete gCull;
    // Closes the frame opened before the benchmarks; the deletions after it run in the reverse
    // order of creation.
    gRender->endFrame();
    delete shader;
    delete gRender;
    delete gMain;
    benchmark::Shutdown();
    return 0;
}
