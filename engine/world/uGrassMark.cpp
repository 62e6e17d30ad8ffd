/*
 * Keeps the world-space shape and bounds of grass marks that stand alone or ride on a parent unit.
 * A mark joins the grass system in the base constructor and leaves it in the destructor, so the
 * system can reach it for its whole life. movePassB turns the stored points into world points,
 * through the parent's matrices if there is a parent, and rebuilds the box from them. The sphere
 * and box getters only read that result, so they are as fresh as the last movePassB. Points are
 * stored with w at zero.
 */
#include "engine/world/uGrassMark.h"

#include <algorithm>

#include "engine/core/VxPropertyList.h"
#include "engine/scene/uCoord.h"
#include "engine/world/sGrass.h"

VX_DTI_DEFINE(uGrassMark, uGrassEffect, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uGrassMarkLine, uGrassMark, 0);
VX_DTI_DEFINE(uGrassMarkPoint, uGrassMark, 0);

namespace {
VxVector4 point3(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }

// A null matrix for this number leaves the point as it stands, so the local point is then used as
// a world point. Either way w is cleared before the result is returned.
VxVector4 throughParent(uCoord* parent, s32 number, const VxVector4& local) {
    const VxMatrix* m = parent->getWorldMatrix(number);
    return m ? point3(vxTransformPoint(local, *m)) : point3(local);
}

// Drops a parent that is no longer new or active; true when the mark must
// die for it.
bool parentGone(UnitLink& link, bool* hasParent) {
    cUnit* parent = link.get();
    // The flag tells a mark that was given no parent from one whose link has since become null,
    // which the link alone can't do.
    if (!*hasParent || (parent && parent->isActive())) return false;
    // Link and flag are cleared together, so the next call returns false and a lost parent is
    // reported once.
    link = nullptr;
    *hasParent = false;
    return true;
}

bool sphereOfBounds(const VxVector4& lo, const VxVector4& hi, VxVector4* sphere) {
    // The radius runs from the midpoint to a corner, so the sphere encloses the whole box: lo (-1,
    // -2, -2) and hi (1, 2, 2) give centre 0 and radius 3.
    const VxVector4 c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 0.0f};
    *sphere = {c.x, c.y, c.z, vxLength3(vxSub(hi, c))};
    return true;
}
}  // namespace

// ---------------------------------------------------------------- base

uGrassMark::uGrassMark() : uGrassEffect(127) {
    if (sGrass* grass = sGrass::getInstance()) grass->addMark(this);
}

uGrassMark::~uGrassMark() {
    // The instance is looked up again because the grass system may already be gone when a mark is
    // destroyed.
    if (sGrass* grass = sGrass::getInstance()) grass->removeMark(this);
}

void uGrassMark::registerProperties(VxPropertyList* list) {
    uGrassEffect::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mMark", &mMark);
    list->addMember<VX_TYPE_F32>(this, "mFreeze", &mFreeze);
    list->addMember<VX_TYPE_F32>(this, "mColorTeak", &mColorTeak);
}

bool uGrassMark::getBounds(VxAABB*) { return false; }

// ---------------------------------------------------------------- line

uGrassMarkLine::uGrassMarkLine(const VxVector4& tail, const VxVector4& head, f32 radius)
    : mHeadPoint(point3(head)), mTailPoint(point3(tail)), mHeadAttenuation(radius), mTailAttenuation(radius) {
    mMarkKind = KIND_LINE;
}

