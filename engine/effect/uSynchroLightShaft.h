#pragma once
// The light shaft that a light-shaft particle carries: it follows the
// effect unit of its generator, which writes its beam every frame, takes
// that unit's draw mode and views (less the views too far from the
// emitter), and kills itself once the unit is gone.
//
// Moved by the unit passes of its move line; written by the thread that
// moves its effect unit.

#include "engine/effect/SynchroLink.h"
#include "engine/effect/uLightShaft.h"

class uSynchroLightShaft : public uLightShaft {
    VX_DTI_DECLARE(uSynchroLightShaft)

public:
    // Without a unit to follow (made through the class record): it kills
    // itself in its first second pass.
    uSynchroLightShaft() = default;
    explicit uSynchroLightShaft(cUnit* source) { mSynchro.mSource = source; }

    void move() override {}
    void movePassB() override;

    // The draw mode and the views taken from the followed unit.
    void setLink(u16 drawMode, u16 views) {
        mSynchro.mViewWord = drawMode;
        mSynchro.mViewportMask = views;
    }
    // The views whose camera lies farther from `at` than the root of
    // `distanceSq` are dropped while the test is on.
    void setDistanceTest(bool on, f32 distanceSq, const VxVector4& at) {
        mSynchro.mDistanceCulling = on ? 1u : 0u;
        mSynchro.mCullDistanceSq = distanceSq;
        mSynchro.mPosition = at;
    }

    SynchroLink mSynchro;
    SynchroLightSet mLightSet;
};
