// The sweep and pair-sweep families of the shape dispatch.

#include <cmath>

#include "engine/collision/VxCapsuleBoxSweep.h"
#include "engine/collision/VxCapsuleSweep.h"
#include "engine/collision/VxCastRecord.h"
#include "engine/collision/VxCollisionGjk.h"
#include "engine/collision/VxCollisionMpr.h"
#include "engine/collision/VxContactQuery.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/VxPairSweep.h"
#include "engine/collision/VxRayCast.h"
#include "engine/collision/VxSegmentCast.h"
#include "engine/collision/VxShapeDispatch.h"
#include "engine/collision/VxSphereSweep.h"
#include "engine/math/VxCast.h"

namespace {

// Unchecked cast: the caller's kind must match the record behind p. sweep and sweepPair refuse
// null pointers before they get here.
template <typename T>
const T& sweepData(const void* p) {
    return *static_cast<const T*>(p);
}

// VxSphere keeps its radius in the w of pos, so the w of c is dropped and replaced by r: centre
// (1, 2, 3) with r 0.5 gives (1, 2, 3, 0.5).
VxSphere sweepSphereOf(const VxVector4& c, f32 r) {
    VxSphere s;
    s.pos = VxVector4{c.x, c.y, c.z, r};
    return s;
}

// A line-swept sphere as the sphere at p0 and its own path.
VxSphere dispatchSweptSphere(const VxCapsule& c) { return sweepSphereOf(c.p0, c.r); }
// The full displacement, not a direction: p0 (0, 1, 0) and p1 (0, 1, 6) give (0, 0, 6). It takes
// the place of the caller's motion wherever a line-swept sphere moves.
VxVector4 dispatchSweptPath(const VxCapsule& c) { return vxSub3(c.p1, c.p0); }

// The vertical ray (TYPE_RAY_Y) is not in this set, so sweepShape does not exchange roles for it
// when it is the argument.
bool dispatchLineLike(u32 type) {
    return type == VxGeometry::TYPE_LINE || type == VxGeometry::TYPE_LINE_SEGMENT || type == VxGeometry::TYPE_RAY;
}

// Receivers that the convex solver can move.
bool dispatchConvexMover(u32 type) {
    // The convex dispatchers cast the receiver to VxGeomConvex on the strength of this list alone.
    // A kind may be added only if its class derives from VxGeomConvex; otherwise the static_cast
    // is undefined behaviour.
    switch (type) {
        case VxGeometry::TYPE_LINE_SEGMENT:
        case VxGeometry::TYPE_SPHERE:
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_AABB:
        case VxGeometry::TYPE_OBB:
        case VxGeometry::TYPE_CONVEX_HULL:
        case VxGeometry::TYPE_TRIANGLE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: return true;
        default: return false;
    }
}

// The segment against a plane; its motion is not used.
bool dispatchSegmentPlane(const VxLineSegment& s, const VxPlane& p, VxHitResult* out) {
    // Checked before any arithmetic because a NaN would pass the range tests below: both t < 0 and
    // t > 1 are false for NaN, and a hit would be recorded.
    if (!castFinite3(s.p0) || !castFinite3(s.p1) || !castFinite3(p.normal) || !std::isfinite(p.dist)) return false;
    const VxVector4 dir = vxSub3(s.p1, s.p0);
    const f32 den = vxDot3(p.normal, dir);
    // den is the change in plane distance over the whole segment, since dir is not normalised. A
    // near-zero value means a segment parallel to the plane or almost without length, and the
    // division below would blow up. A segment lying in the plane therefore also answers false.
    if (std::fabs(den) < 1e-5f) return false;
    const f32 f = vxDot3(p.normal, s.p0) + p.dist;
    // t is the fraction of the segment at the crossing. From (0, 2, 0) to (0, -2, 0) against
    // normal (0, 1, 0) and dist 0: den = -4, f = 2, t = 0.5.
    const f32 t = -f / den;
    if (t < 0.0f || t > 1.0f) return false;
    const VxVector4 n = vxXYZ(p.normal);
    // The normal is turned to point away from the side where p0 lies, and a start exactly on the
    // plane counts as the positive side. The param is a distance, so the fraction is multiplied by
    // the segment's length: t = 0.5 on a segment of length 4 records 2.
    castPut(out, vxMad3(s.p0, dir, t), f >= 0.0f ? castNeg(n) : n, 0.0f, t * vxLength3(dir), 1);
    return true;
}

// The vertical ray against a plane, travel in multiples of dy.
bool dispatchRayYPlane(const VxRayY& r, const VxPlane& p, VxHitResult* out) {
    if (!castFinite3(r.from) || !std::isfinite(r.dir) || !castFinite3(p.normal) || !std::isfinite(p.dist)) return false;
    // The ray moves in y only, so the normal's y component alone decides how fast it nears the
    // plane. Vertical planes and a zero dir both give k near 0 and are rejected before the
    // division.
    const f32 k = p.mNormalY * r.dir;
    if (std::fabs(k) < 1e-5f) return false;
    const VxVector4 o{r.mFromX, r.mFromY, r.mFromZ, 0.0f};
    const f32 e = vxDot3(p.normal, o) + p.dist;
    const f32 t = -e / k;
    // Only crossings behind the start are dropped; unlike the segment there is no upper limit.
    // From y = 10 with dir -2 against the plane y = 0: k = -2, e = 10, t = 5.
    if (t < 0.0f) return false;
    const VxVector4 n = vxXYZ(p.normal);
    // The param stays in multiples of dir and is not turned into a distance: in the case of t = 5
    // and dir -2 the record says 5, although the ray has travelled 10 units. The normal is turned
    // away from the starting side, as in dispatchSegmentPlane.
    castPut(out, VxVector4{o.x, o.y + r.dir * t, o.z, 0.0f}, e >= 0.0f ? castNeg(n) : n, 0.0f, t, 1);
    return true;
}

// A sphere moving by m (the sphere and line-swept sphere receivers).
bool dispatchSphereSweep(const VxSphere& s, VxShapeDispatch::ArgKind kind, const void* d, const VxVector4& m,
                         VxHitResult* out) {
    using K = VxShapeDispatch;
    // The moving sphere is the first shape in each of these routines, so out takes the same slot
    // throughout. Cylinder, point and line-like arguments fall to the default and leave out
    // untouched.
    switch (kind) {
        case K::ARG_TRIANGLE: return sweepSphereTriangle(s, sweepData<VxTriangle>(d), m, nullptr, out, nullptr);
        case K::ARG_PLANE_XZ: return sweepSpherePlaneXZ(s, sweepData<VxPlaneXZ>(d), m, nullptr, out, nullptr);
        case K::ARG_PLANE: return sweepSpherePlane(s, sweepData<VxPlane>(d), m, nullptr, out, nullptr);
        case K::ARG_OBB: return sweepSphereOBB(s, sweepData<VxOBB>(d), m, nullptr, out, nullptr);
        case K::ARG_AABB: return sweepSphereAABB(s, sweepData<VxAABB>(d), m, nullptr, out, nullptr);
        case K::ARG_CAPSULE: return sweepSphereCapsule(s, sweepData<VxCapsule>(d), m, nullptr, out, nullptr);
        case K::ARG_SPHERE: return sweepSphereSphere(s, sweepData<VxSphere>(d), m, nullptr, out, nullptr);
        default: return false;
    }
}

// Both sphere receivers share this: for a line-swept sphere the caller passes the sphere at p0 and
// its path as m. Only arguments that can move themselves, capsules and spheres, have an entry.
bool dispatchSpherePairSweep(const VxSphere& s, VxShapeDispatch::ArgKind kind, const void* d, const VxVector4& m,
                             const VxVector4& ma, VxHitResult* out, VxHitResult* outArg) {
    using K = VxShapeDispatch;
    switch (kind) {
        case K::ARG_CAPSULE: return sweepPairSphereCapsule(s, sweepData<VxCapsule>(d), m, ma, out, outArg);
        case K::ARG_SPHERE: return sweepPairSphereSphere(s, sweepData<VxSphere>(d), m, ma, out, outArg);
        default: return false;
    }
}

// The convex solver's cast of the moving receiver against a still
// argument; param becomes the distance along the motion.
bool dispatchConvexSweep(const VxGeometry& receiver, const VxGeometry& argument, const VxVector4& motion,
                         VxHitResult* out) {
    // Only the receiver's kind is tested. That the argument is convex is the caller's duty, and
    // sweepShape comes here only for TYPE_CONVEX_HULL.
    if (!dispatchConvexMover(receiver.getType()) || !castMotionValid(motion)) return false;
    // Built anew on the stack for each call, so threads do not share a solver. The settings equal
    // those in dispatchConvexPairSweep; keep the two alike if single and pair sweeps are to agree.
    const VxCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    ConvexPair pair;
    pair.shapeA = &static_cast<const VxGeomConvex&>(receiver);
    pair.shapeB = &static_cast<const VxGeomConvex&>(argument);
    VxHitResult rec;
    // The solver gets the argument's motion relative to the receiver: with the argument at rest
    // that is the receiver's motion negated. The result goes to a local record first, so a miss
    // leaves the caller's out as it was.
    if (!gjk.castConvex(pair, vxScale(vxXYZ(motion), -1.0f), &rec, nullptr)) return false;
    // The solver's param is a fraction of the motion and is scaled to a distance here: 0.25 with
    // motion (0, 0, 8) becomes 2. out may be null when only the answer matters.
    if (out) out->setHitResult(rec.point, rec.normal, rec.separation, rec.param * vxLength3(motion), 1);
    return true;
}

bool dispatchConvexPairSweep(const VxGeometry& receiver, const VxGeometry& argument, const VxVector4& motion,
                             const VxVector4& argumentMotion, VxHitResult* out, VxHitResult* outArg) {
    if (!dispatchConvexMover(receiver.getType()) || !castMotionValid(motion) || !castMotionValid(argumentMotion))
        return false;
    const VxCollisionGjk gjk(0.002f, 64, 0.001f, 0.001f);
    ConvexPair pair;
    pair.shapeA = &static_cast<const VxGeomConvex&>(receiver);
    pair.shapeB = &static_cast<const VxGeomConvex&>(argument);
    VxHitResult a, b;
    // Two motions are reduced to one by taking the argument's motion relative to the receiver:
    // receiver (4, 0, 0) and argument (1, 0, 0) give (-3, 0, 0).
    if (!gjk.castConvex(pair, vxScale(vxSub3(motion, argumentMotion), -1.0f), &a, &b)) return false;
    // Unlike dispatchConvexSweep there is no scaling by a length: the two shapes may travel
    // different distances, and the fraction of the step is the value they share. Either record may
    // be null.
    if (out) out->copyHitResultPoints(a);
    if (outArg) outArg->copyHitResultPoints(b);
    return true;
}

}  // namespace

