// The first-hit casts of the collision system: a sphere, capsule or box
// moved in a straight line through the registered faces, the height fields
// and the scroll colliders, stopped at the first contact and set down 0.1
// off the hit surface.

#include <cmath>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionCastWalk.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

namespace castentry {

// Resting distance off the hit surface.
constexpr f32 kRestOffset = 0.1f;

bool finite3(const VxVector4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A negative or NaN radius is refused; zero is accepted, as a box body carries no radius.
bool finiteBody(const CastBody& b) { return finite3(b.mA) && finite3(b.mB) && std::isfinite(b.mR) && b.mR >= 0.0f; }

VxVector4 xyz(const VxVector4& v) { return VxVector4{v.x, v.y, v.z, 0.0f}; }

// A sphere is a capsule whose two ends coincide, so the segment code serves both. The centre is an
// offset that castConvex adds to the start point, not a world position.
CastBody sphereBody(const VxSphere& sphere) {
    CastBody b;
    b.mA = b.mB = VxVector4{sphere.mCenterX, sphere.mCenterY, sphere.mCenterZ, 0.0f};
    b.mR = sphere.r;
    b.mKind = CastBody::KIND_SPHERE;
    return b;
}

CastBody capsuleBody(const VxCapsule& capsule) {
    CastBody b;
    b.mA = xyz(capsule.p0);
    b.mB = xyz(capsule.p1);
    b.mR = capsule.r;
    b.mKind = CastBody::KIND_CAPSULE;
    return b;
}

CastBody boxBody(const VxAABB& box) {
    CastBody b;
    b.mA = xyz(vxMin3(box.minpos, box.maxpos));
    b.mB = xyz(vxMax3(box.minpos, box.maxpos));
    b.mR = 0.0f;
    b.mKind = CastBody::KIND_BOX;
    return b;
}

}  // namespace castentry

// Finds the earliest contact of the body moved from start to end. Without one it returns 0 and
// leaves end and hit as they were; with one it moves end to the resting place and returns the
// contact class bits. The body's points are offsets from start.
int System::castConvex(VxVector4& end, const VxVector4& start, const CastBody& body, const SbcInfoList* list,
                       TriangleInfo* hit, const Param& param) {
    if (!castentry::finite3(start) || !castentry::finite3(end) || !castentry::finiteBody(body)) return 0;
    const VxVector4 s = castentry::xyz(start);
    const VxVector4 motion = castentry::xyz(vxSub(end, start));
    // A list that overflowed, or none, stands for the whole world.
    const bool inList = list && !list->mOverflow;
    CastWalk walk(*this, body, list, inList);
    CastHit found;
    if (body.isCapsule() || body.isBox()) {
        walk.run(s, motion, param, found);
    } else {
        // The faces a sphere can meet lie within the capsule it sweeps.
        VxGeomCapsule area;
        const VxVector4 c = vxAdd(s, body.mA);
        area.mCapsule = VxCapsule{castentry::xyz(c), castentry::xyz(vxAdd(c, motion)), body.mR + 0.001f};
        walk.run(area, s, motion, param, found);
    }
    if (!found.mFound) return 0;
    param.callHitCallback(&found, &found.mFace);

    const VxVector4 n = found.mNormal;
    // mTime is a fraction of the motion: 0.25 of a motion 8 long gives a travel of 2.
    const f32 travel = found.mTime * vxLength3(motion);
    VxVector4 rest;
    // A swept contact backs off 0.1 along the normal from the point reached. A body that starts in
    // contact does not advance; it is pushed out by its overlap as well, so a distance of -0.3
    // moves it 0.1 + 0.3 = 0.4 along the normal.
    if (travel != 0.0f)
        rest = vxAdd(vxAdd(s, vxScale(motion, found.mTime)), vxScale(n, castentry::kRestOffset));
    else
        rest = vxAdd(s, vxScale(n, castentry::kRestOffset - found.mDistance));
    end = castentry::xyz(rest);

    const VxVector4 f = found.mFaceNormal;
    if (hit) {
        static_cast<SbcInfo&>(*hit) = found.mFace;
        hit->mHitPos = castentry::xyz(found.mPoint);
        hit->mContactNormal = castentry::xyz(n);
        hit->mHitDir = castentry::xyz(n);
        // The plane goes through the contact point: a face normal of (0, 1, 0) and a point at
        // height 5 give a w of -5.
        hit->mPlane = VxVector4{f.x, f.y, f.z, -vxDot3(f, found.mPoint)};
        hit->mHitDistance = travel;
        hit->mDepth = -found.mDistance;
    }
    // The class is judged from the face's normal, not the contact normal, which can tilt when the
    // body meets a triangle's edge or corner.
    int cls = judgeContact(0, f, found.mFace.getHitAttribute());
    if (found.mPrimitive) cls |= CONTACT_DYNAMIC;
    return cls;
}

int System::castSphere(VxVector4& end, const VxVector4& start, const VxSphere& sphere, TriangleInfo* hit,
                       const Param& param) {
    return castConvex(end, start, castentry::sphereBody(sphere), nullptr, hit, param);
}

int System::castCapsule(VxVector4& end, const VxVector4& start, const VxCapsule& capsule, TriangleInfo* hit,
                        const Param& param) {
    return castConvex(end, start, castentry::capsuleBody(capsule), nullptr, hit, param);
}

int System::castAABB(VxVector4& end, const VxVector4& start, const VxAABB& box, TriangleInfo* hit, const Param& param) {
    return castConvex(end, start, castentry::boxBody(box), nullptr, hit, param);
}

// Given a usable list, the cast meets just the faces listed there, so a face missing from it is
// passed through. A null or overflowed list makes this the same as castSphere.
int System::castSphereCached(VxVector4& end, const VxVector4& start, const VxSphere& sphere,
                             const SbcInfoList* candidates, TriangleInfo* hit, const Param& param) {
    return castConvex(end, start, castentry::sphereBody(sphere), candidates, hit, param);
}

int System::castCapsuleCached(VxVector4& end, const VxVector4& start, const VxCapsule& capsule,
                              const SbcInfoList* candidates, TriangleInfo* hit, const Param& param) {
    return castConvex(end, start, castentry::capsuleBody(capsule), candidates, hit, param);
}

// Without a system, or for a shape other than sphere, capsule and axis-aligned box, the answer is
// 0 and end stays as it was.
int castGeometry(VxVector4& end, const VxVector4& start, const VxGeometry& shape, TriangleInfo* hit,
                 const Param& param) {
    System* system = getInstance();
    if (!system) return 0;
    switch (shape.getType()) {
        case VxGeometry::TYPE_SPHERE:
            return system->castSphere(end, start, static_cast<const VxGeomSphere&>(shape).mSphere, hit, param);
        case VxGeometry::TYPE_CAPSULE:
            return system->castCapsule(end, start, static_cast<const VxGeomCapsule&>(shape).mCapsule, hit, param);
        case VxGeometry::TYPE_AABB:
            return system->castAABB(end, start, static_cast<const VxGeomAABB&>(shape).mAABB, hit, param);
        default: return 0;
    }
}

}  // namespace sCollision
