#pragma once
// The hopper control of one seat: moves the seat's credit into a payout,
// drives the board's hopper through it, books every medal the hopper
// reports into the seat data, returns what was not paid to the credit, and
// runs the hopper test of the test mode. It waits for the board's hopper
// reports and has no time-outs of its own. Frame thread only.

#include "engine/core/VxObject.h"

class cQelDataCommonSatellite;
class cQelDataSatellite;
class cQelSatelliteMechaSerial;

class cQelSatelliteMechaPayout : public VxObject {
    VX_DTI_DECLARE(cQelSatelliteMechaPayout)

public:
    enum eStatus : s32 { STATUS_IDLE = -1, STATUS_READY = 0, STATUS_PAYING = 1 };

    cQelSatelliteMechaPayout() = default;
    cQelSatelliteMechaPayout(s32 station, cQelSatelliteMechaSerial* driver) : mStation(station), mpDriver(driver) {}

    void update(cQelDataSatellite& seat, const cQelDataCommonSatellite& common);

    void requestPayout() { mRequest = true; }
    void setInterrupt(bool on) { mInterrupt = on; }
    void setMode(s32 mode) { mMode = mode; }
    void setHopperTest(bool on) { mHopperTest = on; }
    void clearAttendantRequest() { mAttendantRequest = -1; }
    // A seat the center serves keeps its payouts in step with the center's
    // store (the common block's stored seat code): the hopper pays a medal
    // at a time, each a payout of its own. A medal goes from the credit
    // into the pending, the hopper is asked for it once the store holds
    // that, and the board is told to forget it (its amount and count) only
    // once the store has seen it paid; the next medal waits until the board
    // has. A satellite killed, or killed with its center, at any point of a
    // payout then takes the medal up from the board's count and the store's
    // pending, none booked twice and none lost; one whose board lost its
    // power with it finds the medal asked for in the credit again, and at
    // most that one medal, if the hopper had dropped it, is paid twice.
    void setStoreHandshake(bool on) { mStoreHandshake = on; }

    s32 getStatus() const { return mStatus; }
    s32 getMode() const { return mMode; }
    s32 getAttendantRequest() const { return mAttendantRequest; }
    u32 getState() const { return mState; }
    // The payout the player asked for (a medal at a time: all its medals),
    // and the medals of it booked.
    u32 getAmount() const { return mStepped ? mRunAmount : mAmount; }
    u32 getBooked() const { return mStepped ? mRunBooked : mPaidOld; }
    bool isRequested() const { return mRequest; }
    bool isHopperTest() const { return mHopperTest; }
    u32 getHopperTestState() const { return mTestState; }
    u32 getHopperTestCount() const { return mTestCount; }
    void clearHopperTestCount() { mTestCount = 0; }
    // Reports of a paid count that fell below what was already booked.
    u32 getDipCount() const { return mDips; }

    void registerProperties(VxPropertyList* list) override;

private:
    template <class E>
    static constexpr u32 num(E e) {
        return static_cast<u32>(e);
    }
    // The hopper test, run from the test mode.
    enum class eTest : u32 {
        Idle = 0,
        Running = 1,
        Stopping = 2,
        WaitIdle = 3,
    };
    // The payout through the hopper; the stray states answer an end report
    // that no payout asked for. The numbers are the ones the debug page shows.
    enum class eState : u32 {
        Idle = 0,
        Ready = 1,
        Start = 2,
        Paying = 3,
        Interrupting = 4,
        WaitEnded = 5,
        WaitIdle = 6,
        Error = 7,
        ErrorWaitIdle = 8,
        // The medals moved into the pending, the hopper waits until the
        // store holds them.
        WaitStored = 9,
        // The payout over, the board keeps its amount and count until the
        // store has seen the end.
        Closing = 10,
        // A medal at a time: the next medal of the credit into the pending.
        Step = 11,
        // The board told to forget the last medal, until it has.
        Cleared = 12,
        StrayEnd = 20,
        StrayWaitIdle = 21,
    };
    u32 seat() const { return static_cast<u32>(mStation) & 1; }
    void count(cQelDataSatellite& data);
    // The first report of the board may show a payout that the program
    // before this one (killed while it paid) left to the board: it is taken
    // up where the board's count stands (see the source); true when it was.
    bool resumeLeftPayout(cQelDataSatellite& data);
    void hopperTest();
    // The payout is over: the rest of the pending back to the credit, and
    // the board's payout closed (at once, or once the store has seen it).
    void finish(cQelDataSatellite& data);
    // Whether a payout a medal at a time goes on after the medal now paid.
    bool stepsOn(const cQelDataSatellite& data) const;

    s32 mStation = -1;
    s32 mMode = 0;
    s32 mStatus = STATUS_IDLE;
    bool mRequest = false;
    bool mInterrupt = false;
    bool mNewReport = false;
    u32 mState = 0;
    u32 mAmount = 0;
    u32 mPaidNew = 0;  // the paid count of the last report
    u32 mPaidOld = 0;  // the highest count booked for this payout (at most the amount)
    bool mStarted = false;
    bool mOverLimitAttendant = false;
    bool mReservation = false;
    s32 mAttendantRequest = -1;
    bool mHopperTest = false;
    u32 mTestState = 0;
    u32 mTestCount = 0;
    u32 mTestNew = 0;
    u32 mTestOld = 0;
    bool mTestStarted = false;
    u32 mDips = 0;
    bool mReportSeen = false;  // a report has come since the program started
    bool mStoreHandshake = false;
    // The payout a medal at a time: its medals, those booked, and whether
    // it was interrupted.
    bool mStepped = false;
    bool mStepsStopped = false;
    u32 mRunAmount = 0;
    u32 mRunBooked = 0;
    u32 mClearReports = 0;  // reports since the board was told to forget a medal
    cQelSatelliteMechaSerial* mpDriver = nullptr;
};
