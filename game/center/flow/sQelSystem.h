#pragma once
// The center's game-flow system: the center's boot and lifetime as one
// state machine, stepped once a frame. Display and frame rate (10), the
// volumes (11), the boot archives (12, 13), the boot logo (20), the clock
// check and the boards' start (21), the boards' versions (22), the network
// link (30) and the link data with the day change and the dice-map draws
// (31-34), the logo's end and the title (35-42), the first movement of the
// mechanics (43, 44), the end of the boot (45-51), the payout tables and
// the game control (100, 101), running (200) and the two ways out: an exit
// request (300-302) and a clock change (400-402).
//
// It owns the center record, the common block, the six station blocks and
// words that the link and the link data share, and the boot logo and title
// screens. A boot screen whose layout the boot archive lacks is reported
// and left out: the boot goes on as if it had opened and closed. Frame
// thread only.

#include <vector>

#include "engine/core/cSystem.h"
#include "engine/scene/UnitLink.h"
#include "game/center/flow/cQelFrameRateWatch.h"
#include "game/center/records/cQelCenterRecord.h"
#include "game/center/roulette/QelDiceMap.h"
#include "game/center/state/QelCenterNames.h"
#include "game/center/state/cQelCenterFlowServices.h"
#include "game/center/state/cQelCenterRecordAccess.h"

class cGUIObject;
class cQelArchive;
class cQelSharedMemoryTestModeProjectorRight;
class cQelSharedMemoryTestModeClockRight;
class cQelSharedMemoryTestModeSpeakerRight;
class uExtGUIInstantDisp;
class cQelDataCenter;
class cQelDataCenterListener;
class cQelGameControlCenter;
class cQelNetwork2Center;
namespace nQelNetwork {
class cQelListener;
}

namespace nQelCenter {

class sQelSystem : public cSystem, public cQelCenterFlowServices {
    VX_DTI_DECLARE(sQelSystem)

public:
    // The start-up sequence, the running game and the two ways to close.
    // A state is one step of its group; the numbers keep their order.
    enum class State : s32 {
        Off = 0,
        // boot: the record, the volumes, the boot archive, the boards
        StartUp = 10,
        SetVolumes = 11,
        LoadBootArchive = 12,
        WaitBootArchive = 13,
        StartView = 20,
        StartLinks = 21,
        WaitBoards = 22,
        // the link to the stations and their records
        StartLink = 30,
        LinkData = 31,
        LoadRecords = 32,
        WaitRecords = 33,
        WaitVersions = 34,
        // the logo and the title, while the mechanics get ready
        LogoClosing = 35,
        LogoClosed = 36,
        TitleOpening = 40,
        TitleOpened = 41,
        LoadScenes = 42,
        WaitMechanics = 43,
        WaitAligned = 44,
        WaitTitle = 45,
        TitleClosing = 46,
        EnableDialogs = 50,
        SystemError = 51,
        // the game
        StartGame = 100,
        WaitFirstGame = 101,
        Running = 200,
        // closing for an exit and for a clock change
        Exiting = 300,
        ExitFinal = 301,
        Exited = 302,
        ClockChanging = 400,
        ClockFinal = 401,
        ClockChanged = 402,
    };
    static constexpr u32 kStations = 6;
    static constexpr u32 kVolumes = 9;
    static constexpr u32 kBuildNumber = 278;
    // Frame interval above which a running frame counts as an overrun, in
    // tenths of a millisecond.
    static constexpr u64 kOverrunTenthMs = 180;
    static constexpr u32 kClosingFrames = 600;
    static constexpr u32 kFinalFrames = 60;
    // Common block flag word bits.
    static constexpr u16 kFlagExitAllowed = 1u << 6;
    static constexpr u16 kFlagBooted = 1u << 7;
    static constexpr u16 kFlagClockChange = 1u << 8;
    static constexpr u16 kFlagClosing = 1u << 9;
    // Center data offsets the flow reads and writes (the fields of
    // cQelCenterRecord): the center's volumes, the bet times of the settings
    // copy, the stations' dice maps, the frame overrun count.
    static constexpr u32 kVolumeOffset = offsetof(cQelCenterRecord, mSettings.mCenterVolumes);
    static constexpr u32 kTodayBetTime = offsetof(cQelCenterRecord, mSettingsCopy.mTodayBetTime);
    static constexpr u32 kDefaultBetTime = offsetof(cQelCenterRecord, mSettingsCopy.mBetTimeSetting);
    static constexpr u32 kWeekdaySwitch = offsetof(cQelCenterRecord, mSettingsCopy.mWeekdayBetTimeOn);
    static constexpr u32 kWeekdayBetTimes = offsetof(cQelCenterRecord, mSettingsCopy.mWeekdayBetTimes);
    static constexpr u32 kDiceMaps = offsetof(cQelCenterRecord, mAttendantSecondBytes);
    static constexpr u32 kOverrunCount = offsetof(cQelCenterRecord, mInspectionValue);
    static constexpr u32 kCommonOverrun = 40;
    // The boot screens.
    static constexpr const char* kLogoLayout = "ct\\adv\\ntc\\gui\\boot_kestro";
    static constexpr const char* kTitleLayout = "ct\\adv\\ntc\\gui\\boot_title";
    static constexpr u32 kBootLine = 6;
    static constexpr u32 kBootViews = 0x3F;

    // The test-mode right groups of the link's shared memory.
    using RecordAccess = cQelCenterRecordAccess;

    // The dice-map tables by resource name; false when it cannot be had,
    // which ends the program. Without a source no draw is made.
    using DiceMapSource = bool (*)(const char* name, QelDiceMap::Table& out);
    // A uniform 32-bit random number.
    using RandomSource = u32 (*)();

