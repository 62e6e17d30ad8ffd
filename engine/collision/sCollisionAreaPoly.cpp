#include "engine/collision/sCollisionAreaPoly.h"

#include <cmath>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/math/VxConstants.h"

namespace sCollision {

namespace {

bool queryKind(const VxGeometry& shape) {
    if (!shape.isKindOf(&VxGeomConvex::DTI)) return false;
    switch (shape.mType) {
        case VxGeometry::TYPE_LINE_SEGMENT:
        case VxGeometry::TYPE_SPHERE:
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_AABB:
        case VxGeometry::TYPE_OBB: return true;
        default: return false;
    }
}

VxVector4 collisionAreaPolyXyz(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }

// What a visited record names.
enum class FaceKind { Mesh, Primitive, UnitPart };

// Visits the faces the shape touches and hands each, as a full hit record
// with its kind and its number in the mesh (-1 without one), to the
// collector until the collector says the output is full (a negative
// answer); nothing is listed on the way.
template <class Collector>
s32 gather(System* system, const VxGeometry& shape, const Param& param, u32 sources, Collector collect) {
    if (!system || !queryKind(shape)) return 0;
    struct Sink {
        Collector* mpCollect;
        s32 mWritten;
        static bool take(void* self, const SbcInfo& hit) {
            auto* sink = static_cast<Sink*>(self);
            FaceKind kind;
            s32 id = -1;
            if (hit.mPartRecord) {
                kind = FaceKind::Mesh;
                id = static_cast<s32>(hit.mPartRecord->mFirstTriangle) + hit.mTriangleIndex;
            } else if (hit.getColliderNode()) {
                kind = FaceKind::Primitive;
            } else if (hit.mDynamicObject) {
                kind = FaceKind::UnitPart;
            } else {
                return true;
            }
            const s32 r = (*sink->mpCollect)(hit, kind, id, sink->mWritten);
            if (r < 0) return false;
            sink->mWritten += r;
            return true;
        }
    };
    Sink sink{&collect, 0};
    system->visitFaces(static_cast<const VxGeomConvex&>(shape), param, &Sink::take, &sink, sources);
    return sink.mWritten;
}

// A face too thin to collide with: an edge of squared length below the
// float guard, two edges in line, or a cross product of squared length
// below 1e-4.
bool degenerateFace(const VxVector4& a, const VxVector4& b, const VxVector4& c) {
    const VxVector4 e01 = vxSub(b, a), e12 = vxSub(c, b), e20 = vxSub(a, c);
    if (vxDot3(e01, e01) < kVxEpsilon || vxDot3(e12, e12) < kVxEpsilon || vxDot3(e20, e20) < kVxEpsilon) return true;
    if (std::fabs(vxDot3(vxNormalize3(e01), vxNormalize3(e12))) >= 0.9999999f) return true;
    const VxVector4 n = vxCross3(vxSub(c, a), e01);
    return vxDot3(n, n) < 1e-4f;
}

// The world triangle's unit normal passes the plane test.
bool planePasses(const VxVector4& a, const VxVector4& b, const VxVector4& c, u8 on, const VxVector4& normal,
                 f32 limit) {
    if (!on) return true;
    const VxVector4 n = vxNormalize3(vxCross3(vxSub(b, a), vxSub(c, a)));
    return vxDot3(n, normal) < limit;
}

}  // namespace

s32 gatherAreaPolygons(System* system, const VxGeometry& shape, SoftBodyPolygon* out, u32 capacity,
                       const Param& param) {
    if (!out) capacity = 0;
    const u32 sources = System::FACES_PRIMITIVES | System::FACES_UNIT_PARTS;
    return gather(system, shape, param, sources, [&](const SbcInfo& hit, FaceKind kind, s32 id, s32 written) -> s32 {
        if (static_cast<u32>(written) >= capacity) return -1;
        SoftBodyPolygon& p = out[written];
        if (kind == FaceKind::UnitPart) {
            p.mTriangleId = -1;
            p.mHit.copyFrom(hit);
            return 1;
        }
        // A mesh's triangle as it stands in the world; a primitive's face as
        // its node holds it.
        VxVector4 a, b, c;
        if (!(kind == FaceKind::Mesh ? hit.getHitTriangle(a, b, c) : hit.getHitTriangleLocal(a, b, c))) return 0;
        if (kind == FaceKind::Primitive && degenerateFace(a, b, c)) return 0;
        p.mTriangleId = id;
        p.mVertex[0] = collisionAreaPolyXyz(a);
        p.mVertex[1] = collisionAreaPolyXyz(b);
        p.mVertex[2] = collisionAreaPolyXyz(c);
        p.mHit.copyFrom(hit);
        return 1;
    });
}

s32 gatherAreaPolygons(System* system, const VxGeometry& shape, ParticlePolygon* out, u32 capacity,
                       const ParticlePolygonParam& param) {
    if (!out) capacity = 0;
    return gather(system, shape, param.mParam, System::FACES_PRIMITIVES,
                  [&](const SbcInfo& hit, FaceKind kind, s32, s32 written) -> s32 {
                      if (static_cast<u32>(written) >= capacity) return -1;
                      VxVector4 a, b, c;
                      if (!hit.getHitTriangle(a, b, c)) return 0;
                      if (kind == FaceKind::Primitive) {
                          if (degenerateFace(a, b, c)) return 0;
                          // A primitive's plane as the hit gives it.
                          VxVector4 n;
                          hit.getHitPlane(&n);
                          if (param.mPlaneTest && !(vxDot3(n, param.mPlaneNormal) < param.mPlaneLimit)) return 0;
                      } else if (!planePasses(a, b, c, param.mPlaneTest, param.mPlaneNormal, param.mPlaneLimit)) {
                          return 0;
                      }
                      if (!hit.getHitTriangleLocal(a, b, c)) return 0;
                      out[written] = {{collisionAreaPolyXyz(a), collisionAreaPolyXyz(b), collisionAreaPolyXyz(c)}};
                      return 1;
                  });
}

}  // namespace sCollision
