#pragma once
// The screens of the fortress duel. The pick screen counts ten steps down
// while the player touches one of four lanes (a lane is drawn at random
// when the time runs out); the decide screen shows the boss's pick; the
// info screen runs the boss's lane roulette, then counts the balls of each
// side's lane pocket and the prize (the base prize plus a tenth of the
// seat's fortress pool) until it is held, and shows the duel's result.
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/uExtGUI.h"
#include "game/common/uExtGUIInstantDisp.h"

class cQelSoundDicegame;

class uQelDiceGuiTowerExplain1 : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelDiceGuiTowerExplain1)

public:
    static constexpr s32 kCount = 10;
    static constexpr f32 kStepFrames = 20.0f;

    ~uQelDiceGuiTowerExplain1() override;
    void setup(u32 view, s32 station, cQelSoundDicegame* sound);
    void startup() override;
    void move() override;
    void release();

    bool isDecided() const { return mDecided != 0; }
    bool isFinished() const { return mFinished != 0; }
    s32 getLane() const { return mLane; }
    bool wasTouched() const { return mTouch != 0; }
    // The countdown's shown value.
    s32 getShownCount() const { return mCount > 0 ? mCount - 1 : 0; }
    enum eStep : s32 {
        PICK_OPEN = 0,
        PICK_WAIT_PARTS = 1,
        PICK_CHOOSE = 2,
        PICK_WAIT_SHOWN = 3,
        PICK_HOLD = 4,
        PICK_CLOSE = 5,
        PICK_DONE = 6,
    };
    s32 getStep() const { return mStep; }

protected:
    // The lane (0-3) whose touch area was touched in this frame; -1 none.
    virtual s32 touchedLane();
    virtual void setTouchAreas(bool on);
    virtual u32 drawRandom();
    // The countdown and the four lane buttons.
    virtual void createParts();
    virtual bool arePartsReady();
    virtual void showChoice(s32 lane);

private:
    u32 mView = 0;
    s32 mStation = 0;
    s32 mStep = PICK_OPEN;
    f32 mTimer = 0.0f;
    s32 mCount = kCount;
    s32 mLane = -1;
    u8 mTouch = 1;
    u8 mDecided = 0;
    u8 mFinished = 0;
    UnitLink mCountdown;
    UnitLink mButtons[4];
    cQelSoundDicegame* mpSound = nullptr;
};

class uQelDiceGuiTowerExplain2 : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelDiceGuiTowerExplain2)

public:
    void setup(u32 view, s32 station, cQelSoundDicegame* sound);
    void startup() override;
    void move() override;
    enum eStep : s32 {
        DECIDE_WAIT_OPEN = 0,
        DECIDE_WAIT_DECISION = 1,
        DECIDE_WAIT_CLOSE = 2,
        DECIDE_CLOSING = 3,
        DECIDE_DONE = 4
    };
    bool hasStarted() const { return mStep != DECIDE_WAIT_OPEN; }
    void showDecision() { mShowDecision = 1; }
    void requestClose() { mCloseRequest = 1; }
    bool isFinished() const { return mFinished != 0; }

private:
    u32 mView = 0;
    s32 mStation = 0;
    s32 mStep = DECIDE_WAIT_OPEN;
    u8 mShowDecision = 0;
    u8 mCloseRequest = 0;
    u8 mFinished = 0;
    cQelSoundDicegame* mpSound = nullptr;
};

// A lane marker of the info screen ("st\sugo\gui\toride_pk"): its frame
// (part "insanm") and the lane it shows (part "insmlt", its item "setmlt"
// at 10020 + lane), which shows only while the marker holds it.
class uQelDiceGuiTowerLane : public uExtGUI {
    VX_DTI_DECLARE(uQelDiceGuiTowerLane)

public:
    uQelDiceGuiTowerLane() = default;
    // Binds the layout: the frame and the lane part in sequence 1, the lane
    // not held, playing.
    void setResource(rGUI* layout) override;
    // Holds (shows) the lane in the sequence (1 while drawn, 2 once known).
    void hold(s32 sequence, s32 lane);
    void setSequence(s32 sequence);
    void showLane(s32 lane);
    bool isHeld() const;
    s32 getLane() const { return mLane; }
    s32 getSequence() const { return mSequence; }

private:
    s32 mLane = -1;
    s32 mSequence = 1;
};