    sQelSystem();
    ~sQelSystem() override;

    // The live center system, or null while none exists.
    static sQelSystem* getInstance() { return sInstance; }

    // The area runs: the flow is active, and an idle flow (State::Off) starts
    // at its first state. A flow already under way keeps its state.
    void activate();
    // Ends the flow: saving to the backup memory stops, the state returns
    // to 0 and the flow is inactive.
    void cleanUp();

    // The view control and the link over the blocks; once.
    void createLink();
    void setCorrectSwitch() { mCorrectSwitch = 1; }
    // The center record into the backup memory's image, once a frame.
    void saveCenterData();
    // Taken only while the common flag word allows it (bit 6).
    void requestExit();
    // The test mode's clock right asks for a clock change to this time
    // (seconds since 1970; 0 asks nothing).
    void requestClockChange(s64 time) { mRequestedClock = time; }
    void addStationListener(u32 station, nQelNetwork::cQelListener* listener) override;
    void removeStationListener(u32 station, nQelNetwork::cQelListener* listener) override;
    // Drops the link data, the listeners and the link; back to idle.
    void reset() override;

    // The view control, the link's update, then one step of the states.
    void update() override;

    // Defaults of the blocks and words, as at construction.
    void resetBlocks();
    // The daily draw (stations not kept at 99) and the reset draw (all).
    void drawDailyDiceMaps(const QelDiceMap::Table& table);
    void drawResetDiceMaps(const QelDiceMap::Table& table);
    // Today's bet time from the settings and the weekday (0-6).
    void setTodayBetTime(u32 weekday);

    bool isActive() const { return mActive != 0; }
    State getState() const { return mState; }
    cQelDataCenter* getDataCenter() const override { return mpDataCenter; }
    cQelNetwork2Center* getLink() const override { return mpLink; }
    cQelViewControl* getViewControl() const override { return mpViewControl; }
    cQelGameControlCenter* getGameControl() const override { return mpGameControl; }
    // The boot logo or the title while one is up, else null.
    uExtGUIInstantDisp* getLogo() const;
    cGUIObject* getTitleRotor() const { return mpTitleRotor; }
    // The right groups; null before the link has started (state 30).
    const RecordAccess* getRecordAccess() const override { return mpRecordAccess; }
    u8* centerBytes() { return reinterpret_cast<u8*>(&mCenterData); }
    u16 getCommonFlags() const;
    void setCommonFlags(u16 flags);

    // Test seams: the dice-map tables and the random numbers.
    void setDiceMapSource(DiceMapSource source) { mDiceMapSource = source; }
    void setRandomSource(RandomSource source) { mRandomSource = source; }
    // The archive lists the flow has asked for, in order.
    const std::vector<cQelArchive*>& getArchiveLists() const { return mArchiveLists; }
    // The archive list of that name (tests hold theirs back).
    virtual cQelArchive* createArchiveList(const char* name);

    // A dice-map table from the source; one that cannot be had ends the
    // program, and without a source it is false (no draw).
    bool loadDiceMap(const char* name, QelDiceMap::Table& out);

    u8 mActive = 0;
    State mState = State::Off;
    u8 mLinkRunning = 0;
    // The boards' version texts, "error" after a port error; empty until known.
    char mBoardVersion[2][10] = {};
    s32 mCountdown = 0;
    u8 mGameControlReady = 0;
    cQelGameControlCenter* mpGameControl = nullptr;
    u8 mCorrectSwitch = 0;
    u8 mExitRequested = 0;
    u8 mDataDefaulted = 0;
    u8 mDayChanged = 0;
    s64 mRequestedClock = 0;
    // The satellite PCs (1-3) whose first station block has come in.
    u8 mPcLinked[4] = {};
    u8 mPcLost[4] = {};  // a lost PC told in the log, not yet back
    u64 mFrameTimerStart = 0;
    // The log's line when the frames run at less than half the center's rate.
    cQelFrameRateWatch mRateWatch{60};
    f32 mVolume[kVolumes] = {};
    f32 mTitleAngle = 0.0f;
    cQelCenterRecord mCenterData;
    u8 mCommon[44] = {};
    u8 mStationBlocks[kStations][152] = {};
    u8 mStationWords[kStations][8] = {};

private:
    static sQelSystem* sInstance;

    void step();
    void bootLinkData();
    void runFrame();
    void closing(State next);
    void stepBoot(sQelErrorSystem* errors);
    void stepLink();
    void stepTitle(sQelErrorSystem* errors);
    void stepGame(sQelErrorSystem* errors);
    void drawStation(u32 s, const QelDiceMap::Table& table, u8 fallback);
    void serveMeterCount();
    // The boot logo or the title on its line, opened; false (reported)
    // without its layout.
    bool openBootScreen(const char* path);
    bool isBootScreenOpen() const;
    bool isBootScreenClosed() const;
    void closeBootScreen();
    void killBootScreen();
    void reportLinkedPcs();

    // Creates, requests and keeps one list; true when every list is loaded.
    void requestArchive(const char* name);
    bool archivesLoaded() const;
    // Gives the nine volumes to the center's sound (scene = i / 3, kind = i % 3).
    void applyVolumes();

    std::vector<cQelArchive*> mArchiveLists;
    cQelDataCenter* mpDataCenter = nullptr;
    cQelNetwork2Center* mpLink = nullptr;
    cQelViewControl* mpViewControl = nullptr;
    cQelDataCenterListener* mpListener[kStations] = {};
    DiceMapSource mDiceMapSource = nullptr;
    RandomSource mRandomSource = nullptr;
    UnitLink mpLogo;
    cGUIObject* mpTitleRotor = nullptr;
    RecordAccess* mpRecordAccess = nullptr;
};

}  // namespace nQelCenter
