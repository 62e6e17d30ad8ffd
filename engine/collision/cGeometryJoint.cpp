/*
 * Keeps a collision shape attached to a model. Geometry holds the values local to the attachment
 * and mpAttachGeometry the same kind of shape in world space; mAttachMode, the joint numbers and
 * the optional model scale convert between them. On update an active geometry rebuilds the world
 * copy and then takes the box from it. The world setters run the conversion backwards into the
 * local shape, and the world copy follows at the next updateWorldGeometry. mpAttachGeometry and
 * mpFreeObject are owned here, while mpModel is borrowed.
 */
#include "engine/collision/cGeometryJoint.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"
#include "engine/model/uModel.h"

namespace nCollision {

VX_DTI_DEFINE_NAMED(cGeometryJoint, "nCollision::cGeometryJoint", cGeometry, 0);

namespace {

VxVector4 geometryJointXyz(const VxVector4& v) { return VxVector4{v.x, v.y, v.z, 0.0f}; }
VxVector4 rowOf(const VxMatrix& m, int i) { return VxVector4{m.m[i][0], m.m[i][1], m.m[i][2], 0.0f}; }

// Rows 0 to 2 are a matrix's axes and row 3 its position, so callers pass w 0 for an axis and 1
// for the position.
void setRow(VxMatrix& m, int i, const VxVector4& v, f32 w) {
    m.m[i][0] = v.x;
    m.m[i][1] = v.y;
    m.m[i][2] = v.z;
    m.m[i][3] = w;
}

VxMatrix inverseOf(const VxMatrix& m) {
    VxMatrix out;
    vxInverseOrIdentity(m, &out);
    return out;
}

// The radius goes in through pos.w, and code that reads s.r gets it from there.
VxSphere sphereValue(const VxVector4& c, f32 r) {
    VxSphere s;
    s.pos = VxVector4{c.x, c.y, c.z, r};
    return s;
}

VxCapsule capsuleValue(const VxVector4& p0, const VxVector4& p1, f32 r) {
    VxCapsule c;
    c.p0 = geometryJointXyz(p0);
    c.p1 = geometryJointXyz(p1);
    c.r = r;
    return c;
}

VxOBB obbValue(f32 half) {
    VxOBB b;
    b.coord = vxIdentity();
    b.extent = VxVector4{half, half, half, 0.0f};
    return b;
}

// Capsule-like local shapes: capsule and line-swept sphere share the record.
const VxCapsule* capsuleOf(const VxGeometry* g) {
    return g && (g->getType() == VxGeometry::TYPE_CAPSULE || g->getType() == VxGeometry::TYPE_LINE_SWEPT_SPHERE)
        ? &static_cast<const VxGeomCapsule*>(g)->mCapsule
        : nullptr;
}

}  // namespace

bool copyObjectProperties(const VxObject* from, VxObject* to) {
    if (!from || !to || from->getDTI() != to->getDTI()) return false;
    VxPropertyList src;
    VxPropertyList dst;
    const_cast<VxObject*>(from)->registerProperties(&src);
    to->registerProperties(&dst);
    // Entries are paired by position, not by name. A class may register different entries
    // depending on its state, as cGeometryJoint does with its world shape, so a pair with
    // different types is skipped and the walk ends with the shorter list.
    for (VxProperty *a = src.getHead(), *b = dst.getHead(); a && b; a = a->getNext(), b = b->getNext()) {
        if (a->getType() == b->getType() && !b->hasAttr(VxProperty::ATTR_READONLY)) b->copyFrom(*a);
    }
    return true;
}

cGeometryJoint::~cGeometryJoint() {
    delete mpAttachGeometry;
    delete mpFreeObject;
}

void cGeometryJoint::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U32>(this, "ID ", &ID, 0x10000u);
    // Ownership and presence disagree for a shared shape and for an owned slot that holds none;
    // those two cases get the other flag word.
    const bool owned = LocalAllocate;
    const bool present = Geometry != nullptr;
    list->addAccessor<VX_TYPE_U32, &cGeometry::getShapeKind, &cGeometry::setShapeKind>(
        this, "Type", owned != present ? 0x830000u : 0x820000u);
    list->addAccessor<VX_TYPE_U8, &cGeometryJoint::getAttachMode, &cGeometryJoint::setAttachMode>(this, "mAttachMode",
                                                                                                  0x820000u);
    list->addMemberArray<VX_TYPE_U32>(this, "mJointNo", mJointNo, 0x200000u);
    // The entry follows the current kind, so the list has to be built again after the kind
    // changes. Kinds without a case get no world entry.
    switch (localKind()) {
        case VxGeometry::TYPE_SPHERE:
            list->addAccessor<VX_TYPE_SPHERE, &cGeometryJoint::getWorldSphere, &cGeometryJoint::setWorldSphere>(
                this, "WorldGeometry[Sphere]", 0x820000u);
            break;
        case VxGeometry::TYPE_CAPSULE:
            list->addAccessor<VX_TYPE_CAPSULE, &cGeometryJoint::getWorldCapsule, &cGeometryJoint::setWorldCapsule>(
                this, "WorldGeometry[Capsule]", 0x820000u);
            break;
        case VxGeometry::TYPE_OBB:
            list->addAccessor<VX_TYPE_OBB, &cGeometryJoint::getWorldOBB, &cGeometryJoint::setWorldOBB>(
                this, "WorldGeometry[OBB]", 0x820000u);
            break;
        case VxGeometry::TYPE_CYLINDER:
            list->addAccessor<VX_TYPE_CYLINDER, &cGeometryJoint::getWorldCylinderProperty,
                              &cGeometryJoint::setWorldCylinderProperty>(this, "WorldGeometry[Cylinder]", 0x820000u);
            break;
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE:
            list->addAccessor<VX_TYPE_SPHERE, &cGeometryJoint::getWorldSweptSphere,
                              &cGeometryJoint::setWorldSweptSphere>(this, "WorldGeometry[SweptSphere]", 0x820000u);
            break;
        default: break;
    }
    list->addAccessor<VX_TYPE_VECTOR3, &cGeometryJoint::getWorldCenter, &cGeometryJoint::setWorldCenter>(
        this, "WorldCenter", 0x20820000u);
    list->addMember<VX_TYPE_U32>(this, "Free0", &Free0);
    list->addMember<VX_TYPE_U32>(this, "Free1", &Free1);
    list->addMember<VX_TYPE_U32>(this, "Free2", &Free2);
    list->addMember<VX_TYPE_U32>(this, "Free3", &Free3);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpFreeObject", &mpFreeObject);
    cGeometry::registerProperties(list);
    // Works on the entry that cGeometry::registerProperties has just added last. The name test
    // keeps another entry from losing the bit if that order changes.
    if (VxProperty* last = list->getLast(); last && std::string_view(last->getName()) == "Geometry") {
        last->setAttr(last->getAttr() & ~0x40000u);
    }
    list->addAccessor<VX_TYPE_U8, &cGeometryJoint::getAttachMode, &cGeometryJoint::setAttachMode>(this, "mAttachModeIO",
                                                                                                  0x800000u);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpAttachGeometry", &mpAttachGeometry, 0x20000u);
    list->addMember<VX_TYPE_VECTOR3>(this, "mBeforeAttachPos0", &mBeforeAttachPos0, 0x20000000u);
    list->addMember<VX_TYPE_U8>(this, "Attach", &mAttachMode, 0x820000u);
    list->addMember<VX_TYPE_U32>(this, "Joint0", &mJointNo[0], 0x20000u);
    list->addMember<VX_TYPE_U32>(this, "Joint1", &mJointNo[1], 0x20000u);
    // The free object's entries join this list as copies with extra flag bits. They still refer to
    // the object itself, so the list must not be used after mpFreeObject is replaced or deleted.
    if (mpFreeObject) {
        VxPropertyList own;
        mpFreeObject->registerProperties(&own);
        for (VxProperty* p = own.getHead(); p; p = p->getNext()) {
            VxProperty copy = *p;
            copy.setAttr(copy.getAttr() | 0x20020000u);
            list->add(copy);
        }
    }
}

