/*
 * Answers support, box and sphere queries for a hull resource placed by an offset and a transform.
 * Points leave hull space through mapPoint, while getSupport takes its direction the other way
 * through the stored inverse, so the two matrices must change together. setTransform recomputes
 * the inverse, and the copying methods take both from the source. The hull is held by a counted
 * reference that changes hands in setResource. The box and sphere come from bounds stored in the
 * resource, so their cost does not grow with the vertex count.
 */
#include "engine/collision/cGeomConvexHull.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/rConvexHull.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxShapeOps.h"

VX_DTI_DEFINE(cGeomConvexHull, VxGeomConvex, 0);

cGeomConvexHull::cGeomConvexHull() : VxGeomConvex(TYPE_CONVEX_HULL) {}

// Setting null gives back the reference held on the hull.
cGeomConvexHull::~cGeomConvexHull() { setResource(nullptr); }

cGeomConvexHull& cGeomConvexHull::operator=(const cGeomConvexHull& other) {
    if (&other == this) return *this;
    mMargin = other.mMargin;
    mOffset = other.mOffset;
    mTransform = other.mTransform;
    mInverse = other.mInverse;
    setResource(other.mpHull);
    return *this;
}

void cGeomConvexHull::registerProperties(VxPropertyList* list) {
    list->addAccessorCustom<&cGeomConvexHull::getResourceProperty, &cGeomConvexHull::setResourceProperty>(
        this, "Resource", "resource");
    // Writing goes through setTransform so that a loaded transform also refreshes the inverse.
    list->addAccessor<VX_TYPE_MATRIX44, &cGeomConvexHull::getTransformProperty, &cGeomConvexHull::setTransform>(
        this, "Transform");
}

cResource* cGeomConvexHull::getResourceProperty() const { return mpHull; }

void cGeomConvexHull::setResourceProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    // A null resource or one of another class clears the current hull instead of leaving it in
    // place.
    setResource(r && r->isKindOf(&rConvexHull::DTI) ? static_cast<rConvexHull*>(r) : nullptr);
}

void cGeomConvexHull::setResource(rConvexHull* hull) {
    // The new reference is taken before the old one is dropped, so setting the hull already held
    // cannot destroy it in between.
    if (hull) hull->addRef();
    if (mpHull) mpHull->release();
    mpHull = hull;
}

void cGeomConvexHull::setTransform(const VxMatrix& m) {
    mTransform = m;
    vxInverseOrIdentity(m, &mInverse);
}

void cGeomConvexHull::transform(const cGeomConvexHull& source, const VxMatrix& m) {
    // With row vectors the source's placement applies first, then m.
    setTransform(vxMul(source.mTransform, m));
}

void cGeomConvexHull::copyFrom(const cGeomConvexHull& source) {
    mTransform = source.mTransform;
    mInverse = source.mInverse;
}

bool cGeomConvexHull::transform(const VxGeometry& source, const VxMatrix& m) {
    if (!sameClass(source)) return false;
    // The cast selects the overload for this class; without it the call would come back to this
    // method.
    transform(static_cast<const cGeomConvexHull&>(source), m);
    return true;
}

bool cGeomConvexHull::copyFrom(const VxGeometry& other) {
    if (!sameClass(other)) return false;
    copyFrom(static_cast<const cGeomConvexHull&>(other));
    return true;
}

VxVector4 cGeomConvexHull::getCenter() const {
    VxSphere s{};
    if (!getBoundingSphere(&s)) return VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
    return VxVector4{s.pos.x, s.pos.y, s.pos.z, 0.0f};
}

VxVector4 cGeomConvexHull::mapPoint(const VxVector4& p) const {
    const VxMatrix& t = mTransform;
    // The offset is added in hull space, so the transform rotates and scales it too.
    const f32 x = p.x + mOffset.x, y = p.y + mOffset.y, z = p.z + mOffset.z;
    const f32 q[4] = {x * t.m[0][0] + y * t.m[1][0] + z * t.m[2][0] + t.m[3][0],
                      x * t.m[0][1] + y * t.m[1][1] + z * t.m[2][1] + t.m[3][1],
                      x * t.m[0][2] + y * t.m[1][2] + z * t.m[2][2] + t.m[3][2],
                      x * t.m[0][3] + y * t.m[1][3] + z * t.m[2][3] + t.m[3][3]};
    // Divides by the resulting w: x 6 with w 2 gives 3. A w of 0 yields the zero vector instead of
    // a division by zero.
    const f32 s = q[3] == 0.0f ? 0.0f : 1.0f / q[3];
    return VxVector4{q[0] * s, q[1] * s, q[2] * s, 0.0f};
}

