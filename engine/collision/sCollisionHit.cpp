/*
 * Fills and reads the records that say which face a collision query hit. A setter clears the
 * record, stores the indices that name the hit, and for a mesh borrows pointers to its vertices
 * and matrices; the readers follow these to a triangle, a normal or an attribute word. The readers
 * tell the kind of hit from the fields, height field first, so leftovers of an earlier hit would
 * send them down the wrong branch. Borrowed pointers hold as long as the mesh and matrices behind
 * them. Hit lists keep packed byte images of the base fields, and the writer and the decoder must
 * agree on the layout.
 */
#include "engine/collision/sCollisionHit.h"

#include <cstring>

#include "engine/collision/VxGeometry.h"
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

VX_DTI_DEFINE_NAMED(SbcInfoBase, "sCollision::SbcInfoBase", VxObject, 0);
VX_DTI_DEFINE_NAMED(SbcInfo, "sCollision::SbcInfo", SbcInfoBase, 0);
VX_DTI_DEFINE_NAMED(TriangleInfo, "sCollision::TriangleInfo", SbcInfo, 0);

// ---- Base ----

void SbcInfoBase::clear() {
    // -1 means no object, since 0 is a valid index. The readers test mHeightFieldIndex against -1
    // before anything else, so a mesh or node hit depends on this reset.
    mSbcIndex = -1;
    mSbcIndex2 = -1;
    mPartIndex = 0;
    mTriangleIndex = 0;
    mSubIndex = 0;
    mDynamicObject = nullptr;
    mHeightFieldIndex = -1;
    mCellX = mCellZ = 0;
    mCellTriangle = 0;
    mGeometry = nullptr;
    mGeometryElement = 0;
    mGeometryHit = 0;
}

// Leaves out mGeometry, mGeometryElement and mGeometryHit, so a collider node hit loses its node
// when copied this way.
void SbcInfoBase::copyBaseImage(const SbcInfoBase& s) {
    mSbcIndex = s.mSbcIndex;
    mSbcIndex2 = s.mSbcIndex2;
    mPartIndex = s.mPartIndex;
    mTriangleIndex = s.mTriangleIndex;
    mSubIndex = s.mSubIndex;
    mDynamicObject = s.mDynamicObject;
    mHeightFieldIndex = s.mHeightFieldIndex;
    mCellX = s.mCellX;
    mCellZ = s.mCellZ;
    mCellTriangle = s.mCellTriangle;
}

// The copy constructor and assignment both go through here, so a field added to the class has to
// be added here and in clear, or copies hold an uninitialised value.
void SbcInfoBase::copyFrom(const SbcInfoBase& s) {
    copyBaseImage(s);
    mGeometry = s.mGeometry;
    mGeometryElement = s.mGeometryElement;
    mGeometryHit = s.mGeometryHit;
}

// ---- SbcInfo ----

void SbcInfo::clear() {
    // TriangleInfo does not override clear, so its plane, hit position, distance and depth keep
    // their old values when a setter clears the record.
    SbcInfoBase::clear();
    mPartRecord = nullptr;
    mTriangleRecord = nullptr;
    mVertices = nullptr;
    mAttribute = nullptr;
    mElementIndex = 0;
    mHasMatrix = 0;
    mMatrixStill = 1;
    // With the identity in all four, a reader can follow a matrix pointer even when the record
    // names an object that does not move.
    mCurMatrix = mCurMatrixInv = mPrevMatrix = mPrevMatrixInv = nCollision::collisionIdentity();
}

void SbcInfo::copyFrom(const SbcInfo& s) {
    SbcInfoBase::copyFrom(s);
    mPartRecord = s.mPartRecord;
    mTriangleRecord = s.mTriangleRecord;
    mVertices = s.mVertices;
    mAttribute = s.mAttribute;
    mElementIndex = s.mElementIndex;
    mHasMatrix = s.mHasMatrix;
    mMatrixStill = s.mMatrixStill;
    mCurMatrix = s.mCurMatrix;
    mCurMatrixInv = s.mCurMatrixInv;
    mPrevMatrix = s.mPrevMatrix;
    mPrevMatrixInv = s.mPrevMatrixInv;
}