// ---- Lifecycle ----

void cGeometryJoint::update() {
    // The world copy is rebuilt before the box, because updateAABB reads it for the attached
    // kinds; the other way round, the box would lag one update behind.
    if (!Active || !Geometry) return;
    updateWorldGeometry();
    updateAABB();
}

void cGeometryJoint::setActive(bool active) {
    // Active is stored first, since updateWorldGeometry returns at once on an inactive geometry.
    // Switching on refreshes the stale world copy; for the attached kinds the box waits for the
    // next update.
    const bool was = Active;
    Active = active;
    if (active && !was) updateWorldGeometry();
}

void cGeometryJoint::onShapeChanged() {
    // The clone starts with the local values and is not in world space until updateWorldGeometry
    // runs. It is null when the shape cannot be cloned, so its users test it.
    delete mpAttachGeometry;
    mpAttachGeometry = Geometry ? cloneShape(*Geometry) : nullptr;
}

void cGeometryJoint::setShapeKind(u32 kind) {
    if (Geometry && LocalAllocate && Geometry->getType() == kind) return;
    // Unlike the base method, this does not carry over the old shape's size: the new one has
    // radius 1 around the local origin. clearShape resets LocalAllocate, so the flag is set again
    // below.
    clearShape();
    Geometry = makeShapeOfKind(kind, VxVector4{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    LocalAllocate = true;
    onShapeChanged();
}

void cGeometryJoint::copyFreeObjectFrom(const cGeometryJoint& other) {
    // With the same class, the values go into the existing object and pointers to it stay valid.
    // Otherwise it is replaced, or removed when the other has none.
    if (mpFreeObject && other.mpFreeObject && mpFreeObject->getDTI() == other.mpFreeObject->getDTI()) {
        copyObjectProperties(other.mpFreeObject, mpFreeObject);
        return;
    }
    delete mpFreeObject;
    mpFreeObject = nullptr;
    if (other.mpFreeObject) {
        mpFreeObject = other.mpFreeObject->getDTI()->newInstance();
        copyObjectProperties(other.mpFreeObject, mpFreeObject);
    }
}

void cGeometryJoint::copy(const cObjectBase& other) {
    if (!other.isKindOf(&cGeometryJoint::DTI) || &other == this) return;
    const auto& g = static_cast<const cGeometryJoint&>(other);
    // The base copy can assign the shape in place or share it without calling onShapeChanged, so
    // the class of the world copy is checked again below.
    cGeometry::copy(other);
    if (g.Geometry) {
        if (!mpAttachGeometry || mpAttachGeometry->getDTI() != g.Geometry->getDTI()) {
            delete mpAttachGeometry;
            mpAttachGeometry = static_cast<VxGeometry*>(g.Geometry->getDTI()->newInstance());
        }
        // Takes over the other's world values, so this geometry is in place before its first
        // update. If the other has no world copy, its local shape stands in.
        if (mpAttachGeometry) assignShape(mpAttachGeometry, g.mpAttachGeometry ? *g.mpAttachGeometry : *g.Geometry);
    } else {
        delete mpAttachGeometry;
        mpAttachGeometry = nullptr;
    }
    mAttachMode = g.mAttachMode;
    mJointNo[0] = g.mJointNo[0];
    mJointNo[1] = g.mJointNo[1];
    mUseModelScale = g.mUseModelScale;
    copyFreeObjectFrom(g);
    // The model is shared, not owned. ID, Free0 to Free3 and mBeforeAttachPos0 are left alone;
    // updateWorldGeometry sets the last from the world copy before using it.
    mpModel = g.mpModel;
}

void cGeometryJoint::copyWith(const cGeometryJoint& other, bool copyFree, bool copyFreeObject) {
    copy(other);
    if (copyFree) {
        Free0 = other.Free0;
        Free1 = other.Free1;
        Free2 = other.Free2;
        Free3 = other.Free3;
    }
    if (copyFreeObject) copyFreeObjectFrom(other);
    mpModel = other.mpModel;
}

void cGeometryJoint::setFreeObjectClass(VxDTI* dti) {
    // Asking for the class already held keeps the object and its values; a null record removes it.
    if ((mpFreeObject ? mpFreeObject->getDTI() : nullptr) == dti) return;
    delete mpFreeObject;
    mpFreeObject = dti ? dti->newInstance() : nullptr;
}

// ---- Attach matrices ----

VxMatrix cGeometryJoint::getAttachMatrix(u32 jointNo) const {
    if (!mpModel) return vxIdentity();
    // Rotation comes from the quaternion and the position alone from the world matrix, so the
    // model's scale is not taken from that matrix. Sizes get it through getAttachScale.
    auto modelMatrix = [this] {
        VxMatrix m = quaternionToMatrix(mpModel->mQuat);
        const VxMatrix* world = mpModel->getWorldMatrix(-1);
        setRow(m, 3, rowOf(*world, 3), 1.0f);
        return m;
    };
    if (mAttachMode == 0) return modelMatrix();
    if (mAttachMode <= 4) {
        // Two reserved joint numbers mean the model itself. A number the model has no joint for
        // gives identity below, which places the shape relative to the world origin.
        if (jointNo == 0xFFFFFFFFu || jointNo == 0xFFFFFFFEu) return modelMatrix();
        const uModel::Joint* joint = mpModel->findJoint(jointNo);
        return joint ? joint->getWorldMatrix() : vxIdentity();
    }
    return vxIdentity();
}

VxVector4 cGeometryJoint::getAttachScale() const {
    if (mpModel && mUseModelScale) return geometryJointXyz(mpModel->mScale);
    return VxVector4{1.0f, 1.0f, 1.0f, 0.0f};
}

f32 cGeometryJoint::getAttachUniformScale() const {
    if (!mpModel || !mUseModelScale) return 1.0f;
    const VxVector4 s = getAttachScale();
    // A round shape has a single radius, so the largest component is used: scale (1,2,1.5) gives
    // 2.
    return std::max(s.x, std::max(s.y, s.z));
}

VxVector4 cGeometryJoint::mapPoint(const VxVector4& p, const VxMatrix& m) const {
    // Mode 1 ignores the rotation and mode 3 ignores p. Take p (1,0,0) and a matrix at (10,0,0)
    // whose x axis points along world y: modes 0 and 2 give (10,1,0), mode 1 gives (11,0,0) and
    // mode 3 gives (10,0,0).
    switch (mAttachMode) {
        case 1: return geometryJointXyz(vxAdd(geometryJointXyz(p), rowOf(m, 3)));
        case 3: return rowOf(m, 3);
        default: return geometryJointXyz(vxTransformPoint(p, m));
    }
}

VxVector4 cGeometryJoint::unmapPoint(const VxVector4& p, const VxMatrix& m) const {
    // Reverses mapPoint for the same mode and matrix: in mode 1, (11,0,0) less (10,0,0) gives
    // (1,0,0). Mode 3 has dropped the local point, so zero is returned.
    switch (mAttachMode) {
        case 1: return geometryJointXyz(vxSub(geometryJointXyz(p), rowOf(m, 3)));
        case 3: return VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
        default: return geometryJointXyz(vxTransformPoint(p, inverseOf(m)));
    }
}

// ---- World getters ----

VxSphere cGeometryJoint::getWorldSphere() const {
    // Radius 0.1 stands for no shape and 1 for a shape of another kind, so a caller has to check
    // the kind to know whether the sphere means anything.
    if (!Geometry) return sphereValue(VxVector4{0, 0, 0, 0}, 0.1f);
    if (localKind() != VxGeometry::TYPE_SPHERE) return sphereValue(VxVector4{0, 0, 0, 0}, 1.0f);
    const VxSphere& local = static_cast<const VxGeomSphere*>(Geometry)->mSphere;
    if (!mpModel) return local;
    const VxMatrix m0 = getAttachMatrix(mJointNo[0]);
    const f32 r = mUseModelScale ? local.r * getAttachUniformScale() : local.r;
    return sphereValue(mapPoint(local.pos, m0), r);
}

// Common path for the three kinds with two ends and a radius. The cylinder and the swept sphere
// tie both ends to mJointNo[0] through bothOnJoint0; a capsule takes its second end from
// mJointNo[1].
cGeometryJoint::Capsule cGeometryJoint::capsuleLike(u32 kind, bool bothOnJoint0) const {
    const VxVector4 zero{0, 0, 0, 0};
    const VxVector4 one{1, 1, 1, 0};
    if (!Geometry) return capsuleValue(zero, one, 0.1f);
    if (localKind() != kind) return capsuleValue(zero, one, 1.0f);
    Capsule local;
    if (kind == VxGeometry::TYPE_CYLINDER) {
        const VxCylinder& c = static_cast<const VxGeomCylinder*>(Geometry)->mCylinder;
        local = capsuleValue(c.p0, c.p1, c.r);
    } else {
        local = *capsuleOf(Geometry);
        local.p0 = geometryJointXyz(local.p0);
        local.p1 = geometryJointXyz(local.p1);
    }
    if (!mpModel) return local;
    const f32 r = mUseModelScale ? local.r * getAttachUniformScale() : local.r;
    const VxMatrix m0 = getAttachMatrix(mJointNo[0]);
    const VxMatrix m1 = bothOnJoint0 ? getAttachMatrix(mJointNo[0]) : getAttachMatrix(mJointNo[1]);
    if (kind == VxGeometry::TYPE_LINE_SWEPT_SPHERE) {
        // The sweep runs from the previous world position to the current one and local.p0 is not
        // used, so mBeforeAttachPos0 must be stored before this call.
        if (mAttachMode <= 3) return capsuleValue(mBeforeAttachPos0, mapPoint(local.p1, m0), r);
        return capsuleValue(local.p0, local.p1, r);
    }
    // These modes have no mapping for the ends, so the local points are used as they stand; the
    // radius is still scaled.
    if (mAttachMode >= 5 || (mAttachMode == 4 && kind == VxGeometry::TYPE_CYLINDER)) {
        return capsuleValue(local.p0, local.p1, r);
    }
    if (mAttachMode == 4) {
        // The capsule spans the two joints, its caps ending at them.
        const VxVector4 j0 = rowOf(m0, 3);
        const VxVector4 j1 = rowOf(m1, 3);
        const VxVector4 d = vxSub(j1, j0);
        const f32 len = vxLength3(d);
        const VxVector4 dir = len < kVxEpsilon ? d : vxScale(d, 1.0f / len);
        // Each end is pulled in by r so that the round caps finish at the joints: joints at
        // (0,0,0) and (0,4,0) with r 1 give ends at (0,1,0) and (0,3,0).
        VxVector4 p0 = vxAdd(j0, vxScale(dir, r));
        VxVector4 p1 = vxSub(j1, vxScale(dir, r));
        VxVector4 span = vxSub(p1, p0);
        const f32 spanLen = vxLength3(span);
        if (spanLen >= kVxEpsilon) span = vxScale(span, 1.0f / spanLen);
        // Joints closer than twice r make the pulled-in ends pass each other, and the span then
        // points against dir. With joints at y 0 and y 1 and r 1, p0 lands at y 1 and p1 at y 0.
        if (vxDot3(dir, span) < 0.0f) {
            const VxVector4 mid = vxAdd(j0, vxScale(d, 0.5f));
            p0 = vxSub(mid, dir);
            p1 = vxAdd(mid, dir);
        }
        return capsuleValue(p0, p1, r);
    }
    return capsuleValue(mapPoint(local.p0, m0), mapPoint(local.p1, m1), r);
}

cGeometryJoint::Capsule cGeometryJoint::getWorldCapsule() const { return capsuleLike(VxGeometry::TYPE_CAPSULE, false); }

cGeometryJoint::Capsule cGeometryJoint::getWorldCylinder() const {
    return capsuleLike(VxGeometry::TYPE_CYLINDER, true);
}

cGeometryJoint::Capsule cGeometryJoint::getWorldSweptLine() const {
    return capsuleLike(VxGeometry::TYPE_LINE_SWEPT_SPHERE, true);
}

VxSphere cGeometryJoint::getWorldSweptSphere() const {
    const Capsule c = getWorldSweptLine();
    return sphereValue(c.p1, c.r);
}

VxOBB cGeometryJoint::getWorldOBB() const {
    if (!Geometry) return obbValue(0.1f);
    if (localKind() != VxGeometry::TYPE_OBB) return obbValue(1.0f);
    const VxOBB& local = static_cast<const VxGeomOBB*>(Geometry)->mOBB;
    if (!mpModel) return local;
    VxOBB out = local;
    const VxMatrix m0 = getAttachMatrix(mJointNo[0]);
    // Modes 0 and 2 turn and move the box with the matrix, mode 1 moves it and keeps its own axes,
    // and mode 3 puts its centre at the matrix position. Other modes keep the local placement.
    switch (mAttachMode) {
        case 0:
        case 2: out.coord = vxMul(local.coord, m0); break;
        case 1: setRow(out.coord, 3, vxAdd(rowOf(local.coord, 3), rowOf(m0, 3)), 1.0f); break;
        case 3: setRow(out.coord, 3, rowOf(m0, 3), 1.0f); break;
        default: break;
    }
    const VxVector4 s = getAttachScale();
    out.extent = VxVector4{local.extent.x * s.x, local.extent.y * s.y, local.extent.z * s.z, 0.0f};
    return out;
}

VxCylinder cGeometryJoint::getWorldCylinderProperty() const {
    const Capsule c = getWorldCylinder();
    return VxCylinder{c.p0, c.p1, c.r};
}

void cGeometryJoint::setWorldCylinderProperty(const VxCylinder& value) {
    setWorldCylinder(capsuleValue(value.p0, value.p1, value.r));
}

// ---- World setters ----

void cGeometryJoint::setWorldSphere(const VxSphere& world) {
    // Writes the local shape even when it is shared, so its other holders see the change too.
    if (localKind() != VxGeometry::TYPE_SPHERE) return;
    VxSphere& local = static_cast<VxGeomSphere*>(Geometry)->mSphere;
    if (!mpModel) {
        local = world;
        return;
    }
    const f32 s = getAttachUniformScale();
    // Undoes the scaling of getWorldSphere: world radius 1 under scale 2 is stored as 0.5. A zero
    // scale cannot be undone, so the radius is then stored as given.
    const f32 r = mUseModelScale && s != 0.0f ? world.r / s : world.r;
    local = sphereValue(unmapPoint(world.pos, getAttachMatrix(mJointNo[0])), r);
}

void cGeometryJoint::setCapsuleLike(u32 kind, const Capsule& world, bool bothOnJoint0) {
    if (localKind() != kind) return;
    Capsule local;
    if (kind == VxGeometry::TYPE_CYLINDER) {
        const VxCylinder& c = static_cast<const VxGeomCylinder*>(Geometry)->mCylinder;
        local = capsuleValue(c.p0, c.p1, c.r);
    } else {
        local = *capsuleOf(Geometry);
    }
    if (!mpModel) {
        local = capsuleValue(world.p0, world.p1, world.r);
    } else {
        const f32 s = getAttachUniformScale();
        local.r = mUseModelScale && s != 0.0f ? world.r / s : world.r;
        const VxMatrix m0 = getAttachMatrix(mJointNo[0]);
        const VxMatrix m1 = bothOnJoint0 ? m0 : getAttachMatrix(mJointNo[1]);
        const VxVector4 zero{0, 0, 0, 0};
        if (kind == VxGeometry::TYPE_LINE_SWEPT_SPHERE) {
            if (mAttachMode <= 3) {
                // The start of a sweep comes from mBeforeAttachPos0, so world.p0 is not converted
                // and the local ends are made equal.
                local.p1 = unmapPoint(world.p1, m0);
                local.p0 = local.p1;
            }
        } else if (mAttachMode == 3 || (mAttachMode == 4 && kind == VxGeometry::TYPE_CAPSULE)) {
            // Here the world ends come from the matrices alone, so the local points have no effect
            // and are set to zero.
            local.p0 = zero;
            local.p1 = zero;
        } else if (mAttachMode <= 2) {
            // Each end goes back through the same matrix that capsuleLike uses for it, so a
            // capsule between two joints keeps both ends.
            local.p0 = unmapPoint(world.p0, m0);
            local.p1 = unmapPoint(world.p1, m1);
        }
    }
    if (kind == VxGeometry::TYPE_CYLINDER) {
        static_cast<VxGeomCylinder*>(Geometry)->mCylinder =
            VxCylinder{geometryJointXyz(local.p0), geometryJointXyz(local.p1), local.r};
    } else {
        static_cast<VxGeomCapsule*>(Geometry)->mCapsule = capsuleValue(local.p0, local.p1, local.r);
    }
}

void cGeometryJoint::setWorldCapsule(const Capsule& world) { setCapsuleLike(VxGeometry::TYPE_CAPSULE, world, false); }

void cGeometryJoint::setWorldCylinder(const Capsule& world) { setCapsuleLike(VxGeometry::TYPE_CYLINDER, world, true); }

void cGeometryJoint::setWorldSweptLine(const Capsule& world) {
    setCapsuleLike(VxGeometry::TYPE_LINE_SWEPT_SPHERE, world, true);
}

void cGeometryJoint::setWorldSweptSphere(const VxSphere& world) {
    setWorldSweptLine(capsuleValue(world.pos, world.pos, world.r));
}

void cGeometryJoint::setWorldOBB(const VxOBB& world) {
    if (localKind() != VxGeometry::TYPE_OBB) return;
    VxOBB& local = static_cast<VxGeomOBB*>(Geometry)->mOBB;
    if (!mpModel) {
        local = world;
        return;
    }
    const VxMatrix m0 = getAttachMatrix(mJointNo[0]);
    switch (mAttachMode) {
        case 0:
        // Reverses the product of local and m0 in getWorldOBB, so world has to stay on the left.
        case 2: local.coord = vxMul(world.coord, inverseOf(m0)); break;
        case 1:
            for (int i = 0; i < 3; ++i) setRow(local.coord, i, rowOf(world.coord, i), 0.0f);
            setRow(local.coord, 3, vxSub(rowOf(world.coord, 3), rowOf(m0, 3)), 1.0f);
            break;
        case 3: setRow(local.coord, 3, VxVector4{0, 0, 0, 0}, 1.0f); break;
        default: break;
    }
    const VxVector4 s = getAttachScale();
    auto divide = [this](f32 v, f32 by) { return mUseModelScale && by != 0.0f ? v / by : v; };
    local.extent =
        VxVector4{divide(world.extent.x, s.x), divide(world.extent.y, s.y), divide(world.extent.z, s.z), 0.0f};
}

VxVector4 cGeometryJoint::getWorldCenter() const {
    VxSphere bound{};
    // Read from the world copy, so the answer is as old as its last refresh.
    if (!mpAttachGeometry || !getShapeBoundingSphere(*mpAttachGeometry, &bound)) return VxVector4{0, 0, 0, 0};
    return geometryJointXyz(bound.pos);
}

void cGeometryJoint::setWorldCenter(const VxVector4& point) {
    if (!Geometry || !mpAttachGeometry) return;
    // The shape is shifted, not placed anew, so size and orientation carry over: a centre at
    // (1,0,0) and a target of (4,0,0) move both ends of a capsule by (3,0,0). The shifted world
    // values then go through the world setters into Geometry.
    const VxVector4 delta = geometryJointXyz(vxSub(geometryJointXyz(point), getWorldCenter()));
    switch (localKind()) {
        case VxGeometry::TYPE_SPHERE: {
            const VxSphere& w = static_cast<const VxGeomSphere*>(mpAttachGeometry)->mSphere;
            setWorldSphere(sphereValue(vxAdd(geometryJointXyz(w.pos), delta), w.r));
            break;
        }
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: {
            const VxCapsule* w = capsuleOf(mpAttachGeometry);
            if (!w) break;
            const Capsule moved =
                capsuleValue(vxAdd(geometryJointXyz(w->p0), delta), vxAdd(geometryJointXyz(w->p1), delta), w->r);
            if (localKind() == VxGeometry::TYPE_CAPSULE) {
                setWorldCapsule(moved);
            } else {
                setWorldSweptLine(moved);
            }
            break;
        }
        case VxGeometry::TYPE_CYLINDER: {
            const VxCylinder& w = static_cast<const VxGeomCylinder*>(mpAttachGeometry)->mCylinder;
            setWorldCylinder(
                capsuleValue(vxAdd(geometryJointXyz(w.p0), delta), vxAdd(geometryJointXyz(w.p1), delta), w.r));
            break;
        }
        case VxGeometry::TYPE_OBB: {
            VxOBB w = static_cast<const VxGeomOBB*>(mpAttachGeometry)->mOBB;
            setRow(w.coord, 3, vxAdd(rowOf(w.coord, 3), delta), 1.0f);
            setWorldOBB(w);
            break;
        }
        default: break;
    }
}

// ---- World update ----

void cGeometryJoint::updateWorldGeometry() {
    if (!Geometry || !Active) return;
    // A shape set without onShapeChanged (loading, a shared shape) gets its
    // world copy here.
    if (!mpAttachGeometry || mpAttachGeometry->getDTI() != Geometry->getDTI()) onShapeChanged();
    if (!mpAttachGeometry) return;
    switch (localKind()) {
        case VxGeometry::TYPE_SPHERE: static_cast<VxGeomSphere*>(mpAttachGeometry)->mSphere = getWorldSphere(); break;
        case VxGeometry::TYPE_CAPSULE:
            static_cast<VxGeomCapsule*>(mpAttachGeometry)->mCapsule = getWorldCapsule();
            break;
        case VxGeometry::TYPE_OBB: static_cast<VxGeomOBB*>(mpAttachGeometry)->mOBB = getWorldOBB(); break;
        case VxGeometry::TYPE_CYLINDER:
            static_cast<VxGeomCylinder*>(mpAttachGeometry)->mCylinder = getWorldCylinderProperty();
            break;
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: {
            VxCapsule& w = static_cast<VxGeomCapsule*>(mpAttachGeometry)->mCapsule;
            // The old end has to be saved before w is overwritten, because getWorldSweptLine uses
            // it as the new start. If the last end was (0,0,0) and the new one is (0,0,2), the
            // capsule covers the way between, so a fast motion leaves no gap.
            mBeforeAttachPos0 = geometryJointXyz(w.p1);
            w = getWorldSweptLine();
            break;
        }
        default:
            // Kinds without an attach mapping take the local values as world values.
            assignShape(mpAttachGeometry, *Geometry);
            cGeometry::updateAABB();
            break;
    }
}

void cGeometryJoint::resetSweep() {
    if (localKind() != VxGeometry::TYPE_LINE_SWEPT_SPHERE) return;
    if (!mpAttachGeometry || mpAttachGeometry->getDTI() != Geometry->getDTI()) onShapeChanged();
    if (!mpAttachGeometry) return;
    VxCapsule& w = static_cast<VxGeomCapsule*>(mpAttachGeometry)->mCapsule;
    // Collapses the sweep to its current end, so the next update starts here and not at an old
    // position, for instance after the model has jumped. Active is not tested, so this also works
    // on an inactive geometry.
    w = getWorldSweptLine();
    w.p0 = w.p1;
    mBeforeAttachPos0 = geometryJointXyz(w.p1);
}

void cGeometryJoint::updateAABB() {
    // The attached kinds take their box from the world copy, the others from the local shape
    // through the base method. If the world copy gives no box, the old one stays.
    switch (localKind()) {
        case VxGeometry::TYPE_SPHERE:
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_OBB:
        case VxGeometry::TYPE_CYLINDER:
        case VxGeometry::TYPE_LINE_SWEPT_SPHERE: {
            VxAABB box{};
            if (mpAttachGeometry && getShapeAABB(*mpAttachGeometry, &box)) {
                GeometryAABB.minpos = geometryJointXyz(box.minpos);
                GeometryAABB.maxpos = geometryJointXyz(box.maxpos);
            }
            break;
        }
        default: cGeometry::updateAABB(); break;
    }
}

}  // namespace nCollision
