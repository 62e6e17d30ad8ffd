#pragma once
// Minigame 1's scene unit: it hands the ball field its displays, steps the
// field every frame, forwards the game object's calls to it, and plays the
// characters' motions that the field asks for: the single character's
// reactions and the scene in which all four walk in, pose and walk out.
// Frame thread only.

#include "engine/scene/cUnit.h"

class cQelMiniGameSound;
class cQelMinigame1Field;
class cQelMinigame1UI;
class cQelPayoutMinigame1;
class rGUI;
class uQelMinigame1Notice;

class uQelMinigame1 : public cUnit {
    VX_DTI_DECLARE(uQelMinigame1)

public:
    static constexpr u32 kLayouts = 7;
    enum Character { TOBIN, GARVO, SELKA, RUMBO, CHARACTERS };

    uQelMinigame1();
    ~uQelMinigame1() override;

    void startup() override;
    void move() override;

    void setField(cQelMinigame1Field* field);
    void setPayout(cQelPayoutMinigame1* payout) { mpPayout = payout; }
    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void setUI(cQelMinigame1UI* ui) { mpUI = ui; }
    void setNotice(uQelMinigame1Notice* notice) { mpNotice = notice; }
    void setStation(s32 station, s32 unitIndex) {
        mStation = station;
        mUnitIndex = unitIndex;
    }

    void requestMotion(s32 type, s32 value);
    void showTobin();
    bool isFinished() const { return mState == 9; }
    bool isShowing() const { return mState == 5; }
    void goOn() { mGoOn = 1; }
    bool isMotionBusy() const { return mMotionBusy != 0; }
    s32 getState() const { return mState; }
    s32 getMotion(Character c) const { return mMotion[c]; }
    f32 getCharacterX(Character c) const { return mX[c]; }
    bool isCharacterShown(Character c) const { return mShown[c] != 0; }

    // ---- Forwarded to the field ----
    void startPlay(u32 stock);
    void applyDiceResult(s32 result);
    void prepareNextRoll();
    void markRollReady();
    bool isSettled();
    bool hasNoFreeBallPending() const;
    bool isTurnOver();
    void settleGame();

protected:
    // Whether the character's motion has played to its end (no model: at
    // once).
    virtual bool isMotionEnd(Character c) const {
        (void)c;
        return true;
    }

private:
    void play(Character c, s32 motion);
    void stepFollowUp();
    void stepScene();

    rGUI* mpLayouts[kLayouts] = {};
    cQelMinigame1Field* mpField = nullptr;
    s32 mState = 0;
    u8 mMotionBusy = 0;
    s32 mRequestType = 0;
    s32 mRequestValue = 0;
    s32 mFrames = 0;
    f32 mProgress = 0.0f;
    s32 mStation = 0;
    s32 mUnitIndex = 0;
    cQelMiniGameSound* mpSound = nullptr;
    cQelPayoutMinigame1* mpPayout = nullptr;
    u8 mGoOn = 0;
    cQelMinigame1UI* mpUI = nullptr;
    uQelMinigame1Notice* mpNotice = nullptr;
    s32 mWaitFrames = 0;
    s32 mMotion[CHARACTERS] = {39, 39, 39, 39};
    f32 mX[CHARACTERS] = {-280.0f, 400.0f, -400.0f, 400.0f};
    f32 mAngle[CHARACTERS] = {};
    u8 mShown[CHARACTERS] = {};
};
