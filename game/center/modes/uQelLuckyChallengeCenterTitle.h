#pragma once
// The lucky challenge's title on the center display (two copies turning
// round together, settled once shown for 120 frames, gone once closed) and
// its centre-pocket rule display (one turning display, gone once closed).
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"
#include "game/common/uExtGUIInstantDisp.h"

class cGUIObject;

class uQelLuckyChallengeCenterTitle : public cUnit {
    VX_DTI_DECLARE(uQelLuckyChallengeCenterTitle)

public:
    ~uQelLuckyChallengeCenterTitle() override;
    void startup() override;
    void move() override;
    bool isSettled() const { return mShownFrames >= 120; }
    void close();

    s32 mShownFrames = 0;
    f32 mAngle = 0.0f;
    f32 mStep = 0.6f;
    UnitLink mDisp[2];
    cGUIObject* mpRot[2] = {};
};

class uQelLuckyChallengeCenterPocket : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelLuckyChallengeCenterPocket)

public:
    void startup() override;
    void move() override;

    f32 mAngle = 0.0f;
    f32 mStep = 0.0f;
    cGUIObject* mpRot = nullptr;
};
