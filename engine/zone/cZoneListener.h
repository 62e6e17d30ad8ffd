#pragma once
// What a user binds to a zone layout and hands to the zone system's query:
// it supplies the position, chooses the filtering rules and receives the
// hit elements one call at a time.

#include <vector>

#include "engine/core/VxObject.h"
#include "engine/core/VxProperty.h"
#include "engine/math/VxVector.h"

class cZoneLayout;
namespace nZone {
class cLayoutElement;
}

class cZoneListener : public VxObject {
    VX_DTI_DECLARE(cZoneListener)

public:
    static constexpr u32 kUnbound = 0x7FFFFFFFu;
    enum PriorityRule : u32 {
        RULE_PER_GROUP = 0,  // per group id keep the highest priority
        RULE_HIGHEST = 1,  // keep the highest priority overall
        RULE_ALL = 2,  // keep every hit
    };

    cZoneListener() = default;
    void registerProperties(VxPropertyList* list) override;

    virtual void onHit(nZone::cLayoutElement*) {}
    virtual void getPosition(VxVector4* out) const { *out = VxVector4{0.0f, 0.0f, 0.0f, 0.0f}; }

    // Null-safe: forgets the bound layout and group.
    static void unbind(cZoneListener* listener);
    // The bound layout's world offset, or zero.
    VxVector4 getLayoutOffset() const;

    u32 mTargetZoneLayoutIndex = kUnbound;
    u32 mRecordedLayoutIndex = kUnbound;
    cZoneLayout* mpZoneLayout = nullptr;
    VxObject* mpGroupManager = nullptr;
    s32 mTargetShapeType = -1;
    u32 mPriorityRuleType = RULE_HIGHEST;
    bool mCallNotified = true;
    bool mCallContentsCallback = false;
    bool mCallSingleOnContentsGroup = false;
};

// A listener whose position comes from a property of another object and
// that keeps the hits it is told in an array its owner empties.
class cZoneListenerEx : public cZoneListener {
    VX_DTI_DECLARE(cZoneListenerEx)

public:
    cZoneListenerEx() = default;
    void registerProperties(VxPropertyList* list) override;
    // Appends the hit; a full array grows by 2 while mFlgAutoExpandBuffer is
    // set, else the hit is dropped.
    void onHit(nZone::cLayoutElement* element) override;
    // Through the position source when it is bound to a vector3 property;
    // the zero vector otherwise.
    void getPosition(VxVector4* out) const override;
    nZone::cLayoutElement* getHit(u32 index) const { return index < mLayoutElementArrayNum ? mHits[index] : nullptr; }
    u32 getHitCount() const { return mLayoutElementArrayNum; }

    VxProperty mPositionSource{};
    bool mPositionBound = false;
    std::vector<nZone::cLayoutElement*> mHits;
    u32 mLayoutElementArrayNum = 0;
    u32 mLayoutElementArrayMax = 0;
    bool mFlgAutoExpandBuffer = true;
};
