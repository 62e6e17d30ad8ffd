#pragma once
// The dice control of a station: owns the station's dice board game, steps
// it every frame, decides when a dice turn runs, switches the station's
// views between the main layout and the dice layout and posts the board
// game's requests 30 to 34. Frame thread only.

#include "game/common/cQelGameControlBase.h"
#include "game/satellite/records/QelSeatSources.h"
#include "game/satellite/state/QelSatelliteNames.h"

class cQelCockpitSatellite;
class cQelDiceGameBase;

class cQelDiceControl : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelDiceControl)

public:
    static constexpr u32 kTimeOutFrames = 300;

    cQelDiceControl() : cQelDiceControl(0, nullptr, nullptr) {}
    cQelDiceControl(s32 station, cQelViewControl* view, cQelCockpitSatellite* cockpit);
    ~cQelDiceControl() override;

    void init() override;
    void update() override;
    void end() override;
    void suspend() override;
    void resume() override;

    // At the start of each bet time: whether a dice turn comes first.
    void decide();
    void passFortress(s32 value);
    void signalBossAppeared();

    cQelDiceGameBase* getDiceGame() const { return mpGame; }
    // The control's states: a dice turn waits for the dice view, runs the
    // board's request and returns to the main view.
    enum eState : s32 {
        STATE_LOAD = 0,
        STATE_WAIT_TURN = 1,
        STATE_WAIT_DICE_VIEW = 2,
        STATE_START_SQUARE = 3,
        STATE_WAIT_START_EVENT = 4,
        STATE_WAIT_THROW = 5,
        STATE_WAIT_TURN_END = 6,
        STATE_FORTRESS = 7,
        STATE_WAIT_FORTRESS = 8,
        STATE_FORTRESS_RESULT = 9,
        STATE_WAIT_FORTRESS_RESULT = 10,
        STATE_GOAL = 11,
        STATE_WAIT_GOAL = 12,
        STATE_LEAVE_DICE_VIEW = 14,
        STATE_ENDED = 15,
    };
    // The views: entering the dice view, in it, leaving it, in the main view.
    enum eViewPhase : s32 { VIEW_ENTERING = 0, VIEW_DICE = 1, VIEW_LEAVING = 2, VIEW_MAIN = 3 };
    s32 getState() const { return mState; }
    bool isDecided() const { return mDecided; }
    bool isTurnRequested() const { return mTurnRequested; }
    void clearTurnRequest() { mTurnRequested = false; }
    bool isDiceViewWanted() const { return mDiceViewWanted; }
    bool isTimeOutAllowed() const { return mTimeOutAllowed; }
    s32 getViewPhase() const { return mViewPhase; }
    void setPlayerArrived(bool on) { mPlayerArrived = on; }
    bool isPlayerArrived() const { return mPlayerArrived; }
    void setEndRequested(bool on) { mEndRequested = on; }
    // The board is busy with a fortress event (pending, battle or result).
    bool isFortressBusy() const;

protected:
    // Where the dice control meets the views and the cockpit's map.
    virtual void setDiceView(bool on) { mDiceViewOn = on; }
    virtual void setMapVisible(bool on);
    virtual void startMapExtendEntry();
    virtual bool isViewMode(s32 mode) const;
    virtual void requestViewMode(s32 mode);

    bool mDiceViewOn = false;
    bool mMapVisible = false;

private:
    void prepared();
    void endOfTurn();
    void evaluate();
    void stepTimeOut();
    bool stockEmpty() const;
    bool idle() const;
    void post(s32 step);

    s32 mStation;
    cQelViewControl* mpView;
    cQelCockpitSatellite* mpCockpit;
    cQelDiceGameBase* mpGame = nullptr;
    s32 mState = STATE_LOAD;
    bool mTurnRequested = false;
    bool mDiceViewWanted = false;
    bool mTimeOutAllowed = false;
    bool mDecided = true;
    bool mEndRequested = false;
    s32 mViewPhase = VIEW_MAIN;
    u32 mFrameCounter = 0;
    bool mTimeOutReached = true;
    bool mPlayerArrived = false;
    bool mStateFlagHandled = false;
};
