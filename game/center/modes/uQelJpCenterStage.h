#pragma once
// The 3D set of the jackpot event on the center: a round stage that turns
// once every 1200 frames, five pieces that break off and fall, and the boss
// standing on it. The jackpot mode says when a piece breaks and which
// action the boss plays. Pieces run hidden -> falling -> killed at the end
// of their fall. Piece 0 never breaks.
//
// Models the resource set does not hold are left out with a message; the
// boss is still created (its actions run without motions), so the event
// runs on. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class uModel;
class uQelJpCenterGrumm;
class VxRandom;

class uQelJpCenterStage : public cUnit {
    VX_DTI_DECLARE(uQelJpCenterStage)

public:
    static constexpr s32 kPieces = 5;
    static constexpr f32 kTurnFrames = 1200.0f;

    uQelJpCenterStage() = default;
    ~uQelJpCenterStage() override;
    void move() override;
    void kill() override;

    void build();
    void hitNext();
    void breakAll();
    void bossHurt();
    void bossShrink();
    void bossBig();
    void bossFinal();
    void bossDefeat();
    void setLaughPause(bool pause);
    void startGame();
    bool isBossHitting() const;
    bool isBossIdle() const;
    bool isBossGrown() const;
    void clear();
    UnitLink getModelLink() const { return mModel; }
    uQelJpCenterGrumm* getBoss() const;
    void setRandom(VxRandom* random) { mpRandom = random; }

    UnitLink mModel;
    UnitLink mPiece[kPieces];
    UnitLink mBoss;
    s32 mLastPiece = 0;
    u8 mGone[kPieces] = {};
    u8 mCollapseArmed = 0;
    u8 mCollapsed = 0;
    s32 mBreaks = 0;
    f32 mTurnAngle = 0.0f;
    f32 mTurnTime = 0.0f;

private:
    void bossAction(s32 n);
    void hidePart(s32 i);
    void fall(s32 i);
    VxRandom* mpRandom = nullptr;
};