// Keeps pointers into the move matrix, not copies, so what they show changes when the owner
// rewrites those slots. The argument must point to a cScrCollisionMoveMatrix, because the cast is
// unchecked; null leaves the record's matrices as they were.
void SbcInfo::takeMatrices(const void* moveMatrix, u32 curSlot, u32 prevSlot) {
    const auto* mm = static_cast<const nCollision::cScrCollisionMoveMatrix*>(moveMatrix);
    if (!mm) return;
    mHasMatrix = mm->mValid;
    mMatrixStill = mm->mStill;
    mCurMatrix = mm->getMatrix(curSlot);
    mCurMatrixInv = mm->getInvMatrix(curSlot);
    mPrevMatrix = mm->getMatrix(prevSlot);
    mPrevMatrixInv = mm->getInvMatrix(prevSlot);
}

void SbcInfo::setSbcHit(s32 index, s32 part, u32 curSlot, u32 prevSlot) {
    clear();
    mSbcIndex = mSbcIndex2 = index;
    mPartIndex = part;
    System* system = getInstance();
    const Sbc* s = system ? system->getSbc(index) : nullptr;
    // An unknown object or a negative part leaves a record with its indices set, no part or
    // vertices, and identity matrices.
    if (!s || part < 0) return;
    const SbcParts* p = s->getPart(static_cast<u32>(part));
    if (s->mpObject) {
        mPartRecord = s->mpObject->getPart(static_cast<u32>(part));
        // The pointer starts at the part's first vertex, so a triangle's vertex numbers count from
        // there: with mFirstVertex 100, number 2 is vertex 102 of the object.
        if (mPartRecord) mVertices = s->mpObject->getVertices() + mPartRecord->mFirstVertex;
    }
    // A part with its own matrix moves by it; the others move with their
    // object.
    if (p && p->mMoveMatrix.mValid)
        takeMatrices(&p->mMoveMatrix, curSlot, prevSlot);
    else if (s->mMoveMatrix.mValid)
        takeMatrices(&s->mMoveMatrix, curSlot, prevSlot);
}

void SbcInfo::setSbcPrimitiveHit(s32 index, u32 curSlot, u32 prevSlot) {
    clear();
    mSbcIndex = mSbcIndex2 = index;
    System* system = getInstance();
    // No validity test is needed here: mHasMatrix takes over mValid, and getHitTriangle skips the
    // transform when it is 0. No part or triangle record is set, so by itself this hit has no face
    // to fetch.
    if (const Sbc* s = system ? system->getSbc(index) : nullptr) takeMatrices(&s->mMoveMatrix, curSlot, prevSlot);
}

void SbcInfo::setHeightFieldHit(s32 heightField, s32 cellTriangle, s32 cellX, s32 cellZ) {
    clear();
    mHeightFieldIndex = heightField;
    mCellTriangle = cellTriangle;
    mCellX = cellX;
    mCellZ = cellZ;
    mHasMatrix = 0;
    mMatrixStill = 1;
}

void SbcInfo::setColliderNodeHit(const nCollision::cCollisionNodeObject* node, s32 part) {
    clear();
    mGeometry = node;
    mGeometryElement = static_cast<u16>(part);
    mGeometryHit = 1;
    mPartIndex = part;
}

const nCollision::cCollisionNodeObject* SbcInfo::getColliderNode() const {
    // When mDynamicObject is set the hit belongs to that object, and getHitAttribute goes on to
    // its dynamic branches. mGeometry is an untyped pointer, hence the class check before the
    // cast.
    if (!mGeometryHit || !mGeometry || mDynamicObject) return nullptr;
    const auto* object = static_cast<const VxObject*>(mGeometry);
    return object->isKindOf(&nCollision::cCollisionNodeObject::DTI)
        ? static_cast<const nCollision::cCollisionNodeObject*>(object)
        : nullptr;
}

