#pragma once
// The mechanics interface: turns the mechanics board into game events for
// the two stations of this PC. Each frame it finds and keeps the board
// (retrying a silent one), counts coins and medals into the seat data,
// decides whether each seat's selectors accept, drives the hopper control,
// reads the switches into state words and edges, drives the payout lamp,
// starts attendant calls and turns board faults into error numbers. Frame
// thread only; everything it exchanges with the board goes through the
// driver.

#include <string>

#include "engine/core/cSystem.h"

class cQelDataCommonSatellite;
class cQelDataSatellite;
class cQelMechaSeat;
class cQelLedControl;
class cQelSatelliteMechaAttendant;
class cQelSatelliteMechaCoin;
class cQelSatelliteMechaMedal;
class cQelSatelliteMechaPayout;
class cQelSatelliteMechaSerial;
class cQelSatelliteMechaSw;

class sQelSatelliteMechaInterface : public cSystem {
    VX_DTI_DECLARE(sQelSatelliteMechaInterface)

public:
    // Frames of the connection's waits.
    static constexpr f32 kBoardWaitFrames = 150.0f;
    static constexpr f32 kReopenPauseFrames = 30.0f;
    static constexpr u32 kSilentRetries = 3;
    // Coins pending is one byte in the station block: the coin selector
    // closes while fewer than this many coins would still fit.
    static constexpr u32 kCoinHeadroom = 16;

    enum eSwitch : u32 {
        SW_PAYOUT = 1,
        SW_HOPPER_SENSOR = 4,
        SW_TEST = 6,
        SW_DOWN = 7,
        SW_UP = 8,
        SW_CANCEL = 9,
        SW_SATELLITE = 10,
        SW_DOOR = 11,
        SW_COIN_SELECTOR = 12,
    };

    sQelSatelliteMechaInterface();
    ~sQelSatelliteMechaInterface() override;
    // The first interface constructed (null once it is deleted).
    static sQelSatelliteMechaInterface* getInstance() { return sInstance; }

    // Creates the driver and opens the port (by default "COM1").
    bool openBoard(const char* port = "COM1");
    void requestStart() { mStartRequest = true; }
    void initSeats(u32 station0, u32 station1);
    // Lets the seats count medals. A seat the center has restored counts on
    // from the medal batch its credit includes; one not restored yet waits
    // for that when the seats are served by a center (setCenterServed),
    // else counts at once.
    void enable();
    void setCenterServed(bool on) { mCenterServed = on; }
    void setAttendantTargets(cQelMechaSeat* seat0, cQelMechaSeat* seat1);
    // Where the seats' data and the PC's common data live (the game flow's
    // objects); null until they exist, and the seat update waits for them.
    void setDataSources(cQelDataCommonSatellite* common, cQelDataSatellite* seat0, cQelDataSatellite* seat1);
    // The lamp board, whose failure is the seats' lamp error.
    void setLedControl(cQelLedControl* led);

    void update() override;
    // One frame of deltaFrames frames at fps frames a second.
    void step(f32 deltaFrames, f32 fps);

    // Queries.
    bool isBoardReady() const { return mBoardReady; }
    bool isInitialised() const { return mInitialised; }
    bool isEnabled() const { return mEnabled; }
    s32 getConnectionState() const { return static_cast<s32>(mConnection); }
    u32 getRetryCount() const { return mRetries; }
    const char* getBoardVersion() const { return mBoardVersion; }
    u16 getDipSwitches() const;
    cQelSatelliteMechaSerial* getDriver() const { return mpDriver; }

    bool isTestReturnHeld(u32 seat) const;
    bool isTestButtonOn(u32 seat) const { return stateBit(seat, SW_TEST); }
    bool isDownButtonOn(u32 seat) const { return stateBit(seat, SW_DOWN); }
    bool isUpButtonOn(u32 seat) const { return stateBit(seat, SW_UP); }
    bool isCancelButtonOn(u32 seat) const { return stateBit(seat, SW_CANCEL); }
    bool isPayoutButtonOn(u32 seat) const { return stateBit(seat, SW_PAYOUT); }
    bool isHopperSensorOn(u32 seat) const { return stateBit(seat, SW_HOPPER_SENSOR); }
    bool isSatelliteSwitchOn(u32 seat) const { return stateBit(seat, SW_SATELLITE); }
    bool isDoorSwitchOn(u32 seat) const { return stateBit(seat, SW_DOOR); }
    bool isCoinSelectorSwitchOn(u32 seat) const { return stateBit(seat, SW_COIN_SELECTOR); }
    bool isCancelPressed(u32 seat) const { return bit(mPress[seat & 1], SW_CANCEL); }
    bool isTestReleased(u32 seat) const { return bit(mRelease[seat & 1], SW_TEST); }
    bool isDownReleased(u32 seat) const { return bit(mRelease[seat & 1], SW_DOWN); }
    bool isUpReleased(u32 seat) const { return bit(mRelease[seat & 1], SW_UP); }
    bool isCancelReleased(u32 seat) const { return bit(mRelease[seat & 1], SW_CANCEL); }
    bool isTestReleasedNoAttendant(u32 seat) const { return !mAttendant[seat & 1] && isTestReleased(seat); }
    u16 getSwitchState(u32 seat) const { return mState[seat & 1]; }
    u16 getSwitchPress(u32 seat) const { return mPress[seat & 1]; }
    u16 getSwitchRelease(u32 seat) const { return mRelease[seat & 1]; }

