#pragma once
// The hit records of collision queries. A record does not copy geometry: it
// names the hit object, part and triangle and points into the registered
// collision mesh and into the object's move matrices, so that the face can
// be fetched afterwards in local or world space. A cleared record points
// its four matrices at the shared identity, never at null.
//
// Hit lists (SbcInfoList) hold compact 52-byte images of the base record,
// one per face a shape query found; their entries live in the collision
// system's hit-list pool.

#include "engine/collision/rCollision.h"
#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"

namespace nCollision {
class cCollisionNodeObject;
}

namespace sCollision {

class Sbc;

class SbcInfoBase : public VxObject {
    VX_DTI_DECLARE(SbcInfoBase)

public:
    SbcInfoBase() { SbcInfoBase::clear(); }
    ~SbcInfoBase() override = default;
    SbcInfoBase(const SbcInfoBase& other) : VxObject() { copyFrom(other); }
    SbcInfoBase& operator=(const SbcInfoBase& other) {
        copyFrom(other);
        return *this;
    }

    virtual void clear();
    void copyFrom(const SbcInfoBase& src);
    // mSbcIndex .. mCellTriangle only (the image a hit list keeps).
    void copyBaseImage(const SbcInfoBase& src);

    s32 mSbcIndex;
    s32 mSbcIndex2;
    s32 mPartIndex;
    s32 mTriangleIndex;
    s32 mSubIndex;
    const void* mDynamicObject;
    s32 mHeightFieldIndex;
    s32 mCellX, mCellZ;
    s32 mCellTriangle;
    const void* mGeometry;
    u16 mGeometryElement;
    u8 mGeometryHit;
};

class SbcInfo : public SbcInfoBase {
    VX_DTI_DECLARE(SbcInfo)

public:
    SbcInfo() { SbcInfo::clear(); }
    SbcInfo(const SbcInfo& other) : SbcInfoBase(other) { copyFrom(other); }
    SbcInfo& operator=(const SbcInfo& other) {
        copyFrom(other);
        return *this;
    }

    void clear() override;
    void copyFrom(const SbcInfo& src);

    // Setters of the query code; each clears the record first. part must
    // be below the object's part count.
    void setSbcHit(s32 index, s32 part, u32 curSlot, u32 prevSlot);
    void setSbcPrimitiveHit(s32 index, u32 curSlot, u32 prevSlot);
    void setHeightFieldHit(s32 heightField, s32 cellTriangle, s32 cellX, s32 cellZ);
    // Geometry `part` of a collider node (clears first): mGeometry names the
    // node, mGeometryElement and mPartIndex the geometry.
    void setColliderNodeHit(const nCollision::cCollisionNodeObject* node, s32 part);
    // The collider node the record names, or null.
    const nCollision::cCollisionNodeObject* getColliderNode() const;
    // Another part of the object already named (no clear).
    void setPart(s32 part);
    void setElementIndex(s32 i) { mElementIndex = i; }

    // The attribute word of the hit face; 0x3fffffff when the record names
    // no face.
    u32 getHitAttribute() const;
    // The hit face's vertices where they are stored, and moved to the
    // world by the part's or object's current matrix. False (nothing
    // written) when the record names no face.
    bool getHitTriangleLocal(VxVector4& a, VxVector4& b, VxVector4& c) const;
    bool getHitTriangle(VxVector4& a, VxVector4& b, VxVector4& c) const;
    // The normal of the hit face as it stands after its object's move,
    // into out (returned): a height-field hit the normal of its cell
    // triangle; a face of a collision object its stored normal, weighted
    // over rows 0-2 of the current matrix when the record has one (the
    // moved face normal); a collider node's triangle (c - a) x (b - a) of
    // its corners, made unit unless shorter than the tolerance; (0, 0, 0, 0)
    // for a record that names no face. Stored normals are not renormalised.
    VxVector4* getHitPlane(VxVector4* out) const;
    VxVector4* getMovedFaceNormal(VxVector4* out) const;
    // The hit face's stored normal, unrotated (w 0): the cell triangle's of
    // a height field, the triangle record's of a mesh; zero otherwise.
    void getHitNormal(VxVector4* out) const;

    const rCollision::Part* mPartRecord;
    const rCollision::Triangle* mTriangleRecord;
    const VxVector4* mVertices;
    const rCollision::Attribute* mAttribute;
    s32 mElementIndex;
    u8 mHasMatrix;
    u8 mMatrixStill;
    const VxMatrix* mCurMatrix;
    const VxMatrix* mCurMatrixInv;
    const VxMatrix* mPrevMatrix;
    const VxMatrix* mPrevMatrixInv;

private:
    void takeMatrices(const void* moveMatrix, u32 curSlot, u32 prevSlot);
};

// The hit of a segment query or a cast: the record plus the face as the
// query found it (plane n.p + d = 0, hit point, second direction, distance).
// A cast also gives the contact normal (from the face towards the shape)
// and the depth the shape started inside by (0 when it started clear); its
// distance is the length travelled to the contact.
class TriangleInfo : public SbcInfo {
    VX_DTI_DECLARE(TriangleInfo)

public:
    TriangleInfo() = default;

    VxVector4 mPlane{0, 0, 0, 0};
    VxVector4 mHitPos{0, 0, 0, 0};
    VxVector4 mHitDir{0, 0, 0, 0};
    f32 mHitDistance = 0.0f;
    VxVector4 mContactNormal{0, 0, 0, 0};
    f32 mDepth = 0.0f;
};

// A hit list: entries in the hit-list pool. Clear before first use; give
// the entries back with release.
struct SbcInfoList {
    // The fields of one entry, in the order and at the places of the image.
    static constexpr u32 kEntrySize = 52;

    void clear() {
        mpEntries = nullptr;
        mCount = 0;
        mOverflow = 0;
    }
    // Frees the entries when the collision system exists; without one the
    // list stays as it is.
    void release();
    // Entry i decoded into a base record.
    bool getEntry(s32 i, SbcInfoBase& out) const;

    u8* mpEntries = nullptr;
    s32 mCount = 0;
    u8 mOverflow = 0;
};

// The attribute word of a collider node's geometry as queries test it: an
// expansion geometry's Attribute, except that 0xFFFFFFFF (no attribute set)
// and geometries without one stand for every attribute (0x3fffffff).
u32 colliderNodePartAttribute(const nCollision::cCollisionNodeObject& node, u32 part);

// Writes the 52-byte image of a record (mSbcIndex .. mCellTriangle).
void writeHitImage(u8* out, const SbcInfoBase& hit);

}  // namespace sCollision
