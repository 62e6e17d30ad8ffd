/*
 * Stands in for everything the test-mode pages ask of the machine, so that a test can drive them
 * frame by frame. A test sets inputs on FakeServices; TestModeFixture::frame then runs the system
 * phase and the pages' move() against them, and endFrame drops the one-frame inputs and advances
 * pending rights. What the pages ask for comes back as recorded strings, lists and plain fields
 * that the test reads. Stations are given by number, and the lowest bit picks the seat slot:
 * station 2 uses slot 0, station 3 slot 1. BlockSeatFixture adds link blocks the test can write,
 * to answer commands in the center's place.
 */
#pragma once
// The test mode's outside for its tests: panel presses and touch taps set
// for the next frame, recorded mechanics calls, seats with their own data,
// rights granted after a chosen number of frames, and recorded credit logs.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelLineInfo.h"
#include "game/common/cQelRecordConfig.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/testmode/cQelTestSatellite.h"
#include "game/satellite/testmode/cQelTestServices.h"
#include "game/satellite/testmode/sQelTestSatellite.h"
#include "game/satellite/testmode/uQelTestMenuBase.h"

namespace testmode_test {

// The panel's switches, as the pages' tests press them.
inline constexpr u32 kSwUp = cQelTestServices::SW_UP;
inline constexpr u32 kSwDown = cQelTestServices::SW_DOWN;
inline constexpr u32 kSwEnter = cQelTestServices::SW_ENTER;
inline constexpr u32 kSwCancel = cQelTestServices::SW_CANCEL;

// The number a page's getPageState reports for one of its named states.
template <class E>
constexpr s32 stateNumber(E state) {
    // getPageState returns a plain s32 and a scoped enum does not convert by itself, so the cast
    // makes the two comparable: the touch setting page's TouchLeft gives 1.
    return static_cast<s32>(state);
}

// Setters of the interface mostly log the call or store the value in a public field, and getters
// read such fields. A test therefore arranges an answer by writing the field directly.
class FakeServices : public cQelTestServices {
public:
    // A right is free while mHolder and mPending are both -1. requestRight makes it pending,
    // endFrame turns pending into held, and releaseRight frees it again.
    struct Right {
        s32 mHolder = -1;
        s32 mPending = -1;  // station asked for, granted after mGrantAfter frames
        s32 mFrames = 0;
        // While set, requestRight fails for this right even when it is free.
        bool mRefuse = false;
    };

    FakeServices() {
        // Default-constructed seat data for both slots, so getSeatData gives a usable object
        // before a test puts its own in place.
        for (auto& d : mData) d = std::make_unique<cQelDataSatellite>();
        // Each group gets its records before a page can fetch it through the getters below. A
        // group added to this class belongs in this list too.
        for (cQelRecordGroup* g : std::initializer_list<cQelRecordGroup*>{
                 &mPayout, &mSound, &mSystem, &mGame, &mExchange, &mGameLog, &mErrorLog, &mInspection, &mPlayLog})
            g->createRecords(nullptr);
    }

    // ---- What the test sets ----
    void press(s32 station, u32 sw) { mPress[station & 1] |= 1u << sw; }
    void tap(s32 station, u32 area) { mTap[station & 1].push_back(area); }
    void pressPayout(s32 station) { mPayoutPress[station & 1] = true; }
    // Unlike press, a held switch stays on over frames until it is turned off here; endFrame
    // leaves mHeld alone.
    void hold(s32 station, u32 sw, bool on) {
        if (on)
            mHeld[station & 1] |= 1u << sw;
        else
            mHeld[station & 1] &= ~(1u << sw);
    }
    // The edges of one frame are gone after it.
    void endFrame() {
        for (u32 s = 0; s < 2; ++s) {
            mPress[s] = 0;
            mPayoutPress[s] = false;
            mTap[s].clear();
        }
        // The count starts at 0 with the request and rises once per frame end. With mGrantAfter 2,
        // a right requested during frame 1 stands at 1 after that frame, is granted at the end of
        // frame 2, and is first seen as held in frame 3.
        for (Right& r : mRights) {
            if (r.mPending < 0) continue;
            if (++r.mFrames >= mGrantAfter) {
                r.mHolder = r.mPending;
                r.mPending = -1;
            }
        }
    }

