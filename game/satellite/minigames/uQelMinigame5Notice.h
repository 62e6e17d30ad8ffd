#pragma once
// Minigame 5's notice unit: the result plate of a roll with its counting
// number (the count display after a passed room, the held lose display when
// the party is caught) and the win display when the party reaches the
// goal. The counting number counts from the old value to the new one with
// a tick per frame. Parts whose layout is not loaded are left out (an empty
// link counts as closed or gone). Frame thread only.

#include "game/satellite/minigames/uQelMinigameGUINotice.h"
#include "game/satellite/minigames/uQelMinigameNotice2.h"

class uQelEscapeNoticeWin : public uQelMinigameGUINoticeCounter {
    VX_DTI_DECLARE(uQelEscapeNoticeWin)

public:
    static constexpr s32 kCountUp = 532;
    static constexpr s32 kCountDown = 533;

    uQelEscapeNoticeWin() = default;
    void move() override;
    void endShow() override;
    // One frame of the count while the number is shown.
    void stepCount();
    // The value the count shows (written into the counter as it goes).
    void showValue(s32 value);
    s32 getCountValue() const { return mShown; }

    s32 mFrom = 0;
    s32 mTo = 0;
    s32 mFrame = 0;
    u8 mbFinished = 0;
    s32 mPhase = 0;
    u8 mbHold = 0;
    s32 mStation = -1;
    cQelMiniGameSound* mpSound = nullptr;

private:
    s32 mShown = 0;
};

class uQelMinigame5Notice : public uQelMinigameNotice2 {
    VX_DTI_DECLARE(uQelMinigame5Notice)

public:
    static constexpr u32 kMoveLine = 13;
    enum { L_STAGE, L_WIN, L_LOSE, L_NUMBER, L_ACHIEVE, L_COUNT };

    uQelMinigame5Notice() = default;
    ~uQelMinigame5Notice() override;

    void startup() override;
    void move() override;
    void kill() override;

    void showCount(bool isLose, s32 from, s32 to);
    void showWin(s32 value, s32 frames);
    bool isCountClosed() const;
    bool isPlateGone() const { return mPlate.get() == nullptr; }

    uQelMinigameGUINotice* getPlate() const;
    uQelEscapeNoticeWin* getCount() const;
    uQelMinigameGUINotice* getWinPlate() const;
    uQelMinigameGUINoticeCounter* getWinCount() const;

    rGUI* mLayout[L_COUNT] = {};
    UnitLink mPlate;
    UnitLink mCount;
    UnitLink mWinPlate;
    UnitLink mWinCount;
};
