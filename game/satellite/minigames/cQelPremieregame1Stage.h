#pragma once
// The premiere game's stage: the 3D scene of the slot (four characters,
// three treasure boxes, three Dimbo figures, the background timeline, a
// shadow and the camera) and the round logic: the intro in which the boxes
// drop in and show their prizes, the fit test of each round's result, the
// opening of the round's box and the award of its prize through the
// cockpit, and the result display at the end. One state machine with
// frame-counted waits; models whose files are not loaded are left without
// a model (their motions count as ended at once). Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigameObject.h"

class cQelMiniGameSound;
class cQelPremieregame1UI;
class rEffectList;
class rModel;
class rMotionList;
class rScheduler;
class uQelPremieregame1Camera;
class uQelPremieregame1Notice;

class cQelPremieregame1Stage : public cQelMinigameObject {
    VX_DTI_DECLARE(cQelPremieregame1Stage)

public:
    enum {
        STATE_IDLE = 0,
        STATE_INTRO = 1,
        STATE_DROP = 2,
        STATE_OPEN = 3,
        STATE_WAIT = 4,
        STATE_ROUND = 5,
        STATE_RESULT_WAIT = 6,
        STATE_FIT = 8,
        STATE_MISS = 9,
        STATE_REVEAL = 10,
        STATE_WAIT_COMPLETION = 11,
        STATE_AWARD = 12,
        STATE_WAIT_JACKPOT = 13,
        STATE_WIPE_IN = 14,
        STATE_NEXT_ROUND = 15,
        STATE_WIPE_OUT = 16,
        STATE_NAVI = 17,
        STATE_PAUSE = 18,
        STATE_OVER = 19,
        STATE_SHOW_RESULT = 20,
        STATE_RESULT_HOLD = 21
    };
    static constexpr s32 kUnits = 10;

    cQelPremieregame1Stage() = default;
    ~cQelPremieregame1Stage() override;
    cQelPremieregame1Stage(const cQelPremieregame1Stage&) = delete;
    cQelPremieregame1Stage& operator=(const cQelPremieregame1Stage&) = delete;

    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void setUI(cQelPremieregame1UI* ui) { mpUI = ui; }
    void setNotice(uQelPremieregame1Notice* notice);
    void setPrizes(s32 box1, s32 box2, s32 box3) {
        mPrize[0] = box1;
        mPrize[1] = box2;
        mPrize[2] = box3;
    }

    void setup();
    void update();
    void start();
    void startRound();
    void onResult(s32 result);
    void showResult();

    s32 getState() const { return mState; }
    bool isDone() const { return mDone != 0; }
    bool isDecided() const { return mDecided != 0; }
    uQelPremieregame1Camera* getCamera() const;
    uQelPremieregame1Notice* getNotice() const;
    // The motion a scene unit was last given (a character's as its column
    // number in mColumn), -1 before any.
    s32 getMotion(s32 unit) const { return unit >= 0 && unit < kUnits ? mMotion[unit] : -1; }
    bool isDrawn(s32 chara) const;
    VxVector4 getPosition(s32 unit) const;

    UnitLink mTimelineUnit;
    UnitLink mShadow;
    s32 mState = STATE_IDLE;
    UnitLink mUnit[kUnits];
    UnitLink mCamera;
    f32 mBoxHeight = 0.0f;
    f32 mBoxSpeed = 0.0f;
    f32 mTimer = 0.0f;
    // The sub-step inside the current state: its first frame, then waiting on what it started, then (for the
    // box opening) waiting on the boxes' motion.
    enum class Step : u8 { Begin, Wait, Finish };
    Step mStep = Step::Begin;
    u8 mDone = 0;
    u8 mDecided = 0;
    s32 mRound = 0;
    s32 mRoundResult[3] = {-1, -1, -1};
    s32 mPrize[3] = {};
    UnitLink mWipe;
    u8 mNarrowed = 0;
    u8 mCharacterOn[4] = {1, 1, 1, 1};
    // Four characters play until a fit picks one; the number is kept.
    enum eMatchMode : s32 { MATCH_ONE = 1, MATCH_ALL = 4 };
    s32 mMatchMode = MATCH_ALL;
    s32 mFirstResult = -1;
    s32 mColumn[4] = {-1, -1, -1, -1};
    s32 mWipes = 0;
    s32 mChains = 0;

protected:
    virtual void playSound(s32 cue);
    virtual void stopSound(s32 cue);

private:
    bool runState(s32 state);
    bool stepDrop();
    bool stepOpen();
    bool stepRound();
    bool stepFit();
    bool stepMiss();
    bool stepReveal();
    bool stepAward();
    bool stepWipeIn();
    bool stepNextRound();
    bool stepWipeOut();
    bool stepNavi();
    bool stepPause();
    void playColumn(s32 chara, s32 column);
    void playColumnInPlay(s32 column);
    void playMotion(s32 unit, s32 motion);
    bool isMotionEnded(s32 unit) const;
    bool anyInPlayEnded() const;
    void place(s32 unit, f32 x, f32 y, f32 z);
    void setAngleY(s32 unit, f32 angle);
    void setDrawn(s32 chara, bool on);
    void killWipe();

    rScheduler* mpTimeline = nullptr;
    rModel* mpModel[8] = {};
    rMotionList* mpMotionList[6] = {};
    cQelMiniGameSound* mpSound = nullptr;
    cQelPremieregame1UI* mpUI = nullptr;
    UnitLink mNotice;
    rEffectList* mpClearEffect = nullptr;
    s32 mMotion[kUnits] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    u8 mDrawn[4] = {1, 1, 1, 1};
};
