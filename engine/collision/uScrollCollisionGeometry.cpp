/*
 * Carries a set of local-frame shapes through the world and keeps one box around them filed with
 * the collision system. Setters and non-const getters raise mFlgUpdateOnce, and updateCollision
 * does its work when that flag or mFlgAlwayUpdate is set. A step runs in a fixed order: check the
 * owner, take its pose, apply a reserved matrix, rebuild the boxes, refile the unit. A matrix
 * arrives through reserveMatrix, which waits for the next step, or through syncWithOwner, which
 * writes it at once. The unit owns its elements and each element owns its shape.
 */
#include "engine/collision/uScrollCollisionGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/VxGeomCylinder.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cGeomConvexHull.h"
#include "engine/collision/cGeometry.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVector.h"
#include "engine/scene/uCoord.h"

VX_DTI_DEFINE(uScrollCollisionGeometry, uScrollCollision, 0);
VX_DTI_DEFINE_NAMED(uScrollCollisionGeometry::cGeometryInfo, "uScrollCollisionGeometry::cGeometryInfo", VxObject, 0);

namespace {

// The largest finite f32. It seeds the minimum and maximum searches, so the first box met replaces
// it on every axis.
constexpr f32 kScrollCollisionGeometryMax = 3.4028235e38f;

// Compares component by component, with a difference of exactly kVxEpsilon still equal. A
// quaternion and its negation describe one rotation but count as different here.
bool nearlyEqual(const VxVector4& a, const VxVector4& b) {
    return std::fabs(a.x - b.x) <= kVxEpsilon && std::fabs(a.y - b.y) <= kVxEpsilon &&
        std::fabs(a.z - b.z) <= kVxEpsilon && std::fabs(a.w - b.w) <= kVxEpsilon;
}

}  // namespace

// ---- Elements ----

uScrollCollisionGeometry::cGeometryInfo::cGeometryInfo(uScrollCollisionGeometry* owner, u32 index)
    : mpOwner(owner), mElementIndex(index) {
    auto* sphere = new VxGeomSphere();
    // The fourth component is the radius, the value setType reads back as r.
    sphere->mSphere.pos = VxVector4{0.0f, 0.0f, 0.0f, 100.0f};
    Geometry = sphere;
    const sCollision::System* system = sCollision::getInstance();
    Attribute = system ? system->mAttributeAll : 0x3fffffffu;
}

uScrollCollisionGeometry::cGeometryInfo::~cGeometryInfo() { delete Geometry; }

void uScrollCollisionGeometry::cGeometryInfo::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_CLASSREF>(this, "mpOwner", &mpOwner);
    list->addMember<VX_TYPE_U32>(this, "mElementIndex", &mElementIndex, 0x10000u);
    list->addAccessor<VX_TYPE_U32, &cGeometryInfo::getType, &cGeometryInfo::setType>(this, "Type", 0x800000u);
    list->addMember<VX_TYPE_BOOL>(this, "Active", &Active, 0x800000u);
    list->addAccessor<VX_TYPE_CLASSREF, &cGeometryInfo::getGeometryProperty, &cGeometryInfo::setGeometryProperty>(
        this, "Geometry", 0x840000u);
    list->addMember<VX_TYPE_U32>(this, "Attribute", &Attribute);
    list->addMember<VX_TYPE_U32>(this, "UserAttr0", &UserAttr0);
    list->addMember<VX_TYPE_U32>(this, "UserAttr1", &UserAttr1);
    list->addMember<VX_TYPE_U32>(this, "UserAttr2", &UserAttr2);
    list->addMember<VX_TYPE_U32>(this, "UserAttr3", &UserAttr3);
    // The "(List)" entries point at the same five fields as the entries above, so a write through
    // either name shows in both.
    list->addMember<VX_TYPE_U32>(this, "Attribute(List)", &Attribute, 0x20000u);
    list->addMember<VX_TYPE_U32>(this, "UserAttr0(List)", &UserAttr0, 0x20000u);
    list->addMember<VX_TYPE_U32>(this, "UserAttr1(List)", &UserAttr1, 0x20000u);
    list->addMember<VX_TYPE_U32>(this, "UserAttr2(List)", &UserAttr2, 0x20000u);
    list->addMember<VX_TYPE_U32>(this, "UserAttr3(List)", &UserAttr3, 0x20000u);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpOwner", &mpOwner);
}