u32 colliderNodePartAttribute(const nCollision::cCollisionNodeObject& node, u32 part) {
    const u32 word = node.getGeometryAttribute(static_cast<s32>(part));
    const nCollision::cGeometry* g = node.getGeometry(static_cast<s32>(part));
    if (!g || !g->isKindOf(&nCollision::cGeometryExpansion::DTI) || word == 0xFFFFFFFFu) return System::kAllAttributes;
    return word;
}

void SbcInfo::setPart(s32 part) {
    // The old triangle and attribute belong to the previous part and are dropped, so
    // getHitTriangleLocal answers false until a new triangle record is stored. The object index
    // and the matrices are kept.
    mPartIndex = part;
    mPartRecord = nullptr;
    mVertices = nullptr;
    mTriangleRecord = nullptr;
    mAttribute = nullptr;
    System* system = getInstance();
    const Sbc* s = system ? system->getSbc(mSbcIndex) : nullptr;
    if (!s || !s->mpObject || part < 0) return;
    mPartRecord = s->mpObject->getPart(static_cast<u32>(part));
    if (mPartRecord) mVertices = s->mpObject->getVertices() + mPartRecord->mFirstVertex;
}

namespace {

const rCollisionHeightField* heightFieldOf(s32 index) {
    System* system = getInstance();
    // Null when there is no system, no such height field, or an entry without a resource; callers
    // treat all three alike.
    const cSbcHeightField::cHeightField* entry = system ? system->getHeightField(index) : nullptr;
    return entry ? entry->mpResource : nullptr;
}

}  // namespace

u32 SbcInfo::getHitAttribute() const {
    // The kinds are tried in a fixed order: height field, mesh part, collider node, dynamic
    // object. Whatever cannot be resolved falls through to all attributes, so an incomplete record
    // matches every attribute bit instead of none.
    if (mHeightFieldIndex != -1) {
        const rCollisionHeightField* field = heightFieldOf(mHeightFieldIndex);
        return field && mCellX >= 0 && mCellZ >= 0
            ? field->getAttributeWord(static_cast<u32>(mCellX), static_cast<u32>(mCellZ),
                                      static_cast<u32>(mCellTriangle))
            : System::kAllAttributes;
    }
    if (mPartRecord && mAttribute) return mAttribute->mWord;
    if (const nCollision::cCollisionNodeObject* node = getColliderNode())
        return mPartIndex >= 0 ? colliderNodePartAttribute(*node, static_cast<u32>(mPartIndex))
                               : System::kAllAttributes;
    if (mDynamicObject) {
        // A scroll collider's element carries its own attribute word.
        const auto* object = static_cast<const VxObject*>(mDynamicObject);
        if (object->isKindOf(&uScrollCollisionGeometry::DTI)) {
            const auto* unit = static_cast<const uScrollCollisionGeometry*>(object);
            if (mElementIndex >= 0 && static_cast<u32>(mElementIndex) < unit->getGeometryCount())
                return unit->getGeometryInfoConst(static_cast<u32>(mElementIndex))->Attribute;
        }
        // A dynamic mesh's triangle: part slot, sub-mesh and leaf.
        if (object->isKindOf(&uDynamicSbc::DTI)) {
            const auto* unit = static_cast<const uDynamicSbc*>(object);
            const rDynamicSbc* mesh = unit->mpStaticData;
            const uDynamicSbc::PartSlot* slot =
                mPartIndex >= 0 ? unit->getPartSlot(static_cast<u32>(mPartIndex)) : nullptr;
            // The signed tests come before the casts to u32, since a negative index would
            // otherwise turn into a huge one.
            if (mesh && slot && mSubIndex >= 0 && static_cast<u32>(mSubIndex) < slot->mSubMeshNum) {
                const uDynamicSbc::SubMesh& sub = slot->mSubMesh[mSubIndex];
                const u32 leaf = static_cast<u32>(mTriangleIndex);
                if (mTriangleIndex >= 0 && leaf < sub.mCount) {
                    // The leaf number counts within the sub-mesh and goes through the part's
                    // triangle list to reach the mesh triangle. With mFirst 12 and leaf 3, entry
                    // 15 of the list gives the triangle, whose attribute index then selects the
                    // word.
                    const u32 triangle = mesh->mParts[static_cast<u32>(mPartIndex)].mTriangles[sub.mFirst + leaf];
                    return mesh->mAttributes[mesh->mTriangles[triangle].mAttribute][0];
                }
            }
        }
    }
    return System::kAllAttributes;
}

