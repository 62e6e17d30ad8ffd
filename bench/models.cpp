// Model units.
//
//  - The unit draw pass over 2,000 models of 20 primitives each on eight job
//    threads: recorded directly, and replayed from the models' draw-command
//    caches; each as a share of the 33.3 ms frame of a 30 fps program.
//  - cullModel with cullPrimitive for those models against the textbook
//    six-plane test of the same spheres and boxes: the ratio of the times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/core/VxCrc.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/Material.h"
#include "engine/render/shader/sShader2.h"
#include "engine/scene/sUnit.h"

// Builds one model in memory, places 2,000 units of it in a shared Scene, and times the unit draw
// pass and the culling calls on them. main sets up the engine objects first, since the Scene is
// made on first use inside a benchmark and needs the renderer and this technique index.
// FigureReporter keeps the timings as they are reported, and main prints the shares and ratios
// from their medians. The Scene is then deleted before the renderer it depends on.
u32 gBenchTechnique = 0;

namespace {

constexpr u32 kModels = 2000;
constexpr u32 kPrimitives = 20;
constexpr double kFrameNs = 33.3e6;
// Room for every draw in each forked recorder's share, however unevenly the
// job threads take the units.
constexpr u32 kTags = 1u << 20;

sMain* gMain = nullptr;
sRender* gRender = nullptr;

}  // namespace

// A material whose one pass is the clear technique.
class BenchMaterial : public nDraw::Material {
    VX_DTI_DECLARE(BenchMaterial)

public:
    u32 beginShaderObject(cDraw* draw, u32) override {
        draw->setTechnique(gBenchTechnique, 1);
        return 1;
    }
    // With false here no extra pass is started, so endExtraPass has nothing to undo.
    bool beginExtraPass(cDraw*, u32) override { return false; }
    void endExtraPass(cDraw*, u32) override {}
};

VX_DTI_DEFINE_NAMED(BenchMaterial, "BenchMaterial", nDraw::Material, 0);

namespace {

// 20 quads in a row along x, two materials, each with its bounds.
rModel* makeModel() {
    rModelWriter w;
    rModelWriter::JointDesc root;
    root.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
    w.mJoints = {root};
    w.mParts.push_back(rModel::Part{});
    w.mMaterials = {"a", "b"};
    const u32 format = (crc32("VFPositionColour", 0xffffffffu) & 0xfffffu) << 12;
    for (u32 i = 0; i < kPrimitives; ++i) {
        rModel::Primitive p{};
        p.mPassMask = 1;
        // i * 2 / kPrimitives is 0 for primitives 0 to 9 and 1 for 10 to 19, so each material
        // serves one half of the row.
        p.mPartWord = ((i * 2 / kPrimitives) << 12) | (7u << 24);
        p.mFlags = 1;
        p.mStride = 28;
        p.mTopology = 4;
        p.mVertexFormat = format;
        // Each primitive has its own run of six indices; this start has to stay in step with the
        // six pushed at the end of the loop body.
        p.mIndexStart = i * 6;
        p.mIndexNum = 6;
        rModel::Bounding b{};
        // Centres run from -9.5 to 9.5, so with half extents of 0.5 the row spans -10 to 10, the x
        // range of the model's box set below.
        const f32 x = static_cast<f32>(i) - 9.5f;
        b.mSphere[0] = x;
        b.mSphere[3] = 0.75f;
        b.mMin[0] = x - 0.5f, b.mMin[1] = -0.5f, b.mMin[2] = -0.5f;
        b.mMax[0] = x + 0.5f, b.mMax[1] = 0.5f, b.mMax[2] = 0.5f;
        b.mAxes[0][0] = b.mAxes[1][1] = b.mAxes[2][2] = 1.0f;
        b.mCentre[0] = x;
        b.mExtent[0] = b.mExtent[1] = b.mExtent[2] = 0.5f;
        w.mPrimitives.push_back({p, {b}});
        for (u16 v : {0, 1, 2, 2, 1, 3}) w.mIndices.push_back(v);
    }
    // All the primitives index the same four zero-filled vertices of 28 bytes, the stride given
    // above. Their places along the row exist in the bounds alone, which are what the culling
    // comparison needs.
    w.mVertices.assign(4 * 28, 0);
    w.mVertexNum = 4;
    w.mPolygonNum = kPrimitives * 2;
    // The radius has to cover the corners of the whole row: sqrt(10^2 + 0.5^2 + 0.5^2) is about
    // 10.03.
    w.mSphere = {0, 0, 0, 10.1f};
    w.mBoxMin = {-10, -0.5f, -0.5f, 0};
    w.mBoxMax = {10, 0.5f, 0.5f, 0};
    std::vector<u8> bytes;
    w.build(&bytes);
    auto* m = new rModel();
    // The stream reads from the local vector, and both end with this function, so loading has to
    // be complete before the return.
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    m->load(&s);
    m->postLoad();
    return m;
}

// The one set of units, camera and target that all benchmarks here share. Members are initialised
// in the order of declaration, and making the target requires a renderer. The models list holds
// plain pointers for the culling loops and deletes nothing.
struct Scene {
    std::unique_ptr<sUnit> units = sUnit::create<sUnit>();
    rModel* model = makeModel();
    std::vector<uBaseModel*> models;
    std::vector<nDraw::CommandTag> tags = std::vector<nDraw::CommandTag>(kTags);
    std::unique_ptr<cDraw> context = std::make_unique<cDraw>();
    nDraw::Texture* target = new nDraw::Texture(1280, 720, 1, 1, 7, 2, 0, nullptr, nullptr);
    VxMatrix view, projection;
    f32 planes[24] = {};