bool VxShapeDispatch::sweep(const VxGeometry& receiver, ArgKind kind, const void* d, const VxVector4& motion,
                            VxHitResult* out) {
    const void* r = shapeData(receiver);
    // The motion is tested for every receiver, even those that do not use it. A caller casting a
    // ray or segment must still pass a motion that castMotionValid accepts, or the cast answers
    // false.
    if (!r || !d || !castMotionValid(motion)) return false;
    switch (receiver.getType()) {
        case VxGeometry::TYPE_SPHERE: return dispatchSphereSweep(sweepData<VxSphere>(r), kind, d, motion, out);
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: {
            const VxCapsule& c = sweepData<VxCapsule>(r);
            // The capsule record is not swept as a capsule: its sphere at p0 travels to p1, and
            // the caller's motion is dropped.
            return dispatchSphereSweep(dispatchSweptSphere(c), kind, d, dispatchSweptPath(c), out);
        }
        case VxGeometry::TYPE_AABB: {
            const VxAABB& b = sweepData<VxAABB>(r);
            switch (kind) {
                case ARG_TRIANGLE:
                    return sweepAABBTriangle(b, sweepData<VxTriangle>(d), motion, nullptr, out, nullptr, 0.0001f,
                                             0.001f);
                case ARG_PLANE_XZ: return sweepAABBPlaneXZ(b, sweepData<VxPlaneXZ>(d), motion, nullptr, out, nullptr);
                case ARG_PLANE: return sweepAABBPlane(b, sweepData<VxPlane>(d), motion, nullptr, out, nullptr);
                case ARG_OBB: return sweepAABBOBB(b, sweepData<VxOBB>(d), motion, nullptr, out, nullptr);
                case ARG_AABB: return sweepAABBAABB(b, sweepData<VxAABB>(d), motion, nullptr, out, nullptr);
                case ARG_CAPSULE: return sweepAABBCapsule(b, sweepData<VxCapsule>(d), motion, nullptr, out, nullptr);
                case ARG_SPHERE: return sweepAABBSphere(b, sweepData<VxSphere>(d), motion, nullptr, out, nullptr);
                default: return false;
            }
        }
        case VxGeometry::TYPE_CAPSULE: {
            const VxCapsule& c = sweepData<VxCapsule>(r);
            switch (kind) {
                case ARG_TRIANGLE:
                    return sweepCapsuleTriangle(c, sweepData<VxTriangle>(d), motion, nullptr, out, nullptr);
                case ARG_OBB: return sweepCapsuleOBB(c, sweepData<VxOBB>(d), motion, nullptr, out, nullptr);
                case ARG_AABB: return sweepCapsuleAABB(c, sweepData<VxAABB>(d), motion, nullptr, out, nullptr);
                case ARG_CAPSULE: return sweepCapsuleCapsule(c, sweepData<VxCapsule>(d), motion, nullptr, out, nullptr);
                case ARG_SPHERE: return sweepCapsuleSphere(c, sweepData<VxSphere>(d), motion, nullptr, out, nullptr);
                default: return false;  // no plane sweeps for the capsule
            }
        }
        case VxGeometry::TYPE_LINE_SEGMENT: {
            const VxLineSegment& s = sweepData<VxLineSegment>(r);
            switch (kind) {
                case ARG_TRIANGLE: return castSegmentTriangle(s, sweepData<VxTriangle>(d), nullptr, out, nullptr);
                case ARG_PLANE_XZ: return castSegmentPlaneXZ(s, sweepData<VxPlaneXZ>(d), nullptr, out, nullptr);
                case ARG_PLANE: return dispatchSegmentPlane(s, sweepData<VxPlane>(d), out);
                case ARG_OBB: return castSegmentOBB(s, sweepData<VxOBB>(d), nullptr, out, nullptr);
                case ARG_AABB: return castSegmentAABB(s, sweepData<VxAABB>(d), nullptr, out, nullptr);
                case ARG_CAPSULE: return castSegmentCapsule(s, sweepData<VxCapsule>(d), nullptr, out, nullptr);
                case ARG_SPHERE: return castSegmentSphere(s, sweepData<VxSphere>(d), nullptr, out, nullptr);
                default: return false;
            }
        }
        case VxGeometry::TYPE_RAY: {
            const VxRay& y = sweepData<VxRay>(r);
            switch (kind) {
                case ARG_TRIANGLE: return castRayTriangle(y, sweepData<VxTriangle>(d), nullptr, out, nullptr);
                case ARG_PLANE_XZ: return castRayPlaneXZ(y, sweepData<VxPlaneXZ>(d), nullptr, out, nullptr);
                case ARG_PLANE: return castRayPlane(y, sweepData<VxPlane>(d), nullptr, out, nullptr);
                case ARG_OBB: return castRayOBB(y, sweepData<VxOBB>(d), nullptr, out, nullptr);
                case ARG_AABB: return castRayAABB(y, sweepData<VxAABB>(d), nullptr, out, nullptr);
                case ARG_CAPSULE: return castRayCapsule(y, sweepData<VxCapsule>(d), nullptr, out, nullptr);
                case ARG_SPHERE: return castRaySphere(y, sweepData<VxSphere>(d), nullptr, out, nullptr);
                default: return false;
            }
        }
        case VxGeometry::TYPE_RAY_Y: {
            const VxRayY& y = sweepData<VxRayY>(r);
            switch (kind) {
                case ARG_TRIANGLE:
                    // The ray and triangle are checked here, ahead of the intersection routine;
                    // the short-circuit keeps it from running, and out from being written, when a
                    // check fails.
                    return castFinite3(y.from) && std::isfinite(y.dir) && contactShapeValid(sweepData<VxTriangle>(d)) &&
                        intersectRayYTriangle(y, sweepData<VxTriangle>(d), nullptr, out, nullptr);
                case ARG_PLANE_XZ: return castRayYPlaneXZ(y, sweepData<VxPlaneXZ>(d), nullptr, out, nullptr);
                case ARG_PLANE: return dispatchRayYPlane(y, sweepData<VxPlane>(d), out);
                case ARG_OBB: return castRayYOBB(y, sweepData<VxOBB>(d), nullptr, out, nullptr);
                case ARG_AABB: return castRayYAABB(y, sweepData<VxAABB>(d), nullptr, out, nullptr);
                case ARG_CAPSULE: return castRayYCapsule(y, sweepData<VxCapsule>(d), nullptr, out, nullptr);
                case ARG_SPHERE: return castRayYSphere(y, sweepData<VxSphere>(d), nullptr, out, nullptr);
                default: return false;
            }
        }
        // The line has no entry for ARG_PLANE_XZ, so that pair answers false, while the segment,
        // ray and vertical ray do have one.
        case VxGeometry::TYPE_LINE: {
            const VxLine& l = sweepData<VxLine>(r);
            switch (kind) {
                case ARG_TRIANGLE: return castLineTriangle(l, sweepData<VxTriangle>(d), nullptr, out, nullptr);
                case ARG_PLANE: return castLinePlane(l, sweepData<VxPlane>(d), nullptr, out, nullptr);
                case ARG_OBB: return castLineOBB(l, sweepData<VxOBB>(d), nullptr, out, nullptr);
                case ARG_AABB: return castLineAABB(l, sweepData<VxAABB>(d), nullptr, out, nullptr);
                case ARG_CAPSULE: return castLineCapsule(l, sweepData<VxCapsule>(d), nullptr, out, nullptr);
                case ARG_SPHERE: return castLineSphere(l, sweepData<VxSphere>(d), nullptr, out, nullptr);
                default: return false;
            }
        }
        default: return false;  // oriented boxes, triangles, cylinders and the rest do not sweep
    }
}

