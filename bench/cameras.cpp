// Culling against a viewport's frustum planes beside the textbook test on
// planes extracted from the view-projection matrix with glm, and the
// per-frame update of 500 lights of mixed kinds.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/math/VxMatrixOps.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uFreeCamera.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uLight.h"

#ifdef QEL_BENCH_GLM
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#endif

namespace {

// Each shape gets one sphere test and one box test, so both culling benchmarks report twice this
// number of items per iteration.
constexpr int kShapes = 100000;

// Serves both tests: radius is the sphere's radius and also half the edge of the axis-aligned box
// around it.
struct Shape {
    VxVector4 centre;
    f32 radius;
};

std::vector<Shape> makeShapes() {
    // The fixed seed gives every scene the same shapes, so both culling benchmarks work on equal
    // input.
    std::mt19937 random(54);
    std::uniform_real_distribution<f32> pos(-4000.0f, 4000.0f), size(1.0f, 200.0f);
    std::vector<Shape> shapes(kShapes);
    // Scaling and shifting y makes a flat field: -4000 to 4000 becomes -800 to 1200. The braces
    // draw x, y, z and size in that order.
    for (Shape& s : shapes) s = {{pos(random), pos(random) * 0.25f + 200.0f, pos(random), 0.0f}, size(random)};
    return shapes;
}

struct Scene {
    sCamera cameras;
    uFreeCamera camera;
    std::vector<Shape> shapes = makeShapes();
    Scene() {
        cameras.setViewportCamera(0, &camera);
        // Runs once here, after the camera is attached and before the viewport is read, so its
        // cost stays outside the timed loop.
        cameras.update();
    }
};

void BM_CullViewportPlanes(benchmark::State& state) {
    Scene scene;
    const sCamera::Viewport& v = scene.cameras.getViewport(0);
    for (auto _ : state) {
        int visible = 0;
        for (const Shape& s : scene.shapes) {
            visible += v.isSphereVisible(s.centre, s.radius);
            const VxVector4 e = {s.radius, s.radius, s.radius, 0.0f};
            visible += v.isAabbVisible(vxSub(s.centre, e), vxAdd(s.centre, e));
        }
        // Keeps the compiler from dropping the tests, whose results are used nowhere else.
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kShapes * 2);
}
BENCHMARK(BM_CullViewportPlanes)->Unit(benchmark::kMicrosecond);

#ifdef QEL_BENCH_GLM
// The textbook form: planes from the rows of the combined clip matrix,
// normalised, then the same two tests.
void BM_CullGlmExtractedPlanes(benchmark::State& state) {
    Scene scene;
    const uFreeCamera& c = scene.camera;
    const glm::mat4 view =
        glm::lookAtRH(glm::vec3(c.mCameraPos.x, c.mCameraPos.y, c.mCameraPos.z),
                      glm::vec3(c.mTargetPos.x, c.mTargetPos.y, c.mTargetPos.z), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 projection = glm::perspectiveRH_ZO(glm::radians(c.mFov), c.mAspect, c.mNearPlane, c.mFarPlane);
    // glm indexes a matrix by column, so the transpose makes clip[i] a row of the combined matrix.
    const glm::mat4 clip = glm::transpose(projection * view);
    // The normals point inward. Depth runs from 0 to w in this projection, so the near plane is
    // row 2 alone, without row 3 added.
    glm::vec4 planes[6] = {clip[3] + clip[0], clip[3] - clip[0], clip[3] + clip[1],
                           clip[3] - clip[1], clip[2],           clip[3] - clip[2]};
    // Dividing w as well turns the plane equation into a true distance, comparable with a radius:
    // (0, 0, 2, 10) becomes (0, 0, 1, 5).
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
    for (auto _ : state) {
        int visible = 0;
        for (const Shape& s : scene.shapes) {
            const glm::vec3 centre(s.centre.x, s.centre.y, s.centre.z);
            bool sphere = true;
            // One plane is enough to reject: with radius 200, a centre 250 behind it is culled and
            // one 150 behind is kept.
            for (const glm::vec4& p : planes)
                if (glm::dot(glm::vec3(p), centre) + p.w < -s.radius) {
                    sphere = false;
                    break;
                }
            const glm::vec3 lo = centre - s.radius, hi = centre + s.radius;
            const glm::vec3 c = (lo + hi) * 0.5f, e = hi - c;
            bool box = true;
            // The absolute normal dotted with the half extents is the box's reach towards the
            // plane. For normal (0.6, 0, 0.8) and half extents of 10 it is 14, so a centre 12
            // behind stays and one 15 behind is culled.
            for (const glm::vec4& p : planes)
                if (glm::dot(glm::vec3(p), c) + p.w + glm::dot(glm::abs(glm::vec3(p)), e) < 0.0f) {
                    box = false;
                    break;
                }
            visible += sphere + box;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kShapes * 2);
}
BENCHMARK(BM_CullGlmExtractedPlanes)->Unit(benchmark::kMicrosecond);
#endif

// One frame of 500 lights (point, infinite and hemisphere in turn): the
// parity flip and the block update. The counter is the share of a 30 fps
// frame.
void BM_UpdateLights500(benchmark::State& state) {
    std::vector<std::unique_ptr<uLight>> lights;
    for (int i = 0; i < 500; ++i) {
        // Gives 167 point, 167 infinite and 166 hemisphere lights, interleaved so that
        // neighbouring calls go to different kinds.
        switch (i % 3) {
            case 0: {
                auto* p = new uPointLight;
                p->mPos = {static_cast<f32>(i), 0.0f, 0.0f, 0.0f};
                lights.emplace_back(p);
                break;
            }
            case 1: lights.emplace_back(new uInfiniteLight); break;
            default: lights.emplace_back(new uHemiSphereLight); break;
        }
    }
    for (auto _ : state) {
        // Every light finishes move before the first movePassB, hence two loops.
        for (auto& l : lights) l->move();
        for (auto& l : lights) l->movePassB();
        benchmark::ClobberMemory();
    }
    // Rate and invert together yield elapsed time / (iterations * 0.0333): 33.3 microseconds per
    // iteration reads as 0.001.
    state.counters["frame_share"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.0333,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateLights500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
