// The penetration family of the shape dispatch.

#include "engine/collision/VxDepenetrate.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxShapeDispatch.h"

namespace nShapeDepenetrate {

// The cast is unchecked: T must be the record type that the kind word or ArgKind names, since a
// mismatch would read the wrong layout. depenetrate tests both pointers for null before using it.
template <typename T>
const T& rec(const void* p) {
    return *static_cast<const T*>(p);
}

}  // namespace nShapeDepenetrate

// Dispatches first on the receiver's kind word, then on the argument kind. The routines take their
// shapes in a fixed order, so where the receiver is the second shape, out goes into the second
// record slot and the first is null. Box against box, in any mix of the two box kinds, has no
// entry and answers false.
bool VxShapeDispatch::depenetrate(const VxGeometry& receiver, ArgKind kind, const void* d, VxHitResult* out) {
    using nShapeDepenetrate::rec;
    const void* r = shapeData(receiver);
    // Kinds without a data record end here; depenetrateShape relies on this and hands over its
    // pointer untested.
    if (!r || !d) return false;
    switch (receiver.getType()) {
        case VxGeometry::TYPE_SPHERE: {
            const VxSphere& s = rec<VxSphere>(r);
            switch (kind) {
                // The sphere is the second shape of this routine, so its record is the last
                // argument; exchanging null and out would give the caller the box's record.
                case ARG_OBB: return depenetrateOBBSphere(rec<VxOBB>(d), s, nullptr, out);
                case ARG_AABB: return depenetrateAABBSphere(rec<VxAABB>(d), s, nullptr, out);
                case ARG_CAPSULE: return depenetrateCapsuleSphere(rec<VxCapsule>(d), s, nullptr, out);
                case ARG_SPHERE: return depenetrateSphereSphere(s, rec<VxSphere>(d), out, nullptr);
                default: return false;
            }
        }
        case VxGeometry::TYPE_CAPSULE:
        // A line-swept sphere shares the capsule's record and is treated here as the whole capsule
        // from p0 to p1, not as a sphere at one end.
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: {
            const VxCapsule& c = rec<VxCapsule>(r);
            switch (kind) {
                case ARG_OBB: return depenetrateCapsuleOBB(c, rec<VxOBB>(d), out, nullptr);
                case ARG_AABB: return depenetrateCapsuleAABB(c, rec<VxAABB>(d), out, nullptr);
                case ARG_CAPSULE: return depenetrateCapsuleCapsule(c, rec<VxCapsule>(d), out, nullptr);
                case ARG_SPHERE: return depenetrateCapsuleSphere(c, rec<VxSphere>(d), out, nullptr);
                default: return false;
            }
        }
        case VxGeometry::TYPE_AABB: {
            const VxAABB& b = rec<VxAABB>(r);
            switch (kind) {
                case ARG_CAPSULE: return depenetrateCapsuleAABB(rec<VxCapsule>(d), b, nullptr, out);
                case ARG_SPHERE: return depenetrateAABBSphere(b, rec<VxSphere>(d), out, nullptr);
                default: return false;
            }
        }
        case VxGeometry::TYPE_OBB: {
            const VxOBB& b = rec<VxOBB>(r);
            switch (kind) {
                case ARG_CAPSULE: return depenetrateCapsuleOBB(rec<VxCapsule>(d), b, nullptr, out);
                case ARG_SPHERE: return depenetrateOBBSphere(b, rec<VxSphere>(d), out, nullptr);
                default: return false;
            }
        }
        default: return false;
    }
}

bool VxShapeDispatch::depenetrateShape(const VxGeometry& receiver, const VxGeometry& argument, VxHitResult* out) {
    const void* d = shapeData(argument);
    switch (argument.getType()) {
        case VxGeometry::TYPE_SPHERE: return depenetrate(receiver, ARG_SPHERE, d, out);
        case VxGeometry::TYPE_CAPSULE: return depenetrate(receiver, ARG_CAPSULE, d, out);
        case VxGeometry::TYPE_AABB: return depenetrate(receiver, ARG_AABB, d, out);
        case VxGeometry::TYPE_OBB: return depenetrate(receiver, ARG_OBB, d, out);
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: return depenetrate(receiver, ARG_CAPSULE, d, nullptr);
        default: return false;
    }
}
