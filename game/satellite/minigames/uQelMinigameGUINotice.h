#pragma once
// The minigames' timed notice displays: a display (and a number counter)
// that opens after a delay and closes by itself once it has been open for
// its duration (-1: until closed), and a counter that only closes by
// itself. Durations and delays are counted in frames. Frame thread only.

#include "game/common/uExtGUICounter.h"

class uQelMinigameGUINotice : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelMinigameGUINotice)

public:
    uQelMinigameGUINotice() = default;
    void move() override;
    virtual void endShow();
    void setOpenDelay(s32 frames) { mOpenDelay = frames; }
    void setDuration(s32 frames) { mDuration = frames; }
    s32 getDuration() const { return mDuration; }

private:
    s32 mOpenDelay = 0;
    s32 mDuration = -1;
};

class uQelMinigameGUINoticeCounter : public uExtGUISimpleCounter {
    VX_DTI_DECLARE(uQelMinigameGUINoticeCounter)

public:
    uQelMinigameGUINoticeCounter() = default;
    void move() override;
    virtual void endShow();
    void setOpenDelay(s32 frames) { mOpenDelay = frames; }
    void setDuration(s32 frames) { mDuration = frames; }

private:
    s32 mOpenDelay = 0;
    s32 mDuration = -1;
};

class uQelMinigameGUINoticeCounterPlus : public uExtGUICounterPlus {
    VX_DTI_DECLARE(uQelMinigameGUINoticeCounterPlus)

public:
    uQelMinigameGUINoticeCounterPlus() = default;
    void move() override;
    virtual void endShow();
    void setDuration(s32 frames) { mDuration = frames; }

private:
    s32 mDuration = -1;
};
