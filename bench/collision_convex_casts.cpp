// The convex casts against Bullet's: the GJK shape cast (a capsule against
// a box, a box against a triangle) against btGjkConvexCast, and the portal
// sweep of a moving box (against a sphere and an oriented box) against
// btContinuousConvexCollision, on the same seeded paths, about half of them
// hitting. Each benchmark casts every path once per iteration; the table
// after the run gives the ratios (Bullet time / ours: above 1 means ours is
// faster).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "bench/BenchTimes.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxCollisionMpr.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

namespace {

constexpr int kPaths = 256;

// One cast: motion is the whole displacement, not a unit direction, so the shape ends at start +
// motion and a hit at fraction 0.5 lies halfway. The yaw is in radians and matters only to the
// oriented box pair.
struct Path {
    VxVector4 start;  // of the moving shape's centre
    VxVector4 motion;
    float yaw;  // of the oriented box
};

// Starts 3 to 5 from the origin, aimed at a point near it and moving past.
std::vector<Path> makePaths() {
    // The fixed seed gives both sides the same paths. Each draw advances the generator, so adding
    // or reordering one changes all the paths after it.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Path> paths;
    while (paths.size() < static_cast<size_t>(kPaths)) {
        VxVector4 d{u(rng), u(rng), u(rng), 0.0f};
        const float len = vxLength3(d);
        // Keeping only lengths from 0.2 to 1 makes directions even over the sphere, where a cube
        // would favour its corners, and keeps the division by len away from zero.
        if (len < 0.2f || len > 1.0f) continue;
        // Dividing by len normalises d, so the start lies 3 to 5 from the origin: with len 0.5 and
        // a draw of -0.5, the scale is 4 / 0.5 = 8 and the distance 4. No pair overlaps at the
        // start: the widest, box and triangle, reaches 0.87 + 2.12 = 2.99.
        const VxVector4 start = vxScale(d, (3.0f + 2.0f * std::fabs(u(rng))) / len);
        const VxVector4 aim{1.5f * u(rng), 1.5f * u(rng), 1.5f * u(rng), 0.0f};
        // The factor 1.3 carries the path past its aim, which is reached at fraction 1 / 1.3,
        // about 0.77.
        paths.push_back({start, vxScale(vxSub3(aim, start), 1.3f), 3.0f * u(rng)});
    }
    return paths;
}

// Built on the first call and then shared unchanged by all the benchmarks, so the references
// handed out stay valid for the whole run.
const std::vector<Path>& paths() {
    static const std::vector<Path> p = makePaths();
    return p;
}

constexpr float kHalf = 0.5f;  // boxes' half extent
constexpr float kRadius = 0.4f;  // capsule and sphere radius
// Excludes the round caps: the capsule reaches 0.5 + 0.4 = 0.9 from its centre along Y.
constexpr float kHalfHeight = 0.5f;  // capsule's half axis, along Y
const VxTriangle kTriangle{{-1.5f, 0.0f, -1.5f, 0.0f}, {0.0f, 0.2f, 1.5f, 0.0f}, {1.5f, -0.2f, -1.0f, 0.0f}};

VxAABB boxAt(const VxVector4& c) {
    return {{c.x - kHalf, c.y - kHalf, c.z - kHalf, 0.0f}, {c.x + kHalf, c.y + kHalf, c.z + kHalf, 0.0f}};
}

// Turns a cube at the origin about Y; the other matrix entries stay those of the identity. Read as
// rows, the axes agree with Bullet's rotation about +Y in at(): a yaw of 90 degrees takes X to -Z
// on both sides. A flipped sine would give the two sides different boxes.
VxOBB obbOf(float yaw) {
    VxOBB o{vxIdentity(), {kHalf, kHalf, kHalf, 0.0f}};
    o.coord.m[0][0] = std::cos(yaw);
    o.coord.m[0][2] = -std::sin(yaw);
    o.coord.m[2][0] = std::sin(yaw);
    o.coord.m[2][2] = std::cos(yaw);
    return o;
}

// ---- ours ----

void CapsuleBoxOurs(benchmark::State& state) {
    // Made outside the loop, so its construction is not timed.
    const VxCollisionGjk gjk(0.0001f, 64, 0.001f, 0.001f);
    const VxAABB box = boxAt({0, 0, 0, 0});
    int hits = 0;
    for (auto _ : state) {
        for (const Path& p : paths()) {
            const VxCapsule cap{{p.start.x, p.start.y - kHalfHeight, p.start.z, 0.0f},
                                {p.start.x, p.start.y + kHalfHeight, p.start.z, 0.0f},
                                kRadius};
            ConvexPair pair;
            pair.shapeA = &cap;
            pair.shapeB = &box;
            VxHitResult r;
            // The motion is negated because the same relative movement is given from the box's
            // side: a capsule moving by m past a still box meets it just as a box moving by -m
            // meets a still capsule.
            hits += gjk.castCapsuleAABB(pair, vxScale(p.motion, -1.0f), &r, nullptr) ? 1 : 0;
            benchmark::DoNotOptimize(r);
        }
    }
    // The hits add up over all iterations, hence the division by iterations times paths: 1280 hits
    // in 10 iterations give 1280 / 2560 = 0.5. Compare it with the Bullet twin's counter to see
    // that both sides do similar work.
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * kPaths);
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(CapsuleBoxOurs);

void BoxTriangleOurs(benchmark::State& state) {
    VxCollisionGjk gjk(0.0001f, 64, 0.001f, 0.001f);
    int hits = 0;
    for (auto _ : state) {
        for (const Path& p : paths()) {
            VxHitResult r;
            hits += gjk.sweepAABBTriangle(boxAt(p.start), kTriangle, p.motion, &r, nullptr, false) ? 1 : 0;
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * kPaths);
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BoxTriangleOurs);

void BoxSphereOurs(benchmark::State& state) {
    VxSphere sphere{};
    sphere.pos = VxVector4{0, 0, 0, 0};
    sphere.r = kRadius;
    const VxCollisionMpr mpr(0.001f, 64);
    // The sweep takes a motion for each shape; a zero one holds the target in place, as in the
    // Bullet runs.
    const VxVector4 still{0, 0, 0, 0};
    int hits = 0;
    for (auto _ : state) {
        for (const Path& p : paths()) {
            VxHitResult a, b;
            hits += mpr.sweepAABBSphere(boxAt(p.start), sphere, p.motion, still, a, b) ? 1 : 0;
            benchmark::DoNotOptimize(a);
        }
    }
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * kPaths);
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BoxSphereOurs);

void BoxOrientedOurs(benchmark::State& state) {
    const VxCollisionMpr mpr(0.001f, 64);
    const VxVector4 still{0, 0, 0, 0};
    int hits = 0;
    for (auto _ : state) {
        for (const Path& p : paths()) {
            // Built inside the timed loop, as runBullet also builds its rotated transform for each
            // path.
            const VxOBB obb = obbOf(p.yaw);
            VxHitResult a, b;
            hits += mpr.sweepAABBOBB(boxAt(p.start), obb, p.motion, still, a, b) ? 1 : 0;
            benchmark::DoNotOptimize(a);
        }
    }
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * kPaths);
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BoxOrientedOurs);