bool SbcInfo::getHitTriangleLocal(VxVector4& a, VxVector4& b, VxVector4& c) const {
    if (mHeightFieldIndex != -1) {
        const rCollisionHeightField* field = heightFieldOf(mHeightFieldIndex);
        VxVector4 t[3];
        // A missing field also gives -1, so the test below stops before it would use a null field.
        const s32 quad = field && mCellX >= 0 && mCellZ >= 0
            ? field->getCellQuad(static_cast<u32>(mCellX), static_cast<u32>(mCellZ))
            : -1;
        if (quad < 0 || !field->getTriangle(t, static_cast<u32>(quad), static_cast<u32>(mCellTriangle))) return false;
        a = t[0];
        b = t[1];
        c = t[2];
        return true;
    }
    if (const nCollision::cCollisionNodeObject* node = getColliderNode()) {
        // A node's triangle shape, in the world as the node holds it.
        const VxGeometry* shape = node->getGeometryShape(mPartIndex);
        // Other shapes have no single face to return, so the caller gets false.
        if (!shape || shape->getType() != VxGeometry::TYPE_TRIANGLE) return false;
        const VxTriangle& t = static_cast<const VxGeomTriangle*>(shape)->mTriangle;
        a = vxXYZ(t.p0);
        b = vxXYZ(t.p1);
        c = vxXYZ(t.p2);
        return true;
    }
    if (!mPartRecord || !mTriangleRecord || !mVertices) return false;
    a = vxXYZ(mVertices[mTriangleRecord->mVertex[0]]);
    b = vxXYZ(mVertices[mTriangleRecord->mVertex[1]]);
    c = vxXYZ(mVertices[mTriangleRecord->mVertex[2]]);
    return true;
}

bool SbcInfo::getHitTriangle(VxVector4& a, VxVector4& b, VxVector4& c) const {
    if (!getHitTriangleLocal(a, b, c)) return false;
    // Height-field and collider node hits are set with mHasMatrix 0, so their corners pass through
    // unchanged; a node's are in the world already.
    if (mHasMatrix) {
        a = vxXYZ(vxTransformPoint(a, *mCurMatrix));
        b = vxXYZ(vxTransformPoint(b, *mCurMatrix));
        c = vxXYZ(vxTransformPoint(c, *mCurMatrix));
    }
    return true;
}

VxVector4* SbcInfo::getMovedFaceNormal(VxVector4* out) const {
    // mTriangleRecord must not be null; getHitPlane checks it before calling. Row 3, the
    // translation, is left out because a direction does not shift: a normal of (0, 1, 0) simply
    // becomes row 1 of the matrix.
    const VxVector4& n = mTriangleRecord->mNormal;
    if (mHasMatrix && mCurMatrix) {
        const VxMatrix& m = *mCurMatrix;
        *out = {
            n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0], n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
            n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2], n.x * m.m[0][3] + n.y * m.m[1][3] + n.z * m.m[2][3]};
    } else {
        *out = {n.x, n.y, n.z, 0.0f};
    }
    return out;
}

