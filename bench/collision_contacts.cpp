// Closed-form contact queries of the shape pairs against Bullet's matching
// collision algorithms (btSphereBoxCollisionAlgorithm, the capsule pair of
// btConvexConvexAlgorithm, btBoxBoxCollisionAlgorithm, and the convex pair
// algorithm that Bullet's triangle meshes run against a box) and against
// the engine's general convex test, on the same seeded pairs, about half of
// them touching (the oriented boxes also on pairs that all touch: Bullet's
// box pair reports nothing for boxes apart, where ours measures their
// closest points). Each benchmark answers every pair once per iteration; the
// table after the run gives the ratios (Bullet time / ours, convex time /
// ours: above 1 means ours is faster).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include "bench/BenchTimes.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxGeometry.h"
#include "engine/math/VxOverlap.h"
#include "engine/math/VxQuaternion.h"

namespace {

// Each vector in Pairs ends up with exactly this many entries, and the run loops index up to it
// without a bounds check. It is also the item count reported per iteration, so a benchmark that
// answers fewer or more pairs would report a wrong rate.
constexpr int kPairs = 512;

// The seed is fixed and all shapes draw from one generator, so every shape depends on the draws
// before it. Adding, removing or reordering a draw changes all later shapes. The standard fixes
// the output of mt19937 but not that of uniform_real_distribution, so another standard library may
// give other pairs.
struct Rng {
    std::mt19937 gen{20261219};
    float uni(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    // Braced initialisers are evaluated left to right, so x, y and z are drawn in that order. With
    // plain function arguments the order would be up to the compiler.
    VxVector4 point(float s) { return {uni(-s, s), uni(-s, s), uni(-s, s), 0.0f}; }
    VxSphere sphere() {
        VxSphere s;
        s.pos = point(1.5f);
        s.r = uni(0.2f, 1.0f);
        return s;
    }
    // The two ends are drawn independently, so the segment's length varies from near 0 up to about
    // 5.2, the diagonal of a cube 3 wide.
    VxCapsule capsule() { return VxCapsule{point(1.5f), point(1.5f), uni(0.2f, 0.6f)}; }
    VxAABB aabb() {
        const VxVector4 c = point(1.2f);
        // Half sizes are at least 0.2, so minpos stays below maxpos on each axis and no box is
        // flat.
        const VxVector4 h{uni(0.2f, 1.0f), uni(0.2f, 1.0f), uni(0.2f, 1.0f), 0.0f};
        return VxAABB{{c.x - h.x, c.y - h.y, c.z - h.z, 0}, {c.x + h.x, c.y + h.y, c.z + h.z, 0}};
    }
    // Four draws scaled to unit length give the rotation. They fill a cube rather than a ball, so
    // the rotations are varied but not evenly spread.
    VxOBB obb() {
        float q[4], n = 0;
        for (float& x : q) {
            x = uni(-1, 1);
            n += x * x;
        }
        // Until here n is the sum of squares. Draws of 0.3, 0, 0.4, 0 sum to 0.25, so n becomes
        // 0.5 and the quaternion has w 0.6 and y 0.8.
        n = std::sqrt(n);
        // The first draw is w, while quaternionFrame is given x, y, z, w, so the order changes
        // between these two lines.
        const float w = q[0] / n, x = q[1] / n, y = q[2] / n, z = q[3] / n;
        VxOBB o;
        o.coord = quaternionFrame({x, y, z, w}, {uni(-1.2f, 1.2f), uni(-1.2f, 1.2f), uni(-1.2f, 1.2f), 0.0f});
        // These are half sizes: the Bullet benchmarks hand them to btBoxShape, which takes half
        // extents, without dividing.
        o.extent = {uni(0.2f, 1.0f), uni(0.2f, 1.0f), uni(0.2f, 1.0f), 0.0f};
        return o;
    }
    // The corners are offsets from a shared centre, which bounds the triangle's size wherever it
    // lies: no edge spans more than 2.4 on an axis.
    VxTriangle triangle() {
        const VxVector4 c = point(1.5f);
        const auto corner = [&] {
            const VxVector4 d = point(1.2f);
            return VxVector4{c.x + d.x, c.y + d.y, c.z + d.z, 0.0f};
        };
        return VxTriangle{corner(), corner(), corner()};
    }
};

// ---- Bullet: one persistent algorithm per pair, as its dispatcher keeps them ----

btVector3 bt(const VxVector4& v) { return btVector3(v.x, v.y, v.z); }

// Translation only, for shapes that need no turning: spheres and aligned boxes.
btTransform at(const VxVector4& p) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(bt(p));
    return t;
}

// Kept behind a unique_ptr in BulletWorld, because the collision objects hold raw pointers to the
// shapes and Bullet's manifolds hold pointers to the objects. Those addresses must not move when
// the vector of pairs grows.
struct BulletPair {
    std::unique_ptr<btCollisionShape> shape[2];
    btCollisionObject object[2];
    // Lives in memory that the dispatcher hands out, so it must go back through the dispatcher and
    // never through delete.
    btCollisionAlgorithm* algorithm = nullptr;
};

// The order of members matters: the dispatcher is built from config's address, so config has to be
// constructed before it and destroyed after it.
struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDispatcherInfo info;
    std::vector<std::unique_ptr<BulletPair>> pairs;