    // ---- cQelTestServices ----
    bool isTestEntryPressed(s32 station) override { return !mAttendant[station & 1] && isPressed(station, SW_ENTER); }
    bool isPressed(s32 station, u32 sw) override { return (mPress[station & 1] >> sw) & 1u; }
    bool isHeld(s32 station, u32 sw) override { return (mHeld[station & 1] >> sw) & 1u; }
    bool isTapped(s32 station, u32 area) override {
        for (u32 a : mTap[station & 1])
            if (a == area) return true;
        return false;
    }
    bool isTouching(s32 station, u32 area) override {
        for (u32 a : mTouching[station & 1])
            if (a == area) return true;
        return false;
    }
    void setTouchMode(s32 station, u32 mode) override { log(station, "touch", static_cast<s32>(mode)); }
    void setTestMode(s32 station, bool on) override { log(station, "test", on); }
    void setCoinBlockerTestControl(s32 station, bool on) override { log(station, "coinControl", on); }
    void setCoinBlocker(s32 station, bool on) override { log(station, "coinBlock", on); }
    void setMedalBlockerTestControl(s32 station, bool on) override { log(station, "medalControl", on); }
    void setMedalBlocker(s32 station, bool on) override { log(station, "medalBlock", on); }
    void setPayoutLamp(s32 station, s32 value) override { log(station, "lamp", value); }
    // Reading takes the count: a second read gives 0 until the test sets a new one. The station is
    // ignored, so both stations draw on the same three counters.
    u32 takeTestCount(s32, u32 device) override {
        const u32 n = mTestCount[device % 3];
        mTestCount[device % 3] = 0;
        return n;
    }
    u32 getHopperCount(s32) override { return mHopperCount; }
    void clearHopperCount(s32) override { mHopperCount = 0; }
    void setHopperRun(s32 station, bool on) override {
        log(station, "hopper", on);
        // Only switching on changes the state. Switching off is just logged, and mHopperRunning
        // stays true until the test clears it, so the test decides when the hopper comes to rest.
        if (on) mHopperRunning = true;
    }
    bool isHopperRunning(s32) override { return mHopperRunning; }
    bool isDeviceSensorOn(s32, u32) override { return false; }
    u32 getDeviceError(s32, u32 device) override { return mDeviceError[device % 3]; }
    bool isInputOn(s32, u32) override { return false; }
    bool isPayoutPressed(s32 station) override { return mPayoutPress[station & 1]; }
    void setLampTest(s32 station, bool on) override { log(station, "lampTest", on); }
    void setLampBoardPattern(s32 station, s32 pattern) override { log(station, "ledPattern", pattern); }
    bool isBoardReady() override { return true; }
    void stopTestSe(s32 station, s32 number) override {
        mSe.push_back("stop " + std::to_string(station) + ":" + std::to_string(number));
    }
    void setSpeakerSwitch(u32 sw, bool on) override {
        if (sw < 2) mSpeaker[sw] = on;
    }
    void setTouchMarkers(s32 station, bool on) override { log(station, "markers", on); }
    bool getTouchPanelSwap(s32) override { return mSwap; }
    // One flag serves both stations, so a swap stored by either is read back by both; the log
    // still tells which station stored it.
    void setTouchPanelSwap(s32 station, bool swapped) override {
        log(station, "swap", swapped);
        mSwap = swapped;
    }
    cQelDataSatellite* getSeatData(s32 station) override { return mData[station & 1].get(); }
    void addCreditLog(s32 station, s32 kind, u32 before, u32 after) override {
        mCreditLogs.push_back({station, kind, static_cast<s32>(before), static_cast<s32>(after)});
    }
    bool requestRight(u32 right, s32 station) override {
        // Counts every attempt, the refused ones included, so a test can see how often a page asks
        // again.
        ++mRequests;
        Right& r = mRights[right];
        // A held or pending right is refused to everyone, including the station that already has
        // it or waits for it.
        if (r.mRefuse || r.mHolder != -1 || r.mPending != -1) return false;
        r.mPending = station;
        r.mFrames = 0;
        return true;
    }
    bool releaseRight(u32 right, s32 station) override {
        Right& r = mRights[right];
        // Only the holder can release. A request still pending has no holder yet, so this returns
        // false and the grant still comes later.
        if (r.mHolder != station) return false;
        r.mHolder = -1;
        ++mReleases[right];
        return true;
    }
    s32 getHolder(u32 right) override { return right < RIGHT_COUNT ? mRights[right].mHolder : -1; }
    bool isHolder(u32 right, s32 station) override { return right < RIGHT_COUNT && mRights[right].mHolder == station; }
    const char* getVersionText() override { return "1.00H"; }
    u32 getCurrentError(s32 station, const char** text) override {
        // The pointer refers to mErrorText itself and holds only until the test changes that
        // string.
        if (text) *text = mErrorText.c_str();
        return mError[station & 1];
    }
    u32 getBoardErrorNumber(s32 station) override { return mBoardError[station & 1]; }
    bool getCenterPocketCounts(u32* in, u32* tries) override {
        *in = mIn;
        *tries = mTries;
        return true;
    }
    cQelNetworkSharedMemory* getMemory() override { return nullptr; }
    cQelSharedMemoryConfigPayout* getConfigPayout() override { return &mPayout; }
    cQelSharedMemoryConfigSound* getConfigSound() override { return &mSound; }
    cQelSharedMemoryConfigSystem* getConfigSystem() override { return &mSystem; }
    cQelSharedMemoryConfigGame* getConfigGame() override { return &mGame; }
    cQelSharedMemoryConfigExchange* getConfigExchange() override { return &mExchange; }
    // The clock stands still unless the test writes mClock; setClockChangeTime only records the
    // requested time.
    s64 getCurrentTime() override { return mClock; }
    u32 getCommonCounter() override { return mCommonCounter; }
    bool readCenterMechanics(CenterMechanics* out) override {
        *out = mMechanics;
        return true;
    }
    u32 getCenterBallCount() override { return mBallCount; }
    bool hasNetworkError(s32) override { return mNetworkDown; }
    bool isMemberConnected(u32) override { return false; }
    s32 getPcNumber() override { return mPc; }
    bool holdsError(s32, u32) override { return false; }
    s32 getErrorWaitSeconds(s32, u32) override { return mErrorSeconds; }
    void clearError(s32 station, u32 row) override {
        log(station, "clearError", static_cast<s32>(row));
        mCenterError[station & 1] = 0;
    }
    u32 getCenterError(s32 station) override { return mCenterError[station & 1]; }
    void setProjectorSwitch(u32 sw, bool on) override {
        if (sw < 3) mProjector[sw] = on;
    }
    cQelSharedMemoryGameLog* getGameLog() override { return &mGameLog; }
    cQelSharedMemoryErrorLog* getErrorLog() override { return &mErrorLog; }
    cQelSharedMemoryInspection* getInspection() override { return &mInspection; }
    cQelSharedMemoryPlayLog* getPlayLog() override { return &mPlayLog; }
    void setCenterPocketClearRequest(bool on) override { mClearRequests.push_back(on); }
    void setClockChangeTime(s64 time) override { mClockTimes.push_back(time); }
    // The gain is noted in tenths, rounded to the nearest: station 2, number 5 at gain 0.75 gives
    // 7.5 + 0.5, cut to 8, so the entry reads "2:5@8". Stops go into the same list, which keeps
    // starts and stops in order.
    void playTestSe(s32 station, s32 number, f32 gain) override {
        mSe.push_back(std::to_string(station) + ":" + std::to_string(number) + "@" +
                      std::to_string(static_cast<int>(gain * 10.0f + 0.5f)));
    }

