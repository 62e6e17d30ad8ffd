#include "engine/collision/sCollisionAreaPoly.h"

#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionSystem.h"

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

VxVector4 xyz(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }

// Visits the faces the shape touches and hands each, as a full hit record
// with its number in the mesh, to the collector until the collector says the
// output is full (a negative answer); nothing is listed on the way.
template <class Collector>
s32 gather(System* system, const VxGeometry& shape, const Param& param, Collector collect) {
    if (!system || !queryKind(shape)) return 0;
    struct Sink {
        Collector* mpCollect;
        s32 mWritten;
        static bool take(void* self, const SbcInfo& hit) {
            auto* sink = static_cast<Sink*>(self);
            if (!hit.mPartRecord) return true;
            const s32 id = static_cast<s32>(hit.mPartRecord->mFirstTriangle) + hit.mTriangleIndex;
            const s32 r = (*sink->mpCollect)(hit, id, sink->mWritten);
            if (r < 0) return false;
            sink->mWritten += r;
            return true;
        }
    };
    Sink sink{&collect, 0};
    system->visitFaces(static_cast<const VxGeomConvex&>(shape), param, &Sink::take, &sink);
    return sink.mWritten;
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
    return gather(system, shape, param, [&](const SbcInfo& hit, s32 id, s32 written) -> s32 {
        if (static_cast<u32>(written) >= capacity) return -1;
        SoftBodyPolygon& p = out[written];
        VxVector4 a, b, c;
        if (!hit.getHitTriangleLocal(a, b, c)) return 0;
        p.mTriangleId = id;
        p.mVertex[0] = xyz(a);
        p.mVertex[1] = xyz(b);
        p.mVertex[2] = xyz(c);
        p.mHit.copyFrom(hit);
        return 1;
    });
}

s32 gatherAreaPolygons(System* system, const VxGeometry& shape, ParticlePolygon* out, u32 capacity,
                       const ParticlePolygonParam& param) {
    if (!out) capacity = 0;
    return gather(system, shape, param.mParam, [&](const SbcInfo& hit, s32, s32 written) -> s32 {
        if (static_cast<u32>(written) >= capacity) return -1;
        VxVector4 a, b, c;
        if (!hit.getHitTriangle(a, b, c)) return 0;
        if (!planePasses(a, b, c, param.mPlaneTest, param.mPlaneNormal, param.mPlaneLimit)) return 0;
        if (!hit.getHitTriangleLocal(a, b, c)) return 0;
        out[written] = {{xyz(a), xyz(b), xyz(c)}};
        return 1;
    });
}

}  // namespace sCollision
