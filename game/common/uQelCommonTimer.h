#pragma once
// The count-down timers of both programs: a digit counter of seconds in
// blue digits that turns red at or below a limit. A timer shows what its
// owner passes every frame (the bet time the center sends) or, set up to
// count by itself and told to count, runs down in frames. The shown digits
// follow a new value two frames later. What differs between the programs
// (frames a second, the tick of the last seconds, the layouts, the
// station's tick settings) is the program's settings, which each program
// fills before it creates a timer. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/uExtGUICounter.h"

class uQelCommonTimerBase : public uExtGUICounterPlus {
    VX_DTI_DECLARE(uQelCommonTimerBase)

public:
    // The program's side of the timers.
    struct ProgramSettings {
        u32 mFramesPerSecond;
        // Called for each shown value of 5 or less (null: no tick).
        void (*mpTick)(uQelCommonTimerBase& timer, u32 seconds);
        // The layouts of the bet, game, continue and continue-sub timers
        // (null: the program has none; the timer then shows nothing).
        const char* mLayout[4];
        // The timer carries the station's tick settings (m_bSoundUse,
        // m_iSatelliteNo) among its properties.
        bool mStationTick;
    };
    enum eLayout : u32 { LAYOUT_BET, LAYOUT_GAME, LAYOUT_CONTINUE, LAYOUT_CONTINUE_SUB };
    // The program's, set before its first timer.
    static ProgramSettings sProgram;

    uQelCommonTimerBase() = default;

    void registerProperties(VxPropertyList* list) override;
    void startup() override;
    void move() override;
    void movePassB() override;

    // The blue and the red digit parts of the member's layout.
    virtual void selectBlueParts() {}
    virtual void selectRedParts() {}

    void setup(bool autoCount, u32 firstTime, bool changeRed, u32 limit);
    // Shows the seconds unless the timer counts by itself or shows them already.
    void setTime(u32 seconds);

    u32 getCurrentTime() const { return mCurrentTime; }
    u32 getTimeFrame() const { return mTimeFrame; }
    bool isTimeOut() const { return mTimeOut; }
    s32 getDigitStyle() const { return mFigure; }
    void setChildTimer(uQelCommonTimerBase* child) { mChildTimer = child; }
    uQelCommonTimerBase* getChildTimer() const;
    void setCount(bool on) { mCount = on; }
    bool isCounting() const { return mCount; }
    bool usesSound() const { return mSoundUse; }
    s32 getSatelliteNo() const { return mSatelliteNo; }

protected:
    // The member's layout path (the program's); placed at the position
    // when it has one.
    virtual const char* layoutPath() const = 0;
    virtual bool hasOwnPosition() const { return false; }
    void showTime(u32 seconds);
    // The two-digit parts of the bet and the continue timers.
    void selectTwoDigitParts(bool red);

    bool mAutoCount = false;
    u32 mFirstTime = 10;
    u32 mChangeRed = 0;
    u32 mLimit = 0;
    u32 mCurrentTime = 10;
    u32 mTimeFrame = 0;
    bool mTimeOut = true;
    bool mCount = false;
    bool mChangingCurrentTime = false;
    bool mChangeCurrentTime = false;
    UnitLink mChildTimer;
    bool mSoundUse = false;
    s32 mSatelliteNo = -1;
    bool mLoaded = false;
};

class uQelCommonBetTimer : public uQelCommonTimerBase {
    VX_DTI_DECLARE(uQelCommonBetTimer)

public:
    uQelCommonBetTimer();
    void selectBlueParts() override;
    void selectRedParts() override;

protected:
    const char* layoutPath() const override { return sProgram.mLayout[LAYOUT_BET]; }
    bool hasOwnPosition() const override { return true; }
};

class uQelCommonGameTimer : public uQelCommonTimerBase {
    VX_DTI_DECLARE(uQelCommonGameTimer)

public:
    uQelCommonGameTimer();
    void selectBlueParts() override;
    void selectRedParts() override;

protected:
    const char* layoutPath() const override { return sProgram.mLayout[LAYOUT_GAME]; }
};

class uQelCommonContinueTimer : public uQelCommonTimerBase {
    VX_DTI_DECLARE(uQelCommonContinueTimer)

public:
    uQelCommonContinueTimer();
    void selectBlueParts() override { selectTwoDigitParts(false); }
    void selectRedParts() override { selectTwoDigitParts(true); }

protected:
    const char* layoutPath() const override { return sProgram.mLayout[LAYOUT_CONTINUE]; }
};

class uQelCommonContinueSubTimer : public uQelCommonTimerBase {
    VX_DTI_DECLARE(uQelCommonContinueSubTimer)

public:
    uQelCommonContinueSubTimer();
    void selectBlueParts() override { selectTwoDigitParts(false); }
    void selectRedParts() override { selectTwoDigitParts(true); }

protected:
    const char* layoutPath() const override { return sProgram.mLayout[LAYOUT_CONTINUE_SUB]; }
};
