#pragma once
// The roulette test pages: each center device run by hand (ball lifter,
// turn table and stirring device until a button is pressed, the lucky
// pocket cover and lifters one move each, the lucky pocket lamps), and the
// pocket test that shoots balls in sets and counts where they land. Both
// drive the center through the test channel.

#include "game/satellite/testmode/cQelTestCenterChannel.h"
#include "game/satellite/testmode/cQelTestServices.h"
#include "game/satellite/testmode/uQelTestCenterDevice.h"
#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestMenuSub;
class uQelTestMenuSubCancel;

// The center mechanics' sensors in the order of the counter block.
namespace qelTestSensor {
constexpr u32 kCoverUp = 21, kCoverDown = 22;
constexpr u32 liftUp(u32 n) { return 23 + 2 * (n - 1); }
constexpr u32 liftDown(u32 n) { return 24 + 2 * (n - 1); }
constexpr u32 kBallMove = 29, kBallWait = 30, kBallExit = 31, kTurnA = 32, kStir = 35;
}  // namespace qelTestSensor

class uQelTestMaintenanceCenRoulette : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceCenRoulette)

public:
    enum eRow : s32 {
        ROW_RETURN,
        ROW_BALL_LIFTER,
        ROW_TURN_TABLE,
        ROW_STIRRING,
        ROW_COVER,
        ROW_LIFTER1,
        ROW_LIFTER2,
        ROW_LIFTER3,
        ROW_LAMP1,
        ROW_LAMP2,
        ROW_LAMP3,
        ROW_COUNT
    };
    // The page's states; a motor's stop state follows its run state.
    // getPageState reports the number.
    enum class eState : s32 {
        Menu = 0,
        Answer = 1,
        LifterRun = 10,
        LifterStop = 11,
        TableRun = 20,
        TableStop = 21,
        StirringRun = 30,
        StirringStop = 31,
        CoverDialog = 40,
        ClearError = 50,
        ClearWait = 51,
    };

    ~uQelTestMaintenanceCenRoulette() override;
    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    s32 getPageState() const { return static_cast<s32>(mState); }
    bool isRunning(s32 row) const;
    bool isCoverOpen() const { return mCoverOpen != 0; }
    bool isLifterUp(u32 n) const { return n >= 1 && n <= 3 && mLifterUp[n - 1] != 0; }
    bool isLampOn(u32 n) const { return n >= 1 && n <= 3 && mLamp[n - 1] != 0; }
    const cQelTestItem* getItems() const { return mItems; }

private:
    void send(u8 code);
    bool answered(u8 code) const;
    void leave();
    void readPositions(const cQelTestServices::CenterMechanics& m);
    void stopLamps();
    void updateMenu(const cQelTestServices::CenterMechanics& m);
    void updateAnswer();
    void updateMotorRun();
    void updateMotorStop();

    eState mState = eState::Menu;
    u8 mLeave = 0;
    cQelTestDeviceError mError;
    u8 mDownPressed = 0;
    u8 mUpPressed = 0;
    u8 mBallLifter = 0;
    u8 mTurnTable = 0;
    u8 mStirring = 0;
    u8 mCoverMoving = 0;
    u8 mCoverOpen = 0;
    u8 mLifterMoving[3] = {};
    u8 mLifterUp[3] = {};
    u8 mLamp[3] = {};
    uQelTestMenuSubCancel* mpDialog = nullptr;
    cQelTestCenterCounters mCounters;
    cQelTestCenterCommand mCommand;
    cQelTestItem mItems[ROW_COUNT + 1];
};

class uQelTestMaintenanceCenRouletteAuto : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceCenRouletteAuto)

public:
    enum eRow : s32 { ROW_RETURN, ROW_BALLS, ROW_SETS, ROW_POCKET, ROW_AUTO, ROW_CLEAR, ROW_COUNT };
    // The page's states; getPageState reports the number.
    enum class eState : s32 {
        Menu = 0,
        Edit = 1,
        CloseCover = 20,
        CloseCoverWait = 21,
        OpenCover = 22,
        OpenCoverWait = 23,
        SetStart = 30,
        SetStartWait = 31,
        Shoot = 32,
        Shooting = 33,
        CoverDialog = 40,
        ClearError = 50,
        ClearWait = 51,
        Stop = 60,
        StopWait = 61,
    };
    static constexpr s32 kBalls[3] = {1, 5, 10};
    static constexpr s32 kSets[3] = {1, 10, -1};

    ~uQelTestMaintenanceCenRouletteAuto() override;
    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    s32 getPageState() const { return static_cast<s32>(mState); }
    bool isRunningTest() const { return mRunning != 0; }
    bool isStopRequested() const { return mStop != 0; }
    bool isPocketInUse() const { return mPocketInUse != 0; }
    u32 getSetsDone() const { return mSetsDone; }
    u32 getBallsShot() const { return mBallsShot; }
    u32 getMainHits() const { return mMainHits; }
    const cQelTestItem* getItems() const { return mItems; }

private:
    void send(u8 code);
    bool answered(u8 code) const;
    void leave();
    void clearCounts(const cQelTestServices::CenterMechanics& m);
    // The buttons of a running set; false when CANCEL alone asked to stop.
    bool readRunButtons();
    void updateMenu(cQelTestServices& s, const cQelTestServices::CenterMechanics& m);
    void updateEdit();
    void updateShooting(cQelTestServices& s, const cQelTestServices::CenterMechanics& m);

    eState mState = eState::Menu;
    u8 mLeave = 0;
    u8 mStop = 0;
    s32 mSetChoice = 2;
    s32 mSetEdit = 2;
    s32 mBallChoice = 2;
    s32 mBallEdit = 2;
    u8 mPocketInUse = 0;
    u8 mRunning = 0;
    u32 mSetsDone = 0;
    u32 mBallsShot = 0;
    s32 mSetsLeft = 0;
    s32 mLastSetBalls = -1;
    s32 mBallsSeen = 0;
    u32 mPockets[18] = {};
    u32 mMainHits = 0;
    cQelTestDeviceError mError;
    u8 mDownPressed = 0;
    u8 mUpPressed = 0;
    uQelTestMenuSub* mpDialog = nullptr;
    cQelTestCenterCounters mCounters;
    cQelTestCenterCommand mCommand;
    cQelTestItem mItems[ROW_COUNT + 1];
};