u32 uScrollCollisionGeometry::cGeometryInfo::getType() const { return Geometry ? Geometry->getType() : 0u; }

void uScrollCollisionGeometry::cGeometryInfo::setType(u32 kind) {
    // Asking for the kind already held keeps the shape with its values; refitting it to its
    // bounding sphere would lose them.
    if (Geometry && Geometry->getType() == kind) return;
    switch (kind) {
        case VxGeometry::TYPE_SPHERE:
        case VxGeometry::TYPE_CAPSULE:
        case VxGeometry::TYPE_AABB:
        case VxGeometry::TYPE_OBB:
        case VxGeometry::TYPE_TRIANGLE: break;
        default: return;  // no fitted shape of that kind: the shape stays
    }
    // Without a shape to measure, the new one is fitted to the constructor's default sphere,
    // radius 100 at the origin.
    VxSphere bound{};
    bound.pos = VxVector4{0.0f, 0.0f, 0.0f, 100.0f};
    if (Geometry) nCollision::getShapeBoundingSphere(*Geometry, &bound);
    const VxVector4 c{bound.mCenterX, bound.mCenterY, bound.mCenterZ, 0.0f};
    const f32 r = bound.r;
    VxGeometry* made = nullptr;
    // The capsule stands along y and encloses the bounding sphere. A sphere at y = 10 with r = 4
    // gives end points at y = 8 and y = 12, and with its caps the capsule reaches from 4 to 16.
    if (kind == VxGeometry::TYPE_CAPSULE) {
        auto* capsule = new VxGeomCapsule();
        capsule->mCapsule.p0 = VxVector4{c.x, c.y - r * 0.5f, c.z, 0.0f};
        capsule->mCapsule.p1 = VxVector4{c.x, c.y + r * 0.5f, c.z, 0.0f};
        capsule->mCapsule.r = r;
        made = capsule;
    } else {
        made = nCollision::makeShapeOfKind(kind, c, r);
    }
    // The old shape is deleted once its replacement exists, so a failed make leaves the element as
    // it was.
    if (!made) return;
    delete Geometry;
    Geometry = made;
}

void uScrollCollisionGeometry::cGeometryInfo::setGeometry(VxGeometry* shape) {
    // Passing the shape already held must not reach the delete, which would leave Geometry
    // dangling. Null is accepted: getType then gives 0 and updateBounds passes the element over.
    if (shape == Geometry) return;
    delete Geometry;
    Geometry = shape;
}

void uScrollCollisionGeometry::cGeometryInfo::copyGeometry(const VxGeometry& shape) {
    // Matching the kind first lets the values be assigned in place. For a kind setType cannot
    // make, the old shape is still there, and when assignShape reports failure a clone takes its
    // place. The caller keeps ownership of the shape passed in.
    setType(shape.getType());
    if (Geometry && nCollision::assignShape(Geometry, shape)) return;
    if (VxGeometry* copy = nCollision::cloneShape(shape)) setGeometry(copy);
}

// The block must hold eight words. They follow the order in which the fields are declared, and
// getAttributes hands out a pointer to the first of those fields, so reordering the members
// changes what its readers see.
void uScrollCollisionGeometry::cGeometryInfo::setAttributes(const u32 block[8]) {
    Attribute = block[0];
    UserAttr0 = block[1];
    UserAttr1 = block[2];
    UserAttr2 = block[3];
    UserAttr3 = block[4];
    mExtraAttr[0] = block[5];
    mExtraAttr[1] = block[6];
    mExtraAttr[2] = block[7];
}

// ---- Unit ----

