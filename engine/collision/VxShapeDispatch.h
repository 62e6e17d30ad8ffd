#pragma once
// Pairwise queries between two shape objects: one table per query family
// (overlap, contact, penetration) indexed by the receiver's kind and the argument's kind,
// each entry handing the two shapes' data, in the order the pair's routine
// expects, to that routine. A pair without a routine answers false and
// writes nothing. The receiver's record is the only one written; the
// line-like receivers (segment, ray, line) get a record built from the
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
    // Penetration of the receiver (sphere, capsule or swept sphere, box,
    // oriented box) by the argument's data (ARG_OBB, ARG_AABB, ARG_CAPSULE,
    // ARG_SPHERE); out is the receiver's record. True while they overlap.
    static bool depenetrate(const VxGeometry& receiver, ArgKind kind, const void* data, VxHitResult* out);
    // The same with a whole argument shape: spheres, capsules, boxes and
    // oriented boxes; a swept sphere as a capsule, without a record.
    static bool depenetrateShape(const VxGeometry& receiver, const VxGeometry& argument, VxHitResult* out);

    // The argument kind of a shape's kind word, or ARG_COUNT when the word is
    // not dispatched.
    static ArgKind argKindOf(u32 type);
    // Address of a shape object's data record, or null for kinds without one.
    static const void* shapeData(const VxGeometry& shape);
};