    // Error numbers (rows of the game error table).
    s32 getHopperErrorNumber(u32 seat) const;
    s32 getCoinErrorNumber(u32 seat) const;
    bool isMedalErrorActive(u32 seat) const;
    s32 getComErrorNumber(u32 seat) const;
    s32 getLampErrorNumber(u32 seat) const;
    void clearCoinError(u32 seat);
    void clearHopperError(u32 seat);
    void clearMedalError(u32 seat);

    // Test counts.
    u32 takeCoinTestCount(u32 seat);
    u32 takeMedalTestCount(u32 seat);
    u32 getHopperTestCount(u32 seat) const;
    void clearHopperTestCount(u32 seat);
    bool isHopperTestRunning(u32 seat) const;

    // Settings.
    void setError(u32 seat, bool on) { mError[seat & 1] = on; }
    void setDoor(u32 seat, bool on) { mDoor[seat & 1] = on; }
    void setAdjusting(u32 seat, bool on) { mAdjusting[seat & 1] = on; }
    void setTest(u32 seat, bool on) { mTest[seat & 1] = on; }
    void setCoinGameBlock(u32 seat, bool on) { mCoin[seat & 1].mGameBlock = on; }
    // Refuses the seat's medals in play (the closing time).
    void setMedalGameBlock(u32 seat, bool on) { mMedal[seat & 1].mGameBlock = on; }
    bool isMedalGameBlocked(u32 seat) const { return mMedal[seat & 1].mGameBlock; }
    void setCoinTestControlEnabled(u32 seat, bool on) { mCoin[seat & 1].mTestEnabled = on; }
    void setCoinTestBlock(u32 seat, bool on) { mCoin[seat & 1].mTestBlock = on; }
    void setMedalTestControlEnabled(u32 seat, bool on) { mMedal[seat & 1].mTestEnabled = on; }
    void setMedalTestBlock(u32 seat, bool on) { mMedal[seat & 1].mTestBlock = on; }
    void setTestLampValue(u32 seat, s32 value) { mTestLamp[seat & 1] = value; }
    void setTestLampFlag(u32 seat, bool on) { mTestLampFlag[seat & 1] = on; }
    // Whether the seat's hopper may pay (1) or not (0): the mode controls
    // allow and forbid it through the round. A payout that runs when it is
    // forbidden stops, and what it has not paid goes back to the credit.
    void setPayoutMode(u32 seat, s32 mode);
    // The station's hopper payout enable: while it is off no payout starts
    // (the station game control turns it off while it rebuilds the station
    // after a suspension); one that runs pays on to its end.
    void setHopperPayoutEnabled(u32 station, bool on) { mPayoutEnabled[station & 1] = on; }
    // Whether the station's cash-entry count has reached the maximum.
    void setEntryLimitReached(u32 station, bool on) { mEntryLimit[station & 1] = on; }
    bool isEntryLimitReached(u32 station) const { return mEntryLimit[station & 1]; }
    void setHopperTest(u32 seat, bool on);
    void requestEndOfPlayCheck(u32 seat);

    // The per-seat objects (null until initSeats).
    cQelSatelliteMechaPayout* getPayout(u32 seat) const { return mpPayout[seat & 1]; }
    cQelSatelliteMechaAttendant* getAttendant(u32 seat) const { return mpAttendant[seat & 1]; }
    cQelSatelliteMechaCoin* getCoinCounter(u32 seat) const { return mpCoin[seat & 1]; }
    cQelSatelliteMechaMedal* getMedalCounter(u32 seat) const { return mpMedal[seat & 1]; }
    bool isInterrupted(u32 seat) const { return mInterrupt[seat & 1]; }
    bool isAttendantActive(u32 seat) const { return mAttendant[seat & 1]; }
    u32 getAttendantCheckCount(u32 seat) const { return mAttendantCheckCount[seat & 1]; }
    s32 getPayoutLamp(u32 seat) const { return mLamp[seat & 1]; }

