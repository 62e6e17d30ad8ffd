#include "engine/world/sOccluder.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/world/uOccluder.h"

VX_DTI_DEFINE(sOccluder, cSystem, 0);

std::atomic<sOccluder*> sOccluder::sInstance{nullptr};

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
    if (!(len > 0.0f)) return false;
    n = VxVector4{n.x / len, n.y / len, n.z / len, 0.0f};
    *out = VxVector4{n.x, n.y, n.z, dot(n, p)};
    return true;
}

bool onInnerSide(const VxVector4& plane, const VxVector4& p) { return dot(plane, p) <= plane.w; }

}  // namespace

sOccluder::sOccluder() {
    sOccluder* none = nullptr;
    sInstance.compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

sOccluder::~sOccluder() {
    sOccluder* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sOccluder::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mUseOccluder", &mUseOccluder);
    list->addMember<VX_TYPE_U32>(this, "mDrawMode", &mDrawMode);
    list->addMember<VX_TYPE_F32>(this, "mDiv", &mDiv);
    list->addMember<VX_TYPE_U32>(this, "mInfoCount", &mInfoCount, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mDebug", &mDebug);
}

void sOccluder::reset() {
    VxSystemLock::Guard guard(getLock());
    mInfoCount = 0;
}

bool sOccluder::addOccluder(uOccluder* unit) {
    if (!unit) return false;
    VxSystemLock::Guard guard(getLock());
    if (mOccluderUnitNum >= kMaxUnits) return false;
    mpOccluderUnit[mOccluderUnitNum++] = unit;
    return true;
}

void sOccluder::removeOccluder(uOccluder* unit) {
    VxSystemLock::Guard guard(getLock());
    for (u32 i = 0; i < mOccluderUnitNum; ++i) {
        if (mpOccluderUnit[i] != unit) continue;
        mpOccluderUnit[i] = mpOccluderUnit[--mOccluderUnitNum];
        mpOccluderUnit[mOccluderUnitNum] = nullptr;
        return;
    }
}

u32 sOccluder::addInfo(const VxMatrix& viewProjection, const VxMatrix& inverse) {
    if (!mUseOccluder || isIdentity(viewProjection)) return 0;
    VxSystemLock::Guard guard(getLock());
    return buildInfo(viewProjection, inverse);
}

bool sOccluder::buildPlanes(const VxMatrix& viewProjection, const VxMatrix& inverse, const VxVector4 corners[4],
                            VxVector4 planes[kPlanesPerOccluder]) {
    // The view ray of each corner: from the point on the near plane under it
    // to the corner (perspective and orthographic views alike).
    VxVector4 ray[4];
    for (u32 k = 0; k < 4; ++k) {
        const VxVector4 s = project(corners[k], viewProjection);
        if (s.z < 0.0f) return false;  // nearer than the near plane
        ray[k] = sub(corners[k], project(VxVector4{s.x, s.y, 0.0f, 0.0f}, inverse));
    }
    VxVector4 n = cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]));
    const f32 j = dot(ray[0], n);
    if (j == 0.0f) return false;  // seen edge-on
    if (j > 0.0f) n = VxVector4{-n.x, -n.y, -n.z, 0.0f};
    if (!planeThrough(n, corners[0], &planes[0])) return false;
    for (u32 k = 0; k < 4; ++k) {
        VxVector4 e = sub(corners[(k + 1) & 3], corners[k]);
        if (j > 0.0f) e = VxVector4{-e.x, -e.y, -e.z, 0.0f};
        if (!planeThrough(cross(ray[k], e), corners[k], &planes[k + 1])) return false;
    }
    return true;
}

u32 sOccluder::buildInfo(const VxMatrix& viewProjection, const VxMatrix& inverse) {
    const u32 last = mInfoCount;
    if (last + 1 >= kMaxInfos) return 0;
    const u32 start = infoEnd(mInfo[last]);
    mInfoCount = last + 1;
    mInfo[last + 1] = start | start << 16;

    const VxMatrix& w = isIdentity(mTransform) ? mOriginMatrix : mTransform;
    const bool transform = !isIdentity(w);

    struct Candidate {
        VxVector4 corners[4];
        VxVector4 planes[kPlanesPerOccluder];
    };
    Candidate candidates[kMaxCandidates];
    u32 count = 0;
    for (u32 i = 0; i < mOccluderUnitNum && count < kMaxCandidates; ++i) {
        const uOccluder* unit = mpOccluderUnit[i];
        if (!(unit->getFlags() & cUnit::FLAG_DISPLAY)) continue;
        Candidate& c = candidates[count];
        for (u32 k = 0; k < 4; ++k) c.corners[k] = transform ? project(unit->mQuad[k], w) : unit->mQuad[k];
        if (buildPlanes(viewProjection, inverse, c.corners, c.planes)) ++count;
    }

    // An occluder that lies wholly inside another's volume hides nothing
    // more; the rest are kept while the plane table has room.
    u32 end = start;
    for (u32 i = 0; i < count; ++i) {
        bool covered = false;
        for (u32 j = 0; j < count && !covered; ++j) {
            if (j == i) continue;
            covered = true;
            for (u32 k = 0; k < 4 && covered; ++k)
                for (u32 p = 0; p < kPlanesPerOccluder && covered; ++p)
                    covered = onInnerSide(candidates[j].planes[p], candidates[i].corners[k]);
        }
        if (covered || end + kPlanesPerOccluder > kMaxPlanes) continue;
        std::memcpy(&mPlane[end], candidates[i].planes, sizeof candidates[i].planes);
        end += kPlanesPerOccluder;
    }
    if (end == start) {
        mInfoCount = last;
        return 0;
    }
    mInfo[last + 1] = start | end << 16;
    return last + 1;
}