    // Takes ownership of both shapes, which must come from new and be distinct objects. The
    // transforms are copied into the collision objects, so temporaries will do.
    void add(btCollisionShape* a, const btTransform& ta, btCollisionShape* b, const btTransform& tb) {
        auto p = std::make_unique<BulletPair>();
        p->shape[0].reset(a);
        p->shape[1].reset(b);
        const btTransform* t[2] = {&ta, &tb};
        for (int i = 0; i < 2; ++i) {
            p->object[i].setCollisionShape(p->shape[i].get());
            p->object[i].setWorldTransform(*t[i]);
        }
        // These wrappers serve only to choose the algorithm by shape type and are gone when add
        // returns; run makes its own. The -1 values say that the shape is no child part of a
        // larger one.
        const btCollisionObjectWrapper w0(nullptr, p->shape[0].get(), &p->object[0], p->object[0].getWorldTransform(),
                                          -1, -1);
        const btCollisionObjectWrapper w1(nullptr, p->shape[1].get(), &p->object[1], p->object[1].getWorldTransform(),
                                          -1, -1);
        // No manifold is passed in, so the algorithm gets its own from the dispatcher and keeps it
        // from one run to the next.
        p->algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        pairs.push_back(std::move(p));
    }
    // Returns the number of pairs with at least one contact, not the number of contact points: a
    // box pair with four points adds 1.
    int run() {
        int contacts = 0;
        for (auto& p : pairs) {
            // The wrappers live on the stack, as in Bullet's own near callback.
            const btCollisionObjectWrapper w0(nullptr, p->shape[0].get(), &p->object[0],
                                              p->object[0].getWorldTransform(), -1, -1);
            const btCollisionObjectWrapper w1(nullptr, p->shape[1].get(), &p->object[1],
                                              p->object[1].getWorldTransform(), -1, -1);
            btManifoldResult result(&w0, &w1);
            p->algorithm->processCollision(&w0, &w1, info, &result);
            if (btPersistentManifold* m = result.getPersistentManifold()) {
                contacts += m->getNumContacts() > 0;
                // Manifolds persist between calls. Without clearing, points from the last
                // iteration would be carried into the next, changing both the work measured and
                // the count.
                m->clearManifold();
            }
        }
        return contacts;
    }
    // This body runs before any member is destroyed, so the dispatcher, shapes and objects still
    // exist while the algorithms are taken down.
    ~BulletWorld() {
        for (auto& p : pairs) {
            // The algorithm was constructed in place in the dispatcher's memory, so its destructor
            // is called by hand. That gives back its manifold, and only then may the memory itself
            // be freed.
            p->algorithm->~btCollisionAlgorithm();
            dispatcher.freeCollisionAlgorithm(p->algorithm);
        }
    }
};

// Bullet's capsule lies along its local Y axis, centred on the origin. This builds the transform
// that puts the centre midway between p0 and p1 and turns Y onto the line from p0 to p1.
btTransform capsuleFrame(const VxCapsule& c) {
    const btVector3 a = bt(c.p0), b = bt(c.p1);
    btTransform t;
    t.setIdentity();
    t.setOrigin((a + b) * 0.5f);
    btVector3 axis = b - a;
    // A capsule with both ends together is a sphere and needs no rotation; normalising its axis
    // would divide by almost zero.
    if (axis.length() > 1e-6f) {
        axis.normalize();
        const btVector3 y(0, 1, 0);
        const btVector3 cr = y.cross(axis);
        // Both vectors have unit length, so s is the sine and co the cosine of the angle between
        // them. For an axis along +X the cross product is (0, 0, -1), s is 1 and co is 0: a
        // quarter turn about -Z, which takes Y to X.
        const float s = cr.length(), co = y.dot(axis);
        // The cross product gives a rotation axis only when it is long enough to divide by.
        // Otherwise the capsule is parallel to Y: pointing up it keeps the identity, pointing down
        // it gets a half turn about X.
        if (s > 1e-6f)
            t.setRotation(btQuaternion(cr / s, std::atan2(s, co)));
        else if (co < 0)
            t.setRotation(btQuaternion(btVector3(1, 0, 0), SIMD_PI));
    }
    return t;
}

