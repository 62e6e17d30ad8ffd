#pragma once
// The short 2D messages of the dice board game over a seat's screen: the
// start and goal banners, the fortress arrival banner, the goal speech of
// the area-5 scene, the idle extra hint, the boss-wait hint and the
// boss-got notice. Each is an instant display told apart by a row of one
// table: its layout, parts, layer and priority, how long it stays before it
// counts as shown, and whether it closes itself or waits to be told. Its
// creator adds it to move line 13 and kills it once it has ended. Frame
// thread only.

#include "game/common/uExtGUIInstantDisp.h"

class cQelSoundDicegame;

class uQelDiceGui : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelDiceGui)

public:
    struct Desc {
        const char* mLayout;
        const char* mBossLayout;  // with the boss flag; null: none
        const char* mParts[2];
        const char* mItems[2];  // set to 10020 + the boss index
        u32 mLayer, mPriority;
        f32 mShownAfter;  // frames
        bool mAuto;  // closes itself
        bool mHide;  // clears its draw bit when closed
        bool mTimeFromOpen;  // the time counts from the end of the opening
        s32 mVoice;  // at open; -1 none
        s32 mSoundAtOpen;  // when it opens; 0 none
        s32 mSoundWhenOpen;  // once it is found open; 0 none
    };
    struct Setup {
        u32 mView;
        s32 mStation;
        cQelSoundDicegame* mpSound;
        bool mBoss;
        VxVector4 mPosition;
    };

    void setup(const Setup& s);
    void startup() override;
    void move() override;

    bool isShown() const { return mShown != 0; }
    void requestClose() { mCloseRequest = 1; }
    // The end (or finished) flag.
    bool isFinished() const { return mFinished != 0; }
    // Open, shown (closed at once when automatic, else on request), closed.
    enum eStep : s32 {
        STEP_OPEN = 0,
        STEP_WAIT_OPEN = 1,
        STEP_WAIT_SHOWN = 2,
        STEP_WAIT_CLOSE = 3,
        STEP_WAIT_CLOSED = 4,
        STEP_FINISHED = 5,
    };
    s32 getStep() const { return mStep; }
    void setBossIndex(s32 index) { mBossIndex = index; }

    virtual const Desc& desc() const;
    // The layout this screen loads.
    const char* layoutPath() const;

protected:
    virtual void playSound(s32 id);
    virtual void requestVoice(s32 voice);

private:
    u32 mView = 0;
    s32 mStation = 0;
    s32 mStep = STEP_OPEN;
    f32 mTimer = 0.0f;
    u8 mShown = 0;
    u8 mCloseRequest = 0;
    u8 mFinished = 0;
    u8 mBoss = 0;
    u8 mSoundDone = 0;
    s32 mBossIndex = 0;
    VxVector4 mScreenPos{};
    cQelSoundDicegame* mpSound = nullptr;
};

#define QEL_DICE_GUI(Name)                                                                                             \
    class Name : public uQelDiceGui {                                                                                  \
        VX_DTI_DECLARE(Name)                                                                                           \
                                                                                                                       \
    public:                                                                                                            \
        const Desc& desc() const override;                                                                             \
    }

QEL_DICE_GUI(uQelDiceGuiCheckPoint);
QEL_DICE_GUI(uQelDiceGuiStart);
QEL_DICE_GUI(uQelDiceGuiGoal);
QEL_DICE_GUI(uQelDiceGuiBossWait);
QEL_DICE_GUI(uQelDiceGuiExtra);
QEL_DICE_GUI(uQelDiceGuiExplain);
QEL_DICE_GUI(uQelDiceGuiGetBoss);
