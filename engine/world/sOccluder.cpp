/*
 * Turns occluder quads into runs of planes that the renderer tests bounds against. The hooks
 * registered below lead the renderer to addInfo, which takes the system lock and runs one of two
 * builds. Either build opens an info, gathers the quads usable from the view with their planes,
 * drops or extends those that overlap, appends the rest to mPlane and closes the info under its
 * number. Infos lie back to back in mPlane, so each starts where the last one ended, and reset
 * begins again at plane 0.
 */
#include "engine/world/sOccluder.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/render/device/RenderHooks.h"
#include "engine/world/rOccluder.h"
#include "engine/world/uOccluder.h"

VX_DTI_DEFINE(sOccluder, cSystem, 0);

std::atomic<sOccluder*> sOccluder::sInstance{nullptr};

// The planes hook hands out a bare pointer with a count of occluders, so both sides must step
// through the table by the same number of planes.
static_assert(sOccluder::kPlanesPerOccluder == nRenderHooks::kOccluderPlanes);

namespace {

// The recorder builds and reads the volumes of its views through the
// renderer's hooks.
[[maybe_unused]] const bool kOccluderRenderHooks = [] {
    // This runs during static initialisation, before a system need exist, so each hook looks the
    // instance up when it is called and does nothing without one.
    nRenderHooks::Occluders& hooks = nRenderHooks::occluders();
    hooks.reset = [] {
        if (sOccluder* occluders = sOccluder::getInstance()) occluders->reset();
    };
    hooks.addInfo = [](u32 drawModeAny, const VxMatrix& viewProjection, const VxMatrix& inverse) -> u32 {
        sOccluder* occluders = sOccluder::getInstance();
        // One shared bit is enough: with mDrawMode 0x1135 a view opened with 0x4 is built, while
        // one with only 0x2 gets 0, the number that stands for no info.
        if (!occluders || !(occluders->mDrawMode & drawModeAny)) return 0;
        return occluders->addInfo(viewProjection, inverse);
    };
    hooks.planes = [](u32 info, u32* count) -> const VxVector4* {
        const sOccluder* occluders = sOccluder::getInstance();
        if (!occluders || !occluders->mUseOccluder) return nullptr;
        // The number indexes the table directly, so it must be one that addInfo returned. Number 0
        // is allowed: its entry is the empty range (0, 0), which gives null below and leaves
        // *count unwritten.
        const u32 range = occluders->mInfo[info];
        const u32 first = sOccluder::infoFirst(range), end = sOccluder::infoEnd(range);
        // A range of first 5 and end 10 passes and gives a count of 1.
        if (end <= first || end > sOccluder::kMaxPlanes) return nullptr;
        *count = (end - first) / sOccluder::kPlanesPerOccluder;
        return &occluders->mPlane[first];
    };
    return true;
}();

}  // namespace

namespace {

bool isIdentity(const VxMatrix& m) {
    const VxMatrix one = vxIdentity();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != one.m[r][c]) return false;
    return true;
}

