/*
 * Supplies a zone query with its position and collects the elements it reports. The base holds the
 * binding to a layout and the filter settings, while the derived listener overrides the position
 * and hit callbacks. Hits pile up across calls because nothing here resets the count, so the owner
 * must clear it between queries.
 */
#include "engine/zone/cZoneListener.h"

#include "engine/core/VxPropertyList.h"
#include "engine/zone/cZoneLayout.h"

VX_DTI_DEFINE(cZoneListener, VxObject, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cZoneListenerEx, cZoneListener, 0);

void cZoneListener::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    // The properties added here are all unsaved, and the priority rule is the one not marked read
    // only.
    constexpr u32 kView = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    list->addMember<VX_TYPE_U32>(this, "mTargetZoneLayoutIndex", &mTargetZoneLayoutIndex, kView);
    list->addMember<VX_TYPE_S32>(this, "mTargetShapeType", &mTargetShapeType, kView);
    list->addMember<VX_TYPE_U32>(this, "mPriorityRuleType", &mPriorityRuleType, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_BOOL>(this, "Call notified", &mCallNotified, kView);
    list->addMember<VX_TYPE_BOOL>(this, "Call Contents Callback", &mCallContentsCallback, kView);
    list->addMember<VX_TYPE_BOOL>(this, "Call Single On Contents Group", &mCallSingleOnContentsGroup, kView);
}

void cZoneListener::unbind(cZoneListener* listener) {
    if (!listener) return;
    listener->mpZoneLayout = nullptr;
    listener->mpGroupManager = nullptr;
    listener->mTargetZoneLayoutIndex = kUnbound;
    listener->mRecordedLayoutIndex = kUnbound;
}

VxVector4 cZoneListener::getLayoutOffset() const {
    return mpZoneLayout ? mpZoneLayout->mWorldOffset : VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
}

void cZoneListenerEx::registerProperties(VxPropertyList* list) {
    cZoneListener::registerProperties(list);
    constexpr u32 kView = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    list->addMember<VX_TYPE_BOOL>(this, "mFlgAutoExpandBuffer", &mFlgAutoExpandBuffer, kView);
    list->addMember<VX_TYPE_U32>(this, "mLayoutElementArrayNum", &mLayoutElementArrayNum, kView);
    list->addMember<VX_TYPE_U32>(this, "mLayoutElementArrayMax", &mLayoutElementArrayMax, kView);
}

void cZoneListenerEx::onHit(nZone::cLayoutElement* element) {
    if (mLayoutElementArrayNum >= mLayoutElementArrayMax) {
        if (!mFlgAutoExpandBuffer) return;
        // mLayoutElementArrayMax must match the size of mHits, because the write below relies on
        // it. From an empty listener the first hit raises it to 2 and fills slot 0; the third
        // raises it to 4 and fills slot 2.
        mLayoutElementArrayMax += 2;
        mHits.resize(mLayoutElementArrayMax, nullptr);
    }
    mHits[mLayoutElementArrayNum++] = element;
}

void cZoneListenerEx::getPosition(VxVector4* out) const {
    *out = VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
    if (!mPositionBound || mPositionSource.getType() != VX_TYPE_VECTOR3) return;
    // Read into a local, so a failed read leaves the zero vector in place.
    VxVector4 v{};
    if (mPositionSource.getVector3(v)) *out = VxVector4{v.x, v.y, v.z, 0.0f};
}