uScrollCollisionGeometry::uScrollCollisionGeometry() : mReserveMatrix(vxIdentity()) {
    // The array owns its elements: erasing one or destroying the array deletes it, and the
    // element's destructor then deletes its shape.
    mColliderGeometryArray.mAutoDelete = true;
    mColliderGeometryArray.push(new cGeometryInfo(this, 0));
    setDraw(false);
}

uScrollCollisionGeometry::~uScrollCollisionGeometry() {
    // The request also unlinks the record from this unit.
    if (mpRegistry && mpRegisterInfo) mpRegistry->requestUnregister(mpRegisterInfo);
    delete mpLastOwnerPos;
    delete mpLastOwnerQuat;
}

void uScrollCollisionGeometry::registerProperties(VxPropertyList* list) {
    uScrollCollision::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgEnableOwner", &mFlgEnableOwner);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpOwner", &mpOwner, 0x100000u);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpPlusData", &mpPlusData);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgAlwayUpdate", &mFlgAlwayUpdate);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgUpdateOnce", &mFlgUpdateOnce);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgStopSet", &mFlgStopSet);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgStopSetControl", &mFlgStopSetControl);
    list->addMember<VX_TYPE_CLASS>(this, "mColliderGeometryArray", &mColliderGeometryArray);
    list->addMember<VX_TYPE_U32>(this, "ScrollType", &mFilter.mScrType);
    list->addAccessor<VX_TYPE_U32, &uScrollCollisionGeometry::getScrollGroupProperty,
                      &uScrollCollisionGeometry::setScrollGroupProperty>(this, "ScrollGroup", 0x810000u);
    list->addAccessor<VX_TYPE_U8, &uScrollCollisionGeometry::getScrollGroupIndexProperty,
                      &uScrollCollisionGeometry::setScrollGroupIndexProperty>(this, "ScrollGroupIndex", 0x810000u);
    list->addMember<VX_TYPE_U32>(this, "ScrollType(Bit)", &mFilter.mScrType, 0x820000u);
    list->addEvent<&uScrollCollisionGeometry::resetMatrix>(this, "MatrixReset", 0xa0000u);
    list->addAccessor<VX_TYPE_BOOL, &uScrollCollisionGeometry::getAutoSyncProperty,
                      &uScrollCollisionGeometry::setAutoSyncProperty>(this, "mFlgAutoSync", 0x800000u);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgAutoSyncEnableMove", &mFlgAutoSyncEnableMove);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgReserveMatrixSet", &mFlgReserveMatrixSet);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgReserveResetSet", &mFlgReserveResetSet);
    list->addMember<VX_TYPE_MATRIX44>(this, "mReserveMatrix", &mReserveMatrix);
    list->addAccessor<VX_TYPE_MATRIX44, &uScrollCollisionGeometry::getMoveMatrixProperty,
                      &uScrollCollisionGeometry::setMoveMatrixProperty>(this, "MoveMatrix", 0x800000u);
    list->addMember<VX_TYPE_CLASS>(this, "mScrMatrix", &mMoveMatrix);
}

// Turning sync off keeps the stored pose, so turning it on again compares the owner with where it
// was last seen. The first pose stored is the identity, position zero and quaternion (0, 0, 0, 1),
// so an owner resting there counts as unmoved from the start.
void uScrollCollisionGeometry::setAutoSyncProperty(bool on) {
    mFlgAutoSync = on;
    if (!on) return;
    if (!mpLastOwnerPos) mpLastOwnerPos = new VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (!mpLastOwnerQuat) mpLastOwnerQuat = new VxVector4{0.0f, 0.0f, 0.0f, 1.0f};
}

VxMatrix uScrollCollisionGeometry::getMoveMatrixProperty() const {
    return *mMoveMatrix.getMatrix(nCollision::cScrCollisionMoveMatrix::SLOT_CURRENT);
}