    // ---- What the test reads ----
    // How often a recorded call ("station:what=value") was made.
    long calls(const char* call) const { return std::count(mCalls.begin(), mCalls.end(), std::string(call)); }
    // The station goes in as its full number, not as the slot, and a bool as 0 or 1: switching the
    // lamp test on for station 3 gives "3:lampTest=1". The calls helper matches the whole string.
    void log(s32 station, const char* what, s32 value) {
        mCalls.push_back(std::to_string(station) + ":" + what + "=" + std::to_string(value));
    }

    // One bit per switch number, by seat slot; several switches can be down in the same frame.
    u32 mPress[2] = {};
    bool mPayoutPress[2] = {};
    u32 mHeld[2] = {};
    std::vector<u32> mTap[2];
    // Written directly by the test and kept over frames, unlike mTap, which endFrame empties.
    std::vector<u32> mTouching[2];
    // While set, Enter no longer counts as the entry to test mode, though isPressed still reports
    // it.
    bool mAttendant[2] = {};
    std::unique_ptr<cQelDataSatellite> mData[2];
    Right mRights[RIGHT_COUNT];
    s32 mGrantAfter = 2;
    u32 mRequests = 0;
    u32 mReleases[RIGHT_COUNT] = {};
    std::vector<std::string> mCalls;
    // One row per call: station, kind, credit before, credit after.
    std::vector<std::vector<s32>> mCreditLogs;
    u32 mError[2] = {};
    std::string mErrorText;
    u32 mBoardError[2] = {};
    u32 mIn = 0;
    u32 mTries = 0;
    cQelSharedMemoryConfigPayout mPayout;
    cQelSharedMemoryConfigSound mSound;
    cQelSharedMemoryConfigSystem mSystem;
    cQelSharedMemoryConfigGame mGame;
    cQelSharedMemoryConfigExchange mExchange;
    cQelSharedMemoryGameLog mGameLog;
    cQelSharedMemoryErrorLog mErrorLog;
    cQelSharedMemoryInspection mInspection;
    cQelSharedMemoryPlayLog mPlayLog;
    std::vector<bool> mClearRequests;
    u32 mCenterError[2] = {};
    u32 mCommonCounter = 20000;
    u32 mTestCount[3] = {};
    bool mSpeaker[2] = {};
    bool mSwap = false;
    u32 mHopperCount = 0;
    bool mHopperRunning = false;
    u32 mDeviceError[3] = {};
    CenterMechanics mMechanics;
    u32 mBallCount = 0;
    bool mNetworkDown = false;
    s32 mPc = 1;
    s32 mErrorSeconds = 0;
    bool mProjector[3] = {};
    std::vector<s64> mClockTimes;
    s64 mClock = 1500000000;
    std::vector<std::string> mSe;
};

// A PC with stations 2 and 3 and the unit system the pages live on.
class TestModeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mSystem.setServices(&mServices);
        // An even and an odd number, so that the lowest bit gives the two stations separate slots.
        mSystem.setStations(2, 3);
    }
    // Takes the fake out of the system before the fixture's members are destroyed.
    void TearDown() override { mSystem.setServices(nullptr); }

    cQelTestSatellite* controller(s32 station) { return mSystem.getTestSatellite(station); }
    uQelTestMenuBase* page(s32 station) { return controller(station)->getCurrentPage(); }

    // One frame: the system phase, then the unit pass of every page and
    // dialog on the page and dialog lines (draws are kept for reading
    // until the next frame).
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            // Last frame's pages are drawn before the system phase, ahead of anything in this
            // frame that could change or close them.
            for (uQelTestMenuBase* d : mDrawn) d->draw(nullptr);
            mDrawn.clear();
            mSystem.update();
            for (u32 line : {cQelTestSatellite::kPageLine, cQelTestSatellite::kDialogLine}) {
                for (cUnit* u = mUnits.getLine(line)->getTop(); u;) {
                    // Taken before move(), so the walk does not depend on the unit's link after
                    // its step has run.
                    cUnit* next = u->getNext();
                    if (u->isActive()) {
                        if (auto* p = u->as<uQelTestMenuBase>()) {
                            p->move();
                            mDrawn.push_back(p);
                        }
                    }
                    u = next;
                }
            }
            // Last in the frame, so the system phase and the pages both see the same presses and
            // taps, and the next frame sees none of them.
            mServices.endFrame();
        }
    }
    void press(s32 station, u32 sw, u32 frames = 1) {
        // The press reaches only the first of the frames; the others run without it.
        mServices.press(station, sw);
        frame(frames);
    }
    void enter(s32 station) {
        mServices.press(station, cQelTestServices::SW_ENTER);
        frame(2);
    }
    // Test mode on the station with the page on top of the top menu (opened
    // with the argument).
    template <class T>
    T* openOnTop(s32 station, s32 argument = -1) {
        // A station already in test mode is left as it is, so a second page can be opened over its
        // current one.
        if (!controller(station)->isInTest()) enter(station);
        auto* p = new T();
        // These checks do not stop the test: the pointer is returned even when the page was
        // refused.
        EXPECT_TRUE(page(station)->openPage(p, argument));
        frame();
        EXPECT_EQ(page(station), p);
        return p;
    }
    // Presses a sequence of buttons, one a frame.
    void keys(s32 station, std::initializer_list<u32> sws) {
        // Each press has a frame of its own, so the same switch twice in the list counts as two
        // separate presses.
        for (u32 sw : sws) press(station, sw);
    }
    // The text drawn at a cell by the station's current page this frame.
    std::string textAt(s32 station, s32 col, s32 row) {
        // A cell without text gives an empty string, so a test can compare blank cells without a
        // null check.
        const char* t = page(station)->findText(col, row);
        return t ? t : "";
    }

    // Declared first, so the unit manager is constructed before the services and the system and
    // destroyed after them.
    sUnit mUnits{8, 32};
    FakeServices mServices;
    sQelTestSatellite mSystem;
    std::vector<uQelTestMenuBase*> mDrawn;
};

