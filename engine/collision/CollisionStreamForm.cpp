// The compact binary forms of the collision objects: shapes, geometries
// and their expansions, nodes and node objects. Little-endian through the
// buffered stream reader and writer; a byte read past the end of the data
// reads as 0, so a cut-short record reads as zeros rather than failing,
// except where a class id or a count must be checked.

#include "engine/collision/VxDtiSelecter.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cGeometry.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"

namespace nCollision {

namespace {

void writeVector(VxStreamWriter* w, const VxVector4& v) {
    w->writeF32(v.x);
    w->writeF32(v.y);
    w->writeF32(v.z);
    w->writeF32(v.w);
}

VxVector4 readVector(VxStreamReader* r) {
    VxVector4 v;
    v.x = r->readF32();
    v.y = r->readF32();
    v.z = r->readF32();
    v.w = r->readF32();
    return v;
}

void writeBox(VxStreamWriter* w, const VxAABB& box) {
    writeVector(w, box.minpos);
    writeVector(w, box.maxpos);
}

VxAABB readBox(VxStreamReader* r) {
    VxAABB box;
    box.minpos = readVector(r);
    box.maxpos = readVector(r);
    return box;
}

// The shape's points and sizes in the order of its form; false for a shape
// class without one.
template <class Io>
bool shapeFields(VxGeometry* shape, Io&& io) {
    const VxDTI* dti = shape->getDTI();
    if (dti->isKindOf(&VxGeomCapsule::DTI)) {  // the swept sphere too
        auto& c = static_cast<VxGeomCapsule*>(shape)->mCapsule;
        io.vector(c.p0);
        io.vector(c.p1);
        io.scalar(c.r);
    } else if (dti->isKindOf(&VxGeomSphere::DTI)) {
        io.vector(static_cast<VxGeomSphere*>(shape)->mSphere.pos);
    } else if (dti->isKindOf(&VxGeomLineSegment::DTI)) {
        auto& l = static_cast<VxGeomLineSegment*>(shape)->mLineSegment;
        io.vector(l.p0);
        io.vector(l.p1);
    } else if (dti->isKindOf(&VxGeomAABB::DTI)) {
        auto& b = static_cast<VxGeomAABB*>(shape)->mAABB;
        io.vector(b.minpos);
        io.vector(b.maxpos);
    } else if (dti->isKindOf(&VxGeomOBB::DTI)) {
        auto& o = static_cast<VxGeomOBB*>(shape)->mOBB;
        for (auto& row : o.coord.m) {
            VxVector4 v{row[0], row[1], row[2], row[3]};
            io.vector(v);
            row[0] = v.x;
            row[1] = v.y;
            row[2] = v.z;
            row[3] = v.w;
        }
        io.vector(o.extent);
    } else if (dti->isKindOf(&VxGeomTriangle::DTI)) {
        auto& t = static_cast<VxGeomTriangle*>(shape)->mTriangle;
        io.vector(t.p0);
        io.vector(t.p1);
        io.vector(t.p2);
    } else if (dti->isKindOf(&VxGeomRayY::DTI)) {
        io.vector(static_cast<VxGeomRayY*>(shape)->mRayY.from);
    } else if (dti->isKindOf(&VxGeomRay::DTI)) {
        auto& ray = static_cast<VxGeomRay*>(shape)->mRay;
        io.vector(ray.from);
        io.vector(ray.dir);
    } else {
        return false;
    }
    return true;
}

struct ShapeWriter {
    VxStreamWriter* w;
    void vector(const VxVector4& v) { writeVector(w, v); }
    void scalar(f32 v) { w->writeF32(v); }
};

struct ShapeReader {
    VxStreamReader* r;
    void vector(VxVector4& v) { v = readVector(r); }
    void scalar(f32& v) { v = r->readF32(); }
};

// Reads a stored class reference. True with null for none (identifier 0);
// true with the class when it is one of `base`'s; false for an identifier
// of no class, or of a class outside `base`.
bool readClass(VxStreamReader* reader, const VxDTI* base, const VxDTI** out) {
    u32 id = 0;
    const VxDTI* dti = VxCollisionUtil::readDtiById(reader, &id);
    *out = dti && dti->isKindOf(base) ? dti : nullptr;
    return id == 0 || *out;
}

}  // namespace

bool writeShape(VxStreamWriter* writer, const VxGeometry& shape) {
    if (!writer) return false;
    writer->writeU32(shape.mType);
    if (shape.isKindOf(&VxGeomConvex::DTI)) writer->writeF32(static_cast<const VxGeomConvex&>(shape).mMargin);
    return shapeFields(const_cast<VxGeometry*>(&shape), ShapeWriter{writer});
}

bool readShape(VxStreamReader* reader, VxGeometry* shape) {
    if (!reader || !shape) return false;
    // A shape of one class read as another kind would be taken for a shape
    // it is not by everything that goes by the kind word.
    if (reader->readU32() != shape->mType) return false;
    if (shape->isKindOf(&VxGeomConvex::DTI)) static_cast<VxGeomConvex*>(shape)->mMargin = reader->readF32();
    return shapeFields(shape, ShapeReader{reader});
}

bool writeUserObject(VxStreamWriter* writer, VxObject* object, u16 formatId) {
    if (!writer) return false;
    VxCollisionUtil::writeDtiId(writer, object ? object->getDTI() : nullptr);
    if (!object) return true;
    VxSerializer serializer;
    return serializer.setObjectCapacity(VxSerializer::kDefaultCapacity)
        .writeBinary(writer, formatId, object, VxSerializer::MODE_ALL);
}

bool readUserObject(VxStreamReader* reader, VxObject** out, u16 (*formatIdOf)(VxObject*)) {
    *out = nullptr;
    const VxDTI* dti = nullptr;
    if (!readClass(reader, &VxObject::DTI, &dti)) return false;
    if (!dti) return true;
    VxObject* object = dti->newInstance();
    if (!object) return false;
    VxSerializer serializer;
    serializer.setObjectCapacity(VxSerializer::kDefaultCapacity);
    if (!serializer.readBinary(reader, formatIdOf ? formatIdOf(object) : 0, object)) {
        delete object;
        return false;
    }
    *out = object;
    return true;
}

// ---- cObjectBase ----

bool cObjectBase::read(VxStreamReader* reader) {
    if (!reader) return false;
    Active = reader->readU8() != 0;
    return true;
}

bool cObjectBase::write(VxStreamWriter* writer) {
    if (!writer) return false;
    writer->writeU8(Active ? 1 : 0);
    return true;
}

// ---- cGeometry ----

bool cGeometry::write(VxStreamWriter* writer) {
    if (!cObjectBase::write(writer)) return false;
    bool ok = true;
    if (Geometry) updateAABB();
    VxCollisionUtil::writeDtiId(writer, Geometry ? Geometry->getDTI() : nullptr);
    if (Geometry) ok = writeShape(writer, *Geometry);
    writeBox(writer, GeometryAABB);
    return ok && !writer->hasFailed();
}

bool cGeometry::read(VxStreamReader* reader) {
    if (!cObjectBase::read(reader)) return false;
    releaseShape();
    const VxDTI* dti = nullptr;
    if (!readClass(reader, &VxGeometry::DTI, &dti)) return false;
    if (dti) {
        VxObject* made = dti->newInstance();
        if (!made) return false;
        Geometry = static_cast<VxGeometry*>(made);
        LocalAllocate = true;
        if (!readShape(reader, Geometry)) return false;
    }
    LocalAllocate = true;
    GeometryAABB = readBox(reader);
    onShapeChanged();
    return true;
}

// ---- cGeometryExpansion ----

bool cGeometryExpansion::write(VxStreamWriter* writer) {
    if (!cGeometry::write(writer)) return false;
    writer->writeU32(Attribute);
    writer->writeU32(UserID);
    writer->writeU8(AutoDelete ? 1 : 0);
    return writeUserObject(writer, mpUserPtr, 0);
}

bool cGeometryExpansion::read(VxStreamReader* reader) {
    if (AutoDelete) delete mpUserPtr;
    mpUserPtr = nullptr;
    if (!cGeometry::read(reader)) return false;
    Attribute = reader->readU32();
    UserID = reader->readU32();
    AutoDelete = reader->readU8() != 0;
    return readUserObject(reader, &mpUserPtr);
}

// ---- cCollisionNode ----

bool cCollisionNode::write(VxStreamWriter* writer) {
    if (!cObjectBase::write(writer)) return false;
    if (!EditDTI) return false;
    const u32 n = GeometryArray.getLength();
    writer->writeU32(n);
    bool ok = true;
    for (u32 i = 0; i < n; ++i) {
        auto* geometry = static_cast<cGeometry*>(GeometryArray.mpArray[i]);
        writer->writeU8(geometry ? 1 : 0);
        if (geometry && !geometry->write(writer)) ok = false;
    }
    recomputeBoundingAABB();
    writeBox(writer, BoundingAABB);
    return ok && !writer->hasFailed();
}

bool cCollisionNode::read(VxStreamReader* reader) {
    if (!cObjectBase::read(reader) || !EditDTI) return false;
    const u32 n = reader->readU32();
    // The count comes from outside: more entries than any node holds would
    // only make the read allocate without end.
    if (n > kReadEntryLimit) return false;
    GeometryArray.deleteAll(false);
    GeometryArray.reserve(n);
    for (u32 i = 0; i < n; ++i) {
        cGeometry* geometry = makeGeometry();
        if (!geometry) return false;
        GeometryArray.push(geometry);
        if (reader->readU8() == 1 && !geometry->read(reader)) return false;
    }
    BoundingAABB = readBox(reader);
    return true;
}

// ---- cCollisionNodeObject ----

bool cCollisionNodeObject::write(VxStreamWriter* writer) {
    if (!cCollisionNode::write(writer)) return false;
    writer->writeU32(Attribute);
    writer->writeU32(mUserValue);
    writer->writeU8(AutoDelete ? 1 : 0);
    return writeUserObject(writer, mpUserDataPtr, 0);
}

bool cCollisionNodeObject::read(VxStreamReader* reader) {
    if (AutoDelete) delete mpUserDataPtr;
    mpUserDataPtr = nullptr;
    if (!cCollisionNode::read(reader)) return false;
    Attribute = reader->readU32();
    mUserValue = reader->readU32();
    AutoDelete = reader->readU8() != 0;
    return readUserObject(reader, &mpUserDataPtr);
}

}  // namespace nCollision