void uScrollCollisionGeometry::setMoveMatrixProperty(const VxMatrix& m) {
    const VxMatrix id = vxIdentity();
    bool identity = true;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) identity = identity && std::fabs(m.m[r][c] - id.m[r][c]) <= kVxEpsilon;
    // An identity matrix is stored without raising mFlgReserveMatrixSet, so applyReservedMatrix
    // does not pick it up from here. Another matrix goes through reserveMatrix with the stop
    // choice that was applied last.
    if (identity) {
        mReserveMatrix = m;
        return;
    }
    reserveMatrix(m, mFlgStopSet);
}

void uScrollCollisionGeometry::startup() {
    uScrollCollision::startup();
    sCollision::System* sys = sCollision::getInstance();
    // A unit that already has a record is not registered twice. Without a collision system it
    // stays unregistered and its box is not built here.
    if (!sys || mpRegisterInfo) return;
    mpRegistry = &sys->mScrollObjects;
    mpRegisterInfo = mpRegistry->registerUnit(this);
    updateBounds();
}

void uScrollCollisionGeometry::kill() {
    if (getFix() || !isActive()) return;
    if (mpRegistry && mpRegisterInfo && sCollision::getInstance()) mpRegistry->requestUnregister(mpRegisterInfo);
    // Cleared so that the destructor does not ask for the same removal a second time.
    mpRegisterInfo = nullptr;
    uScrollCollision::kill();
}

void uScrollCollisionGeometry::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    // The test is on the flag, not on a living owner: setOwner raises it and clearOwner leaves it
    // raised.
    if (mFlgEnableOwner) return;
    for (u32 i = 0; i < getGeometryCount(); ++i) {
        cGeometryInfo* e = element(i);
        if (e && e->Geometry) nCollision::translateShape(e->Geometry, offset);
    }
}

// ---- Owner ----

void uScrollCollisionGeometry::setOwner(VxObject* owner) {
    // Null ends only the following of position and rotation. The owner pointer and the tie to its
    // lifetime stay.
    if (!owner) {
        mOwnerIsCoord = false;
        return;
    }
    mFlgEnableOwner = true;
    mpOwner = owner;
    mOwnerIsCoord = owner->isKindOf(&uCoord::DTI);
    mOwnerIsUnit = owner->isKindOf(&cUnit::DTI);
    // The link lets getOwner notice that a unit owner was deleted. An owner that is not a unit is
    // held by plain pointer and must outlive its use here.
    mOwnerLink = mOwnerIsUnit ? static_cast<cUnit*>(owner) : nullptr;
}

// mFlgEnableOwner stays set, so the next updateCollision of an active unit finds no owner and
// calls kill.
void uScrollCollisionGeometry::clearOwner() {
    mpOwner = nullptr;
    mOwnerLink = nullptr;
}

VxObject* uScrollCollisionGeometry::getOwner() const {
    // A unit owner that has been deleted leaves the link empty.
    if (mOwnerIsUnit && mpOwner && !mOwnerLink.get()) return nullptr;
    return mpOwner;
}

// ---- Elements ----

void uScrollCollisionGeometry::setGeometryCount(u32 n) {
    // Raised whether or not the count changes. Growing from one element to three appends indices 1
    // and 2, each with the default sphere.
    mFlgUpdateOnce = true;
    while (getGeometryCount() > n) mColliderGeometryArray.erase(getGeometryCount() - 1);
    while (getGeometryCount() < n) mColliderGeometryArray.push(new cGeometryInfo(this, getGeometryCount()));
}

VxGeometry* uScrollCollisionGeometry::getGeometry(u32 i) {
    // The caller may change the shape through this pointer, so the boxes are marked for a rebuild.
    // Code that just reads should use getGeometryConst, as calling this each frame costs a rebuild
    // and a refile each frame.
    mFlgUpdateOnce = true;
    return i < getGeometryCount() ? element(i)->Geometry : nullptr;
}

const VxGeometry* uScrollCollisionGeometry::getGeometryConst(u32 i) const {
    return i < getGeometryCount() ? element(i)->Geometry : nullptr;
}

uScrollCollisionGeometry::cGeometryInfo* uScrollCollisionGeometry::getGeometryInfo(u32 i) {
    mFlgUpdateOnce = true;
    return element(i);
}