// Seat 0 (station 2) over blocks the test holds, so that it can write the
// center's test answer into the common block.
class BlockSeatFixture : public TestModeFixture {
protected:
    void SetUp() override {
        TestModeFixture::SetUp();
        qelLink::initSettingsBlock(mSettings);
        // The block starts zero-filled, so both right words are set to the empty value before the
        // seat data is built over it.
        qelLink::wr32(mBlock, qelLink::blk::kRights, qelLink::kEmptyRight);
        qelLink::wr32(mBlock, qelLink::blk::kRights + 4, qelLink::kEmptyRight);
        // Replaces the default seat data of slot 0; a pointer taken from getSeatData(2) earlier is
        // no longer valid.
        mServices.mData[0] = std::make_unique<cQelDataSatellite>(2, mSettings, mCommon, mWord, mBlock);
    }
    u8 command() const { return mBlock[47]; }
    // The center finishes the command now in the block.
    void finish() { mCommon[32] = static_cast<u8>(mBlock[47] + 100); }
    u8 mSettings[qelLink::kSettingsBlockSize] = {};
    u8 mCommon[qelLink::kCommonBlockSize] = {};
    u8 mWord[qelLink::kStationWordSize] = {};
    u8 mBlock[qelLink::kStationBlockSize] = {};
};

}  // namespace testmode_test
