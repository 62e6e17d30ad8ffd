#pragma once
// The closing-time announcement on the station screens of this PC: from the
// first announcement before the closing time the center set, each seat's
// screen counts the remaining minutes down (60, 45, 30 and 15 for 30
// seconds each, as far as the first announcement reaches, then every
// minute from 10 to 1), and at the closing time it shows the closed screen
// and refuses medals; a game under way finishes and the credit stays. The
// business day runs from 03:00 to 03:00 at UTC+9 by fixed offsets. The game
// flow gives it the two stations and enables it when play begins. Frame
// thread only.

#include "engine/core/VxObject.h"
#include "engine/core/cSystem.h"
#include "engine/scene/UnitLink.h"

class cQelDataCommonSatellite;

class sQelClosingSystem : public cSystem {
    VX_DTI_DECLARE(sQelClosingSystem)

public:
    // The announcement state of one station.
    class cSate : public VxObject {
        VX_DTI_DECLARE(cSate)

    public:
        // The states, as getState reports them: the settings not read yet,
        // read (waiting while closing is off), more than an hour left, the
        // 60, 45, 30 and 15 minute displays, the ten minutes down to one
        // (kStateTenMinutes + 10 - minutes), and closed.
        static constexpr u8 kStateUnread = 0;
        static constexpr u8 kStateRead = 1;
        static constexpr u8 kStateEarly = 2;
        static constexpr u8 kStateSixty = 3;
        static constexpr u8 kStateFortyFive = 4;
        static constexpr u8 kStateThirty = 5;
        static constexpr u8 kStateFifteen = 6;
        static constexpr u8 kStateTenMinutes = 7;
        static constexpr u8 kStateClosed = 17;
        static constexpr u32 kShownFrames = 900;  // the 60-15 minute displays
        static constexpr const char* kCountdownLayout = "st\\sys\\close\\close_countdown";
        static constexpr const char* kClosedLayout = "st\\sys\\close\\close";

        explicit cSate(s32 station = -1) : mStation(station) {}
        ~cSate() override;

        // One frame; common is the PC's common data (the settings are read
        // from it once, on the first step).
        void step(const cQelDataCommonSatellite* common);

        s32 getStation() const { return mStation; }
        u8 getState() const { return mState; }
        bool isClosed() const { return mState >= kStateClosed; }
        u32 getMinutesLeft() const { return mMinutesLeft; }
        s64 getClosingOffset() const { return mClosingOffset; }
        cUnit* getCountdown() const { return mCountdown.get(); }
        cUnit* getClosedScreen() const { return mClosed.get(); }

        // The day start and the seconds since the last 18:00 UTC at time t,
        // and the closing offset of a closing time (seconds from 03:00).
        static s64 dayStart(s64 t);
        static s64 elapsed(s64 t, s64 day) { return t - day + 21600; }
        static s64 closingOffset(u32 hour, u32 minute);
        // The state of the seconds left (kStateEarly to the one-minute
        // state; kStateClosed once none are left).
        static u8 stateOf(s64 secondsLeft);
        // The minutes the countdown shows in a state: the first
        // announcement's as far as it reaches, then 10 to 1; 0 for none.
        static u32 shownMinutes(u8 state, s32 first);

    private:
        void check();
        void show();
        void killDisplays();

        s32 mStation = -1;
        UnitLink mClosed;
        UnitLink mCountdown;
        bool mClosingOn = false;
        s32 mClosingHour = 0;
        s32 mClosingMinute = 0;
        s32 mFirst = 15;
        u8 mState = 0;
        u32 mFrames = 0;
        s64 mClosingOffset = 0;
        s64 mDayStart = 0;
        s64 mElapsed = 0;
        u32 mClosingMinutes = 0;
        u32 mElapsedMinutes = 0;
        u32 mElapsedSeconds = 0;
        u32 mMinutesLeft = 0;
    };

    sQelClosingSystem();
    ~sQelClosingSystem() override;
    // The live instance, or null while none exists.
    static sQelClosingSystem* getInstance() { return sInstance; }

    // Creates the announcement of each seat's station (0 to 5; others are ignored).
    void setupStations(u32 stationA, u32 stationB);
    void enable() { mEnabled = true; }
    // Where the settings come from (the PC's common data).
    void setCommonData(const cQelDataCommonSatellite* common) { mpCommon = common; }
    bool isEnabled() const { return mEnabled; }
    s32 getStation(u32 i) const { return mStation[i & 1]; }
    const cSate* getSate(u32 i) const { return mpSate[i & 1]; }
    // Whether the station has reached the closing time.
    bool isStationClosed(s32 station) const;

    void update() override;

private:
    static sQelClosingSystem* sInstance;
    bool mEnabled = false;
    s32 mStation[2] = {-1, -1};
    cSate* mpSate[2] = {};
    const cQelDataCommonSatellite* mpCommon = nullptr;
};