// (p.xyz, 1) x m, divided by its w (0 when w is exactly 0).
VxVector4 project(const VxVector4& p, const VxMatrix& m) {
    f32 v[4];
    for (int c = 0; c < 4; ++c) v[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    const f32 s = v[3] != 0.0f ? 1.0f / v[3] : 0.0f;
    return VxVector4{v[0] * s, v[1] * s, v[2] * s, 0.0f};
}

VxVector4 sub(const VxVector4& a, const VxVector4& b) { return VxVector4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
VxVector4 cross(const VxVector4& a, const VxVector4& b) {
    return VxVector4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
f32 dot(const VxVector4& a, const VxVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The plane with normal n (made unit length) through p; false for a normal
// of length zero (coinciding corners), which bounds nothing.
bool planeThrough(VxVector4 n, const VxVector4& p, VxVector4* out) {
    const f32 len = std::sqrt(dot(n, n));
    // Written as a negated comparison so that a NaN length is refused as well as zero.
    if (!(len > 0.0f)) return false;
    n = VxVector4{n.x / len, n.y / len, n.z / len, 0.0f};
    *out = VxVector4{n.x, n.y, n.z, dot(n, p)};
    return true;
}

// A point exactly on the plane counts as inside.
bool onInnerSide(const VxVector4& plane, const VxVector4& p) { return dot(plane, p) <= plane.w; }

VxVector4 add(const VxVector4& a, const VxVector4& b) { return VxVector4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
VxVector4 scale(const VxVector4& a, f32 s) { return VxVector4{a.x * s, a.y * s, a.z * s, 0.0f}; }

// Where a ray from a along dir leaves the other volume: the smallest
// parameter above -0.001 over its four edge planes (1e11 when none is);
// false when dir runs parallel to one of them.
bool exitParameter(const VxVector4 planes[sOccluder::kPlanesPerOccluder], const VxVector4& a, const VxVector4& dir,
                   f32* out) {
    f32 best = 1e11f;
    // Starts at 1 because plane 0 is the quad's own plane; only the four side planes bound the
    // volume across the view.
    for (u32 p = 1; p < sOccluder::kPlanesPerOccluder; ++p) {
        const f32 den = dot(planes[p], dir);
        // One parallel side plane fails the whole search, and the caller then gives up the
        // extension.
        if (std::fabs(den) < kVxEpsilon) return false;
        const f32 t = (planes[p].w - dot(planes[p], a)) / den;
        // Crossings behind the start are skipped, with a little slack for a corner that already
        // sits on a side plane. For a start at x = 0, a dir of x = -24 and a side plane met at x =
        // -10, t is 10 / 24, about 0.417.
        if (t > -0.001f && t < best) best = t;
    }
    *out = best;
    return true;
}

// The normal of an edge plane turned with its edge from e to moved: false
// when it degenerates.
bool turnedNormal(const VxVector4& normal, const VxVector4& e, const VxVector4& moved, VxVector4* out) {
    // u lies in the old plane at right angles to the edge. The new normal is perpendicular to both
    // u and the moved edge, so the plane tilts only as far as the edge turned. If the edge keeps
    // its direction, the old normal comes back with the same sign; if it reverses, the sign flips.
    const VxVector4 u = cross(normal, e);
    const VxVector4 n = cross(moved, u);
    const f32 len = std::sqrt(dot(n, n));
    if (!(len >= kVxEpsilon)) return false;
    *out = scale(n, 1.0f / len);
    return true;
}

}  // namespace

sOccluder::sOccluder() {
    sOccluder* none = nullptr;
    // Only the first system becomes the instance. A further one leaves it alone, and the
    // destructor clears the pointer only if it still names the object being destroyed.
    sInstance.compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

sOccluder::~sOccluder() {
    if (mpOccluder) mpOccluder->release();
    mpOccluder = nullptr;
    sOccluder* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sOccluder::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mUseOccluder", &mUseOccluder);
    list->addMember<VX_TYPE_U32>(this, "mDrawMode", &mDrawMode);
    list->addAccessorCustom<&sOccluder::getOccluderProperty, &sOccluder::setOccluderProperty>(this, "mpOccluder",
                                                                                              "resource");
    list->addMember<VX_TYPE_F32>(this, "mDiv", &mDiv);
    list->addMember<VX_TYPE_U32>(this, "mInfoCount", &mInfoCount, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mDebug", &mDebug);
}

cResource* sOccluder::getOccluderProperty() const { return mpOccluder; }

void sOccluder::setOccluderProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    // A resource of another kind is ignored and the current one stays; the check also makes the
    // downcast below valid.
    if (r && !r->isKindOf(&rOccluder::DTI)) return;
    setOccluderResource(static_cast<rOccluder*>(r));
}

void sOccluder::setOccluderResource(rOccluder* resource) {
    if (resource == mpOccluder) return;
    // The reference is taken before the swap and the old one given back after it, so mpOccluder
    // always names a resource the system holds. If addRef fails, the old resource stays.
    if (resource && !resource->addRef()) return;
    rOccluder* old = nullptr;
    {
        // A build in progress keeps the resource it started with.
        VxSystemLock::Guard guard(getLock());
        old = mpOccluder;
        mpOccluder = resource;
    }
    if (old) old->release();
}

void sOccluder::setOrigin(const VxVector4& origin) {
    mOriginMatrix = vxIdentity();
    mOriginMatrix.m[3][0] = origin.x;
    mOriginMatrix.m[3][1] = origin.y;
    mOriginMatrix.m[3][2] = origin.z;
}

void sOccluder::shiftOrigin(const VxVector4&, u32) { mOriginMatrix = vxIdentity(); }

void sOccluder::reset() {
    VxSystemLock::Guard guard(getLock());
    // Clearing the count is enough: the next openInfo reads the end plane of entry 0, which is 0,
    // and overwrites the planes from there.
    mInfoCount = 0;
}

bool sOccluder::addOccluder(uOccluder* unit) {
    if (!unit) return false;
    VxSystemLock::Guard guard(getLock());
    if (mOccluderUnitNum >= kMaxUnits) return false;
    // With 30 resource quads, units 1 and 2 pass (30 and 31 are below 32) and a third is refused.
    // The check is made only here; when a larger resource is set later, gatherCandidates cuts the
    // surplus.
    if (mpOccluder && mOccluderUnitNum + mpOccluder->getQuadCount() >= kMaxCandidates) return false;
    mpOccluderUnit[mOccluderUnitNum++] = unit;
    return true;
}

void sOccluder::removeOccluder(uOccluder* unit) {
    VxSystemLock::Guard guard(getLock());
    for (u32 i = 0; i < mOccluderUnitNum; ++i) {
        if (mpOccluderUnit[i] != unit) continue;
        // Filling the gap from the end keeps the array dense but changes the order in which units
        // are offered as candidates. If the unit is itself the last, it is copied onto itself and
        // then cleared.
        mpOccluderUnit[i] = mpOccluderUnit[--mOccluderUnitNum];
        mpOccluderUnit[mOccluderUnitNum] = nullptr;
        return;
    }
}

u32 sOccluder::addInfo(const VxMatrix& viewProjection, const VxMatrix& inverse) {
    if (!mUseOccluder || isIdentity(viewProjection)) return 0;
    // Held for the whole build, because openInfo, appendPlanes and closeInfo all work on the last
    // info and the free end of mPlane; two builds at once would write over each other.
    VxSystemLock::Guard guard(getLock());
    return mFusion ? buildInfoFused(viewProjection, inverse) : buildInfo(viewProjection, inverse);
}

bool sOccluder::buildPlanes(const VxMatrix& viewProjection, const VxMatrix& inverse, const VxVector4 corners[4],
                            VxVector4 planes[kPlanesPerOccluder]) {
    // The view ray of each corner: from the point on the near plane under it
    // to the corner (perspective and orthographic views alike).
    VxVector4 ray[4];
    for (u32 k = 0; k < 4; ++k) {
        // Depth 0 is the near plane here. Taking the same x and y back at depth 0 gives the start
        // of the corner's view ray. A corner exactly on the near plane has a ray of length zero
        // and fails further down.
        const VxVector4 s = project(corners[k], viewProjection);
        if (s.z < 0.0f) return false;  // nearer than the near plane
        ray[k] = sub(corners[k], project(VxVector4{s.x, s.y, 0.0f, 0.0f}, inverse));
    }
    VxVector4 n = cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]));
    const f32 j = dot(ray[0], n);
    if (j == 0.0f) return false;  // seen edge-on
    // The normal must face the eye so that the space behind the quad is on the inner side. For a
    // quad of half size 5 at z = 10, the cross product is (0, 0, 100) and j is positive, so it is
    // flipped and becomes (0, 0, -1) with d = -10, meaning z >= 10.
    if (j > 0.0f) n = VxVector4{-n.x, -n.y, -n.z, 0.0f};
    if (!planeThrough(n, corners[0], &planes[0])) return false;
    for (u32 k = 0; k < 4; ++k) {
        VxVector4 e = sub(corners[(k + 1) & 3], corners[k]);
        // Reversing the edges together with the normal makes the side planes face outwards for
        // either winding. Plane k + 1 always belongs to the edge from corner k to corner k + 1.
        if (j > 0.0f) e = VxVector4{-e.x, -e.y, -e.z, 0.0f};
        // Neighbouring corners that coincide give no edge, and the whole quad is refused.
        if (!planeThrough(cross(ray[k], e), corners[k], &planes[k + 1])) return false;
    }
    return true;
}

u32 sOccluder::cornerMask(const VxVector4 corners[4], const VxVector4 planes[kPlanesPerOccluder]) {
    u32 mask = 0;
    for (u32 k = 0; k < 4; ++k) {
        bool inside = true;
        for (u32 p = 0; p < kPlanesPerOccluder && inside; ++p) inside = onInnerSide(planes[p], corners[k]);
        if (inside) mask |= 1u << k;
    }
    return mask;
}

void sOccluder::extendOccluder(const VxVector4 other[kPlanesPerOccluder], u32 mask, VxVector4 q[4],
                               VxVector4 planes[kPlanesPerOccluder]) {
    // Two adjacent corners inside: A and B, the edge between them.
    u32 a = 4;
    // Corners a and a + 1 are the pair, wrapping round: mask 6 is corners 1 and 2, mask 9 is
    // corners 3 and 0. Opposite corners (5 and 10) match neither switch and leave the quad as it
    // is.
    switch (mask) {
        case 3: a = 0; break;
        case 6: a = 1; break;
        case 12: a = 2; break;
        case 9: a = 3; break;
        default: break;
    }
    if (a < 4) {
        const u32 b = (a + 1) & 3;
        // Each corner is pushed away from its outside neighbour, along the line of the side edge
        // they share. Those two side edges stay on their lines, so their planes remain valid and
        // only the plane of edge A-B is rebuilt.
        const VxVector4 dA = sub(q[a], q[(a + 3) & 3]), dB = sub(q[b], q[(b + 1) & 3]);
        f32 tA = 0.0f, tB = 0.0f;
        // Every check comes before the first write, so a failure leaves corners and planes
        // matching each other.
        if (!exitParameter(other, q[a], dA, &tA) || !exitParameter(other, q[b], dB, &tB)) return;
        const VxVector4 movedA = add(q[a], scale(dA, tA)), movedB = add(q[b], scale(dB, tB));
        const VxVector4 e = sub(q[a], q[b]), moved = sub(movedA, movedB);
        if (dot(moved, e) <= 0.0f) return;  // the edge would turn round
        VxVector4 n;
        if (!turnedNormal(planes[a + 1], e, moved, &n)) return;
        q[a] = movedA;
        q[b] = movedB;
        planes[a + 1] = VxVector4{n.x, n.y, n.z, dot(n, movedA)};
        return;
    }
    // Three corners inside: c the one outside.
    u32 c = 4;
    switch (mask) {
        case 7: c = 3; break;
        case 11: c = 2; break;
        case 13: c = 1; break;
        case 14: c = 0; break;
        default: return;
    }
    const u32 next = (c + 1) & 3, opp = (c + 2) & 3, prev = (c + 3) & 3;
    // All three inside corners move away from c, the opposite one along the diagonal. The two
    // edges that meet at c keep their lines; the planes of the other two edges are rebuilt, and
    // both pass through the moved opposite corner.
    const VxVector4 dNext = sub(q[next], q[c]), dOpp = sub(q[opp], q[c]), dPrev = sub(q[prev], q[c]);
    f32 tNext = 0.0f, tOpp = 0.0f, tPrev = 0.0f;
    if (!exitParameter(other, q[next], dNext, &tNext) || !exitParameter(other, q[opp], dOpp, &tOpp) ||
        !exitParameter(other, q[prev], dPrev, &tPrev))
        return;
    const VxVector4 mNext = add(q[next], scale(dNext, tNext)), mOpp = add(q[opp], scale(dOpp, tOpp)),
                    mPrev = add(q[prev], scale(dPrev, tPrev));
    VxVector4 n1, n2;
    if (!turnedNormal(planes[next + 1], sub(q[opp], q[next]), sub(mOpp, mNext), &n1) ||
        !turnedNormal(planes[opp + 1], sub(q[prev], q[opp]), sub(mPrev, mOpp), &n2))
        return;
    q[next] = mNext;
    q[opp] = mOpp;
    q[prev] = mPrev;
    planes[next + 1] = VxVector4{n1.x, n1.y, n1.z, dot(n1, mOpp)};
    planes[opp + 1] = VxVector4{n2.x, n2.y, n2.z, dot(n2, mOpp)};
}

u32 sOccluder::gatherCandidates(const VxMatrix& viewProjection, const VxMatrix& inverse, Candidate* out) const {
    // The origin matrix counts only while mTransform is the identity; the two are never combined.
    const VxMatrix& w = isIdentity(mTransform) ? mOriginMatrix : mTransform;
    const bool transform = !isIdentity(w);
    u32 count = 0;
    auto offer = [&](const VxVector4 corners[4]) {
        // The slot is claimed only when buildPlanes succeeds; otherwise the next quad overwrites
        // it. The loops below check count before each offer, which keeps this index in range.
        Candidate& c = out[count];
        for (u32 k = 0; k < 4; ++k) c.corners[k] = transform ? project(corners[k], w) : corners[k];
        if (buildPlanes(viewProjection, inverse, c.corners, c.planes)) ++count;
    };
    // Beyond 32 candidates the later quads are left out of the view.
    for (u32 i = 0; i < mOccluderUnitNum && count < kMaxCandidates; ++i) {
        const uOccluder* unit = mpOccluderUnit[i];
        // Hidden units are skipped. The resource's quads have no such test, and their mActive is
        // not looked at.
        if (unit->getFlags() & cUnit::FLAG_DISPLAY) offer(unit->mQuad);
    }
    if (mpOccluder)
        for (u32 i = 0; i < mpOccluder->getQuadCount() && count < kMaxCandidates; ++i)
            offer(mpOccluder->getQuad(i)->mQuad);
    return count;
}

bool sOccluder::openInfo(u32* start) {
    const u32 last = mInfoCount;
    // Index 0 is kept for "no info", so the last one that can be opened is 319.
    if (last + 1 >= kMaxInfos) return false;
    *start = infoEnd(mInfo[last]);
    mInfoCount = last + 1;
    // Starts as an empty range: after an info that ends at plane 5, the new entry is 5 in both
    // halves. Both halves fit 16 bits because the table has 2048 planes.
    mInfo[last + 1] = *start | *start << 16;
    return true;
}

u32 sOccluder::closeInfo(u32 start, u32 end) {
    if (end == start) {
        // The number goes back to the next openInfo, which rewrites the entry, so a view that kept
        // nothing uses up neither an index nor planes.
        --mInfoCount;
        return 0;
    }
    mInfo[mInfoCount] = start | end << 16;
    return mInfoCount;
}

bool sOccluder::appendPlanes(const VxVector4 planes[kPlanesPerOccluder], u32* end) {
    // An occluder goes in whole or not at all: 409 of them fill 2045 planes and the last 3 stay
    // unused. Both builds ignore the refusal, so a full table only means fewer occluders for the
    // view.
    if (*end + kPlanesPerOccluder > kMaxPlanes) return false;
    std::memcpy(&mPlane[*end], planes, sizeof(VxVector4) * kPlanesPerOccluder);
    *end += kPlanesPerOccluder;
    return true;
}

u32 sOccluder::buildInfo(const VxMatrix& viewProjection, const VxMatrix& inverse) {
    u32 start = 0;
    if (!openInfo(&start)) return 0;
    Candidate candidates[kMaxCandidates];
    const u32 count = gatherCandidates(viewProjection, inverse, candidates);

    // An occluder that lies wholly inside another's volume hides nothing
    // more; the rest are kept while the plane table has room.
    u32 end = start;
    for (u32 i = 0; i < count; ++i) {
        bool covered = false;
        // A volume is convex, so four corners inside put the whole quad inside. A quad of half
        // size 2 at z = 20 is dropped behind one of half size 5 at z = 10, whose volume is 10 wide
        // to each side there.
        for (u32 j = 0; j < count && !covered; ++j)
            covered = j != i && cornerMask(candidates[i].corners, candidates[j].planes) == 15;
        if (!covered) appendPlanes(candidates[i].planes, &end);
    }
    return closeInfo(start, end);
}

u32 sOccluder::buildInfoFused(const VxMatrix& viewProjection, const VxMatrix& inverse) {
    u32 start = 0;
    if (!openInfo(&start)) return 0;
    Candidate candidates[kMaxCandidates];
    const u32 count = gatherCandidates(viewProjection, inverse, candidates);

    // Each occluder is tested against the others' volumes as they stand
    // (earlier ones possibly extended): wholly inside one it is dropped;
    // reaching into one with two or three corners it is extended across.
    u32 end = start;
    for (u32 m = 0; m < count; ++m) {
        VxVector4 q[4];
        // The corners are moved in this copy, while the planes are changed in the candidate
        // itself, so later occluders are tested against the extended volume.
        std::memcpy(q, candidates[m].corners, sizeof q);
        bool dropped = false;
        for (u32 i = 0; i < count && !dropped; ++i) {
            if (i == m) continue;
            // Taken afresh for each volume, since an earlier extension may have moved corners into
            // or out of this one.
            const u32 mask = cornerMask(q, candidates[i].planes);
            if (mask == 15)
                dropped = true;
            else
                extendOccluder(candidates[i].planes, mask, q, candidates[m].planes);
        }
        // Appended only after the last extension, because the table receives a copy of the planes
        // as they are now.
        if (!dropped) appendPlanes(candidates[m].planes, &end);
    }
    return closeInfo(start, end);
}