    Scene() {
        // The fixed seed places the units the same way on each run, which keeps timings
        // comparable.
        std::mt19937 rng(7);
        // A field of models in front of the camera; about a fifth reach past
        // the sides of the view.
        std::uniform_real_distribution<f32> x(-160.0f, 160.0f), y(-90.0f, 90.0f), z(-400.0f, -100.0f);
        for (u32 i = 0; i < kModels; ++i) {
            auto* u = new uBaseModel();
            units->addUnit(0, u, 0);
            u->setModel(model);
            // The material count is asked for after setModel, as the slots to fill follow from the
            // model.
            for (u32 k = 0; k < u->getMaterialNum(); ++k) {
                auto* m = new BenchMaterial();
                u->setMaterial(k, m);
                // Gives up the reference that came with new; from here the material belongs to the
                // unit that uses it.
                m->release();
            }
            u->mPos = {x(rng), y(rng), z(rng), 0};
            models.push_back(u);
        }
        // The one update of the units, made after their positions are set. Later frames only draw,
        // so the world spheres and matrices read by the culling benchmarks date from here.
        units->update();
        view = matrixLookAt(vxVector(0, 0, 0, 0), vxVector(0, 0, -1, 0), vxVector(0, 1, 0, 0));
        projection = matrixPerspective(1.0f, 1000.0f, 1.0f, 16.0f / 9.0f);
    }
    ~Scene() {
        // The units go first because they use the model; its reference is released after they are
        // gone.
        units.reset();
        model->release();
        target->release();
    }

