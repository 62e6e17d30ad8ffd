#pragma once
// The base of the sound zones (generators, occluders, triggers): a unit
// that owns one zone layout built from a zone resource, a listener whose
// query point is a stored position, and per element a layout info whose
// hit bits are latched once a frame.
//
// Frame thread (the unit move pass).

#include "engine/math/VxVector.h"
#include "engine/scene/cUnit.h"
#include "engine/zone/cZoneContents.h"
#include "engine/zone/cZoneLayout.h"
#include "engine/zone/cZoneListener.h"

class rZone;
class uCoord;

// The extend object of every element of a sound zone layout.
class cSoundLayoutInfo : public cZoneExtendObject {
    VX_DTI_DECLARE(cSoundLayoutInfo)

public:
    enum Hit : u32 {
        HIT_NOW = 1u << 0,  // the listener is inside in this frame's query
        HIT_LATCHED = 1u << 1,  // the element was hit in the previous frame
        HIT_PASS_A = 1u << 2,  // passed through the element's panel one way
        HIT_PASS_B = 1u << 3,  // or the other
    };

    cSoundLayoutInfo() = default;
    void registerProperties(VxPropertyList* list) override;
    // Records the contents indices of the element's categories.
    virtual void setupContents(nZone::cLayoutElement*) {}
    // The element's contents index of a category; -1 when it has none.
    virtual s32 getContentsIndex(s32) const { return -1; }

    u32 mZoneHit = 0;
};

// A zone listener that queries at a stored position.
class cSoundZoneListener : public cZoneListener {
    VX_DTI_DECLARE(cSoundZoneListener)

public:
    cSoundZoneListener() = default;
    void registerProperties(VxPropertyList* list) override;
    void getPosition(VxVector4* out) const override { *out = {mMyPos.x, mMyPos.y, mMyPos.z, 0.0f}; }
    void setPosition(const VxVector4& v) { mMyPos = {v.x, v.y, v.z, 0.0f}; }

    VxVector4 mMyPos{0.0f, 0.0f, 0.0f, 0.0f};
};

// The listener of generators and triggers: marks every element it is told
// as hit in this frame.
class cSoundZoneHitListener : public cSoundZoneListener {
    VX_DTI_DECLARE(cSoundZoneHitListener)

public:
    cSoundZoneHitListener() = default;
    void onHit(nZone::cLayoutElement* element) override;
};

namespace nSoundZoneBase {
// The base of the sound zones' contents categories.
class cSoundZoneContents : public cZoneContents {
    VX_DTI_DECLARE(cSoundZoneContents)

public:
    cSoundZoneContents() = default;
};
}  // namespace nSoundZoneBase

class uSoundZoneBase : public cUnit {
    VX_DTI_DECLARE(uSoundZoneBase)

public:
    static constexpr u32 kNoLayout = 0x7FFFFFFFu;

    class cGroupManager : public cZoneLayout::cInGameGroupManager {
        VX_DTI_DECLARE(cGroupManager)

    public:
        cGroupManager() = default;
    };

    static constexpr u8 kNoJoint = 255;

    uSoundZoneBase() = default;
    ~uSoundZoneBase() override;
    uSoundZoneBase(const uSoundZoneBase&) = delete;
    uSoundZoneBase& operator=(const uSoundZoneBase&) = delete;
    void registerProperties(VxPropertyList* list) override;
    // Lets go of a parent that is no longer new or active.
    void movePassC() override;

    // Builds the unit's layout from the zone (null is ignored), replacing
    // the one it had, and binds the listener to it.
    virtual void setZoneResource(rZone* zone);
    virtual const VxDTI* getGroupManagerDTI() const { return &cGroupManager::DTI; }
    virtual cSoundZoneListener* getZoneListener() { return nullptr; }
    // The zero vector when there is no listener.
    virtual void getListenerPos(VxVector4* out);
    virtual void setListenerPos(const VxVector4& pos);

    // The layout the listener is bound to, or null.
    cZoneLayout* getZoneLayout();
    cZoneLayout::cInGameGroupManager* findGroupManager(s32 groupNo);
    cZoneLayout::cInGameGroupManager* findElementGroupManager(const nZone::cLayoutElement* element);
    // The element's layout info, or null.
    static cSoundLayoutInfo* getLayoutInfo(const nZone::cLayoutElement* element);
    // Start of a frame: bit 1 of every element's hits becomes whether bits
    // 0, 2 or 3 were set; those are cleared.
    void latchZoneHits();

    // The frame's steps for a zone that follows a parent joint: this
    // frame's parent matrix (nothing without a parent), the layout's shapes
    // moved with it when it changed, and at the end of the frame the matrix
    // the shapes were last moved with.
    void takeParentMatrix();
    void followParent();
    void keepParentMatrix() { mPrevParentMatrix = mParentMatrix; }
    // Whether this frame's parent matrix differs from the last one in any value.
    bool parentMatrixChanged() const;

    s32 mLayoutIndex = static_cast<s32>(kNoLayout);
    uCoord* ParentModel = nullptr;
    u8 mParentJntNo = kNoJoint;
    VxMatrix mParentMatrix = vxIdentity();
    VxMatrix mPrevParentMatrix = vxIdentity();

protected:
    // The layout info a new layout's element gets when it has none.
    virtual cSoundLayoutInfo* createLayoutInfo() { return new cSoundLayoutInfo(); }

private:
    void releaseLayout();
};
