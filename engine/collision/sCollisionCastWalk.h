#pragma once
// The candidate walk shared by the collision system's first-hit casts and
// its sliding sweeps: a sphere, capsule or axis-aligned box moved from a
// position by a motion is cast against every face under an area (the
// registered meshes' triangles, the height fields' cells, the elements of
// the scroll colliders), or only against the faces of a list a shape query
// filled, and the earliest contact is kept. Everything is in world space:
// faces of moved objects are taken where they stand now.
//
// A walk belongs to one query on one thread; it reads the collision world
// and writes only its own records.

#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/math/VxShape.h"
#include "engine/math/VxVector.h"

class VxGeomConvex;
class VxGeomAABB;
class uScrollCollisionGeometry;

namespace sCollision {

class System;
class ScrCollisionInfoAdjustPosition;
struct SbcInfoList;

// The moving shape, its points as offsets from the position: a sphere is a
// capsule whose two ends coincide; a box keeps its minimum corner in mA and
// its maximum corner in mB.
struct CastBody {
    enum Kind : u8 { KIND_SPHERE, KIND_CAPSULE, KIND_BOX };

    VxVector4 mA{0, 0, 0, 0};
    VxVector4 mB{0, 0, 0, 0};
    f32 mR = 0.0f;
    u8 mKind = KIND_SPHERE;

    bool isCapsule() const { return mKind == KIND_CAPSULE; }
    bool isBox() const { return mKind == KIND_BOX; }
    // The sphere or capsule placed at p (a box gives its diagonal, radius 0).
    VxCapsule at(const VxVector4& p) const;
    VxAABB boxAt(const VxVector4& p) const;
    // The box that holds the shape at p and at p + m.
    VxAABB sweptBox(const VxVector4& p, const VxVector4& m) const;
};

// The sphere or capsule of a shape; false for any other kind.
bool castBodyOf(const VxGeomConvex& shape, CastBody* body);

// The earliest contact found so far: its time as a fraction of the motion
// (0 for a shape that starts touching), its separation at that time
// (negative when the shape started inside), the contact normal (from the
// face towards the shape), the contact point, the face's own normal and the
// hit record of the face.
struct CastHit {
    bool mFound = false;
    bool mPrimitive = false;
    f32 mTime = kVxFloatMax;
    f32 mDistance = kVxFloatMax;
    VxVector4 mNormal{0, 0, 0, 0};
    VxVector4 mPoint{0, 0, 0, 0};
    VxVector4 mFaceNormal{0, 0, 0, 0};
    SbcInfo mFace;

    // Earlier wins; at the same time the deeper contact.
    bool better(f32 time, f32 distance) const {
        return !mFound || time < mTime || (time == mTime && distance < mDistance);
    }
    void take(bool primitive, f32 time, f32 distance, const VxVector4& n, const VxVector4& point,
              const VxVector4& faceNormal, const SbcInfo& face);
};

// The cast of the body from p by m against one world triangle (v0, v1, v2
// counter-clockwise about its front). A degenerate triangle is never hit; a
// body wholly behind the face, or moving away from its front, never meets
// it. A body that already overlaps the face answers time 0 with its
// (negative) separation; one that reaches it answers the time and
// separation 0. The result replaces best when it is better.
void castBodyTriangle(const CastBody& body, const VxVector4& p, const VxVector4& m, const VxVector4 v[3],
                      const SbcInfo& face, CastHit& best);

class CastWalk {
public:
    // list null or inList false: the whole world under the area.
    CastWalk(System& system, const CastBody& body, const SbcInfoList* list, bool inList)
        : mSys(system), mBody(body), mpList(list), mInList(inList) {}

    // Probe layer of a sweep in force: the record's surface tests run on
    // each face too.
    ScrCollisionInfoAdjustPosition* mpProbe = nullptr;

    // Casts the body from p by m against every face the area touches (or
    // the list's faces); the earliest contact into out.
    void run(const VxGeomConvex& area, const VxVector4& p, const VxVector4& m, const Param& param, CastHit& out);
    // The same over the box that holds the body at p and at p + m.
    void run(const VxVector4& p, const VxVector4& m, const Param& param, CastHit& out);

private:
    // The tree and grid callbacks of the walk.
    friend struct CastWalkCallbacks;

    void face(const SbcInfo& info);
    void walkList(const SbcInfoList* list);
    void walkHeightFields(const VxGeomAABB& shape);
    void walkScroll(const VxGeomAABB& shape);
    void scroll(const uScrollCollisionGeometry& unit);

    System& mSys;
    const CastBody& mBody;
    const SbcInfoList* mpList;
    bool mInList;
    const Param* mpParam = nullptr;
    CastHit* mpOut = nullptr;
    VxVector4 mP{0, 0, 0, 0}, mM{0, 0, 0, 0};
    s32 mSlot = 0;
    s32 mField = -1;
    VxAABB mReach{};
};

// Whether the body cast from a to b meets anything (no probe tests).
bool castWalkHits(CastWalk& walk, const VxVector4& a, const VxVector4& b, const Param& param);

}  // namespace sCollision