// Bullet's height is the distance between the cap centres, without the caps. Ends 2 apart with
// radius 0.5 give height 2 and a capsule 3 long. The caller owns the result and passes it on to
// BulletWorld::add.
btCapsuleShape* capsuleShape(const VxCapsule& c) {
    const float h = bt(c.p1).distance(bt(c.p0));
    return new btCapsuleShape(c.r, h);
}

// The rows of coord hold the box's axes, with the position in row 3, while Bullet keeps axes in
// the columns of its basis. The indices are therefore swapped; passing the rows straight through
// would give the inverse rotation.
btTransform boxFrame(const VxOBB& o) {
    const auto& m = o.coord.m;
    btTransform t;
    t.setBasis(btMatrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]));
    t.setOrigin(btVector3(m[3][0], m[3][1], m[3][2]));
    return t;
}

VxVector4 centreOf(const VxAABB& b) {
    return {(b.minpos.x + b.maxpos.x) / 2, (b.minpos.y + b.maxpos.y) / 2, (b.minpos.z + b.maxpos.z) / 2, 0};
}
// The shape holds half sizes only, so the position has to come from centreOf. From -1 to 3 on an
// axis gives a half size of 2 here and a centre of 1 there.
btBoxShape* boxShape(const VxAABB& b) {
    return new btBoxShape(
        btVector3((b.maxpos.x - b.minpos.x) / 2, (b.maxpos.y - b.minpos.y) / 2, (b.maxpos.z - b.minpos.z) / 2));
}

// ---- the seeded pairs, in all three forms ----

struct Pairs {
    std::vector<VxSphere> spheres;
    // boxesA is used twice, against the spheres and against boxesB. In each benchmark, entry i of
    // one list meets entry i of the other.
    std::vector<VxAABB> boxesA, boxesB;
    std::vector<VxCapsule> capsA, capsB;
    std::vector<VxOBB> obbA, obbB;
    std::vector<VxOBB> touchA, touchB;  // oriented pairs that overlap
    std::vector<VxTriangle> tris;
    std::vector<VxAABB> triBoxes;

    Pairs() {
        Rng r;
        for (int i = 0; i < kPairs; ++i) {
            spheres.push_back(r.sphere());
            boxesA.push_back(r.aabb());
            boxesB.push_back(r.aabb());
            capsA.push_back(r.capsule());
            capsB.push_back(r.capsule());
            obbA.push_back(r.obb());
            obbB.push_back(r.obb());
            tris.push_back(r.triangle());
            triBoxes.push_back(r.aabb());
        }
        // Draws pairs until enough of them overlap and drops the rest. It comes after the loop
        // above, so the number of rejected pairs has no effect on the shapes drawn there.
        while (touchA.size() < static_cast<size_t>(kPairs)) {
            const VxOBB a = r.obb(), b = r.obb();
            if (!testOBBOBB(a, b)) continue;
            touchA.push_back(a);
            touchB.push_back(b);
        }
    }
};

// Built on the first call and shared by all benchmarks, so every side answers the same shapes. The
// callers fetch it before their timed loops, which keeps the building out of the measurements.
const Pairs& pairs() {
    static const Pairs p;
    return p;
}

// The fill callback must add kPairs pairs, since the item count assumes it. The world, its shapes
// and its algorithms are made before the timed loop, so only BulletWorld::run is measured.
template <typename Fill>
void runBullet(benchmark::State& state, Fill fill) {
    BulletWorld world;
    fill(world);
    for (auto _ : state) benchmark::DoNotOptimize(world.run());
    state.SetItemsProcessed(state.iterations() * kPairs);
}

// The general convex path over shape objects.
template <typename A, typename B>
void runConvex(benchmark::State& state, const std::vector<A>& a, const std::vector<B>& b) {
    const VxCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < kPairs; ++i) {
            // Both results are requested, as in the closed-form benchmarks, so that the convex
            // test also has to deliver its contacts and not just a yes or no.
            VxHitResult ra, rb;
            hits += gjk.intersect(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)], &ra, &rb);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}

