#pragma once
// How important one spot or point shadow is in one view, how strongly it is
// drawn, and the recent history of its visibility. The shadow system
// refreshes and steps one state per light and view each frame; the fade
// machine (0 off, 1 on, 2 fading in, 3 fading out) hands a shadow-map set
// from one light to another through a fade-out and a fade-in. Frame thread.

#include "engine/core/VxObject.h"
#include "engine/shadow/sShadow.h"

namespace nDraw {
class Query;
}

class cShadowPriorityState : public VxObject {
    VX_DTI_DECLARE(cShadowPriorityState)

public:
    enum : u32 { STATE_OFF = 0, STATE_ON = 1, STATE_FADE_IN = 2, STATE_FADE_OUT = 3 };

    cShadowPriorityState();
    ~cShadowPriorityState() override;
    cShadowPriorityState(const cShadowPriorityState&) = delete;
    cShadowPriorityState& operator=(const cShadowPriorityState&) = delete;
    void registerProperties(VxPropertyList* list) override;

    // The per-frame refresh for view v.
    void update(const sShadow* system, const sShadow::ViewInfo& info, uShadow* shadow, u32 view);
    // The per-frame fade step; a null shadow only clears the two flags.
    void step(const sShadow* system, const uShadow* shadow);
    // Whether the light may switch on at once.
    bool isOcclusionSettled(const sShadow* system) const;
    // Invisible: out of view this frame or occluded for five frames.
    bool isInvisible() const { return (mVisibleHistory & 1u) == 0 || (mOcclusionVisibleHistory & 0x1Fu) == 0; }
    // Bit 0 of the visible history and any of the last five occlusion bits.
    bool isVisible() const { return (mVisibleHistory & 1u) != 0 && (mOcclusionVisibleHistory & 0x1Fu) != 0; }
    // The shadow strength for a shadow of the managed type.
    f32 getStrength(u32 managedType) const {
        return managedType == 1 ? mAttenuationDistance : mAttenuationFade * mAttenuationDistance;
    }

    f32 mPriority = 0.0f;
    f32 mAttenuationDistance = 1.0f;
    f32 mAttenuationFade = 0.0f;
    u32 mState = STATE_OFF;
    u32 mVisibleHistory = 0;
    // Starts as "visible": a light met while already active would otherwise
    // count as occluded for good until a query result arrives, and a state
    // without a query object never gets one.
    u32 mOcclusionVisibleHistory = 0xFFFFFFFFu;
    u32 mIntersectNearPlaneHistory = 0;
    u32 mFrameLastOcclusion = 0;
    bool mKept = false;
    bool mEvict = false;
    // Null when its creation failed (or no renderer runs): the state still
    // ranks and fades but never queries.
    nDraw::Query* mpQuery = nullptr;
    // The renderer frame in which the query was last issued.
    u32 mQueryFrame = 0;

private:
    void fullOn() {
        mAttenuationFade = 1.0f;
        mState = STATE_ON;
    }
    void off() {
        mAttenuationFade = 0.0f;
        mState = STATE_OFF;
    }
};