    void registerProperties(VxPropertyList* list) override;

protected:
    // The attendant call of a seat's station (made by initSeats).
    virtual cQelSatelliteMechaAttendant* createAttendant(s32 station);

private:
    // The board connection: found, running, and the reopening of a silent port;
    // getConnectionState reports the number.
    enum class eConnection : s32 {
        Idle = 0,
        WaitBoard = 1,
        BoardFound = 2,
        Running = 3,
        Silent = 4,
        ReopenPause = 5,
        ComError = 6,
    };
    struct Control {
        bool mGameEnabled = true;
        bool mGameBlock = false;
        bool mTestEnabled = false;
        bool mTestBlock = true;
        // The selector has been sent open for the test since its test
        // control was enabled. Until then every count the board reports
        // passed the selector in play (the board reports what it took some
        // polls later) and belongs to the seat's credit.
        bool mTestOpened = false;
        // Whether this frame's count is the test's, then the selector's
        // command for the next poll.
        bool countsForTest() const { return mTestEnabled && mTestOpened; }
        void sent(bool accept) { mTestOpened = mTestEnabled && (mTestOpened || accept); }
    };

    static bool bit(u16 word, u32 n) { return ((static_cast<u32>(word) >> n) & 1u) != 0; }
    bool stateBit(u32 seat, u32 n) const { return bit(mState[seat & 1], n); }
    void connect(f32 deltaFrames, f32 fps);
    void updateSeat(u32 seat, f32 seconds);
    // Ends the seat's medal hold once its credit is known (enable, then each frame).
    void releaseSeatMedals(u32 seat);
    bool seatBlocked(u32 seat) const;
    u32 stockSum(const cQelDataSatellite& data) const;
    void startCall(u32 seat, s32 kind);
    // Holds the seat's station while its hopper pays, tells the log of the
    // payout's start and end, and lets the station go on once it has ended.
    void followPayout(u32 seat, const cQelDataSatellite& data);

    static sQelSatelliteMechaInterface* sInstance;

    bool mStartRequest = false;
    bool mBoardReady = false;
    bool mInitialised = false;
    bool mEnabled = false;
    bool mCenterServed = false;
    bool mMedalsHeld[2] = {true, true};  // as the driver holds them from its creation
    eConnection mConnection = eConnection::Idle;
    u16 mReserved = 0;
    f32 mWaitTimer = 0.0f;
    u32 mRetries = 0;
    bool mComErrorTold = false;  // the latched communication error has been reported
    char mBoardVersion[256] = "NOT CONNECT";
    bool mAttendantCheck[2] = {};
    u32 mAttendantCheckCount[2] = {};
    bool mMedalCheck[2] = {};
    bool mError[2] = {};
    bool mDoor[2] = {};
    bool mAdjusting[2] = {};
    bool mTest[2] = {};
    bool mAttendant[2] = {};
    Control mCoin[2];
    Control mMedal[2];
    bool mLampAuto[2] = {true, true};
    s32 mLamp[2] = {};
    bool mTestLampFlag[2] = {};
    s32 mTestLamp[2] = {};
    bool mInterrupt[2] = {true, true};
    bool mPayoutEnabled[2] = {true, true};
    bool mPayoutHeld[2] = {};  // the station is held for the running payout
    u32 mCoinTestCount[2] = {};
    u32 mMedalTestCount[2] = {};
    bool mTestHopper[2] = {};
    bool mEntryLimit[2] = {};
    bool mTestHopperClear[2] = {};
    u32 mStation[2] = {0, 1};
    u16 mState[2] = {};
    u16 mPress[2] = {};
    u16 mRelease[2] = {};
    cQelSatelliteMechaSerial* mpDriver = nullptr;
    cQelMechaSeat* mpGameControl[2] = {};
    cQelSatelliteMechaPayout* mpPayout[2] = {};
    cQelSatelliteMechaAttendant* mpAttendant[2] = {};
    cQelSatelliteMechaCoin* mpCoin[2] = {};
    cQelSatelliteMechaMedal* mpMedal[2] = {};
    cQelSatelliteMechaSw* mpSw[2] = {};
    cQelDataCommonSatellite* mpCommon = nullptr;
    cQelDataSatellite* mpData[2] = {};
    cQelLedControl* mpLed = nullptr;
};