    // A frame of the unit draw pass into the context.
    u32 drawFrame() {
        context->beginFrame(tags.data(), kTags);
        context->setRenderTarget(0, target->getRenderTargetView(0));
        context->setTargetSize(1280, 720);
        const s32 viewport[4] = {0, 0, 1280, 720};
        context->setView(view, projection, viewport, 1.0f);
        // Six planes of four floats, copied after setView so that the textbook test works on the
        // same view as the engine's culling. A null block leaves the earlier planes in place.
        if (const f32* b = context->getCullBlock()) std::copy(b, b + 24, planes);
        context->mDrawModeAny = 1;
        context->mView = 0;
        // One draw per primitive: no depth-duplicate copies.
        context->editState().viewStatus &= ~cDraw::VIEW_DEPTH_DUPLICATES;
        context->beginSection(1, "Units");
        units->draw(context.get());
        // Read while the section is still open, so the figure covers the unit draws recorded up to
        // this point.
        const u32 n = context->getTagNum();
        context->endSection();
        return n;
    }
};

Scene* gScene = nullptr;

Scene& scene() {
    // Made on first use because main has to create the renderer first. A plain pointer, not a
    // static object, lets main delete the scene while the renderer still exists.
    if (!gScene) gScene = new Scene();
    return *gScene;
}

// Times drawFrame alone. The renderer's frame change and the cache update run with the timer
// paused, so the cached figure is the cost of replaying and leaves out that of building.
void unitPass(benchmark::State& state, bool cached) {
    Scene& s = scene();
    s.units->setCacheSwitch(cached);
    s.units->updateDrawCommandCache();
    u32 tags = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration closes the frame opened before it and opens the next. main opens the
        // first one ahead of the run and closes the last one after it.
        gRender->endFrame();
        gRender->beginFrame();
        gRender->update();
        s.units->updateDrawCommandCache();
        state.ResumeTiming();
        tags = s.drawFrame();
    }
    state.counters["tags"] = tags;
    state.counters["dropped"] = s.context->getDroppedNum();
    // Counts all 40,000 primitives of the scene per iteration, whether or not culling drops them.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kModels * kPrimitives);
}

void BM_UnitPassDirect(benchmark::State& state) { unitPass(state, false); }
void BM_UnitPassCached(benchmark::State& state) { unitPass(state, true); }

// Wall time is used because the job threads share the work, and the calling thread's CPU time
// would leave their part out.
BENCHMARK(BM_UnitPassDirect)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UnitPassCached)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Culling ----

// The textbook tests: outside when any plane has the volume wholly behind it.
bool outsideSphere(const f32* planes, const VxVector4& s) {
    for (u32 i = 0; i < 6; ++i) {
        const f32* q = planes + 4 * i;
        if (q[0] * s.x + q[1] * s.y + q[2] * s.z + q[3] < -s.w) return true;
    }
    return false;
}
bool outsideBox(const f32* planes, const VxVector4& lo, const VxVector4& hi) {
    for (u32 i = 0; i < 6; ++i) {
        const f32* q = planes + 4 * i;
        // Picks the corner furthest along the plane's normal; if that one is behind, the whole box
        // is. For the plane (1,0,0,5) and x from -8 to -6, the corner at -6 gives -1, so the box
        // is outside.
        const f32 x = q[0] >= 0 ? hi.x : lo.x, y = q[1] >= 0 ? hi.y : lo.y, z = q[2] >= 0 ? hi.z : lo.z;
        if (q[0] * x + q[1] * y + q[2] * z + q[3] < 0) return true;
    }
    return false;
}

void BM_CullModels(benchmark::State& state) {
    Scene& s = scene();
    // Sets the view in the context that cullModel and cullPrimitive are given; without a frame
    // drawn first there would be no view to cull against.
    s.drawFrame();
    u32 kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (uBaseModel* u : s.models) {
            // A negative result drops the whole model. Any other value is handed on to
            // cullPrimitive for each primitive of that model.
            const s32 mask = u->cullModel(s.context.get());
            if (mask < 0) continue;
            for (u32 p = 0; p < kPrimitives; ++p) kept += u->cullPrimitive(s.context.get(), s.model, p, mask) >= 0;
        }
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = kept;
}