void uGrassMarkLine::registerProperties(VxPropertyList* list) {
    uGrassMark::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mHeadPoint", &mHeadPoint);
    list->addMember<VX_TYPE_F32>(this, "mHeadAttenuation", &mHeadAttenuation);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTailPoint", &mTailPoint);
    list->addMember<VX_TYPE_F32>(this, "mTailAttenuation", &mTailAttenuation);
    // The parent goes through its setter, not in as a plain member, because mHasParent has to
    // change together with the link.
    list->addAccessor<VX_TYPE_CLASSREF, &uGrassMarkLine::getParent, &uGrassMarkLine::setParent>(
        this, "mpParent", VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_S32>(this, "mHeadParentNo", &mHeadParentNo);
    list->addMember<VX_TYPE_S32>(this, "mTailParentNo", &mTailParentNo);
}

uCoord* uGrassMarkLine::getParent() const { return static_cast<uCoord*>(mParentLink.get()); }

void uGrassMarkLine::setParent(uCoord* parent) {
    mParentLink = parent;
    // Passing null detaches the mark without ending it: parentGone sees the flag down and returns
    // false.
    mHasParent = parent != nullptr;
}

void uGrassMarkLine::move() { updateAnimation(); }

void uGrassMarkLine::movePassB() {
    // This has to come before getParent below, since it empties the link of an inactive parent and
    // so keeps the pass from reading that parent's matrices. After kill the pass still runs to its
    // end, with the stored points taken as world points.
    if (parentGone(mParentLink, &mHasParent)) kill();
    VxVector4 head = point3(mHeadPoint), tail = point3(mTailPoint);
    if (uCoord* parent = getParent()) {
        // Each end has its own number, so one line can stretch between two joints of the same
        // parent.
        head = throughParent(parent, mHeadParentNo, mHeadPoint);
        tail = throughParent(parent, mTailParentNo, mTailPoint);
    }
    mWorldTail = tail;
    mTailToHead = point3(vxSub(head, tail));
    const f32 rt = mTailAttenuation, rh = mHeadAttenuation;
    // Each end is widened by its own radius before the ends are compared. With the tail at x 0 and
    // radius 1 and the head at x 10 and radius 3, x runs from min(-1, 7) = -1 to max(1, 13) = 13.
    mBoundsMin = {std::min(tail.x - rt, head.x - rh), std::min(tail.y - rt, head.y - rh),
                  std::min(tail.z - rt, head.z - rh), 0.0f};
    mBoundsMax = {std::max(tail.x + rt, head.x + rh), std::max(tail.y + rt, head.y + rh),
                  std::max(tail.z + rt, head.z + rh), 0.0f};
}

bool uGrassMarkLine::getBoundingSphere(VxVector4* sphere) { return sphereOfBounds(mBoundsMin, mBoundsMax, sphere); }

void uGrassMarkLine::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    // Parented points are relative to the parent, so an offset here would come on top of the
    // parent's own movement.
    if (mHasParent) return;
    mHeadPoint = point3(vxAdd(mHeadPoint, offset));
    mTailPoint = point3(vxAdd(mTailPoint, offset));
}

bool uGrassMarkLine::getBounds(VxAABB* box) {
    box->minpos = mBoundsMin;
    box->maxpos = mBoundsMax;
    return true;
}

// ---------------------------------------------------------------- point

uGrassMarkPoint::uGrassMarkPoint(const VxVector4& point, f32 radius) : mPoint(point3(point)), mAttenuation(radius) {
    mMarkKind = KIND_POINT;
}

void uGrassMarkPoint::registerProperties(VxPropertyList* list) {
    uGrassMark::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPoint", &mPoint);
    list->addMember<VX_TYPE_F32>(this, "mAttenuation", &mAttenuation);
    list->addAccessor<VX_TYPE_CLASSREF, &uGrassMarkPoint::getParent, &uGrassMarkPoint::setParent>(
        this, "mpParent", VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
}

uCoord* uGrassMarkPoint::getParent() const { return static_cast<uCoord*>(mParentLink.get()); }

void uGrassMarkPoint::setParent(uCoord* parent) {
    mParentLink = parent;
    mHasParent = parent != nullptr;
}

void uGrassMarkPoint::move() { updateAnimation(); }

void uGrassMarkPoint::movePassB() {
    // As with the line, the link must be settled before getParent is used below.
    if (parentGone(mParentLink, &mHasParent)) kill();
    mWorldPoint = point3(mPoint);
    if (uCoord* parent = getParent()) mWorldPoint = throughParent(parent, mParentNo, mPoint);
    const f32 r = mAttenuation;
    mBoundsMin = {mWorldPoint.x - r, mWorldPoint.y - r, mWorldPoint.z - r, 0.0f};
    mBoundsMax = {mWorldPoint.x + r, mWorldPoint.y + r, mWorldPoint.z + r, 0.0f};
}

bool uGrassMarkPoint::getBoundingSphere(VxVector4* sphere) { return sphereOfBounds(mBoundsMin, mBoundsMax, sphere); }

void uGrassMarkPoint::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    // Only the stored point moves here; the world point and the box follow at the next movePassB.
    if (!mHasParent) mPoint = point3(vxAdd(mPoint, offset));
}

bool uGrassMarkPoint::getBounds(VxAABB* box) {
    box->minpos = mBoundsMin;
    box->maxpos = mBoundsMax;
    return true;
}