VxVector4* SbcInfo::getHitPlane(VxVector4* out) const {
    VxVector4 a, b, c;
    // The cross product here is (b - a) x (c - a), the opposite order to the primitive case below.
    // For corners (0, 0, 0), (1, 0, 0) and (0, 0, 1) this gives (0, -1, 0), the other (0, 1, 0).
    if (mHeightFieldIndex != -1) {
        *out = getHitTriangleLocal(a, b, c) ? vxNormalize3(vxCross3(vxSub(b, a), vxSub(c, a)))
                                            : VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
        return out;
    }
    if (mTriangleRecord) return getMovedFaceNormal(out);
    if (mGeometryHit && getHitTriangleLocal(a, b, c)) {
        // A primitive's triangle: (c - a) x (b - a), made unit unless it is
        // too short to.
        const VxVector4 n = vxXYZ(vxCross3(vxSub(c, a), vxSub(b, a)));
        // Dividing by a length near zero would blow up for a collapsed triangle, so its tiny
        // normal is returned as it is.
        const f32 l = vxLength3(n);
        *out = l >= kVxEpsilon ? vxXYZ(vxScale(n, 1.0f / l)) : n;
        return out;
    }
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    return out;
}

void SbcInfo::getHitNormal(VxVector4* out) const {
    *out = VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (mHeightFieldIndex != -1) {
        const rCollisionHeightField* field = heightFieldOf(mHeightFieldIndex);
        const s32 quad = field && mCellX >= 0 && mCellZ >= 0
            ? field->getCellQuad(static_cast<u32>(mCellX), static_cast<u32>(mCellZ))
            : -1;
        const rCollisionHeightField::Quad* q = quad >= 0 ? field->getQuad(static_cast<u32>(quad)) : nullptr;
        // A quad stores two normals, one per cell triangle, so any other triangle number leaves
        // the zero vector.
        if (q && (mCellTriangle == 0 || mCellTriangle == 1)) *out = vxXYZ(q->mNormal[mCellTriangle]);
        return;
    }
    if (mPartRecord && mTriangleRecord) *out = vxXYZ(mTriangleRecord->mNormal);
}

// ---- Hit lists ----

namespace {
constexpr u32 kImageFields = 8;  // the leading object word is not written
}

void writeHitImage(u8* out, const SbcInfoBase& h) {
    const s32 head[5] = {h.mSbcIndex, h.mSbcIndex2, h.mPartIndex, h.mTriangleIndex, h.mSubIndex};
    std::memcpy(out + kImageFields, head, sizeof head);
    // The pointer is widened to 64 bits so that the entry size does not depend on the platform. It
    // lands at byte 28, which is not 8-byte aligned, hence memcpy. The sizes add up as 8 + 20 + 8
    // + 16 = 52.
    const u64 dynamic = reinterpret_cast<uintptr_t>(h.mDynamicObject);
    std::memcpy(out + kImageFields + 20, &dynamic, 8);
    const s32 tail[4] = {h.mHeightFieldIndex, h.mCellX, h.mCellZ, h.mCellTriangle};
    std::memcpy(out + kImageFields + 28, tail, sizeof tail);
}

bool SbcInfoList::getEntry(s32 i, SbcInfoBase& out) const {
    if (!mpEntries || i < 0 || i >= mCount) return false;
    const u8* e = mpEntries + static_cast<u32>(i) * kEntrySize;
    s32 head[5], tail[4];
    u64 dynamic;
    std::memcpy(head, e + kImageFields, sizeof head);
    std::memcpy(&dynamic, e + kImageFields + 20, 8);
    std::memcpy(tail, e + kImageFields + 28, sizeof tail);
    // Fields the image lacks, such as mGeometry, get their cleared values here. The call is
    // virtual, so passing an SbcInfo also resets its part, triangle and matrices.
    out.clear();
    out.mSbcIndex = head[0];
    out.mSbcIndex2 = head[1];
    out.mPartIndex = head[2];
    out.mTriangleIndex = head[3];
    out.mSubIndex = head[4];
    out.mDynamicObject = reinterpret_cast<const void*>(static_cast<uintptr_t>(dynamic));
    out.mHeightFieldIndex = tail[0];
    out.mCellX = tail[1];
    out.mCellZ = tail[2];
    out.mCellTriangle = tail[3];
    return true;
}

void SbcInfoList::release() {
    System* system = getInstance();
    if (!system) return;
    system->getHitListPool().free(mpEntries);
    // With the pointer and count reset, getEntry answers false for any index instead of reading
    // freed entries.
    mpEntries = nullptr;
    mCount = 0;
}

}  // namespace sCollision