void BM_TextbookModels(benchmark::State& state) {
    Scene& s = scene();
    s.drawFrame();
    const f32* planes = s.planes;
    u32 kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (uBaseModel* u : s.models) {
            if (outsideSphere(planes, u->getWorldSphere())) continue;
            // Row 3 of the world matrix is the translation. Adding it to the model-space box is
            // enough because Scene gives the units a position and no rotation or scale; turned
            // units would need their corners transformed.
            const VxVector4 t = vxRow(u->getWorldMatrixRef(), 3);
            for (u32 p = 0; p < kPrimitives; ++p) {
                const rModel::Bounding& b = *s.model->getBounding(s.model->getPrimitives()[p]);
                const VxVector4 lo{b.mMin[0] + t.x, b.mMin[1] + t.y, b.mMin[2] + t.z, 0};
                const VxVector4 hi{b.mMax[0] + t.x, b.mMax[1] + t.y, b.mMax[2] + t.z, 0};
                kept += !outsideBox(planes, lo, hi);
            }
        }
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = kept;
}

BENCHMARK(BM_CullModels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextbookModels)->Unit(benchmark::kMicrosecond);

class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            // The accumulated time is in seconds over all iterations: 0.5 s over 250 iterations
            // gives 2,000,000 ns for each.
            const double ns = r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations);
            // Single runs and the median aggregate are kept apart, both under the bare function
            // name, so that main can look them up without suffixes such as the one UseRealTime
            // adds. Other aggregates are ignored.
            if (r.run_type == Run::RT_Iteration)
                mNs[r.run_name.function_name].push_back(ns);
            else if (r.aggregate_name == "median")
                mMedianNs[r.run_name.function_name] = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of a benchmark's repetitions; with only the aggregates
    // reported, the median aggregate.
    double median(const char* name) const {
        const auto m = mMedianNs.find(name);
        if (m != mMedianNs.end()) return m->second;
        const auto it = mNs.find(name);
        if (it == mNs.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> mNs;
    std::map<std::string, double> mMedianNs;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so anything left is an error, caught before any
    // engine object exists.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    gMain = new sMain();
    gMain->mCPULogicalProcessorNum = 8;
    gMain->setJobThreadNum(8);
    gMain->mFps = 0.0f;
    gMain->waitFrame();
    sResource resources;
    resources.setRootDirectory((std::string(QEL_CONTENT_NATIVE) + "/..").c_str());
    gRender = new sRender(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, 64u << 20, 64u << 20, 16u << 20,
                          0x100000, 2, 0, sRender::kDefaultSceneAttribute);
    gRender->clearResetRequest();
    auto* shader = new sShader2();
    // Has to be set before the first draw, as BenchMaterial reads it whenever its shader object is
    // begun.
    gBenchTechnique = shader->findObjectByName("TClear");
    gRender->beginFrame();
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double direct = reporter.median("BM_UnitPassDirect"), cached = reporter.median("BM_UnitPassCached");
    // Times are in ns, so dividing by 1e3 prints microseconds; a direct time of 1,665,000 ns shows
    // as 1665 us and 5.0% of the frame.
    if (direct > 0)
        std::printf("\nunit draw pass, %u models of %u primitives on %u threads: direct %.0f us (%.1f%% of a 33.3 ms "
                    "frame)",
                    kModels, kPrimitives, gMain->getFrameJobThreadNum(), direct / 1e3, 100.0 * direct / kFrameNs);
    if (cached > 0)
        std::printf(", from the cache %.0f us (%.1f%%): %.2f of the direct time\n", cached / 1e3,
                    100.0 * cached / kFrameNs, direct > 0 ? cached / direct : 0.0);
    const double cull = reporter.median("BM_CullModels"), book = reporter.median("BM_TextbookModels");
    if (cull > 0 && book > 0)
        std::printf("cullModel with cullPrimitive: %.0f us, six-plane test %.0f us: %.2f of its time\n", cull / 1e3,
                    book / 1e3, cull / book);
    // The scene's units, model and target go before the renderer. Deleting a null pointer does
    // nothing, which covers a run whose filter never made the scene.
    delete gScene;
    gRender->endFrame();
    delete shader;
    delete gRender;
    delete gMain;
    benchmark::Shutdown();
    return 0;
}
