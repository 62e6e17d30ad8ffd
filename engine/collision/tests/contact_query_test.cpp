// Contact queries of every shape pair against oracles written here: signed
// distance functions in double precision evaluated over dense samples of
// the other shape's surface, and the separating axes for boxes. Both
// argument orders go through the shape dispatch and must mirror.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/VxTriangleContactQuery.h"
#include "engine/collision/tests/ShapeOracleSupport.h"

namespace contact_query_test {

using namespace shape_oracle;

template <typename G, typename R>
G geom(const R& record, R G::*member) {
    G g;
    g.*member = record;
    return g;
}

// One family's table: random pairs checked against the sampled oracle,
// both orders through the dispatch.
struct Case {
    const char* name;
    // Allocates both geometries with new, and checkFamily deletes them. The two Shapes must
    // describe the same solids as the two pointers, in the same order, because the oracle sees the
    // Shapes and the dispatch sees the geometries.
    std::function<void(Rng&, VxGeometry*&, VxGeometry*&, Shape&, Shape&)> make;
    // Also the half-width of a band around touching in which neither the hit nor the miss
    // expectations run. With 2e-2, a sampled gap of 0.01 is not judged as a hit or a miss, while
    // -0.03 must be a hit.
    double tolerance;  // sampling error allowed on the gap
    // Read only for pairs apart, where it turns on the comparison of the separation with the
    // sampled gap.
    bool closedForm;  // separation is the true gap (else a bound or a depth)
    bool mirrorsDeep = true;  // overlapping pairs mirror their normals too
    // The exact separation, overlapping pairs included, where the pair has one.
    std::function<double(const VxGeometry&, const VxGeometry&, const Shape&, const Shape&)> exact;
    // Both geometries must then be an AABB or an OBB, since obbOfGeom casts whatever is not an OBB
    // to an AABB.
    bool satBoxes = false;  // the depth of overlapping boxes is bounded by their separating axes
    // When false, the swapped call is not made, and checkFamily derives the second result from the
    // first.
    bool mirrored = true;  // the second shape has the first as a contact argument
};

// A sphere against any shape: the other shape's signed distance at the
// centre, less the radius.
double sphereSecond(const VxGeometry&, const VxGeometry& b, const Shape& sa, const Shape&) {
    // The cast is unchecked, so this may only be set on a case whose second geometry is a sphere.
    // With the centre 0.3 outside the other shape and a radius of 0.5, the result is -0.2, an
    // overlap 0.2 deep.
    const VxSphere& s = static_cast<const VxGeomSphere&>(b).mSphere;
    return sa.sdf(d3(s.pos)) - s.r;
}
// The same measure with the roles swapped: the first geometry must be the sphere, and the second
// shape supplies the distance.
double sphereFirst(const VxGeometry& a, const VxGeometry&, const Shape&, const Shape& sb) {
    const VxSphere& s = static_cast<const VxGeomSphere&>(a).mSphere;
    return sb.sdf(d3(s.pos)) - s.r;
}
// Two axis-aligned boxes: the axis and side of least penetration, or the gap.
double aabbPair(const VxGeometry& a, const VxGeometry& b, const Shape&, const Shape&) {
    const VxAABB& x = static_cast<const VxGeomAABB&>(a).mAABB;
    const VxAABB& y = static_cast<const VxGeomAABB&>(b).mAABB;
    // Two results are built side by side: best is the largest per-axis gap, used when the boxes
    // overlap, and gapSq the squared distance, used when they are apart.
    double best = -1e30, gapSq = 0;
    bool apart = false;
    for (int k = 0; k < 3; ++k) {
        // Indexing from the address of x relies on x, y and z lying next to each other as floats.
        // sp is the gap with y on the positive side of x, sm the gap with y on the negative side.
        // Both are negative where the intervals overlap.
        const double sp = (&y.minpos.x)[k] - (&x.maxpos.x)[k], sm = (&x.minpos.x)[k] - (&y.maxpos.x)[k];
        const double g = std::max(sp, sm);
        best = std::max(best, g);
        // Only axes with a real gap add to the distance, because on the others the boxes share a
        // coordinate. Boxes that just touch give 0 here and stay on the overlap side.
        if (g > 0) {
            apart = true;
            gapSq += g * g;
        }
    }
    // Per-axis gaps of 3, 4 and -1 give a distance of 5. Gaps of -0.5, -0.2 and -1 give -0.2, the
    // shallowest way out.
    return apart ? std::sqrt(gapSq) : best;
}

// Largest gap of two oriented boxes over the fifteen separating axes.
double satGap(const VxOBB& a, const VxOBB& b) {
    D3 ax[3], bx[3];
    for (int i = 0; i < 3; ++i) {
        // Rows 0 to 2 of the matrix are taken as the box's axes and row 3 as its centre. The axes
        // must have unit length, or the projections below would not be distances.
        ax[i] = {a.coord.m[i][0], a.coord.m[i][1], a.coord.m[i][2]};
        bx[i] = {b.coord.m[i][0], b.coord.m[i][1], b.coord.m[i][2]};
    }
    const D3 t =
        D3{b.coord.m[3][0], b.coord.m[3][1], b.coord.m[3][2]} - D3{a.coord.m[3][0], a.coord.m[3][1], a.coord.m[3][2]};
    const double ea[3] = {a.extent.x, a.extent.y, a.extent.z}, eb[3] = {b.extent.x, b.extent.y, b.extent.z};
    // The six face axes go in first, then up to nine edge cross products.
    std::vector<D3> axes(ax, ax + 3);
    axes.insert(axes.end(), bx, bx + 3);
    for (D3 u : ax)
        for (D3 v : bx) {
            const D3 c = cross(u, v);
            // Parallel edges give a cross product near zero, which has no usable direction and
            // would blow up when normalised. Dropping it loses nothing, as the face axes cover
            // that case. The rest are scaled to unit length so that gaps on different axes can be
            // compared.
            if (len(c) > 1e-6) axes.push_back(c * (1.0 / len(c)));
        }
    double best = -1e30;
    for (D3 l : axes) {
        double r = 0;
        // r is the sum of both boxes' half-widths projected on the axis.
        for (int i = 0; i < 3; ++i) r += ea[i] * std::fabs(dot(ax[i], l)) + eb[i] * std::fabs(dot(bx[i], l));
        // The centre distance along the axis less both half-widths. Aligned boxes with half
        // extents of 1 and centres 1.5 apart on x give 1.5 - 2 = -0.5 on x and -2 on y and z, so
        // the result is -0.5. One positive axis is enough to make the result positive.
        best = std::max(best, std::fabs(dot(t, l)) - r);
    }
    return best;
}

// Brings both box kinds to one form for satGap. Anything that is not an OBB is read as an AABB, so
// the caller must pass one of these two.
VxOBB obbOfGeom(const VxGeometry& g) {
    if (g.getType() == VxGeometry::TYPE_OBB) return static_cast<const VxGeomOBB&>(g).mOBB;
    const VxAABB& b = static_cast<const VxGeomAABB&>(g).mAABB;
    VxOBB o;
    o.coord = vxIdentity();
    o.coord.m[3][0] = (b.minpos.x + b.maxpos.x) / 2;
    o.coord.m[3][1] = (b.minpos.y + b.maxpos.y) / 2;
    o.coord.m[3][2] = (b.minpos.z + b.maxpos.z) / 2;
    // The extents are half sizes: a box from 1 to 3 on an axis gets its centre at 2 and an extent
    // of 1.
    o.extent = {(b.maxpos.x - b.minpos.x) / 2, (b.maxpos.y - b.minpos.y) / 2, (b.maxpos.z - b.minpos.z) / 2, 0};
    return o;
}

void checkFamily(const Case& c, int samples) {
    // The fixed seed restarts for each family, so a failing case number names the same pair on the
    // next run, and adding a family does not shift the others.
    Rng rng(1234);
    int hits = 0, misses = 0;
    for (int i = 0; i < samples; ++i) {
        VxGeometry* a = nullptr;
        VxGeometry* b = nullptr;
        Shape sa, sb;
        c.make(rng, a, b, sa, sb);
        const double gap = sampledGap(sa, sb);
        // The records are read after misses as well as hits, so the checks below need the queries
        // to fill in the separation, normal and point even when they return false.
        VxHitResult ra, rb;
        const bool hitAB = VxShapeDispatch::collideShape(*a, *b, &ra);
        // The swapped call must reach the same verdict with the roles exchanged: its normal leads
        // from B toward A, and its point lies on B.
        const bool hitBA = c.mirrored ? VxShapeDispatch::collideShape(*b, *a, &rb) : hitAB;
        if (!c.mirrored) {
            // With no swapped query, the first result is copied with its normal negated. The
            // mirror checks below then hold by construction, and the later branches avoid
            // rb.point, which would be a point on A.
            rb = ra;
            rb.normal = VxVector4{-ra.normal.x, -ra.normal.y, -ra.normal.z, 0.0f};
        }
        SCOPED_TRACE(testing::Message() << c.name << " case " << i << " gap " << gap);
        EXPECT_EQ(hitAB, hitBA);
        EXPECT_NEAR(ra.separation, rb.separation, 1e-5);
        if (c.exact) {
            // Within 1e-4 of the shapes' size (up to 4).
            const double e = c.exact(*a, *b, sa, sb);
            EXPECT_NEAR(ra.separation, e, 4e-4);
            // Within 1e-3 of touching, float rounding can tip the verdict either way, so the hit
            // flag is compared only beyond that.
            if (std::fabs(e) > 1e-3) {
                EXPECT_EQ(hitAB, e < 0);
            }
        }
        if (c.satBoxes && gap < -c.tolerance) {
            // A face axis is kept unless an edge axis is clearly better.
            const double sat = satGap(obbOfGeom(*a), obbOfGeom(*b));
            // Both values are negative here, so a larger one means a shallower overlap. For a
            // separating-axis result of -0.4, the reported separation must lie between -0.425 and
            // -0.199: no more than 6 percent deeper than the least depth and at least half of it,
            // with 1e-3 to spare.
            EXPECT_LE(ra.separation, sat * 0.5 + 1e-3);
            EXPECT_GE(ra.separation, sat * 1.06 - 1e-3);
        }
        // Capsules whose axes cross take the normal from the first axis's
        // perpendicular, so only pairs apart must mirror there.
        if (c.mirrorsDeep || gap > c.tolerance) {
            EXPECT_NEAR(ra.normal.x, -rb.normal.x, 1e-4);
            EXPECT_NEAR(ra.normal.y, -rb.normal.y, 1e-4);
            EXPECT_NEAR(ra.normal.z, -rb.normal.z, 1e-4);
        }
        // Surface points and normal length are checked only for pairs clearly apart.
        if (gap > c.tolerance) {
            EXPECT_FALSE(hitAB);
            ++misses;
            if (c.closedForm) {
                EXPECT_NEAR(ra.separation, gap, c.tolerance);
            }
            // Points on their own surfaces, the normal from A toward B.
            EXPECT_NEAR(sa.sdf(d3(ra.point)), 0.0, 1e-3);
            EXPECT_NEAR(len(d3(ra.normal)), 1.0, 1e-4);
            if (c.mirrored) {
                EXPECT_NEAR(sb.sdf(d3(rb.point)), 0.0, 1e-3);
                // Going from A's point to B's point must not run against the normal. The small
                // negative allowance covers rounding when the points nearly coincide.
                EXPECT_GE(dot(d3(ra.normal), d3(rb.point) - d3(ra.point)), -1e-4);
            } else {
                // The normal leads from A's point to B: B's distance falls along it.
                const D3 p = d3(ra.point), n = d3(ra.normal);
                // Walking the reported separation along the normal must end at B or inside it. The
                // check is one-sided, so it also holds for a separation that is only an upper
                // bound.
                EXPECT_LT(sb.sdf(p + n * ra.separation), 2e-2);
            }
        } else if (gap < -c.tolerance) {
            EXPECT_TRUE(hitAB);
            // A separation just above zero is tolerated, though the pair must still be reported as
            // a hit.
            EXPECT_LE(ra.separation, 1e-3);
            ++hits;
        }
        // The pair belongs to this loop. The EXPECT macros carry on after a failure, so these
        // lines are still reached; an ASSERT here would return early and leak both.
        delete a;
        delete b;
    }
    // Guards against a generator that yields almost only one outcome, which would leave half of
    // the checks idle. With 150 samples, at least 16 clear hits and 16 clear misses are needed;
    // pairs inside the tolerance band count for neither.
    EXPECT_GT(hits, samples / 10) << c.name;
    EXPECT_GT(misses, samples / 10) << c.name;
}

// Builds the oracle's shape and the engine's geometry from one record, so both describe the same
// solid. The caller owns the returned object. The helpers below follow the same pattern.
VxGeometry* newSphere(const VxSphere& s, Shape& out) {
    out = sphereShape(s);
    auto* g = new VxGeomSphere();
    g->mSphere = s;
    return g;
}
VxGeometry* newCapsule(const VxCapsule& s, Shape& out) {
    out = capsuleShape(s);
    auto* g = new VxGeomCapsule();
    g->mCapsule = s;
    return g;
}
VxGeometry* newAABB(const VxAABB& s, Shape& out) {
    out = aabbShape(s);
    auto* g = new VxGeomAABB();
    g->mAABB = s;
    return g;
}
VxGeometry* newOBB(const VxOBB& s, Shape& out) {
    out = obbShape(s);
    auto* g = new VxGeomOBB();
    g->mOBB = s;
    return g;
}
VxGeometry* newTriangle(const VxTriangle& s, Shape& out) {
    out = triangleShape(s);
    auto* g = new VxGeomTriangle();
    g->mTriangle = s;
    return g;
}

// Each entry draws its own random pair, and checkFamily runs the same checks on all of them. Where
// no exact function is given, the separation is held against the sampled gap, the box axes, or
// both, as the flags allow.
TEST(ContactQuery, PairFamiliesMatchSampledOracle) {
    // The entries are filled by position: tolerance, closedForm, mirrorsDeep, exact, satBoxes,
    // mirrored. A field inserted in the middle of Case would silently shift the flags after it.
    const Case cases[] = {
        {"sphere/sphere",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newSphere(r.sphere(), sa);
             b = newSphere(r.sphere(), sb);
         },
         2e-3, true, true, sphereSecond},
        {"capsule/sphere",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newCapsule(r.capsule(), sa);
             b = newSphere(r.sphere(), sb);
         },
         2e-2, true, true, sphereSecond},
        {"capsule/capsule",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newCapsule(r.capsule(), sa);
             b = newCapsule(r.capsule(), sb);
         },
         2e-2, true, false, nullptr},
        {"sphere/aabb",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newSphere(r.sphere(), sa);
             b = newAABB(r.aabb(), sb);
         },
         2e-2, true, true, sphereFirst},
        {"aabb/capsule",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newAABB(r.aabb(), sa);
             b = newCapsule(r.capsule(), sb);
         },
         2e-2, true, true, nullptr},
        {"obb/sphere",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newOBB(r.obb(), sa);
             b = newSphere(r.sphere(), sb);
         },
         2e-2, true, true, sphereSecond},
        {"obb/capsule",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newOBB(r.obb(), sa);
             b = newCapsule(r.capsule(), sb);
         },
         2e-2, true, true, nullptr},
        {"aabb/aabb",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newAABB(r.aabb(), sa);
             b = newAABB(r.aabb(), sb);
         },
         2e-2, true, true, aabbPair},
        {"obb/obb",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newOBB(r.obb(), sa);
             b = newOBB(r.obb(), sb);
         },
         3e-2, true, true, nullptr, true},
        {"aabb/obb",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newAABB(r.aabb(), sa);
             b = newOBB(r.obb(), sb);
         },
         3e-2, true, true, nullptr, true},
        {"triangle/sphere",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newTriangle(r.triangle(), sa);
             b = newSphere(r.sphere(), sb);
         },
         2e-2, true, true, sphereSecond},
        {"triangle/capsule",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newTriangle(r.triangle(), sa);
             b = newCapsule(r.capsule(), sb);
         },
         2e-2, true, true, nullptr},
        {"triangle/aabb",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newTriangle(r.triangle(), sa);
             b = newAABB(r.aabb(), sb);
         },
         3e-2, true, true, nullptr},
        {"triangle/obb",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             a = newTriangle(r.triangle(), sa);
             b = newOBB(r.obb(), sb);
         },
         3e-2, true, true, nullptr},
        {"cylinder/sphere",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             const VxCylinder cyl = r.cylinder();
             sa = cylinderShape(cyl);
             a = new VxGeomCylinder(cyl);
             b = newSphere(r.sphere(), sb);
         },
         2e-2, true, true, sphereSecond, false, false},
        {"cylinder/capsule",
         [](Rng& r, VxGeometry*& a, VxGeometry*& b, Shape& sa, Shape& sb) {
             const VxCylinder cyl = r.cylinder();
             sa = cylinderShape(cyl);
             a = new VxGeomCylinder(cyl);
             b = newCapsule(r.capsule(), sb);
         },
         // The cap's rim point is taken toward the segment's nearest point,
         // so the separation of a segment beside a cap is an upper bound.
         3e-2, false, true, nullptr, false, false},
    };
    for (const Case& c : cases) checkFamily(c, 150);
}