class uQelDiceGuiTowerInfo : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelDiceGuiTowerInfo)

public:
    struct Setup {
        u32 mView;
        s32 mStation;
        cQelSoundDicegame* mpSound;
        s32 mPlayerLane;
        s32 mBossLane;
        s32 mBasePrize;
    };
    static constexpr f32 kRouletteFrames = 3.0f;
    static constexpr s32 kCountSound = 12339;

    ~uQelDiceGuiTowerInfo() override;
    void setup(const Setup& s);
    void startup() override;
    void move() override;
    // Kills the markers, the counts, the prize, the navigation and the
    // banner.
    void release();

    void setPlayerLane(s32 lane);
    void setBossLane(s32 lane);
    bool isRouletteDone() const { return mRoulette == 0; }
    void showCounts();
    void freeze() { mCountsHeld = 1; }
    void setNavigation(s32 value);
    // Side 0 the boss's, any other the player's.
    s32 getCount(s32 side) const { return static_cast<s32>(side ? mPlayerCount : mBossCount); }
    s32 getPrize() const { return mPrize; }
    // The boss's lane drawn by a roulette, then the counts shown until the
    // navigation ends, then held.
    enum eStep : s32 {
        INFO_WAIT_OPEN = 0,
        INFO_WAIT_ROULETTE = 1,
        INFO_ROULETTE = 2,
        INFO_ROULETTE_STOP = 3,
        INFO_WAIT_NAVI = 4,
        INFO_NAVI = 5,
        INFO_NAVI_CLOSING = 6,
        INFO_COUNTING = 7,
        INFO_BANNER_OPENING = 8,
        INFO_HELD = 9,
    };
    s32 getStep() const { return mStep; }
    // The lane the roulette shows now.
    s32 getRouletteLane() const { return mRouletteLane[mRouletteIndex]; }
    u32 getRouletteSteps() const { return mRouletteSteps; }
    // The result banner's sequence (10020 won, 10021 lost, 10022 equal).
    s32 getResultSequence() const;
    bool isHeld() const { return mCountsHeld != 0; }
    // The parts (null before the start and once released).
    enum ePart : u32 {
        PART_PLAYER_LANE,
        PART_BOSS_LANE,
        PART_PLAYER_COUNT,
        PART_BOSS_COUNT,
        PART_PRIZE,
        PART_NAVI,
        PART_RESULT,
        PART_COUNT
    };
    cUnit* getPartUnit(ePart part) const { return mParts[part].get(); }

protected:
    // The seat's count of the pocket (0-3), and its fortress pool.
    virtual u32 getPocketCount(s32 pocket);
    virtual u32 getFortressPool();
    virtual u32 drawRandom();
    virtual void playSound(s32 id);

    // The markers, the counts, the prize, the navigation and the banner.
    virtual void createParts();

private:
    void refresh();
    void showCount(ePart part, u32 value);
    void showPrize();
    uQelDiceGuiTowerLane* lane(ePart part) const;
    uExtGUIInstantDisp* display(ePart part) const;
    u32 mView = 0;
    s32 mStation = 0;
    s32 mStep = INFO_WAIT_OPEN;
    f32 mTimer = 0.0f;
    s32 mRouletteIndex = 0;
    u8 mRoulette = 0;
    u8 mNavigation = 0;
    s32 mBasePrize = 0;
    s32 mPrize = 0;
    u8 mPrizeHeld = 0;
    u8 mCountsHeld = 0;
    s32 mPlayerLane = -1;
    s32 mBossLane = -1;
    u32 mPlayerCount = 0, mBossCount = 0;
    u32 mLastPlayer = 0, mLastBoss = 0;
    s32 mRouletteLane[3] = {};
    u32 mRouletteSteps = 0;
    UnitLink mParts[PART_COUNT];
    cQelSoundDicegame* mpSound = nullptr;
};
