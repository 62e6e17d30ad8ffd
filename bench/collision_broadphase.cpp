// The collision system's broad phase against Bullet's btDbvtBroadphase with
// 10,000 objects that all move every frame (fixed seed, 1,000-unit world,
// objects 1 to 3 units wide, each frame a step of up to 0.5 units on each
// axis):
//   frame_moves    one frame of moves: the system queues a move request per
//                  object (as units do from their jobs) and its update
//                  applies them to the group trees; Bullet sets each proxy's
//                  box (setAabb)
//   frame_pairs    Bullet's setAabb followed by calculateOverlappingPairs,
//                  which the broad phase there needs before pairs can be
//                  asked for; the system has no pair pass, so it is the same
//                  frame as frame_moves
//   query_box      1,000 box queries 20 units wide over the moved objects:
//                  the moving objects' tree of the system against
//                  btDbvtBroadphase::aabbTest
// The table at the end gives Bullet's time over the system's (above 1: the
// system is faster) and the hits per query of each.
//
// The "DEBUG library" warning concerns Debian's build of the benchmark
// library itself, not this program.

#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionWriter.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxRandom.h"

namespace {

constexpr u32 kObjects = 10000;
constexpr u32 kQueries = 1000;
constexpr float kWorld = 1000.0f;

float range(VxRandom& r, float lo, float hi) { return lo + (hi - lo) * r.getFloat(); }

struct Scene {
    std::vector<VxVector4> mPos;  // per object, its place each frame
    std::vector<VxVector4> mSize;  // its box's extent
    std::vector<std::vector<VxVector4>> mFrames;
    std::vector<VxAABB> mQueries;
};

const Scene& scene() {
    static Scene s = [] {
        Scene sc;
        VxRandom r(12345);
        for (u32 i = 0; i < kObjects; ++i) {
            sc.mPos.push_back({range(r, 0, kWorld), range(r, 0, 50), range(r, 0, kWorld), 0});
            const float w = range(r, 1, 3);
            sc.mSize.push_back({w, w, w, 0});
        }
        for (int f = 0; f < 8; ++f) {
            std::vector<VxVector4> frame;
            const std::vector<VxVector4>& from = f == 0 ? sc.mPos : sc.mFrames.back();
            for (const VxVector4& p : from)
                frame.push_back(
                    {p.x + range(r, -0.5f, 0.5f), p.y + range(r, -0.5f, 0.5f), p.z + range(r, -0.5f, 0.5f), 0});
            sc.mFrames.push_back(frame);
        }
        for (u32 q = 0; q < kQueries; ++q) {
            const VxVector4 at{range(r, 0, kWorld), range(r, 0, 50), range(r, 0, kWorld), 0};
            sc.mQueries.push_back({at, {at.x + 20, at.y + 20, at.z + 20, 0}});
        }
        return sc;
    }();
    return s;
}

// One unit box at the origin: every object is this mesh moved to its place.
rCollision* unitMesh() {
    rCollisionWriter::Part p;
    p.mVertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1, 0}, {0, 1, 1, 0}};
    p.mTriangles = {{{0, 1, 2}, 1}, {{0, 2, 3}, 1}};
    std::vector<u8> bytes = rCollisionWriter::write({p});
    auto* mesh = new rCollision();
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    if (!mesh->load(&stream)) {
        mesh->release();
        return nullptr;
    }
    return mesh;
}

VxMatrix placed(const VxVector4& pos, const VxVector4& size) {
    VxMatrix m = sCollision::collisionPoseMatrix(pos, {0, 0, 0, 1});
    m.m[0][0] = size.x;
    m.m[1][1] = size.y;
    m.m[2][2] = size.z;
    return m;
}

struct System {
    std::unique_ptr<sCollision::System> mpSys;
    rCollision* mpMesh = nullptr;
    std::vector<s32> mIndex;
    System() {
        sCollision::cSystemInitializeParam param;
        param.mMoveAllQueueReserve = kObjects;
        mpSys = std::make_unique<sCollision::System>(&param);
        mpMesh = unitMesh();
        const Scene& s = scene();
        for (u32 i = 0; i < kObjects; ++i) {
            mIndex.push_back(mpSys->registerSbc(mpMesh, -1, 0, true, 0));
            mpSys->reserveMoveSbc(mIndex.back(), placed(s.mPos[i], s.mSize[i]), 0);
        }
        mpSys->applyReservedRequests();
    }
    ~System() {
        mpSys->reset();
        mpSys.reset();
        if (mpMesh) mpMesh->release();
    }
    void frame(const std::vector<VxVector4>& pos) {
        const Scene& s = scene();
        for (u32 i = 0; i < kObjects; ++i) mpSys->reserveMoveSbc(mIndex[i], placed(pos[i], s.mSize[i]), 0);
        mpSys->applyReservedRequests();
    }
    u64 query(const VxAABB& box) const {
        VxGeomAABB shape;
        shape.mAABB = box;
        u64 hits = 0;
        mpSys->getBroadPhase().getTree(1, 0).collisionTreeQuery(
            &shape, &hits,
            [](void* c, const VxGeometry*, void*, void*) {
                ++*static_cast<u64*>(c);
                return 0;
            },
            nullptr, false, 0);
        return hits;
    }
};