// Takes sphere, line-swept sphere and capsule receivers, each against a capsule or sphere
// argument; everything else answers false. Both records are passed on in receiver, argument order.
bool VxShapeDispatch::sweepPair(const VxGeometry& receiver, ArgKind kind, const void* d, const VxVector4& motion,
                                const VxVector4& argumentMotion, VxHitResult* out, VxHitResult* outArgument) {
    const void* r = shapeData(receiver);
    if (!r || !d) return false;
    switch (receiver.getType()) {
        case VxGeometry::TYPE_SPHERE:
            return dispatchSpherePairSweep(sweepData<VxSphere>(r), kind, d, motion, argumentMotion, out, outArgument);
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: {
            const VxCapsule& c = sweepData<VxCapsule>(r);
            // The receiver's own path replaces motion, while argumentMotion still applies to the
            // argument.
            return dispatchSpherePairSweep(dispatchSweptSphere(c), kind, d, dispatchSweptPath(c), argumentMotion, out,
                                           outArgument);
        }
        case VxGeometry::TYPE_CAPSULE: {
            const VxCapsule& c = sweepData<VxCapsule>(r);
            switch (kind) {
                case ARG_CAPSULE:
                    return sweepPairCapsuleCapsule(c, sweepData<VxCapsule>(d), motion, argumentMotion, out,
                                                   outArgument);
                case ARG_SPHERE:
                    return sweepPairCapsuleSphere(c, sweepData<VxSphere>(d), motion, argumentMotion, out, outArgument);
                default: return false;
            }
        }
        default: return false;
    }
}

