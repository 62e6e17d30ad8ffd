#pragma once
// The satellite's game flow: one state machine, stepped once a frame, that
// takes the PC from power-on through the board check and the join with the
// center to play, and ends the program when the center orders a reset. It
// owns the blocks the link exchanges with the center and each seat's
// objects, and hands them out to the rest of the program.
//
// Every call the flow makes on another part of the program goes through a
// protected virtual operation, so a test can record and steer it. Frame
// thread only; the frame watch it starts looks at the loop from a thread of
// its own.

#include <string>
#include <vector>

#include "engine/core/cSystem.h"
#include "game/satellite/flow/cQelFrameWatch.h"
#include "game/satellite/state/QelSatelliteNames.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"
#include "game/satellite/state/cQelSharedMemoryAccess.h"

class cQelArchive;
class cQelCockpitSatellite;
class cQelDataCommonSatellite;
class cQelDataSatellite;
class cQelDataSatelliteListener;
class cQelGameControlSatellite;
class cQelNetwork2Satellite;
class cQelNetworkSharedMemory;
class cQelRecordGroup;
class uExtGUIInstantDisp;
namespace nQelNetwork {
class cQelListener;
}

namespace nQelSatellite {

class sQelSystem : public cSystem, public cQelSatelliteFlowServices {
    VX_DTI_DECLARE(sQelSystem)

public:
    static constexpr u32 kSettingsSize = 212;
    static constexpr u32 kCommonSize = 44;
    static constexpr u32 kWordSize = 8;
    static constexpr u32 kBlockSize = 152;
    static constexpr u32 kFlagsOffset = 26;
    static constexpr u32 kFlagTitleEnd = 0x80;
    static constexpr u32 kFlagMaintenanceReset = 0x40;
    static constexpr u32 kFlagClockReset = 0x100;
    static constexpr u32 kFlagExit = 0x200;
    static constexpr u32 kBuildNumber = 278;
    static constexpr u32 kBootWait = 90;
    static constexpr u32 kTitleWait = 60;
    static constexpr u32 kExitWait = 60;
    // Frames the flow waits for its stations' first change of game before
    // its log tells where each station not yet ready stands: half a minute
    // at 30 frames a second.
    static constexpr u32 kSeatsWaitReport = 900;
    static constexpr u32 kBootViewMask[2] = {0x20, 0x800};
    static constexpr u32 kBootGroupMask[2] = {0x160000, 0x2A0000};
    static constexpr s32 kBootMoveLine = 6;
    static constexpr s32 kBootScreenLayer = 60;
    static constexpr const char* kBootLayout = "st\\adv\\gui\\boot_kestro";
    static constexpr const char* kTitleLayout = "st\\adv\\gui\\boot_title";

    sQelSystem();
    ~sQelSystem() override;

    // The live game flow, or null while none exists.
    static sQelSystem* getInstance() { return sInstance; }

    // Sets the flow going; an idle flow starts at state 10.
    void start();
    void reset() override {}
    void update() override;

    // Creates the view control and the link over the flow's blocks; black
    // clear colour.
    void createViewAndLink();

    cQelDataSatellite* getDataSatellite(u32 station) const override { return mpDataSatellite[station % 2]; }
    cQelDataCommonSatellite* getDataCommon() const override { return mpDataCommon; }
    cQelSharedMemoryAccess* getSharedMemoryAccess() const override { return mpSharedMemoryAccess; }
    cQelGameControlSatellite* getGameControl(u32 seat) const { return mpGameControl[seat & 1]; }
    cQelCockpitSatellite* getCockpit(u32 seat) const { return mpCockpit[seat & 1]; }
    cQelDataSatelliteListener* getSeatListener(u32 seat) const { return mpSeatListener[seat & 1]; }
    cQelViewControl* getViewControl() const override { return mpViewControl; }
    cQelNetwork2Satellite* getLink() const { return mpLink; }

    bool addStationListener(u32 seat, nQelNetwork::cQelListener* listener) override;
    void removeStationListener(u32 seat, nQelNetwork::cQelListener* listener) override;
    const char* getMemberVersionText(u32 member) const override;
    const char* getCenterBoardVersion1() const override;
    const char* getCenterBoardVersion2() const override;
    void* getView(s32 a, s32 b) const override;
    bool isMemberPresent(u32 pc) const;

    // Takes down everything the flow created after construction and returns
    // it to state 0, inactive.
    void releaseStationObjects();

    // Stores the DIP switches and gives the seats their stations.
    void assignStations(u16 dip);

