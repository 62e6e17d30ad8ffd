#pragma once
// The notice of won medals and dice: a dim layer, the medal counter with
// its base plate, then the dice (and their multiplier), shown one after
// the other by a step machine, each a display of its own that the notice
// adds to move line 13 with its own groups and draw-view bits. The owner
// sets the medals, dice, looks and size step, requests the opening and
// polls isFinished. The Common variant plays the seat's sounds at the
// medal and dice steps and waits for its target effect to end.
//
// Steps: 0 idle, 1-2 dim layer, 3 choose, 10-12 medals, 20-23 dice, 30-32
// dim layer away and finish, 99 done; an unknown step becomes 666.
//
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class uExtGUIInstantDisp;

class uQelNoticeGetMedalDice : public cUnit {
    VX_DTI_DECLARE(uQelNoticeGetMedalDice)

public:
    static constexpr u32 kMoveLine = 13;
    // The notice's steps: the dim layer, the medals, the dice, the dim
    // layer again. A step that is none of these becomes kStuck.
    enum eStep : s32 {
        STEP_IDLE = 0,
        STEP_OPEN_DIM = 1,
        STEP_WAIT_DIM = 2,
        STEP_CHOOSE = 3,
        STEP_WAIT_MEDALS_OPEN = 10,
        STEP_SHOW_MEDALS = 11,
        STEP_WAIT_MEDALS_CLOSED = 12,
        STEP_OPEN_DICE = 20,
        STEP_WAIT_DICE_OPEN = 21,
        STEP_SHOW_DICE = 22,
        STEP_WAIT_DICE_CLOSED = 23,
        STEP_CLOSE_DIM = 30,
        STEP_WAIT_DIM_CLOSED = 31,
        STEP_FINISH = 32,
        STEP_DONE = 99,
    };
    static constexpr s32 kStuck = 666;

    uQelNoticeGetMedalDice() = default;
    // Kills every display that still exists, and the target effect.
    ~uQelNoticeGetMedalDice() override;
    void startup() override;
    void move() override;

    void requestOpen() {
        if (mStep == STEP_IDLE) mStep = STEP_OPEN_DIM;
    }
    bool isFinished() const { return mFinished != 0; }
    void setMedals(u32 medals, s32 special) { mMedals = medals, mSpecial = special; }
    void setKind(s32 base) { mBase = base; }
    void setValue(u32 dice) { mDice = dice; }
    void setTargetUnit(cUnit* effect) { mTarget = effect; }
    void setOnTop(bool on) { mOnTop = on ? 1 : 0; }
    void setNoDim(bool on) { mNoDim = on ? 1 : 0; }
    s32 getStep() const { return mStep; }
    bool isMedalsDone() const { return mMedalsDone != 0; }

    // The displays (null when not made or gone).
    uExtGUIInstantDisp* getCounter() const;
    uExtGUIInstantDisp* getBase() const;
    uExtGUIInstantDisp* getDim() const;
    uExtGUIInstantDisp* getDiceDisp() const;
    uExtGUIInstantDisp* getMultiplier() const;

    s32 mSize = 0;  // size step 0-3, set directly by the owner

protected:
    virtual void onMedal() {}
    virtual void onMedalShown() {}
    virtual void onMedalClose() {}
    virtual void onDice() {}
    virtual void onDiceShown() {}
    virtual void onDiceClose() {}
    // Starts the linked target effect (qelLaunchNoticeTarget,
    // uQelNotice.h).
    virtual void launchTarget(cUnit* target);

    u8 mWaitTarget = 0;

private:
    template <class T>
    T* addDisplay(UnitLink& link, const char* layout, u32 layer, u32 priority);
    static bool opened(const UnitLink& link);
    static bool closed(const UnitLink& link);
    static void openLink(const UnitLink& link);
    static void closeLink(const UnitLink& link);

    s32 mStep = STEP_IDLE;
    s32 mFrames = 0;
    u8 mFinished = 0;
    u8 mMedalsDone = 0;
    u32 mMedals = 0;
    s32 mSpecial = 0;
    s32 mBase = 0;
    u32 mDice = 0;
    u8 mNoDim = 0;
    u8 mOnTop = 0;
    UnitLink mCounter;
    UnitLink mBasePlate;
    UnitLink mDiceDisp;
    UnitLink mMultiplier;
    UnitLink mDim;
    UnitLink mTarget;
};

class uQelNoticeGetMedalDiceCommon : public uQelNoticeGetMedalDice {
    VX_DTI_DECLARE(uQelNoticeGetMedalDiceCommon)

public:
    uQelNoticeGetMedalDiceCommon() { mWaitTarget = 1; }
    void setSeat(s32 seat) { mSeat = seat; }

protected:
    void onMedal() override { playSe(21); }
    void onDice() override { playSe(81); }
    void onDiceShown() override { playSe(73); }
    // The seat's sound effect, through the program's hook (uQelNotice.h).
    virtual void playSe(s32 se);

    s32 mSeat = 0;
};