// Wraps plain records in the geometry objects that the convex test takes, writing each through a
// pointer to member. Used as an argument of runConvex, it finishes before timing starts, and the
// returned vector lives until that call ends.
template <typename G, typename R>
std::vector<G> shapes(const std::vector<R>& records, R G::*member) {
    std::vector<G> out(records.size());
    for (size_t i = 0; i < records.size(); ++i) out[i].*member = records[i];
    return out;
}

// Body is pasted into the inner loop and may use p, i, ra and rb; its value is added to hits.
// Marking ra as used stops the optimiser from dropping the contact computation. The final
// BENCHMARK has no semicolon, so each use supplies it.
#define VX_OURS(Name, Body)                                                                                            \
    void Name(benchmark::State& state) {                                                                               \
        const Pairs& p = pairs();                                                                                      \
        for (auto _ : state) {                                                                                         \
            int hits = 0;                                                                                              \
            for (size_t i = 0; i < kPairs; ++i) {                                                                      \
                VxHitResult ra, rb;                                                                                    \
                hits += Body;                                                                                          \
                benchmark::DoNotOptimize(ra);                                                                          \
            }                                                                                                          \
            benchmark::DoNotOptimize(hits);                                                                            \
        }                                                                                                              \
        state.SetItemsProcessed(state.iterations() * kPairs);                                                          \
    }                                                                                                                  \
    BENCHMARK(Name)

// The suffix matters: main finds the times by name, joining a pair name such as SphereBox with
// Ours, Bullet and Convex.
VX_OURS(SphereBoxOurs, collideSphereAABB(p.spheres[i], p.boxesA[i], &ra, &rb));
VX_OURS(CapsuleCapsuleOurs, collideCapsuleCapsule(p.capsA[i], p.capsB[i], &ra, &rb));
VX_OURS(AlignedBoxOurs, collideAABBAABB(p.boxesA[i], p.boxesB[i], &ra, &rb, true, true));
VX_OURS(OrientedBoxOurs, collideOBBOBB(p.obbA[i], p.obbB[i], &ra, &rb));
// Same function as the line above, on the lists where each pair passed testOBBOBB.
VX_OURS(OrientedTouchingOurs, collideOBBOBB(p.touchA[i], p.touchB[i], &ra, &rb));
VX_OURS(TriangleBoxOurs, collideTriangleAABB(p.tris[i], p.triBoxes[i], &ra, &rb));

void SphereBoxBullet(benchmark::State& state) {
    runBullet(state, [](BulletWorld& w) {
        const Pairs& p = pairs();
        for (int i = 0; i < kPairs; ++i) {
            const VxSphere& s = p.spheres[static_cast<size_t>(i)];
            const VxAABB& b = p.boxesA[static_cast<size_t>(i)];
            w.add(new btSphereShape(s.r), at(s.pos), boxShape(b), at(centreOf(b)));
        }
    });
}
BENCHMARK(SphereBoxBullet);

void CapsuleCapsuleBullet(benchmark::State& state) {
    runBullet(state, [](BulletWorld& w) {
        const Pairs& p = pairs();
        for (size_t i = 0; i < kPairs; ++i)
            w.add(capsuleShape(p.capsA[i]), capsuleFrame(p.capsA[i]), capsuleShape(p.capsB[i]),
                  capsuleFrame(p.capsB[i]));
    });
}
BENCHMARK(CapsuleCapsuleBullet);

// Bullet handles these with its oriented box algorithm, here given identity rotations, while our
// side uses a function for aligned boxes.
void AlignedBoxBullet(benchmark::State& state) {
    runBullet(state, [](BulletWorld& w) {
        const Pairs& p = pairs();
        for (size_t i = 0; i < kPairs; ++i)
            w.add(boxShape(p.boxesA[i]), at(centreOf(p.boxesA[i])), boxShape(p.boxesB[i]), at(centreOf(p.boxesB[i])));
    });
}
BENCHMARK(AlignedBoxBullet);

void OrientedBoxBullet(benchmark::State& state) {
    runBullet(state, [](BulletWorld& w) {
        const Pairs& p = pairs();
        for (size_t i = 0; i < kPairs; ++i) {
            const VxOBB& a = p.obbA[i];
            const VxOBB& b = p.obbB[i];
            w.add(new btBoxShape(btVector3(a.extent.x, a.extent.y, a.extent.z)), boxFrame(a),
                  new btBoxShape(btVector3(b.extent.x, b.extent.y, b.extent.z)), boxFrame(b));
        }
    });
}
BENCHMARK(OrientedBoxBullet);

