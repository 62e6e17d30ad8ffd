// The soft body's collision gathering: the collider shapes its node touched
// this frame and the world triangles around its target, written in the
// base frame into the small shape textures the collision pass reads.
#include <algorithm>
#include <cstring>

#include "engine/animation/uSimSoftBody.h"
#include "engine/collision/sCollisionAreaPoly.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/render/device/Texture.h"

namespace {

constexpr u32 kCollisionMapWrite = 3;

// One world triangle a query found, with the normal of its face as the face
// stands after its object's move.
struct WorldTriangle {
    VxVector4 v[3];
    VxVector4 normal;
};

// Texel n takes floats 4n to 4n + 3 of the area, with no range check. The areas hold 64 texels,
// and the callers stay below that: the widest record takes 3 texels, so 8 shapes fill 24.
void writeTexel(f32* area, u32 texel, f32 a, f32 b, f32 c, f32 d) {
    f32* t = area + texel * 4;
    t[0] = a;
    t[1] = b;
    t[2] = c;
    t[3] = d;
}

// Copies all 1024 bytes whatever the shape count, so the area must be a full kShapeTexels long. A
// null texture is passed over, and a map that gives no data skips only the copy.
void upload(nDraw::Texture* texture, const f32* area) {
    if (!texture) return;
    const nDraw::Texture::Mapped m = texture->map(0, kCollisionMapWrite, nullptr);
    if (m.data) std::memcpy(m.data, area, uSimSoftBody::kShapeBytes);
    texture->unmap(0);
}

// The first vector of a shape's record: its point and fourth float.
VxVector4 shapeFirstVector(const VxGeometry* shape) {
    // The fourth float of the vector returned here serves as the sphere's radius in
    // gatherCollision. Types without a case give a zero vector, which ends up as a sphere of
    // radius 0 at the world origin.
    switch (shape->getType()) {
        case VxGeometry::TYPE_SPHERE: return static_cast<const VxGeomSphere*>(shape)->mSphere.pos;
        case VxGeometry::TYPE_LINE_SEGMENT: return static_cast<const VxGeomLineSegment*>(shape)->mLineSegment.p0;
        case VxGeometry::TYPE_RAY: return static_cast<const VxGeomRay*>(shape)->mRay.from;
        case VxGeometry::TYPE_TRIANGLE: return static_cast<const VxGeomTriangle*>(shape)->mTriangle.p0;
        case VxGeometry::TYPE_RAY_Y: return static_cast<const VxGeomRayY*>(shape)->mRayY.from;
        default: return {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

// The faces of the registered collision objects that the sphere touches,
// at most `max` (up to kWorldTriangles), in the collision system's order:
// the collision system's gathering around a shape, its records' triangles
// in the world with the plane of their face. The parts of dynamic units it
// also names carry no triangle and are passed over.
u32 collectWorldTriangles(const VxGeomSphere& sphere, WorldTriangle* out, u32 max) {
    sCollision::System* system = sCollision::getInstance();
    if (!system) return 0;
    sCollision::SoftBodyPolygon found[uSimSoftBody::kWorldTriangles];
    // The local array has kWorldTriangles entries, so a larger limit is cut to that. The caller's
    // array needs room for the limit that remains.
    if (max > uSimSoftBody::kWorldTriangles) max = uSimSoftBody::kWorldTriangles;
    const s32 count =
        sCollision::gatherAreaPolygons(system, sphere, found, max, sCollision::Param(sCollision::DefaultParam));
    u32 n = 0;
    // n moves on only for records that are kept, so the output has no gaps and the result can be
    // smaller than count. A count of 0 or less gives 0.
    for (s32 i = 0; i < count; ++i) {
        const sCollision::SoftBodyPolygon& p = found[i];
        if (!p.mHit.mPartRecord && !p.mHit.getColliderNode()) continue;  // a unit's part
        WorldTriangle& w = out[n++];
        for (u32 v = 0; v < 3; ++v) w.v[v] = p.mVertex[v];
        p.mHit.getHitPlane(&w.normal);
    }
    return n;
}

}  // namespace

// Rewrites the shape lists for one frame. Each list's count is cleared first and its texture is
// uploaded only if something was added, so the count, not the texture's contents, tells which
// records are current. A target must be set: its joint matrix is read at once and its model when
// mScrCollision is on.
void uSimSoftBody::gatherCollision() {
    const VxMatrix b = *getTargetJointMatrix(getTargetJointIndex(BaseJointNo));
    // Takes world space into the frame of the base joint. All shape positions and directions below
    // go through it; radii and half extents are written as they are.
    const VxMatrix w = inverse(b);
    auto point = [&w](const VxVector4& p) { return transformPointProjective(p, w); };
    auto direction = [&w](const VxVector4& d) { return vxTransformVector(d, w); };
    // Picks one of the two textures of each list. The parity is only read here, so all lists of
    // one call go to the same side.
    const u32 parity = mCollisionParity & 1;

    mColShape[LIST_SPHERE].mNum = 0;
    mColShape[LIST_BOX].mNum = 0;
    mColShape[LIST_RESERVED].mNum = 0;
    mColShape[LIST_CAPSULE].mNum = 0;

    if (mColliderCollision) {
        // Zeroed because upload sends the whole area: texels past the last record then reach the
        // texture as zeros.
        alignas(16) f32 spheres[kShapeTexels * 4] = {};
        alignas(16) f32 boxes[kShapeTexels * 4] = {};
        alignas(16) f32 capsules[kShapeTexels * 4] = {};
        u32& sphereNum = mColShape[LIST_SPHERE].mNum;
        u32& boxNum = mColShape[LIST_BOX].mNum;
        u32& capsuleNum = mColShape[LIST_CAPSULE].mNum;
        // Keeps the loop inside mColliderHits even if the counter stands higher than the array's
        // size.
        const u32 hits = std::min(mColliderHitNum, kMaxColliderHits);
        for (u32 i = 0; i < hits; ++i) {
            const VxGeometry* shape = mColliderHits[i];
            if (!shape) continue;
            switch (shape->getType()) {
                case VxGeometry::TYPE_CAPSULE: {
                    // This break leaves the switch, not the loop: a full list drops further shapes
                    // of its own kind while the other lists can still fill.
                    if (capsuleNum >= kMaxShapes) break;
                    const VxCapsule& c = static_cast<const VxGeomCapsule*>(shape)->mCapsule;
                    const VxVector4 p0 = point(c.p0), p1 = point(c.p1);
                    const VxVector4 v = vxSub(p1, p0);
                    const f32 length = vxLength3(v);
                    // Below kVxEpsilon the difference is kept unscaled, which avoids a division by
                    // zero when both ends coincide.
                    const VxVector4 dir = length >= kVxEpsilon ? vxScale(v, 1.0f / length) : v;
                    // Two texels per capsule: start and length, then direction and radius. Ends
                    // (0, 0, 0) and (0, 10, 0) in the base frame with radius 2 give (0, 0, 0, 10)
                    // and (0, 1, 0, 2).
                    writeTexel(capsules, capsuleNum * 2, p0.x, p0.y, p0.z, length);
                    writeTexel(capsules, capsuleNum * 2 + 1, dir.x, dir.y, dir.z, c.r);
                    ++capsuleNum;
                    break;
                }
                case VxGeometry::TYPE_AABB: {
                    if (boxNum >= kMaxShapes) break;
                    const VxAABB& a = static_cast<const VxGeomAABB*>(shape)->mAABB;
                    const VxVector4 centre = vxScale(vxAdd(a.minpos, a.maxpos), 0.5f);
                    const VxVector4 half = vxSub(a.maxpos, centre);
                    const VxVector4 c = point(centre);
                    const f32 halves[3] = {half.x, half.y, half.z};
                    for (u32 k = 0; k < 3; ++k) {
                        // Row k of the matrix is where world axis k lands in the base frame, so
                        // the box, aligned to the world axes, becomes an oriented one there.
                        const VxVector4 axis = {w.m[k][0], w.m[k][1], w.m[k][2], 0.0f};
                        // One texel per box axis: packed direction, plane offset, half extent. The
                        // dot product of a point with the axis, plus the offset, is its signed
                        // distance from the centre along that axis. With axis (1, 0, 0), centre x
                        // = 5 and half extent 2 the offset is -5, and a point at x = 6 gives 1,
                        // within 2.
                        writeTexel(boxes, boxNum * 3 + k, packNormal(axis), -vxDot3(axis, c), halves[k], 0.0f);
                    }
                    ++boxNum;
                    break;
                }
                case VxGeometry::TYPE_OBB: {
                    if (boxNum >= kMaxShapes) break;
                    const VxOBB& o = static_cast<const VxGeomOBB*>(shape)->mOBB;
                    // Row 3 of the box's matrix is its centre and rows 0 to 2 its axes. The centre
                    // is transformed as a point, the axes as directions, so that the translation
                    // does not enter them.
                    const VxVector4 c = point(vxRow(o.coord, 3));
                    const f32 halves[3] = {o.extent.x, o.extent.y, o.extent.z};
                    for (u32 k = 0; k < 3; ++k) {
                        const VxVector4 axis = direction(vxRow(o.coord, static_cast<int>(k)));
                        writeTexel(boxes, boxNum * 3 + k, packNormal(axis), -vxDot3(axis, c), halves[k], 0.0f);
                    }
                    ++boxNum;
                    break;
                }
                default: {
                    // Spheres, and any other shape read as one: its first
                    // vector's point and fourth float.
                    if (sphereNum >= kMaxShapes) break;
                    const VxVector4 first = shapeFirstVector(shape);
                    const VxVector4 c = point(first);
                    writeTexel(spheres, sphereNum, c.x, c.y, c.z, first.w);
                    ++sphereNum;
                    break;
                }
            }
        }
        if (sphereNum) upload(mColShape[LIST_SPHERE].mpTex[parity], spheres);
        if (boxNum) upload(mColShape[LIST_BOX].mpTex[parity], boxes);
        if (capsuleNum) upload(mColShape[LIST_CAPSULE].mpTex[parity], capsules);
    }

    mColShape[LIST_TRIANGLE].mNum = 0;
    if (mScrCollision) {
        alignas(16) f32 triangles[kShapeTexels * 4] = {};
        VxAABB box;
        // Stays the query box only if no primitive below passes the tests; the first bound found
        // replaces it rather than being merged with it.
        getTargetWorldBox(&box);
        const auto* prims = static_cast<const rModel::Primitive*>(getTargetPrimitives());
        const rModel* model = mpTargetUnit->getModel();
        bool first = true;
        for (u32 p = 0; p < getTargetPrimitiveNum(); ++p) {
            const rModel::Primitive& prim = prims[p];
            if (!isTargetPartDisplayed(prim.getPart()) || !(prim.mFlags & 1)) continue;
            const rModel::Bounding* bound = model->getBounding(prim);
            for (u32 k = 0; k < prim.mBoundingNum; ++k, ++bound) {
                // Stops at the end of the model's bounding table, even if the primitive's own
                // count would run further.
                if (bound - model->getBoundings() >= static_cast<ptrdiff_t>(model->getBoundingNum())) break;
                // The value 255 in the record marks a bound without a joint and is passed on as
                // index -1.
                const s32 joint = bound->mJoint == 255 ? -1 : static_cast<s32>(bound->mJoint);
                const VxMatrix& m = *getTargetJointMatrix(joint);
                const VxVector4 lo{bound->mMin[0] + m.m[3][0], bound->mMin[1] + m.m[3][1], bound->mMin[2] + m.m[3][2],
                                   0.0f};
                const VxVector4 hi{bound->mMax[0] + m.m[3][0], bound->mMax[1] + m.m[3][1], bound->mMax[2] + m.m[3][2],
                                   0.0f};
                if (first) {
                    box.minpos = lo;
                    box.maxpos = hi;
                    first = false;
                } else {
                    box.minpos = {std::min(box.minpos.x, lo.x), std::min(box.minpos.y, lo.y),
                                  std::min(box.minpos.z, lo.z), 0.0f};
                    box.maxpos = {std::max(box.maxpos.x, hi.x), std::max(box.maxpos.y, hi.y),
                                  std::max(box.maxpos.z, hi.z), 0.0f};
                }
            }
        }
        const VxVector4 c = vxScale(vxAdd(box.minpos, box.maxpos), 0.5f);
        VxGeomSphere query;
        // The radius, kept in the fourth float, is half the box's diagonal, so the sphere encloses
        // the whole box. A box from (0, 0, 0) to (2, 4, 4) gives centre (1, 2, 2) and radius 3.
        query.mSphere.pos = {c.x, c.y, c.z, vxLength3(vxSub(box.maxpos, c))};
        WorldTriangle found[kWorldTriangles];
        const u32 n = collectWorldTriangles(query, found, kWorldTriangles);
        u32& count = mColShape[LIST_TRIANGLE].mNum;
        // Up to 30 triangles are fetched for 8 places because the facing test can reject many; the
        // first 8 that pass are kept, in the order found.
        for (u32 i = 0; i < n && count < kMaxShapes; ++i) {
            const WorldTriangle& t = found[i];
            // Keeps triangles whose front faces the box centre. For a floor at y = 0 with normal
            // (0, 1, 0), a centre at y = 50 gives 50 and passes; one at y = -10 is dropped, as is
            // a centre exactly in the plane. Normal, centre and vertex must all still be in world
            // space here.
            if (!(vxDot3(t.normal, vxSub(c, t.v[0])) > 0.0f)) continue;
            for (u32 v = 0; v < 3; ++v) {
                const VxVector4 p = point(t.v[v]);
                writeTexel(triangles, count * 3 + v, p.x, p.y, p.z, 0.0f);
            }
            ++count;
        }
        if (count) upload(mColShape[LIST_TRIANGLE].mpTex[parity], triangles);
    }

    // The request is raised once, on the step from state 0 to 1, and not again while the state
    // stays nonzero. Switching the option off returns the state to 0, so switching it on later
    // raises a new request.
    if (!mApproxScrCollision) {
        mApproxScrState = 0;
    } else if (mApproxScrState == 0) {
        mApproxScrState = 1;
        mApproxScrRequest = true;
    }
}