bool VxShapeDispatch::sweepShape(const VxGeometry& receiver, const VxGeometry& argument, const VxVector4& motion,
                                 VxHitResult* out) {
    const u32 type = argument.getType();
    // Must come before the sweep table, which has no entry for hulls. It also widens what can
    // move: oriented boxes and triangles, which sweep refuses as receivers, are accepted by the
    // convex solver, and a segment receiver really moves by motion here instead of casting along
    // itself.
    if (type == VxGeometry::TYPE_CONVEX_HULL) return dispatchConvexSweep(receiver, argument, motion, out);
    if (dispatchLineLike(type)) {
        // The line-like argument casts against the receiver instead; once only.
        if (dispatchLineLike(receiver.getType())) return false;
        const ArgKind kind = argKindOf(receiver.getType());
        if (kind == ARG_COUNT) return false;
        // The receiver's data becomes the argument, so a sphere receiver with a segment argument
        // ends in castSegmentSphere. The record in out is then that of the cast: its param is
        // measured along the segment, not along the sphere's motion.
        return sweep(argument, kind, shapeData(receiver), motion, out);
    }
    const ArgKind kind = argKindOf(type);
    // Kinds that are not dispatched stop here, before ARG_COUNT could be used as a table kind.
    if (kind == ARG_COUNT) return false;
    return sweep(receiver, kind, shapeData(argument), motion, out);
}