// ---- Bullet ----

btVector3 bt(const VxVector4& v) { return btVector3(v.x, v.y, v.z); }

// The rotation is set only for a nonzero yaw, so unturned shapes skip the quaternion work.
btTransform at(const VxVector4& p, float yaw = 0.0f) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(bt(p));
    if (yaw != 0.0f) t.setRotation(btQuaternion(btVector3(0, 1, 0), yaw));
    return t;
}

// Shared loop of the Bullet benchmarks. The first shape travels and the second stays at the
// origin, turned by the path's yaw when orient is set. makeCast receives pointers to the caller's
// shapes, which must outlive the loop.
template <class Cast>
void runBullet(benchmark::State& state, btConvexShape& moving, btConvexShape& still, Cast makeCast, bool orient) {
    int hits = 0;
    for (auto _ : state) {
        for (const Path& p : paths()) {
            auto cast = makeCast(&moving, &still);
            btConvexCast::CastResult result;
            const btTransform from = at(p.start);
            // Bullet takes the poses at both ends instead of a displacement. Neither is rotated,
            // so the motion is a pure translation.
            const btTransform to = at(vxAdd(p.start, p.motion));
            const btTransform fixed = at({0, 0, 0, 0}, orient ? p.yaw : 0.0f);
            // Passing the same pose as the target's start and end keeps it still.
            hits += cast.calcTimeOfImpact(from, to, fixed, fixed, result) ? 1 : 0;
            benchmark::DoNotOptimize(result.m_fraction);
        }
    }
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * kPaths);
    state.SetItemsProcessed(state.iterations() * kPaths);
}