    s32 getState() const { return static_cast<s32>(mState); }
    bool isActive() const { return mActive; }
    bool areSeatsReady() const { return mSeatsReady; }
    bool isGameRunning() const { return mGameRunning; }
    bool isLinkStarted() const { return mLinkStarted; }
    const char* getBoardVersion() const { return mBoardVersion; }
    u32 getExitCountdown() const { return mExitCountdown; }
    u32 getWait() const { return mWait; }
    u8* getSettingsBlock() { return mSettings; }
    u8* getCommonBlock() { return mCommon; }
    u8* getStationWord(u32 seat) { return mWords[seat & 1]; }
    u8* getStationBlock(u32 seat) { return mBlocks[seat & 1]; }
    u32 getStationA() const;
    u32 getStationB() const;
    u16 getFlags() const;
    uExtGUIInstantDisp* getBootDisplay(u32 i) const { return mBootDisplay[i & 1]; }
    const std::vector<cQelArchive*>& getArchiveLists() const { return mArchiveLists; }

protected:
    // ---- The flow's calls on the rest of the program ----
    virtual bool isDebuggerAttached() const;
    virtual void selectDisplayMode(const char* name);
    virtual void setFrameRate(f32 fps);
    virtual void switchToFullScreen();
    virtual void setVolume(u32 station, u32 group, f32 a, f32 b, f32 c);
    virtual void loadStationSounds(u32 station);
    virtual cQelArchive* createArchiveList(const char* name);
    virtual uExtGUIInstantDisp* createDisplay(const char* layout, bool loadNow);
    // The mechanics board, through the serial system.
    virtual void openBoards();
    virtual void startMechanics();
    virtual bool isBoardReady() const;
    virtual u16 getDipSwitches() const;
    virtual const char* getMechaVersion() const;
    virtual bool isTestReturnHeld(u32 seat) const;
    virtual void initMechanics(u32 a, u32 b);
    virtual void enableMechanics(cQelGameControlSatellite* a, cQelGameControlSatellite* b);
    // The error system.
    virtual bool hasBoardError(u32 station) const;
    // The station's board error as its log line names it (number and text).
    std::string describeBoardError(u32 station) const;
    virtual void enableErrors();
    virtual void setupErrorSeats(u32 a, u32 b);
    virtual void enableErrorLink(u32 station);
    virtual void showErrorScreen(u32 station);
    virtual void showErrorScreenAll(u32 station);
    virtual void startErrorLog(u32 station);
    virtual void setErrorListeners(cQelGameControlSatellite* a, cQelGameControlSatellite* b);
    // The link.
    virtual bool startLink();
    // Leaves the center's session: the PC counts as away there.
    virtual void leaveLink();
    virtual void setSessionKey(u8 pc, u8 buttons);
    virtual bool hasLinkFailed() const;
    virtual bool areVersionsRead() const;
    virtual void updateLink();
    virtual void updateRecordGroups();
    virtual cQelNetworkSharedMemory* getLinkMemory() const;
    // The seats' services and the systems set up once both are ready.
    virtual void loadPayoutCommon();
    virtual cQelCockpitSatellite* createCockpit(u32 station);
    virtual cQelGameControlSatellite* createGameControl(u32 station, cQelCockpitSatellite* cockpit);
    virtual void setupGestures();
    virtual void releaseGestures();
    virtual void setupTestSystem(u32 a, u32 b);
    virtual void setupClosingSystem(u32 a, u32 b);
    virtual void requestExit();

private:
    // The start-up flow, in order; the numbers are those getState reports.
    enum class eState : s32 {
        Inactive = 0,
        SetDisplayMode = 10,
        SetVolumes = 11,
        LoadSystemArchive = 12,
        WaitSystemArchive = 13,
        OpenBootScreen = 20,
        WaitBootScreen = 21,
        BootWait = 22,
        StartMechanics = 23,
        WaitBoard = 24,
        StartLink = 30,
        WaitVersions = 31,
        CloseBootScreen = 32,
        WaitBootScreenClosed = 33,
        OpenTitle = 40,
        WaitTitleOpen = 41,
        LoadTitleArchives = 42,
        TitleWait = 43,
        WaitTitleArchives = 44,
        WaitTitleClosed = 45,
        StartStations = 50,
        BoardErrorShown = 51,
        CreateSeats = 100,
        WaitSeatsReady = 101,
        Running = 200,
        MaintenanceReset = 300,
        MaintenanceExit = 301,
        MaintenanceExited = 302,
        ClockReset = 400,
        ClockExit = 401,
        ClockExited = 402,
    };
    void step();
    void stepBoot();
    void stepTitle();
    void stepSeats();
    void stepRunning();
    bool displaysOpen() const;
    bool displaysClosed() const;
    void createDisplays(const char* layout, bool loadNow);
    void closeDisplays();
    void killDisplays();
    bool archivesLoaded() const;
    void requestArchive(const char* name);
    bool anyBoardError() const;
    // Before the first link, a search past its time-out shows row 54 on both
    // seats while the link goes on searching: the title waits for the
    // center then, rather than stopping the stations on their error
    // screens. True while that is the only boot error.
    bool isWaitingForCenter() const;
    void runSeats();
    // Logs, once a start, the stations not ready after kSeatsWaitReport
    // frames of the wait, with their state and step and the time the wait
    // has taken (a machine that runs the program slowly shows in it).
    void reportSeatsWait() const;
    void createSeats();
    void resetBlocks();

    static sQelSystem* sInstance;

    cQelSharedMemoryAccess* mpSharedMemoryAccess = nullptr;
    bool mActive = false;
    bool mSeatsReady = false;
    eState mState = eState::Inactive;
    bool mLinkStarted = false;
    char mBoardVersion[6] = {};
    char mSecondVersion[6] = {};
    u32 mExitCountdown = 0;
    bool mGameRunning = false;
    cQelDataSatellite* mpDataSatellite[2] = {};
    cQelDataCommonSatellite* mpDataCommon = nullptr;
    cQelGameControlSatellite* mpGameControl[2] = {};
    cQelCockpitSatellite* mpCockpit[2] = {};
    u8 mSettings[kSettingsSize] = {};
    u8 mCommon[kCommonSize] = {};
    u8 mWords[2][kWordSize] = {};
    u8 mBlocks[2][kBlockSize] = {};
    cQelDataSatelliteListener* mpSeatListener[2] = {};
    uExtGUIInstantDisp* mBootDisplay[2] = {};
    u32 mWait = 0;
    u32 mSeatsWaitFrames = 0;
    u32 mSeatsWaitStartMs = 0;
    cQelViewControl* mpViewControl = nullptr;
    cQelNetwork2Satellite* mpLink = nullptr;
    std::vector<cQelArchive*> mArchiveLists;
    // Beaten once a frame with where the flow and its stations stand; its
    // log line tells of a frame loop that stopped, which no line of the
    // flow's own can tell.
    cQelFrameWatch mFrameWatch;
};

}  // namespace nQelSatellite