const uScrollCollisionGeometry::cGeometryInfo* uScrollCollisionGeometry::getGeometryInfoConst(u32 i) const {
    return element(i);
}

// The box is in the collider's local frame and dates from the last updateBounds that measured this
// element; an inactive element keeps its older box.
const VxAABB* uScrollCollisionGeometry::getGeometryBounds(u32 i) const {
    return i < getGeometryCount() ? &element(i)->mBounds : nullptr;
}

const u32* uScrollCollisionGeometry::getGeometryAttributes(u32 i) const {
    return i < getGeometryCount() ? element(i)->getAttributes() : nullptr;
}

bool uScrollCollisionGeometry::isGeometryActive(u32 i) const { return i < getGeometryCount() && element(i)->Active; }

// ---- Frame step ----

void uScrollCollisionGeometry::updateBounds() {
    VxVector4 lo{kScrollCollisionGeometryMax, kScrollCollisionGeometryMax, kScrollCollisionGeometryMax, 0.0f},
        hi{-kScrollCollisionGeometryMax, -kScrollCollisionGeometryMax, -kScrollCollisionGeometryMax, 0.0f};
    bool any = false;
    for (u32 i = 0; i < getGeometryCount(); ++i) {
        cGeometryInfo* e = element(i);
        // Inactive or empty elements add nothing to the unit's box, and neither does a shape whose
        // box cannot be computed.
        if (!e || !e->Active || !e->Geometry) continue;
        VxAABB box{};
        if (!nCollision::getShapeAABB(*e->Geometry, &box)) continue;
        e->mBounds = box;
        lo = VxVector4{std::min(lo.x, box.minpos.x), std::min(lo.y, box.minpos.y), std::min(lo.z, box.minpos.z), 0.0f};
        hi = VxVector4{std::max(hi.x, box.maxpos.x), std::max(hi.y, box.maxpos.y), std::max(hi.z, box.maxpos.z), 0.0f};
        any = true;
    }
    // Without a valid move matrix the local frame is the world frame, so the box is used as it is.
    // With no element measured, the inverted seed box is stored, its minimum above its maximum,
    // and it must not go through the matrix, where values this large could overflow.
    if (!any || !mMoveMatrix.mValid) {
        mCollisionBox = VxAABB{lo, hi};
        return;
    }
    const VxMatrix& m = *mMoveMatrix.getMatrix(nCollision::cScrCollisionMoveMatrix::SLOT_CURRENT);
    VxVector4 wlo{kScrollCollisionGeometryMax, kScrollCollisionGeometryMax, kScrollCollisionGeometryMax, 0.0f},
        whi{-kScrollCollisionGeometryMax, -kScrollCollisionGeometryMax, -kScrollCollisionGeometryMax, 0.0f};
    // All eight corners are needed because a rotation can make a different one the extreme on each
    // axis. The bits of c choose the sides: c = 5 is binary 101 and takes hi.x, lo.y and hi.z. A
    // box from -1 to 1 turned 45 degrees about y grows to about 1.414 in x and z, so the result
    // encloses the shapes but may be looser than they are.
    for (int c = 0; c < 8; ++c) {
        const VxVector4 corner{(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z, 1.0f};
        const VxVector4 p = vxTransformPoint(corner, m);
        wlo = VxVector4{std::min(wlo.x, p.x), std::min(wlo.y, p.y), std::min(wlo.z, p.z), 0.0f};
        whi = VxVector4{std::max(whi.x, p.x), std::max(whi.y, p.y), std::max(whi.z, p.z), 0.0f};
    }
    mCollisionBox = VxAABB{wlo, whi};
}

// The matrix waits in mReserveMatrix until applyReservedMatrix runs. A second call before that
// replaces the first, and mFlgUpdateOnce keeps updateCollision from returning before it is
// applied.
void uScrollCollisionGeometry::reserveMatrix(const VxMatrix& matrix, bool stop) {
    mReserveMatrix = matrix;
    mFlgReserveMatrixSet = true;
    mFlgUpdateOnce = true;
    mFlgReserveResetSet = stop;
}

void uScrollCollisionGeometry::syncWithOwner() {
    if (!mFlgAutoSync || !mOwnerIsCoord) return;
    // The cast relies on mOwnerIsCoord, tested above. getOwner gives null for a unit owner that
    // has been deleted.
    auto* owner = static_cast<uCoord*>(getOwner());
    if (!owner) return;
    // mFlgAutoSync is a public field and may be set without the accessor, so this call makes sure
    // that the two pose records read below exist.
    setAutoSyncProperty(true);
    const VxVector4 pos = owner->mPos;
    const VxVector4 quat = owner->mQuat;
    if (nearlyEqual(pos, *mpLastOwnerPos) && nearlyEqual(quat, *mpLastOwnerQuat)) {
        // An owner resting exactly at the identity pose needs no matrix, so the move matrix is
        // reset as in resetMatrix. This branch asks for an update on each step.
        if (pos.x == 0.0f && pos.y == 0.0f && pos.z == 0.0f && quat.x == 0.0f && quat.y == 0.0f && quat.z == 0.0f &&
            quat.w == 1.0f) {
            mMoveMatrix.setMatrix(nullptr, true, false);
            mFlgUpdateOnce = true;
        } else if (!mMoveMatrix.mStill) {
            // The first step without movement marks the matrix still, which turns isMoving false,
            // and has the unit refiled once. Later resting steps find mStill set and ask for
            // nothing.
            mMoveMatrix.mStill = 1;
            mFlgUpdateOnce = true;
        }
        return;
    }
    mReserveMatrix = quaternionToMatrix(quat);
    // The translation belongs in the fourth row, the row-vector layout.
    mReserveMatrix.m[3][0] = pos.x;
    mReserveMatrix.m[3][1] = pos.y;
    mReserveMatrix.m[3][2] = pos.z;
    mReserveMatrix.m[3][3] = 1.0f;
    // Unless mFlgAutoSyncEnableMove is set, the owner's movement places the collider without a
    // sweep.
    mFlgReserveResetSet = !mFlgAutoSyncEnableMove;
    *mpLastOwnerPos = pos;
    *mpLastOwnerQuat = quat;
    mMoveMatrix.setMatrix(&mReserveMatrix, mFlgReserveResetSet, true);
    mFlgUpdateOnce = true;
}

void uScrollCollisionGeometry::applyReservedMatrix() {
    if (!mFlgReserveMatrixSet) return;
    mMoveMatrix.setMatrix(&mReserveMatrix, mFlgReserveResetSet, mFlgStopSetControl);
    // Remembers the stop choice just applied, which setMoveMatrixProperty passes on with its next
    // matrix.
    mFlgStopSet = mFlgReserveResetSet;
    mFlgReserveMatrixSet = false;
}

void uScrollCollisionGeometry::updateCollision() {
    if (!isActive()) return;
    // The owner is checked before anything reads its pose. An owner that is not a unit has no
    // state to ask for and counts as active while the pointer is set; a dying unit owner already
    // ends this unit.
    if (mFlgEnableOwner) {
        VxObject* owner = getOwner();
        const u32 state = owner && mOwnerIsUnit ? static_cast<cUnit*>(owner)->getState() : STATE_ACTIVE;
        if (!owner || state == STATE_DYING || state == STATE_DEAD) {
            kill();
            return;
        }
    }
    // Must come before the test below, since a moved owner raises mFlgUpdateOnce here.
    syncWithOwner();
    if (!mFlgUpdateOnce && !mFlgAlwayUpdate) return;
    // The order matters: the box is computed from the new matrix, and the unit is refiled once the
    // box is current. Swapping these would file it by the previous step's position.
    applyReservedMatrix();
    updateBounds();
    if (mpRegistry && mpRegisterInfo) mpRegistry->moveUnit(mpRegisterInfo);
    mFlgUpdateOnce = false;
}