// A line-like shape for the oracle: its start, unit direction and the
// parameter range it covers.
struct Linear {
    // Points are from + dir * t. As dir has unit length, t is a distance along the shape.
    D3 from, dir;
    double lo, hi;
};

// The smallest distance of the solid to the line-like shape, by dense
// samples of the latter.
double linearGap(const Shape& solid, const Linear& l, double* at) {
    double best = std::numeric_limits<double>::max();
    // Both ends are sampled. The widest range used, 24 units, gives steps of 0.0012, and a
    // distance changes no faster than the point moves, so the sampled minimum is at most about
    // 0.0006 too large, well inside the 2e-3 allowed by the callers.
    for (int i = 0; i <= 20000; ++i) {
        const double t = l.lo + (l.hi - l.lo) * i / 20000;
        const double d = solid.sdf(l.from + l.dir * t);
        if (d < best) {
            best = d;
            *at = t;
        }
    }
    return best;
}

// The test picks the kind with i % 3, so the values must stay 0, 1 and 2, and a further kind needs
// that modulus changed too.
enum class LineKind { Segment, Ray, Line };

struct LineCase {
    const char* name;
    // Returns the oracle's shape and points the second argument at a copy of the record inside the
    // vector. That pointer lasts only as long as the vector lives and is not resized.
    std::function<Shape(Rng&, const void**, std::vector<char>&)> makeSolid;
    // The query: solid data, line-like record, solid's record, parameter.
    std::function<bool(const void*, const void*, LineKind, VxHitResult*, float*)> query;
    bool exactGap;  // apart, the separation is the true distance (else an upper bound)
};

