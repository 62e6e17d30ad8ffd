#pragma once
// The satellite's error system: per seat, the held game errors (rows of the
// error table) from the center (station word, common block), the game link
// (raiseError) and the mechanics interface; which of them the seat's error
// screen shows; cancelling by the seat's CANCEL button; the door, adjust and
// game-reset states; the error alarm; the log filter that keeps an error
// from being logged twice within a minute; and the holds it puts on the
// seat's game control. Frame thread only.
//
// Everything it reads or drives outside itself goes through cPorts: the
// default ports reach the live game flow's seat data, the mechanics
// interface and the satellite sound; the error screens and the record log
// are joined there by their owners.

#include <vector>

#include "engine/core/cSystem.h"
#include "game/common/cQelErrorList.h"
#include "game/satellite/state/QelSatelliteNames.h"

class cQelDataCommonSatellite;
class cQelDataSatellite;
class cQelGameControlSatellite;
class cQelNetworkSharedMemory;

namespace nQelSatellite {

class sQelErrorSystem : public cSystem {
    VX_DTI_DECLARE(sQelErrorSystem)

public:
    static constexpr u32 kStations = 2;
    static constexpr s32 kLogFrames = 1800;
    static constexpr s32 kDoorHoldFrames = 90;
    static constexpr s32 kAlarmFrames = 90;
    static constexpr s32 kAlarmSe = 16;

    // What an error screen is made with. Index 0: the door or adjust tab
    // only, every error value 0 and no text.
    struct cScreenDesc {
        u32 mStation = 0;
        u32 mDrawView = 0;  // 2048 for an odd station, 32 for an even one
        u32 mGroupBit = 0;  // unit group bit 19 (odd) or 18 (even), move line 13
        bool mDoor = false;
        bool mAdjust = false;
        s32 mIndex = 0;
        s32 mKind = 0;
        s32 mMessage = 0;
        u32 mCode = 0;
        const char* mpText = "";
        u32 mCount = 0;
        s32 mTextNumber = 0;
        s32 mPhoto = 0;
    };

    // The outside the error system works on, by station (0-5).
    class cPorts {
    public:
        virtual ~cPorts() = default;
        // The seat's link data and the PC's common data (null: none).
        virtual cQelDataSatellite* getSeatData(u32 station);
        virtual cQelDataCommonSatellite* getCommonData();
        // The mechanics interface: false when there is none.
        virtual bool hasMechanics();
        virtual s32 getHopperErrorNumber(u32 station);
        virtual bool isMedalErrorActive(u32 station);
        virtual s32 getCoinErrorNumber(u32 station);
        virtual s32 getComErrorNumber(u32 station);
        virtual s32 getLampErrorNumber(u32 station);
        virtual bool getDoorSwitch(u32 station);
        virtual bool getAdjustSwitch(u32 station);
        virtual bool isCancelPressed(u32 station);
        virtual void clearHopperError(u32 station);
        virtual void clearMedalError(u32 station);
        virtual void clearCoinError(u32 station);
        virtual void setError(u32 station, bool on);
        virtual void setDoor(u32 station, bool on);
        virtual void setAdjusting(u32 station, bool on);
        // The link's record groups (null before the link has them).
        virtual cQelNetworkSharedMemory* getLinkMemory();
        // The station holding the center-mechanics right, or -1.
        virtual s32 getCenterMechanicsRightHolder();
        // Writes one entry into the error-log records.
        virtual void addErrorLog(u32 station, s32 index);
        // The seat's screens. A create replaces nothing: the caller kills
        // first. The default has no screens yet.
        virtual void createErrorScreen(const cScreenDesc& desc);
        virtual void createNoticeDialog(u32 station, u32 drawView, u32 groupBit, const char* text, u32 code);
        virtual void killScreens(u32 station);
        virtual bool hasErrorScreen(u32 station);
        virtual bool hasNoticeDialog(u32 station);
        virtual void setErrorScreenCount(u32 station, u32 count);
        // The seat's early touch row that catches every new touch.
        virtual void setAreaRow2(u32 station, bool on);
        // Sounds of the seat.
        virtual void requestAlarm(u32 station);
        virtual void stopSeatSounds(u32 station);
    };

    // One seat's out log.
    class cOutLog : public cQelErrorOutLog {
    public:
        cOutLog() : cQelErrorOutLog(kLogFrames) {}
        void add(sQelErrorSystem& system, s32 index);
        void enable(sQelErrorSystem& system);
        void update();
        bool isEnabled() const { return mEnabled != 0; }
    };

    // One seat.
    class cSate : public VxObject {
        VX_DTI_DECLARE(cSate)

    public:
        explicit cSate(u32 station = 0) : mStation(static_cast<s32>(station)) { mOutLog.mStation = mStation; }

        bool addError(s32 index, s32 sourceKind) { return mErrors.add(index, sourceKind); }
        void removeError(s32 index) { mErrors.remove(index); }
        void raiseError(sQelErrorSystem& system, s32 index);
        void cancelError(sQelErrorSystem& system, s32 index);
        void refreshScreen(sQelErrorSystem& system);
        void update(sQelErrorSystem& system);
        void notifyListener(sQelErrorSystem& system, cQelGameControlSatellite* listener);

