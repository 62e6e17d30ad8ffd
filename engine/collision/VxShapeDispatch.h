#pragma once
// Pairwise queries between two shape objects: one table per query family
// (overlap, contact, sweep, pair sweep) indexed by the receiver's kind and
// the argument's kind, each entry handing the two shapes' data, in the order
// the pair's routine expects, to that routine. A pair without a routine
// answers false and writes nothing. The receiver's record is the only one
// written (the pair sweeps also write the argument's); in the contact family
// the line-like receivers (segment, ray, line) get a record built from the
// parameter along themselves: zero point and normal, separation 0, param =
// that parameter, hit = the result. Shapes with non-finite data, negative
// radii or inverted boxes are refused (false, nothing written). Pure
// functions; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxShape.h"

class VxGeometry;

class VxShapeDispatch {
public:
    // Argument kinds, in table order.
    enum ArgKind : int {
        ARG_CYLINDER,  // overlap only
        ARG_TRIANGLE,
        ARG_PLANE_XZ,
        ARG_PLANE,
        ARG_OBB,
        ARG_AABB,
        ARG_CAPSULE,
        ARG_SPHERE,
        ARG_SEGMENT,
        ARG_RAY,
        ARG_LINE,
        ARG_POINT,
        ARG_COUNT
    };

    // Overlap of the receiver with the argument's data (the record of its kind).
    static bool test(const VxGeometry& receiver, ArgKind kind, const void* data);
    // Contact of the receiver with the argument's data; out is the receiver's record.
    static bool collide(const VxGeometry& receiver, ArgKind kind, const void* data, VxHitResult* out);
    // The same with a whole argument shape, dispatched on its kind word;
    // general convex shapes (kind 10) go to the convex solver.
    static bool testShape(const VxGeometry& receiver, const VxGeometry& argument);
    static bool collideShape(const VxGeometry& receiver, const VxGeometry& argument, VxHitResult* out);
    // --- sweeps -------------------------------------------------------------
    // The receiver moving by motion against the argument's data at rest
    // (triangle, horizontal plane, plane, oriented box, box, capsule or
    // sphere); out is the receiver's record (param: the distance travelled).
    // The line-like receivers (segment, ray, vertical ray, line) cast along
    // their own extent and a line-swept sphere sweeps its own sphere from p0
    // to p1: their motion argument is not used. Unsupported pairs and
    // non-finite motions answer false and write nothing.
    static bool sweep(const VxGeometry& receiver, ArgKind kind, const void* data, const VxVector4& motion,
                      VxHitResult* out);
    // Both moving: the receiver by motion, a sphere or capsule argument by
    // argumentMotion (a line-swept sphere receiver moves along its own path).
    // The records hold the contact at the moment of touching; param is the
    // fraction of the step at which they touch.
    static bool sweepPair(const VxGeometry& receiver, ArgKind kind, const void* data, const VxVector4& motion,
                          const VxVector4& argumentMotion, VxHitResult* out, VxHitResult* outArgument);
    // The same with a whole argument shape, dispatched on its kind word. A
    // line-like argument (line, segment, ray) exchanges the roles once: the
    // argument casts against the receiver with the same motion and record.
    // General convex shapes (kind 10) go to the convex solver.
    static bool sweepShape(const VxGeometry& receiver, const VxGeometry& argument, const VxVector4& motion,
                           VxHitResult* out);
    // A line-swept sphere argument moves along its own path p0 to p1 as the
    // sphere at p0; argumentMotion is then not used.
    static bool sweepShapePair(const VxGeometry& receiver, const VxGeometry& argument, const VxVector4& motion,
                               const VxVector4& argumentMotion, VxHitResult* out, VxHitResult* outArgument);
    // --- end of sweeps ------------------------------------------------------

    // The argument kind of a shape's kind word, or ARG_COUNT when the word is
    // not dispatched.
    static ArgKind argKindOf(u32 type);
    // Address of a shape object's data record, or null for kinds without one.
    static const void* shapeData(const VxGeometry& shape);
};