struct Bullet {
    btDbvtBroadphase mBroadphase;
    std::vector<btBroadphaseProxy*> mProxies;
    Bullet() {
        const Scene& s = scene();
        for (u32 i = 0; i < kObjects; ++i) {
            const VxVector4 &p = s.mPos[i], &e = s.mSize[i];
            mProxies.push_back(mBroadphase.createProxy(
                btVector3(p.x, p.y, p.z), btVector3(p.x + e.x, p.y + e.y, p.z + e.z), 0, nullptr, 1, -1, nullptr));
        }
    }
    ~Bullet() {
        for (btBroadphaseProxy* p : mProxies) mBroadphase.destroyProxy(p, nullptr);
    }
    void frame(const std::vector<VxVector4>& pos, bool pairs) {
        const Scene& s = scene();
        for (u32 i = 0; i < kObjects; ++i) {
            const VxVector4 &p = pos[i], &e = s.mSize[i];
            mBroadphase.setAabb(mProxies[i], btVector3(p.x, p.y, p.z), btVector3(p.x + e.x, p.y + e.y, p.z + e.z),
                                nullptr);
        }
        if (pairs) mBroadphase.calculateOverlappingPairs(nullptr);
    }
    struct Count : btBroadphaseAabbCallback {
        u64 mHits = 0;
        bool process(const btBroadphaseProxy*) override {
            ++mHits;
            return true;
        }
    };
    u64 query(const VxAABB& box) {
        Count c;
        mBroadphase.aabbTest(btVector3(box.minpos.x, box.minpos.y, box.minpos.z),
                             btVector3(box.maxpos.x, box.maxpos.y, box.maxpos.z), c);
        return c.mHits;
    }
};

std::map<std::string, double>& times() {
    static std::map<std::string, double> t;
    return t;
}
std::map<std::string, double>& hits() {
    static std::map<std::string, double> h;
    return h;
}

template <class F>
void timed(benchmark::State& state, const std::string& key, F&& run) {
    double total = 0;
    u64 n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++n;
    }
    if (n) times()[key] = total / static_cast<double>(n);
}

void systemMoves(benchmark::State& state) {
    System sys;
    u32 f = 0;
    timed(state, "system frame_moves", [&] { sys.frame(scene().mFrames[f++ % scene().mFrames.size()]); });
}
void bulletMoves(benchmark::State& state) {
    Bullet b;
    u32 f = 0;
    timed(state, "bullet frame_moves", [&] { b.frame(scene().mFrames[f++ % scene().mFrames.size()], false); });
}
void bulletPairs(benchmark::State& state) {
    Bullet b;
    u32 f = 0;
    timed(state, "bullet frame_pairs", [&] { b.frame(scene().mFrames[f++ % scene().mFrames.size()], true); });
}
void systemQueries(benchmark::State& state) {
    System sys;
    sys.frame(scene().mFrames[0]);
    u64 total = 0;
    timed(state, "system query_box", [&] {
        u64 h = 0;
        for (const VxAABB& q : scene().mQueries) h += sys.query(q);
        benchmark::DoNotOptimize(h);
        total = h;
    });
    hits()["system"] = static_cast<double>(total) / kQueries;
}
void bulletQueries(benchmark::State& state) {
    Bullet b;
    b.frame(scene().mFrames[0], true);
    u64 total = 0;
    timed(state, "bullet query_box", [&] {
        u64 h = 0;
        for (const VxAABB& q : scene().mQueries) h += b.query(q);
        benchmark::DoNotOptimize(h);
        total = h;
    });
    hits()["bullet"] = static_cast<double>(total) / kQueries;
}

BENCHMARK(systemMoves)->Name("system/frame_moves")->Unit(benchmark::kMicrosecond);
BENCHMARK(bulletMoves)->Name("bullet/frame_moves")->Unit(benchmark::kMicrosecond);
BENCHMARK(bulletPairs)->Name("bullet/frame_pairs")->Unit(benchmark::kMicrosecond);
BENCHMARK(systemQueries)->Name("system/query_box")->Unit(benchmark::kMicrosecond);
BENCHMARK(bulletQueries)->Name("bullet/query_box")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = times();
    auto ratio = [&](const char* reference, const char* ours) {
        if (!t.count(reference) || !t.count(ours)) return;
        std::printf("%-20s over %-20s %.2f\n", reference, ours, t[reference] / t[ours]);
    };
    std::printf("\nBullet's time over the system's (above 1: the system is faster)\n");
    ratio("bullet frame_moves", "system frame_moves");
    ratio("bullet frame_pairs", "system frame_moves");
    ratio("bullet query_box", "system query_box");
    if (hits().count("system") && hits().count("bullet"))
        std::printf("hits per query: system %.1f, bullet %.1f\n", hits()["system"], hits()["bullet"]);
    return 0;
}
