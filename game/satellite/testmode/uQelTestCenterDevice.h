#pragma once
// The center device pages: ball maintenance (shooting all balls out or
// taking new ones in through the center test channel, with automatic
// stirring when a ball drops into a main pocket), the center network test
// and the center mechanics status with sensor change counts.

#include "game/satellite/testmode/cQelTestCenterChannel.h"
#include "game/satellite/testmode/uQelTestMenuBase.h"

// The device error block of the device pages: the station's error, the
// seconds before it may be cleared, and whether the page is clearing it.
struct cQelTestDeviceError {
    u32 mRow = 0;
    s32 mSeconds = 0;
    bool mShown = false;
    bool mClearing = false;

    // Draws the block (red, from column 8); false when there is nothing.
    bool draw(uQelTestMenuBase& page) const;
};

class uQelTestMaintenanceCenBallMaintenance : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceCenBallMaintenance)

public:
    static constexpr f32 kShootQuiet = 900.0f;
    static constexpr f32 kEntryFinish = 1800.0f;
    static constexpr f32 kRunLimit = 9000.0f;
    static constexpr f32 kStirTime = 900.0f;
    // The page's states: each command is sent in one state and answered in
    // the next. getPageState reports the number.
    enum class eState : s32 {
        Menu = 0,
        ShootStart = 10,
        ShootStartWait = 11,
        ShootStop = 12,
        ShootStopWait = 13,
        EntryStart = 20,
        EntryStartWait = 21,
        EntryFinish = 22,
        EntryFinishWait = 23,
        Abort = 30,
        AbortWait = 31,
        ClearError = 50,
        ClearWait = 51,
        StirStart = 60,
        StirStartWait = 61,
        StirStop = 62,
        StirStopWait = 63,
    };

    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    s32 getPageState() const { return static_cast<s32>(mState); }
    bool isShooting() const { return mShooting != 0; }
    bool isEntering() const { return mEntering != 0; }
    bool isAutoStirring() const { return mAutoStir != 0; }
    const cQelTestDeviceError& getError() const { return mError; }

private:
    s32 pocketTotal();
    void send(u8 code, eState next);
    bool answered() const;
    void updateTimers(cQelTestServices& s, f32 dt);
    void updateMenu(cQelTestServices& s);

    eState mState = eState::Menu;
    u8 mLeaveAfterAbort = 0;
    s32 mPocketTotal = -1;
    s32 mSavedPocketTotal = -1;
    cQelTestDeviceError mError;
    f32 mTimerA = 0.0f;
    f32 mTimerB = 0.0f;
    f32 mTimerC = 0.0f;
    u32 mBallCount = 0;
    u8 mShooting = 0;
    u8 mEntering = 0;
    u8 mFinishing = 0;
    u8 mAutoStir = 0;
    cQelTestCenterCommand mCommand;
};

class uQelTestMaintenanceCenCom : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceCenCom)

public:
    void drawPage() override;
    void updatePage() override;
};

class uQelTestMaintenanceCenMechaStatus : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceCenMechaStatus)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;
    const cQelTestCenterCounters& getCounters() const { return mCounters; }

private:
    void snapshot();

    cQelTestCenterCounters mCounters;
    cQelTestCenterCommand mCommand;
};
