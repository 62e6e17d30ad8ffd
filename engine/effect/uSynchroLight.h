#pragma once
// The point and spot lights that light particles carry: each follows the
// effect unit of its generator, which writes its light values every frame,
// and kills itself once that unit is gone. While the unit lives the light
// takes its visibility from it and runs its own light update in the second
// move pass, after the generator has written it.
//
// Moved by the unit passes of its move line; written by the thread that
// moves its effect unit.

#include "engine/effect/SynchroLink.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uSpotLight.h"

// What a light particle hands its light besides the light values: the
// shadow it asks for and the light set of its effect unit.
struct SynchroLightRequest {
    u32 mShadowOn = 0;
    u32 mShadowSlot = 0;
    VxVector4 mShadowPosition = {0.0f, 0.0f, 0.0f, 0.0f};
    SynchroLightSet mLightSet;
};

class uSynchroPointLight : public uPointLight {
    VX_DTI_DECLARE(uSynchroPointLight)

public:
    // Without a unit to follow (made through the class record): it kills
    // itself in its first second pass.
    uSynchroPointLight() = default;
    explicit uSynchroPointLight(cUnit* source) { mSynchro.mSource = source; }

    void move() override {}
    void movePassB() override;

    // The view word and the viewport mask the light follows.
    void setLink(u16 viewWord, u16 viewportMask) {
        mSynchro.mViewWord = viewWord;
        mSynchro.mViewportMask = viewportMask;
    }

    SynchroLink mSynchro;
    SynchroLightRequest mRequest;
};

class uSynchroSpotLight : public uSpotLight {
    VX_DTI_DECLARE(uSynchroSpotLight)

public:
    uSynchroSpotLight() = default;
    explicit uSynchroSpotLight(cUnit* source) { mSynchro.mSource = source; }

    void move() override {}
    void movePassB() override;

    // The view word and the viewport mask the light follows.
    void setLink(u16 viewWord, u16 viewportMask) {
        mSynchro.mViewWord = viewWord;
        mSynchro.mViewportMask = viewportMask;
    }

    SynchroLink mSynchro;
    SynchroLightRequest mRequest;
};