// Only arguments that can move in a pair sweep are routed: spheres, capsules and line-swept
// spheres go to sweepPair, hulls to the convex solver. There is no exchange of roles for line-like
// arguments as in sweepShape, so they answer false.
bool VxShapeDispatch::sweepShapePair(const VxGeometry& receiver, const VxGeometry& argument, const VxVector4& motion,
                                     const VxVector4& argumentMotion, VxHitResult* out, VxHitResult* outArgument) {
    switch (argument.getType()) {
        case VxGeometry::TYPE_SPHERE:
            return sweepPair(receiver, ARG_SPHERE, shapeData(argument), motion, argumentMotion, out, outArgument);
        case VxGeometry::TYPE_CAPSULE:
            return sweepPair(receiver, ARG_CAPSULE, shapeData(argument), motion, argumentMotion, out, outArgument);
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: {
            const VxCapsule& c = static_cast<const VxGeomCapsule&>(argument).mCapsule;
            const VxSphere s = dispatchSweptSphere(c);
            // Passed as ARG_SPHERE although its record is a capsule, because what moves is the
            // sphere at p0; ARG_CAPSULE would sweep the whole swept volume. s is a local, and its
            // address is good only for the length of this call.
            return sweepPair(receiver, ARG_SPHERE, &s, motion, dispatchSweptPath(c), out, outArgument);
        }
        case VxGeometry::TYPE_CONVEX_HULL:
            return dispatchConvexPairSweep(receiver, argument, motion, argumentMotion, out, outArgument);
        default: return false;
    }
}
