#pragma once
// The station's timers: a digit counter of seconds in blue digits that
// turns red at or below a limit. A timer shows what its owner passes every
// frame (the bet time the center sends) or, set up to count by itself and
// told to count, runs down in frames. The shown digits follow a new value
// two frames later. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/uExtGUICounter.h"

class uQelCommonTimerBase : public uExtGUICounterPlus {
    VX_DTI_DECLARE(uQelCommonTimerBase)

public:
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

protected:
    // The member's layout path; placed at the position when it has one.
    virtual const char* layoutPath() const = 0;
    virtual bool hasOwnPosition() const { return false; }
    void showTime(u32 seconds);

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
    const char* layoutPath() const override { return "st\\cmn\\gui\\timebet"; }
    bool hasOwnPosition() const override { return true; }
};

class uQelCommonGameTimer : public uQelCommonTimerBase {
    VX_DTI_DECLARE(uQelCommonGameTimer)

public:
    uQelCommonGameTimer();
    void selectBlueParts() override;
    void selectRedParts() override;

protected:
    const char* layoutPath() const override { return "st\\cmn\\gui\\timegame"; }
};

class uQelCommonContinueTimer : public uQelCommonBetTimer {
    VX_DTI_DECLARE(uQelCommonContinueTimer)

public:
    uQelCommonContinueTimer();

protected:
    const char* layoutPath() const override { return "st\\cmn\\cpt\\gui\\timecont"; }
    bool hasOwnPosition() const override { return false; }
};

class uQelCommonContinueSubTimer : public uQelCommonBetTimer {
    VX_DTI_DECLARE(uQelCommonContinueSubTimer)

public:
    uQelCommonContinueSubTimer();

protected:
    const char* layoutPath() const override { return "st\\cont\\cmn\\cpt\\gui\\timecont"; }
    bool hasOwnPosition() const override { return false; }
};
