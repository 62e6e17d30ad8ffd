#pragma once
// The win displays of the results of a ball game or a lucky challenge: for
// each station whose amount (its block's value 0x44) is not 0, a display on
// the center screen turned towards that station, with a light effect on the
// field from 500 medals on. The game's control creates the group when its
// results begin, updates it every frame and deletes it when they end; the
// group creates, runs and removes one unit per station.
//
// A layout or effect list that is not in the resources leaves that part
// out: the units still run their states. Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"

class cQelDataCenter;

class cQelAdditionalResultUnitCenter : public VxObject {
    VX_DTI_DECLARE(cQelAdditionalResultUnitCenter)

public:
    enum State : s32 { STATE_OPENING = 0, STATE_SHOWN = 1, STATE_CLOSING = 2, STATE_FINISHED = 3 };
    static constexpr u32 kCloseFrames = 45;

    cQelAdditionalResultUnitCenter() = default;
    ~cQelAdditionalResultUnitCenter() override = default;

    void setStation(s32 station, u32 amount) {
        mStation = station;
        mAmount = amount;
    }
    void requestClose() { mCloseRequest = 1; }
    bool isFinished() const { return mFinished != 0; }
    void update();
    // Kills the display and the effect.
    void release();

    // The light level of an amount: -1 none (below 500), 0-2.
    static s32 lightLevelOf(u32 amount);
    static u32 digitsOf(u32 amount);

    s32 mStation = -1;
    u32 mAmount = 0;
    s32 mState = STATE_OPENING;
    u8 mPaused = 0;
    u8 mCloseRequest = 0;
    u8 mFinished = 0;
    u32 mFrames = 0;
    UnitLink mDisplay;
    UnitLink mEffect;

private:
    void open();
    bool isDisplayClosed() const;
};

class cQelAdditionalResultGroupCenter : public VxObject {
    VX_DTI_DECLARE(cQelAdditionalResultGroupCenter)

public:
    enum State : s32 { STATE_WAITING = 0, STATE_SHOWING = 1, STATE_CLOSING = 2, STATE_DONE = 3 };
    static constexpr u32 kStations = 6;

    // The link data of the game flow when data is null.
    explicit cQelAdditionalResultGroupCenter(const cQelDataCenter* data = nullptr);
    // Releases and deletes every unit.
    ~cQelAdditionalResultGroupCenter() override;

    void update();

    s32 mState = STATE_WAITING;
    u8 mPaused = 0;
    u8 mActive = 1;
    u8 mEndRequest = 0;
    u8 mEnded = 0;
    u8 mAnyShown = 0;
    u32 mFrames = 0;
    cQelAdditionalResultUnitCenter* mUnit[kStations] = {};

private:
    u32 amountOf(u32 s) const;
    void deleteUnit(u32 s);

    const cQelDataCenter* mpData;
};