// One solver serves all the casts, so its setup is not repeated for each path. It holds working
// state that a cast overwrites, so these benchmarks must not run on several threads at once.
btVoronoiSimplexSolver& simplexSolver() {
    static btVoronoiSimplexSolver s;
    return s;
}

btGjkEpaPenetrationDepthSolver& depthSolver() {
    static btGjkEpaPenetrationDepthSolver s;
    return s;
}

auto gjkCast = [](btConvexShape* a, btConvexShape* b) { return btGjkConvexCast(a, b, &simplexSolver()); };
auto continuousCast = [](btConvexShape* a, btConvexShape* b) {
    return btContinuousConvexCollision(a, b, &simplexSolver(), &depthSolver());
};

void CapsuleBoxBullet(benchmark::State& state) {
    // Bullet wants the full distance between the cap centres, 2 * 0.5 = 1, not the half axis.
    btCapsuleShape capsule(kRadius, 2.0f * kHalfHeight);
    btBoxShape box(btVector3(kHalf, kHalf, kHalf));
    runBullet(state, capsule, box, gjkCast, false);
}
BENCHMARK(CapsuleBoxBullet);

void BoxTriangleBullet(benchmark::State& state) {
    btBoxShape box(btVector3(kHalf, kHalf, kHalf));
    btTriangleShape tri(bt(kTriangle.p0), bt(kTriangle.p1), bt(kTriangle.p2));
    runBullet(state, box, tri, gjkCast, false);
}
BENCHMARK(BoxTriangleBullet);

void BoxSphereBullet(benchmark::State& state) {
    btBoxShape box(btVector3(kHalf, kHalf, kHalf));
    btSphereShape sphere(kRadius);
    runBullet(state, box, sphere, continuousCast, false);
}
BENCHMARK(BoxSphereBullet);

void BoxOrientedBullet(benchmark::State& state) {
    btBoxShape box(btVector3(kHalf, kHalf, kHalf));
    btBoxShape other(btVector3(kHalf, kHalf, kHalf));
    // The argument order matters: only the second shape, other, is turned by the yaw.
    runBullet(state, box, other, continuousCast, true);
}
BENCHMARK(BoxOrientedBullet);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The first column must match the benchmark function names without their Ours or Bullet
    // ending, since the times are looked up by the joined name.
    const char* rows[][2] = {{"CapsuleBox", "GJK cast / btGjkConvexCast"},
                             {"BoxTriangle", "GJK cast / btGjkConvexCast"},
                             {"BoxSphere", "portal sweep / btContinuousConvexCollision"},
                             {"BoxOriented", "portal sweep / btContinuousConvexCollision"}};
    std::printf("\n%-12s %-46s %14s\n", "pair", "cast", "Bullet / ours");
    for (const auto& row : rows) {
        const std::string base(row[0]);
        const double ours = reporter.seconds((base + "Ours").c_str());
        const double bullet = reporter.seconds((base + "Bullet").c_str());
        // The test guards the division, so a pair without a positive time of ours gets no row.
        // With Bullet at 3 microseconds and ours at 1.5, the row shows 2.00.
        if (ours > 0) std::printf("%-12s %-46s %14.2f\n", row[0], row[1], bullet / ours);
    }
    benchmark::Shutdown();
    return 0;
}
