#pragma once
// The station's money device tests: the coin and medal selectors (blocker
// open or closed, the count of what passes) and the hopper (run, count
// sensor, payout count). Each shows its device's error and clears it once
// its waiting time has run out.

#include "game/satellite/testmode/uQelTestCenterDevice.h"
#include "game/satellite/testmode/uQelTestMenuBase.h"

// The coin selector test; the medal test is the same page on the medal
// selector.
class uQelTestMaintenanceSatCoin : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceSatCoin)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    bool isBlockerOpen() const { return mOpen != 0; }
    u32 getCount() const { return mCount; }

protected:
    virtual u32 device() const;
    virtual const char* title() const { return "[COIN SELECTOR TEST]"; }
    void setBlocker(bool closed);

    u8 mOpen = 0;
    u32 mCount = 0;
    cQelTestDeviceError mError;
    cQelTestItem mItems[4];
};

class uQelTestMaintenanceSatMedal : public uQelTestMaintenanceSatCoin {
    VX_DTI_DECLARE(uQelTestMaintenanceSatMedal)

protected:
    u32 device() const override;
    const char* title() const override { return "[MEDAL ENTRY TEST]"; }
};

class uQelTestMaintenanceSatHopper : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceSatHopper)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // The page, or leaving once the hopper has stopped; getPageState reports
    // the number.
    enum class eState : s32 { Menu = 0, Leaving = 1 };
    s32 getPageState() const { return static_cast<s32>(mState); }
    bool isRunRequested() const { return mRequested != 0; }

private:
    void leave();

    eState mState = eState::Menu;
    u8 mRequested = 0;
    u8 mRunning = 0;
    cQelTestDeviceError mError;
    cQelTestItem mItems[4];
};