void OrientedTouchingBullet(benchmark::State& state) {
    runBullet(state, [](BulletWorld& w) {
        const Pairs& p = pairs();
        for (size_t i = 0; i < kPairs; ++i) {
            const VxOBB& a = p.touchA[i];
            const VxOBB& b = p.touchB[i];
            w.add(new btBoxShape(btVector3(a.extent.x, a.extent.y, a.extent.z)), boxFrame(a),
                  new btBoxShape(btVector3(b.extent.x, b.extent.y, b.extent.z)), boxFrame(b));
        }
    });
}
BENCHMARK(OrientedTouchingBullet);

void TriangleBoxBullet(benchmark::State& state) {
    runBullet(state, [](BulletWorld& w) {
        const Pairs& p = pairs();
        for (size_t i = 0; i < kPairs; ++i) {
            const VxTriangle& t = p.tris[i];
            btTransform id;
            id.setIdentity();
            // The corners are already in world coordinates, so the triangle's transform is the
            // identity; only the box is moved into place.
            w.add(new btTriangleShape(bt(t.p0), bt(t.p1), bt(t.p2)), id, boxShape(p.triBoxes[i]),
                  at(centreOf(p.triBoxes[i])));
        }
    });
}
BENCHMARK(TriangleBoxBullet);

void SphereBoxConvex(benchmark::State& state) {
    const Pairs& p = pairs();
    runConvex(state, shapes(p.spheres, &VxGeomSphere::mSphere), shapes(p.boxesA, &VxGeomAABB::mAABB));
}
BENCHMARK(SphereBoxConvex);

void CapsuleCapsuleConvex(benchmark::State& state) {
    const Pairs& p = pairs();
    runConvex(state, shapes(p.capsA, &VxGeomCapsule::mCapsule), shapes(p.capsB, &VxGeomCapsule::mCapsule));
}
BENCHMARK(CapsuleCapsuleConvex);

void AlignedBoxConvex(benchmark::State& state) {
    const Pairs& p = pairs();
    runConvex(state, shapes(p.boxesA, &VxGeomAABB::mAABB), shapes(p.boxesB, &VxGeomAABB::mAABB));
}
BENCHMARK(AlignedBoxConvex);

void OrientedBoxConvex(benchmark::State& state) {
    const Pairs& p = pairs();
    runConvex(state, shapes(p.obbA, &VxGeomOBB::mOBB), shapes(p.obbB, &VxGeomOBB::mOBB));
}
BENCHMARK(OrientedBoxConvex);

void OrientedTouchingConvex(benchmark::State& state) {
    const Pairs& p = pairs();
    runConvex(state, shapes(p.touchA, &VxGeomOBB::mOBB), shapes(p.touchB, &VxGeomOBB::mOBB));
}
BENCHMARK(OrientedTouchingConvex);

void TriangleBoxConvex(benchmark::State& state) {
    const Pairs& p = pairs();
    runConvex(state, shapes(p.tris, &VxGeomTriangle::mTriangle), shapes(p.triBoxes, &VxGeomAABB::mAABB));
}
BENCHMARK(TriangleBoxConvex);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // A mistyped option ends the program here with status 1, before any benchmark has run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchtimes::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each name needs three registered benchmarks, with the suffixes Ours, Bullet and Convex. A
    // new pair type appears in the table only once it is added here.
    const char* names[] = {"SphereBox",   "CapsuleCapsule",   "AlignedBox",
                           "OrientedBox", "OrientedTouching", "TriangleBox"};
    std::printf("\n%-16s %18s %18s\n", "pair", "Bullet / ours", "convex / ours");
    for (const char* n : names) {
        const std::string base(n);
        const double ours = reporter.seconds((base + "Ours").c_str());
        const double bullet = reporter.seconds((base + "Bullet").c_str());
        const double convex = reporter.seconds((base + "Convex").c_str());
        // Our time is the divisor of both ratios, so a row without a positive time is left out.
        // With 2 ms for ours and 5 ms for Bullet the first ratio reads 2.50.
        if (ours > 0) std::printf("%-16s %18.2f %18.2f\n", n, bullet / ours, convex / ours);
    }
    benchmark::Shutdown();
    return 0;
}
