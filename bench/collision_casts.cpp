// Ray casts and sphere sweeps against one registered mesh of 100,352
// triangles (a rolling terrain of 224 x 224 cells), through the collision
// system (its segment query and its first-hit sphere cast) and through
// Bullet's collision world (btCollisionWorld::rayTest and convexSweepTest
// over a btBvhTriangleMeshShape of the same triangles), on the same seeded
// casts. Each benchmark runs every cast once per iteration; the table after
// the run gives the ratios (Bullet time / ours: above 1 means ours is
// faster) and how many casts each side found a hit for. The rays also run
// with the trees walked by the segment itself rather than by its box.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include "bench/BenchTimes.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxMemoryStream.h"

namespace {

constexpr u32 kCells = 224;
constexpr int kCasts = 1024;
constexpr f32 kRadius = 0.5f;

f32 height(f32 x, f32 z) { return 2.0f * std::sin(x * 0.1f) * std::cos(z * 0.13f) + 0.5f * std::sin(x * 0.37f + z); }

struct Terrain {
    std::vector<VxVector4> vertices;
    std::vector<u32> indices;  // three a triangle, counter-clockwise from above
};

Terrain makeTerrain() {
    Terrain t;
    for (u32 z = 0; z <= kCells; ++z)
        for (u32 x = 0; x <= kCells; ++x) {
            const f32 fx = static_cast<f32>(x), fz = static_cast<f32>(z);
            t.vertices.push_back({fx, height(fx, fz), fz, 0.0f});
        }
    const u32 row = kCells + 1;
    for (u32 z = 0; z < kCells; ++z)
        for (u32 x = 0; x < kCells; ++x) {
            const u32 a = z * row + x, b = a + 1, c = a + row, d = c + 1;
            t.indices.insert(t.indices.end(), {a, c, b, b, c, d});
        }
    return t;
}

struct Cast {
    VxVector4 from, to;
};

std::vector<Cast> makeCasts(f32 top) {
    std::mt19937 gen(20261220);
    std::uniform_real_distribution<f32> pos(5.0f, static_cast<f32>(kCells) - 5.0f), off(-4.0f, 4.0f);
    std::vector<Cast> casts;
    for (int i = 0; i < kCasts; ++i) {
        const f32 x = pos(gen), z = pos(gen);
        casts.push_back({{x, top, z, 0.0f}, {x + off(gen), -4.0f, z + off(gen), 0.0f}});
    }
    return casts;
}

// ---- The collision system ----

struct Ours {
    Ours() {
        // Four parts of a quarter each (a part holds at most 65535 triangles).
        const Terrain t = makeTerrain();
        const u32 row = kCells + 1, half = kCells / 2;
        std::vector<rCollisionWriter::Part> parts(4);
        for (u32 q = 0; q < 4; ++q) {
            rCollisionWriter::Part& part = parts[q];
            const u32 x0 = (q & 1) * half, z0 = (q >> 1) * half;
            for (u32 z = 0; z <= half; ++z)
                for (u32 x = 0; x <= half; ++x) part.mVertices.push_back(t.vertices[(z0 + z) * row + x0 + x]);
            for (u32 z = 0; z < half; ++z)
                for (u32 x = 0; x < half; ++x) {
                    const auto a = static_cast<u16>(z * (half + 1) + x), b = static_cast<u16>(a + 1),
                               c = static_cast<u16>(a + half + 1), d = static_cast<u16>(c + 1);
                    part.mTriangles.push_back({{a, c, b}, 1});
                    part.mTriangles.push_back({{b, c, d}, 1});
                }
        }
        const std::vector<u8> bytes = rCollisionWriter::write(parts, 1);
        mesh = new rCollision();
        VxMemoryStream in(const_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        if (!mesh->load(&in)) std::fprintf(stderr, "the terrain mesh did not load\n");
        system->registerSbc(mesh, -1, 0, true, 0);
    }
    ~Ours() {
        system.reset();
        mesh->release();
    }

    std::unique_ptr<sCollision::System> system = std::make_unique<sCollision::System>();
    rCollision* mesh = nullptr;
};

Ours& ours() {
    static Ours o;
    return o;
}

// ---- Bullet ----

btVector3 bt(const VxVector4& v) { return btVector3(v.x, v.y, v.z); }

struct Bullet {
    Bullet() {
        const Terrain t = makeTerrain();
        for (size_t i = 0; i < t.indices.size(); i += 3)
            mesh.addTriangle(bt(t.vertices[t.indices[i]]), bt(t.vertices[t.indices[i + 1]]),
                             bt(t.vertices[t.indices[i + 2]]), false);
        shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
        object.setCollisionShape(shape.get());
        world.addCollisionObject(&object);
        world.updateAabbs();
    }
    ~Bullet() { world.removeCollisionObject(&object); }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btTriangleMesh mesh{true, false};
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btCollisionObject object;
};

Bullet& bullet() {
    static Bullet b;
    return b;
}

int gHits[5];

// The segment query searches with the segment's box (grown by 1) unless the
// segment is longer than the system's long-segment length, and walks a
// mesh's four-wide tree near the segment within that box; the second form
// sets that length to 0, so that the trees are walked with the segment
// itself.
void runRays(benchmark::State& state, f32 longSegmentSq, int* hitsOut) {
    Ours& o = ours();
    const std::vector<Cast> casts = makeCasts(10.0f);
    const sCollision::Param param;
    const f32 saved = o.system->mLongSegmentSq;
    o.system->mLongSegmentSq = longSegmentSq;
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Cast& c : casts) {
            const VxVector4 segment[2] = {c.from, c.to};
            sCollision::TriangleInfo out;
            hits += o.system->checkLineSegment(segment, 0, &out, param) != 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    o.system->mLongSegmentSq = saved;
    *hitsOut = hits;
    state.SetItemsProcessed(state.iterations() * kCasts);
}

void RayOurs(benchmark::State& state) { runRays(state, ours().system->mLongSegmentSq, &gHits[0]); }
BENCHMARK(RayOurs);

void RayOursSegmentWalk(benchmark::State& state) { runRays(state, 0.0f, &gHits[4]); }
BENCHMARK(RayOursSegmentWalk);

void RayBullet(benchmark::State& state) {
    Bullet& b = bullet();
    const std::vector<Cast> casts = makeCasts(10.0f);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Cast& c : casts) {
            btCollisionWorld::ClosestRayResultCallback cb(bt(c.from), bt(c.to));
            b.world.rayTest(bt(c.from), bt(c.to), cb);
            hits += cb.hasHit();
        }
        benchmark::DoNotOptimize(hits);
    }
    gHits[1] = hits;
    state.SetItemsProcessed(state.iterations() * kCasts);
}
BENCHMARK(RayBullet);