VxVector4 cGeomConvexHull::getSupport(const VxVector4& d) const {
    const rConvexHull* hull = mpHull;
    if (!hull || hull->getVertexNum() == 0) return VxVector4{0, 0, 0, 0};
    const VxMatrix& inv = mInverse;
    const f32 w = d.x * inv.m[0][3] + d.y * inv.m[1][3] + d.z * inv.m[2][3] + inv.m[3][3];
    const f32 s = w == 0.0f ? 0.0f : 1.0f / w;
    // The offset is left out because it shifts all vertices alike and cannot change which one lies
    // furthest.
    const VxVector4 e{(d.x * inv.m[0][0] + d.y * inv.m[1][0] + d.z * inv.m[2][0]) * s,
                      (d.x * inv.m[0][1] + d.y * inv.m[1][1] + d.z * inv.m[2][1]) * s,
                      (d.x * inv.m[0][2] + d.y * inv.m[1][2] + d.z * inv.m[2][2]) * s, 0.0f};
    const u32 n = hull->getVertexNum();
    u32 v = 0;
    // Takes the first neighbour that lies further along e, not the best one. On a convex hull a
    // vertex with no better neighbour is the furthest. The strict comparison stops the walk on
    // ties, and the cap of n moves ends it even if rounding made it circle.
    for (u32 moves = 0; moves < n; ++moves) {
        const VxVector4& pv = hull->getVertex(v);
        bool moved = false;
        for (u32 k = 0; k < hull->getNeighbourNum(v); ++k) {
            const u32 next = hull->getNeighbour(v, k);
            const VxVector4& pn = hull->getVertex(next);
            if (e.x * (pn.x - pv.x) + e.y * (pn.y - pv.y) + e.z * (pn.z - pv.z) > 0.0f) {
                v = next;
                moved = true;
                break;
            }
        }
        if (!moved) break;
    }
    return mapPoint(hull->getVertex(v));
}

bool cGeomConvexHull::getAABB(VxAABB* out) const {
    if (!mpHull || !out) return false;
    VxVector4 lo{kVxFloatMax, kVxFloatMax, kVxFloatMax, 0.0f};
    VxVector4 hi{-kVxFloatMax, -kVxFloatMax, -kVxFloatMax, 0.0f};
    const VxVector4& a = mpHull->mBoxMin;
    const VxVector4& b = mpHull->mBoxMax;
    for (u32 i = 0; i < 8; ++i) {
        // The bits of i pick the corner: 5 (binary 101) takes x and z from the maximum and y from
        // the minimum. Enclosing the mapped corners can give a looser box than the hull itself
        // needs.
        const VxVector4 corner{(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z, 0.0f};
        const VxVector4 p = mapPoint(corner);
        lo = VxVector4{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z), 0.0f};
        hi = VxVector4{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z), 0.0f};
    }
    out->minpos = lo;
    out->maxpos = hi;
    return true;
}

bool cGeomConvexHull::getBoundingSphere(VxSphere* out) const {
    if (!mpHull || !out) return false;
    const VxMatrix& t = mTransform;
    const f32 x = mpHull->mSphere[0] + mOffset.x, y = mpHull->mSphere[1] + mOffset.y,
              z = mpHull->mSphere[2] + mOffset.z;
    f32 longest = 0.0f;
    for (int r = 0; r < 3; ++r) {
        const f32 lenSq = t.m[r][0] * t.m[r][0] + t.m[r][1] * t.m[r][1] + t.m[r][2] * t.m[r][2] + t.m[r][3] * t.m[r][3];
        // Squares are compared so that one root at the end is enough. Scales of 1, 2 and 3 leave 9
        // here, and a stored radius of 2 becomes 6.
        longest = std::max(longest, lenSq);
    }
    out->pos = VxVector4{x * t.m[0][0] + y * t.m[1][0] + z * t.m[2][0] + t.m[3][0],
                         x * t.m[0][1] + y * t.m[1][1] + z * t.m[2][1] + t.m[3][1],
                         x * t.m[0][2] + y * t.m[1][2] + z * t.m[2][2] + t.m[3][2], 0.0f};
    out->r = mpHull->mSphere[3] * std::sqrt(longest);
    return true;
}