        s32 mStation;
        u16 mCancelIndex = 0;
        cQelErrorList mErrors{30};
        cQelErrorList::cError* mpCurrent = nullptr;
        s32 mWordError = 0;
        s32 mCommonError = 0;
        cOutLog mOutLog;
        u8 mLinkReady = 0;
        u8 mScreenBoot = 0;
        u8 mScreenRun = 0;
        s32 mHopperError = 0;
        s32 mMedalSelectorError = 0;
        s32 mCoinSelectorError = 0;
        s32 mCom1Error = 0;
        s32 mCom2Error = 0;
        s32 mMechanicsError = 0;
        s32 mLastNetworkError = 0;
        std::vector<u32> mRaisedNetwork;  // every network row raised, in order (the first 256)
        u8 mDoor = 0;
        u8 mAdjust = 0;
        u8 mMaintenanceReset = 0;
        u8 mClockReset = 0;
        s32 mDoorHold = 0;
        u8 mResetSeen = 0;
        u8 mHeldForError = 0;
        u8 mHeldForRight = 0;
        u8 mHeldForBusy = 0;
        u8 mHeldForTestMode = 0;
        u8 mHeldForAdjust = 0;
        u8 mHeldForClock = 0;
        u8 mHeldForBattery = 0;
        u8 mAlarm = 0;
        u32 mLoggedCode = 0;  // the error number last logged as shown
        s32 mAlarmFrames = 0;
        u8 mTestModeFlag = 0;
        u8 mFlag64 = 0;

    private:
        u32 station() const { return static_cast<u32>(mStation); }
        u32 drawView() const { return (mStation & 1) ? 2048u : 32u; }
        u32 groupBit() const { return (mStation & 1) ? 19u : 18u; }
        // A mechanics source's new index: the old one goes, the new one is
        // held and logged.
        void takeSource(sQelErrorSystem& system, s32* stored, s32 now, s32 sourceKind);
    };

    sQelErrorSystem();
    ~sQelErrorSystem() override;

    // The live error system, or null while none exists.
    static sQelErrorSystem* getInstance() { return sInstance; }

    // The outside it works on; null restores the default ports. Not owned.
    void setPorts(cPorts* ports);
    cPorts& ports() { return *mpPorts; }

    void reset() override {}
    void update() override;

    // ---- The game flow's calls ----
    void enable() { mEnabled = 1; }
    bool isEnabled() const { return mEnabled != 0; }
    void setupSeats(u32 stationA, u32 stationB);
    void enableLink(u32 station);
    void showScreen(u32 station);
    void showScreenAll(u32 station);
    void startLog(u32 station);
    void setListeners(cQelGameControlSatellite* listenerA, cQelGameControlSatellite* listenerB);

    // ---- Raising and cancelling ----
    // Ignored for a station that is not one of the two seats, and for row 0.
    void raiseError(u32 station, u32 row);
    void cancelError(u32 station, u32 row);
    // A network row the seat's own link raised is over (the link is back):
    // the row goes from the seat's list, and the hold it put on the seat is
    // released; a later loss raises it again. Other rows are left alone.
    void clearNetworkError(u32 station, u32 row);

    // ---- Queries (0 / false for a station that is not a seat) ----
    u32 getErrorSeconds(u32 station, u32 row) const;
    u32 getBoardErrorIndex(u32 station) const;
    u32 getCenterError(u32 station) const;
    u32 getCoinSelectorError(u32 station) const;
    u32 getHopperError(u32 station) const;
    u32 getMedalSelectorError(u32 station) const;
    u32 getNetworkError(u32 station) const;
    // Every network row raised for the station, in order; null for a
    // station that is not set up.
    const std::vector<u32>* getRaisedNetworkRows(u32 station) const;
    u32 getShownError(u32 station) const;
    bool hasClockBatteryError(u32 station) const;
    bool hasCenterCom1Error(u32 station) const;
    bool hasCenterCom2Error(u32 station) const;
    // For a seat: any board or network error held but the center's own
    // port errors. For any other station: the mechanics interface reports
    // the mechanics-board fault.
    bool hasBoardError(u32 station) const;
    bool holdsError(u32 station, u32 row) const;

    // The seat's state (null for a station that is not a seat), and by seat
    // (0 or 1; null before the seats are set up).
    cSate* getSate(u32 station) const;
    cSate* getSeat(u32 seat) const;
    s32 getSeatStation(u32 seat) const { return seat == 0 ? mSeatA : mSeatB; }
    cQelGameControlSatellite* getListener(u32 seat) const { return seat == 0 ? mpListenerA : mpListenerB; }
    bool isLinkEnabled(u32 seat) const;
    bool isScreenShown(u32 seat) const;
    bool isScreenAllShown(u32 seat) const;
    bool isLogStarted(u32 seat) const;

private:
    static sQelErrorSystem* sInstance;

    u8 mEnabled = 0;
    s32 mSeatA = -1;
    s32 mSeatB = -1;
    cSate* mpSateA = nullptr;
    cSate* mpSateB = nullptr;
    cQelGameControlSatellite* mpListenerA = nullptr;
    cQelGameControlSatellite* mpListenerB = nullptr;
    cPorts* mpPorts = nullptr;
};

}  // namespace nQelSatellite