void SphereOurs(benchmark::State& state) {
    Ours& o = ours();
    const std::vector<Cast> casts = makeCasts(8.0f);
    const sCollision::Param param;
    VxSphere sphere{};
    sphere.r = kRadius;
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Cast& c : casts) {
            VxVector4 end = c.to;
            hits += o.system->castSphere(end, c.from, sphere, nullptr, param) != 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    gHits[2] = hits;
    state.SetItemsProcessed(state.iterations() * kCasts);
}
BENCHMARK(SphereOurs);

void SphereBullet(benchmark::State& state) {
    Bullet& b = bullet();
    const std::vector<Cast> casts = makeCasts(8.0f);
    const btSphereShape sphere(kRadius);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Cast& c : casts) {
            btTransform from, to;
            from.setIdentity();
            to.setIdentity();
            from.setOrigin(bt(c.from));
            to.setOrigin(bt(c.to));
            btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
            b.world.convexSweepTest(&sphere, from, to, cb);
            hits += cb.hasHit();
        }
        benchmark::DoNotOptimize(hits);
    }
    gHits[3] = hits;
    state.SetItemsProcessed(state.iterations() * kCasts);
}
BENCHMARK(SphereBullet);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-16s %16s %12s %12s\n", "cast", "Bullet / ours", "hits ours", "hits Bullet");
    const char* names[] = {"Ray", "Sphere"};
    for (int i = 0; i < 2; ++i) {
        const std::string base(names[i]);
        const double mine = reporter.seconds((base + "Ours").c_str());
        const double theirs = reporter.seconds((base + "Bullet").c_str());
        if (mine > 0) std::printf("%-16s %16.2f %12d %12d\n", names[i], theirs / mine, gHits[2 * i], gHits[2 * i + 1]);
    }
    const double walked = reporter.seconds("RayOursSegmentWalk");
    if (walked > 0)
        std::printf("%-16s %16.2f %12d %12d\n", "Ray (segment walk)", reporter.seconds("RayBullet") / walked, gHits[4],
                    gHits[1]);
    benchmark::Shutdown();
    return 0;
}