// Runs every solid against segments, rays and lines through one untyped interface, so a single
// loop can serve all the families.
TEST(ContactQuery, LineLikeFamiliesMatchSampledOracle) {
    // Copies a record into the byte buffer at a 16-byte boundary, which plain char storage does
    // not promise. The copy is bytewise, so records must be trivially copyable.
    const auto keep = [](std::vector<char>& store, const auto& record) {
        // Aligning skips at most 15 bytes, so 16 spare ones mean std::align always finds room and
        // does not return null. A buffer starting 8 bytes past a boundary loses 8 and still has
        // the record's size plus 8 left.
        store.resize(sizeof(record) + 16);
        void* p = store.data();
        size_t space = store.size();
        p = std::align(16, sizeof(record), p, space);
        std::memcpy(p, &record, sizeof(record));
        return static_cast<const void*>(p);
    };
    const LineCase cases[] = {
        {"sphere",
         [&](Rng& r, const void** d, std::vector<char>& st) {
             const VxSphere s = r.sphere();
             *d = keep(st, s);
             return sphereShape(s);
         },
         [](const void* d, const void* l, LineKind k, VxHitResult* rec, float* t) {
             // The cast must name the type that this entry's makeSolid stored, and the kind must
             // match the record behind l, as nothing checks either at run time.
             const VxSphere& s = *static_cast<const VxSphere*>(d);
             if (k == LineKind::Segment) return collideSphereSegment(s, *static_cast<const VxLineSegment*>(l), rec, t);
             if (k == LineKind::Ray) return collideSphereRay(s, *static_cast<const VxRay*>(l), rec, t);
             return collideSphereLine(s, *static_cast<const VxLine*>(l), rec, t);
         },
         true},
        {"capsule",
         [&](Rng& r, const void** d, std::vector<char>& st) {
             const VxCapsule c = r.capsule();
             *d = keep(st, c);
             return capsuleShape(c);
         },
         [](const void* d, const void* l, LineKind k, VxHitResult* rec, float* t) {
             const VxCapsule& c = *static_cast<const VxCapsule*>(d);
             if (k == LineKind::Segment) return collideCapsuleSegment(c, *static_cast<const VxLineSegment*>(l), rec, t);
             if (k == LineKind::Ray) return collideCapsuleRay(c, *static_cast<const VxRay*>(l), rec, t);
             return collideCapsuleLine(c, *static_cast<const VxLine*>(l), rec, t);
         },
         true},
        {"aabb",
         [&](Rng& r, const void** d, std::vector<char>& st) {
             const VxAABB b = r.aabb();
             *d = keep(st, b);
             return aabbShape(b);
         },
         [](const void* d, const void* l, LineKind k, VxHitResult* rec, float* t) {
             const VxAABB& b = *static_cast<const VxAABB*>(d);
             if (k == LineKind::Segment) return collideAABBSegment(b, *static_cast<const VxLineSegment*>(l), rec, t);
             if (k == LineKind::Ray) return collideAABBRay(b, *static_cast<const VxRay*>(l), rec, t);
             return collideAABBLine(b, *static_cast<const VxLine*>(l), rec, t);
         },
         true},
        {"obb",
         [&](Rng& r, const void** d, std::vector<char>& st) {
             const VxOBB b = r.obb();
             *d = keep(st, b);
             return obbShape(b);
         },
         [](const void* d, const void* l, LineKind k, VxHitResult* rec, float* t) {
             const VxOBB& b = *static_cast<const VxOBB*>(d);
             if (k == LineKind::Segment) return collideOBBSegment(b, *static_cast<const VxLineSegment*>(l), rec, t);
             if (k == LineKind::Ray) return collideOBBRay(b, *static_cast<const VxRay*>(l), rec, t);
             return collideOBBLine(b, *static_cast<const VxLine*>(l), rec, t);
         },
         true},
        {"cylinder",
         [&](Rng& r, const void** d, std::vector<char>& st) {
             const VxCylinder c = r.cylinder();
             *d = keep(st, c);
             return cylinderShape(c);
         },
         [](const void* d, const void* l, LineKind k, VxHitResult* rec, float* t) {
             const VxCylinder& c = *static_cast<const VxCylinder*>(d);
             if (k == LineKind::Segment)
                 return collideCylinderSegment(c, *static_cast<const VxLineSegment*>(l), rec, t);
             if (k == LineKind::Ray) return collideCylinderRay(c, *static_cast<const VxRay*>(l), rec, t);
             return collideCylinderLine(c, *static_cast<const VxLine*>(l), rec, t);
         },
         false},
    };
    // One generator runs through all the families, so adding a solid or drawing one more number
    // changes the inputs of every case after it.
    Rng rng(99);
    for (const LineCase& c : cases) {
        int hits = 0, misses = 0;
        for (int i = 0; i < 300; ++i) {
            // Declared inside the loop so that the buffer behind data outlives the query and each
            // case starts with a fresh one.
            std::vector<char> store;
            const void* data = nullptr;
            const Shape solid = c.makeSolid(rng, &data, store);
            const VxVector4 from = rng.point(3.0f);
            VxVector4 dir = rng.point(1.0f);
            const float dl = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
            // A very short vector gives a poor direction, and a zero one would divide by zero.
            // Skipped rounds count as neither hit nor miss.
            if (dl < 0.1f) continue;
            dir = VxVector4{dir.x / dl, dir.y / dl, dir.z / dl, 0.0f};
            const float segLen = rng.uni(0.5f, 5.0f);
            const LineKind kind = static_cast<LineKind>(i % 3);
            const VxLineSegment seg{
                from, VxVector4{from.x + dir.x * segLen, from.y + dir.y * segLen, from.z + dir.z * segLen, 0.0f}};
            const VxRay ray{from, dir};
            const VxLine line{from, dir};
            // The pointer's real type follows kind, and the query casts it back by the same value.
            const void* l = kind == LineKind::Segment ? static_cast<const void*>(&seg)
                : kind == LineKind::Ray               ? static_cast<const void*>(&ray)
                                                      : static_cast<const void*>(&line);
            // The oracle needs finite ranges, so rays are cut at 12 and lines at 12 on either
            // side. The nearest point must lie within them for the gap to be the true one, so
            // larger solids or farther starts would need a longer range.
            const Linear lin{d3(from), d3(dir), kind == LineKind::Line ? -12.0 : 0.0,
                             kind == LineKind::Segment ? double(segLen) : 12.0};
            double at = 0;
            const double gap = linearGap(solid, lin, &at);
            VxHitResult rec;
            // Starts below the range of segments and rays, so a hit on one of these that leaves
            // the parameter unset fails the lower bound below.
            float t = -1.0f;
            const bool hit = c.query(data, l, kind, &rec, &t);
            SCOPED_TRACE(testing::Message() << c.name << " kind " << int(kind) << " case " << i << " gap " << gap);
            // Gaps within 0.02 of touching are left unjudged.
            if (gap > 0.02) {
                ++misses;
                EXPECT_FALSE(hit);
                EXPECT_NEAR(solid.sdf(d3(rec.point)), 0.0, 2e-3);
                if (c.exactGap) {
                    EXPECT_NEAR(rec.separation, gap, 2e-3);
                    // The parameter names the line-like shape's nearest point.
                    EXPECT_NEAR(solid.sdf(lin.from + lin.dir * t), gap, 2e-3);
                } else {
                    // An upper bound may exceed the sampled gap but not fall below it. For a gap
                    // of 0.5, a separation of 0.8 passes and 0.49 fails.
                    EXPECT_GE(rec.separation, gap - 2e-3);
                }
            } else if (gap < -0.02) {
                ++hits;
                EXPECT_TRUE(hit);
                // On a hit only the range of the parameter is checked, not which point inside the
                // solid it names.
                EXPECT_GE(t, lin.lo - 1e-3);
                EXPECT_LE(t, lin.hi + 1e-3);
            }
        }
        // Keeps the test from passing on inputs that hardly ever hit or hardly ever miss. The
        // count covers all three kinds together, so it does not show that each one was hit.
        EXPECT_GT(hits, 5) << c.name;
        EXPECT_GT(misses, 20) << c.name;
    }
}

}  // namespace contact_query_test
