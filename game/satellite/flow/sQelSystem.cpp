/*
 * Runs the satellite program from boot to exit as one state machine, advanced by update once a
 * frame. Boot loads the system archive, opens the boards, builds the seats' data and starts the
 * link; the title loads the remaining archives; then the seats' game controls and cockpits are
 * made and run until the common block's flags end the session. The settings, common and station
 * blocks are shared by the link, the data objects and the flow itself. Other systems are reached
 * through small wrappers that do nothing, or return a neutral value, when the system is absent.
 */
#include "game/satellite/flow/sQelSystem.h"

#include <cstdio>
#include <cstring>

#include "engine/app/sMain.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/render/device/sRender.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelArchive.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelSatelliteErrorData.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/common/cQelSharedMemoryPayoutControl.h"
#include "game/common/sQelGesture.h"
#include "game/common/sQelMain.h"
#include "game/common/sQelRender.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/mechanics/sQelSatelliteMechaInterface.h"
#include "game/satellite/mechanics/sQelSerial.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/screens/cQelViewControl.h"
#include "game/satellite/seat/QelStationFlyingIcons.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelDataSatelliteListener.h"
#include "game/satellite/station/cQelGameControlSatellite.h"
#include "game/satellite/system/cQelNetwork2Satellite.h"
#include "game/satellite/system/sQelClosingSystem.h"
#include "game/satellite/system/sQelErrorSystem.h"
#include "game/satellite/testmode/sQelTestSatellite.h"
#include "platform/time/Clock.h"

VX_DTI_DEFINE(sQelSystem, cSystem, 0);

sQelSystem* sQelSystem::sInstance = nullptr;

namespace {

// The archive lists the title loads, in the order they are requested.
constexpr const char* kTitleArchives[] = {
    "cQelArchiveSatellite",     "cQelArchiveMiniGame1",     "cQelArchiveMiniGame2",     "cQelArchiveMiniGame3",
    "cQelArchiveMiniGame4",     "cQelArchiveMiniGame5",     "cQelArchiveMiniGame6",     "cQelArchiveCash1",
    "cQelArchiveDiceCommon",    "cQelArchiveDiceMap1Area1", "cQelArchiveDiceMap1Area2", "cQelArchiveDiceMap1Area3",
    "cQelArchiveDiceMap1Area4", "cQelArchiveDiceMap1Area5", "cQelArchiveBoss",          "cQelArchiveJp",
    "cQelArchiveJpWait",        "cQelArchivePremium",       "cQelArchiveLucky",
};

// Null while there is no serial system; every caller in this code tests for it.
sQelSatelliteMechaInterface* systemMecha() {
    sQelSerial* serial = sQelSerial::getInstance();
    return serial ? serial->getMechaInterface() : nullptr;
}

}  // namespace

// ---- Construction ----

sQelSystem::sQelSystem() {
    sInstance = this;
    qelInstallFlyingIcons();
    // Seeded from the performance counter, so that runs do not repeat one sequence.
    gRandom.seed(static_cast<u32>(platform::performanceCounter()));
    resetBlocks();
}

// The watch's thread ends first. The station objects are then taken down while the view control
// and the link still exist, because the takedown calls both.
sQelSystem::~sQelSystem() {
    mFrameWatch.stop();
    releaseStationObjects();
    // An instance that has been replaced leaves the icons and the instance pointer to the newer
    // one.
    if (sInstance == this) qelInstallFlyingIcons(false);
    delete mpSharedMemoryAccess;
    mpSharedMemoryAccess = nullptr;
    delete mpViewControl;
    mpViewControl = nullptr;
    delete mpLink;
    mpLink = nullptr;
    for (cQelArchive* list : mArchiveLists) delete list;
    mArchiveLists.clear();
    if (sInstance == this) sInstance = nullptr;
}

// Brings the shared blocks to their starting contents. It must come before createViewAndLink and
// createSeats, whose objects are built on these blocks.
void sQelSystem::resetBlocks() {
    qelLink::initSettingsBlock(mSettings);
    qelLink::resetCommonBlock(mCommon);
    for (u32 seat = 0; seat < 2; ++seat) {
        qelLink::initStationWord(mWords[seat]);
        // Cleared in full first, so that a byte the reset does not set is zero and not leftover
        // memory.
        std::memset(mBlocks[seat], 0, kBlockSize);
        qelLink::resetStationBlock(mBlocks[seat]);
    }
}

// Each object is made once; a second call keeps the existing ones. The link is given the blocks
// themselves, so they must outlive it: the destructor deletes it while they still exist.
void sQelSystem::createViewAndLink() {
    if (!mpViewControl) mpViewControl = new cQelViewControl();
    if (!mpLink) mpLink = new cQelNetwork2Satellite(mCommon, &mWords[0][0], &mBlocks[0][0]);
    // Opaque black (0xFF000000).
    if (sCamera* camera = sCamera::getInstance()) camera->mBGColor = 0xFF000000u;
}

// The watch's result is not used: the game runs without the log watch if its thread cannot start.
void sQelSystem::start() {
    mFrameWatch.start();
    mActive = true;
    // A start during a running flow changes no state. After releaseStationObjects the state is
    // Inactive again, so the next start begins from the display mode.
    if (mState == eState::Inactive) mState = eState::SetDisplayMode;
}

// ---- Accessors ----

u32 sQelSystem::getStationA() const { return qelLink::rd32(mSettings, qelLink::set::kStationA); }
u32 sQelSystem::getStationB() const { return qelLink::rd32(mSettings, qelLink::set::kStationB); }
// Read from the common block on each call, so a change there shows at the next test in step.
u16 sQelSystem::getFlags() const { return qelLink::rd16(mCommon, kFlagsOffset); }

bool sQelSystem::addStationListener(u32 seat, nQelNetwork::cQelListener* listener) {
    return mpLink ? mpLink->addStationListener(seat, listener) : false;
}

void sQelSystem::removeStationListener(u32 seat, nQelNetwork::cQelListener* listener) {
    if (mpLink) mpLink->removeStationListener(seat, listener);
}

// Without a link the version texts are empty and not null, so a caller can print them directly.
const char* sQelSystem::getMemberVersionText(u32 member) const {
    return mpLink ? mpLink->getProgramVersion(member) : "";
}
const char* sQelSystem::getCenterBoardVersion1() const { return mpLink ? mpLink->getCenterBoardVersion1() : ""; }
const char* sQelSystem::getCenterBoardVersion2() const { return mpLink ? mpLink->getCenterBoardVersion2() : ""; }

void* sQelSystem::getView(s32 a, s32 b) const {
    return mActive && mpViewControl ? mpViewControl->getView(a, b) : nullptr;
}

// After leaveLink the flow clears mLinkStarted, so every member reads as absent even though the
// link object remains.
bool sQelSystem::isMemberPresent(u32 pc) const { return mLinkStarted && mpLink && mpLink->isPcConnected(pc); }

// ---- Stations ----

void sQelSystem::assignStations(u16 dip) {
    qelLink::wr32(mSettings, qelLink::set::kDip, dip);
    // Without the data object the switches decide, and bit 4 wins over bit 2: a dip of 6 gives PC
    // 3, a dip of 0 gives PC 1.
    const s32 pc = mpDataCommon ? mpDataCommon->getPcNumber() : ((dip & 4) ? 3 : (dip & 2) ? 2 : 1);
    const u32 a = 2u * static_cast<u32>(pc - 1);
    qelLink::wr32(mSettings, qelLink::set::kStationA, a);
    qelLink::wr32(mSettings, qelLink::set::kStationB, a + 1);
}

// ---- The frame ----

void sQelSystem::update() {
    cQelFrameWatch::Where where;
    where.flow = static_cast<s32>(mState);
    for (u32 seat = 0; seat < 2; ++seat) {
        const cQelGameControlSatellite* control = mpGameControl[seat];
        // A seat without a control keeps -1 in its fields, and the watch leaves it out of its
        // line.
        if (!control) continue;
        where.station[seat] = control->getStation();
        where.state[seat] = control->getState();
        where.step[seat] = control->getSubState();
    }
    // Beats before the test of mActive, so an inactive flow whose frames still run is not reported
    // as standing.
    mFrameWatch.beat(where);
    if (!mActive) return;
    if (mpViewControl) mpViewControl->update();
    // The link is updated before the step, so the step's tests of flags, versions and errors see
    // what arrived this frame.
    if (mLinkStarted) updateLink();
    step();
}

bool sQelSystem::anyBoardError() const { return hasBoardError(getStationA()) || hasBoardError(getStationB()); }

// True when the search for the center has timed out and no station has another error. One station
// with the time-out row and the other with a board fault gives false. Stations with no error at
// all do not make it false, so the title tests anyBoardError first.
bool sQelSystem::isWaitingForCenter() const {
    if (!mpLink || mpLink->hasFailed() || !mpLink->hasSearchTimedOut()) return false;
    const sQelErrorSystem* errors = sQelErrorSystem::getInstance();
    if (!errors) return false;
    for (u32 station : {getStationA(), getStationB()})
        if (hasBoardError(station) && errors->getBoardErrorIndex(station) != cQelNetwork2Satellite::kRowSearchTimeOut)
            return false;
    return true;
}

// The control is updated before its own cockpit, and seat 0 before seat 1; a seat not yet made is
// skipped.
void sQelSystem::runSeats() {
    for (u32 seat = 0; seat < 2; ++seat) {
        if (mpGameControl[seat]) mpGameControl[seat]->update();
        if (mpCockpit[seat]) mpCockpit[seat]->update();
    }
}

// Picks the phase by comparing states, so the order of eState's values matters: a new state must
// lie between the bounds of the function that handles it. One state is handled a frame, since a
// change of mState takes effect at the next call.
void sQelSystem::step() {
    if (mState < eState::OpenTitle)
        stepBoot();
    else if (mState < eState::CreateSeats)
        stepTitle();
    else if (mState < eState::Running)
        stepSeats();
    else
        stepRunning();
}

// Each waiting state returns without changing mState and is asked again next frame. A board error
// or a failed link jumps ahead to CloseBootScreen, so the title is reached in those cases too.
void sQelSystem::stepBoot() {
    const u32 a = getStationA();
    const u32 b = getStationB();
    switch (mState) {
        case eState::SetDisplayMode:
            selectDisplayMode("1280x720");
            setFrameRate(30.0f);
            mState = eState::SetVolumes;
            break;
        case eState::SetVolumes:
            for (u32 station : {a, b}) {
                // Groups 0 to 2 take three separate volumes, here 0.6, 0 and 0.6; for groups 3 and
                // 4 setVolume uses the first value alone.
                for (u32 group = 0; group < 3; ++group) setVolume(station, group, 0.6f, 0.0f, 0.6f);
                setVolume(station, 3, 0.6f, 0.6f, 0.6f);
                setVolume(station, 4, 0.6f, 0.6f, 0.6f);
            }
            mState = eState::LoadSystemArchive;
            break;
        case eState::LoadSystemArchive:
            requestArchive("cQelArchiveSystem");
            mState = eState::WaitSystemArchive;
            break;
        case eState::WaitSystemArchive:
            if (!archivesLoaded()) return;
            // The boards open once the system archive has loaded, and their mechanics start later,
            // after the boot wait.
            openBoards();
            mState = eState::OpenBootScreen;
            break;
        case eState::OpenBootScreen:
            if (mpViewControl) mpViewControl->prepare();
            createDisplays(kBootLayout, true);
            mState = eState::WaitBootScreen;
            break;
        case eState::WaitBootScreen:
            if (!displaysOpen()) return;
            // Under a debugger the window is left as it is, so that the screen does not cover the
            // debugger.
            if (!isDebuggerAttached()) switchToFullScreen();
            mWait = kBootWait;
            mState = eState::BootWait;
            break;
        case eState::BootWait:
            // The frame that finds zero moves on, so a wait of 3 takes four calls: three to count
            // down and one to leave.
            if (mWait != 0) {
                --mWait;
                return;
            }
            mState = eState::StartMechanics;
            break;
        case eState::StartMechanics:
            if (!displaysOpen()) return;
            // Errors are enabled before the mechanics start, because the next state tests for a
            // board error from its first frame.
            enableErrors();
            startMechanics();
            mState = eState::WaitBoard;
            break;
        case eState::WaitBoard:
            // The error is tested before readiness, since a faulty board may never become ready.
            // This way out makes no seat data and starts no link.
            if (anyBoardError()) {
                std::strcpy(mBoardVersion, "error");
                mSecondVersion[0] = 0;
                mState = eState::CloseBootScreen;
                return;
            }
            if (!isBoardReady()) return;
            {
                const char* version = getMechaVersion();
                std::memset(mBoardVersion, 0, sizeof mBoardVersion);
                // Copies at most five characters into the cleared buffer, so "1.02A7" would be
                // kept as "1.02A". A null version leaves the text empty.
                for (u32 i = 0; version && i < 5 && version[i]; ++i) mBoardVersion[i] = version[i];
                mSecondVersion[0] = 0;
            }
            // The seats' data must exist before the link starts: the next state takes the PC
            // number for the session key from it.
            createSeats();
            mState = eState::StartLink;
            break;
        case eState::StartLink: {
            // Seat 0 sets the low half of the byte and seat 1 the high half, so both held give
            // 0x11.
            u8 buttons = 0;
            if (isTestReturnHeld(0)) buttons |= 0x01;
            if (isTestReturnHeld(1)) buttons |= 0x10;
            startLink();
            const s32 pc = mpDataCommon ? mpDataCommon->getPcNumber() : 1;
            setSessionKey(static_cast<u8>(pc), buttons);
            // Set whatever startLink returned. From the next frame update drives the link, and
            // WaitVersions deals with a failure.
            mLinkStarted = true;
            delete mpSharedMemoryAccess;
            // Made anew around the link's present node; the old access object is deleted first.
            mpSharedMemoryAccess = new cQelSharedMemoryAccess(getLinkMemory());
            mState = eState::WaitVersions;
            break;
        }
        case eState::WaitVersions:
            // A failed link would never deliver the versions, so the boot goes on without setting
            // the link flags.
            if (hasLinkFailed()) {
                mState = eState::CloseBootScreen;
                return;
            }
            if (!areVersionsRead()) return;
            for (cQelDataSatellite* data : mpDataSatellite)
                if (data) data->setLinkFlag(1, true);
            updateRecordGroups();
            mState = eState::CloseBootScreen;
            break;
        case eState::CloseBootScreen:
            closeDisplays();
            mState = eState::WaitBootScreenClosed;
            break;
        case eState::WaitBootScreenClosed:
            if (!displaysClosed()) return;
            // Killed after both have finished closing. The title puts its own displays in the same
            // two slots, so these must be empty by then.
            killDisplays();
            mState = eState::OpenTitle;
            break;
        default: break;
    }
}

void sQelSystem::stepTitle() {
    const u32 a = getStationA();
    const u32 b = getStationB();
    switch (mState) {
        case eState::OpenTitle:
            createDisplays(kTitleLayout, false);
            mState = eState::WaitTitleOpen;
            break;
        case eState::WaitTitleOpen:
            if (!displaysOpen()) return;
            // The wait starts when the title is fully open, so the time spent opening it does not
            // count.
            mWait = kTitleWait;
            mState = eState::LoadTitleArchives;
            break;
        case eState::LoadTitleArchives:
            // The requests do not wait, so the title stays up while the lists load. The system
            // list is not in the table because the boot has already requested it.
            for (const char* name : kTitleArchives) requestArchive(name);
            mState = eState::TitleWait;
            break;
        case eState::TitleWait:
            // Counts and tests in the same frame, so a wait of 1 is over on the first call, unlike
            // the boot wait.
            if (mWait != 0) --mWait;
            if (mWait != 0) return;
            {
                // A board error ends the title (its stations stop on their
                // error screens); a center not yet found does not.
                const bool stop = anyBoardError() && !isWaitingForCenter();
                if (!stop && !(getFlags() & kFlagTitleEnd)) return;
            }
            mState = eState::WaitTitleArchives;
            break;
        case eState::WaitTitleArchives:
            // Leaving the title needs both the end condition and all lists loaded, whichever comes
            // last.
            if (!archivesLoaded()) return;
            closeDisplays();
            mState = eState::WaitTitleClosed;
            break;
        case eState::WaitTitleClosed:
            if (!displaysClosed()) return;
            killDisplays();
            mState = eState::StartStations;
            break;
        case eState::StartStations:
            // The errors' link is enabled before the test below, which decides between making the
            // seats and stopping on the error screens.
            enableErrorLink(a);
            enableErrorLink(b);
            loadStationSounds(a);
            loadStationSounds(b);
            if (!anyBoardError()) {
                mState = eState::CreateSeats;
                return;
            }
            showErrorScreen(a);
            showErrorScreen(b);
            // The stations stay on their error screens until the PC starts
            // again. Joined, they would never answer the center's commands,
            // and the center waits for every station's answer: the PC leaves
            // the session, so that the center answers for its stations (as
            // for a PC it lost) and the other PCs play on.
            if (mLinkStarted) {
                leaveLink();
                // Stops update from driving the link that has just been left.
                mLinkStarted = false;
            }
            printf("sQelSystem: board error: stations %u and %u stop on their error screens (%s; %s)\n",
                   static_cast<unsigned>(a), static_cast<unsigned>(b), describeBoardError(a).c_str(),
                   describeBoardError(b).c_str());
            fflush(stdout);
            // No step function has a case for this state, so the flow rests here while update
            // keeps beating the watch.
            mState = eState::BoardErrorShown;
            break;
        default: break;
    }
}

void sQelSystem::stepSeats() {
    const u32 a = getStationA();
    const u32 b = getStationB();
    switch (mState) {
        case eState::CreateSeats:
            loadPayoutCommon();
            for (u32 seat = 0; seat < 2; ++seat) {
                const u32 station = seat == 0 ? a : b;
                // The cockpit comes first because the game control is built with a pointer to it.
                mpCockpit[seat] = createCockpit(station);
                mpGameControl[seat] = createGameControl(station, mpCockpit[seat]);
            }
            // A second pass, so both seats' objects exist before either control is started or
            // either listener can be called.
            for (u32 seat = 0; seat < 2; ++seat) {
                if (mpGameControl[seat]) {
                    mpGameControl[seat]->reset();
                    mpGameControl[seat]->requestStart();
                }
                if (mpCockpit[seat]) mpCockpit[seat]->build();
                if (mpLink && mpSeatListener[seat]) addStationListener(seat, mpSeatListener[seat]);
            }
            mSeatsWaitFrames = 0;
            mSeatsWaitStartMs = platform::milliseconds();
            mState = eState::WaitSeatsReady;
            break;
        case eState::WaitSeatsReady: {
            // The seats must be updated while waiting, as their controls work towards readiness in
            // their own updates.
            runSeats();
            bool ready = true;
            // A missing control counts as not ready, so the flow stays here and does not run with
            // one seat.
            for (cQelGameControlSatellite* control : mpGameControl) ready = ready && control && control->isReady();
            if (!ready) {
                // Equality and not a lower bound, so the report is printed once, on the frame the
                // count reaches the limit.
                if (++mSeatsWaitFrames == kSeatsWaitReport) reportSeatsWait();
                return;
            }
            mSeatsReady = true;
            mGameRunning = true;
            setupGestures();
            // The error system and the mechanics are given the controls once both are ready;
            // releaseStationObjects takes these pointers back before the controls are deleted.
            setErrorListeners(mpGameControl[0], mpGameControl[1]);
            enableMechanics(mpGameControl[0], mpGameControl[1]);
            setupTestSystem(a, b);
            showErrorScreen(a);
            showErrorScreen(b);
            showErrorScreenAll(a);
            showErrorScreenAll(b);
            startErrorLog(a);
            startErrorLog(b);
            setupClosingSystem(a, b);
            printf("sQelSystem: stations %u and %u running\n", static_cast<unsigned>(a), static_cast<unsigned>(b));
            fflush(stdout);
            mState = eState::Running;
            break;
        }
        default: break;
    }
}

void sQelSystem::stepRunning() {
    switch (mState) {
        case eState::Running:
            runSeats();
            updateRecordGroups();
            // If both flags are set in one frame, the maintenance reset wins.
            if (getFlags() & kFlagMaintenanceReset) {
                mGameRunning = false;
                mState = eState::MaintenanceReset;
            } else if (getFlags() & kFlagClockReset) {
                mGameRunning = false;
                mState = eState::ClockReset;
            }
            break;
        case eState::MaintenanceReset:
        case eState::ClockReset:
            // The seats and the records go on being updated after the reset flag, until the exit
            // flag comes.
            runSeats();
            updateRecordGroups();
            if (getFlags() & kFlagExit) {
                mExitCountdown = kExitWait;
                // The two resets keep separate exit states, so the state still tells which one
                // ended the session.
                mState = mState == eState::MaintenanceReset ? eState::MaintenanceExit : eState::ClockExit;
            }
            break;
        case eState::MaintenanceExit:
        case eState::ClockExit:
            // The seats are no longer updated during the countdown. A countdown of 3 returns on
            // three frames and asks for the exit on the fourth.
            if (mExitCountdown != 0) {
                --mExitCountdown;
                return;
            }
            printf("sQelSystem: the center closes the cabinet\n");
            fflush(stdout);
            requestExit();
            // Neither final state has a case, so the exit is asked for once.
            mState = mState == eState::MaintenanceExit ? eState::MaintenanceExited : eState::ClockExited;
            break;
        default: break;
    }
}

void sQelSystem::reportSeatsWait() const {
    // Real time beside the frame count shows whether the frames themselves ran slowly: 900 frames
    // are 30 s at 30 frames a second.
    const u32 seconds = (platform::milliseconds() - mSeatsWaitStartMs) / 1000u;
    for (u32 seat = 0; seat < 2; ++seat) {
        const cQelGameControlSatellite* control = mpGameControl[seat];
        const u32 station = seat == 0 ? getStationA() : getStationB();
        if (!control) {
            printf("sQelSystem: station %u not ready after %u frames (%u s): no game control\n",
                   static_cast<unsigned>(station), static_cast<unsigned>(mSeatsWaitFrames),
                   static_cast<unsigned>(seconds));
        } else if (!control->isReady()) {
            printf("sQelSystem: station %u not ready after %u frames (%u s): state %d step %d, game %d\n",
                   static_cast<unsigned>(station), static_cast<unsigned>(mSeatsWaitFrames),
                   static_cast<unsigned>(seconds), static_cast<int>(control->getState()),
                   static_cast<int>(control->getSubState()), static_cast<int>(control->getCurrentGameType()));
        }
    }
    fflush(stdout);
}

// Builds both seats' data on the shared blocks, then hands it to the link and the mechanics. Old
// objects are deleted first, so the call can be repeated, but not while others still use them.
void sQelSystem::createSeats() {
    delete mpDataCommon;
    // Made before assignStations, which prefers its PC number to a direct reading of the switches.
    mpDataCommon = new cQelDataCommonSatellite(mSettings, mCommon);
    assignStations(getDipSwitches());
    const u32 station[2] = {getStationA(), getStationB()};
    setupErrorSeats(station[0], station[1]);
    for (u32 seat = 0; seat < 2; ++seat) {
        delete mpDataSatellite[seat];
        mpDataSatellite[seat] = new cQelDataSatellite(station[seat], mSettings, mCommon, mWords[seat], mBlocks[seat]);
        // The block carries its own station number in one byte, beside the copy given to the data
        // object.
        mBlocks[seat][qelLink::blk::kStation] = static_cast<u8>(station[seat]);
        delete mpSeatListener[seat];
        mpSeatListener[seat] = new cQelDataSatelliteListener(station[seat]);
    }
    // The link gets the data after both seats are complete, so it never holds a half-made pair.
    if (mpLink) mpLink->setSeatData(mpDataCommon, mpDataSatellite[0], mpDataSatellite[1]);
    initMechanics(station[0], station[1]);
}

// ---- Displays and archive lists ----

void sQelSystem::createDisplays(const char* layout, bool loadNow) {
    for (u32 i = 0; i < 2; ++i) {
        uExtGUIInstantDisp* display = createDisplay(layout, loadNow);
        mBootDisplay[i] = display;
        if (!display) continue;
        display->setDrawView(kBootViewMask[i]);
        display->setScreenLayer(kBootScreenLayer);
        display->setPriority(0);
        display->setParts("insanm");
        // Without a unit system the display joins no line and stays owned here, a case
        // killDisplays handles.
        if (sUnit* units = sUnit::getInstance()) units->addUnit(kBootMoveLine, display, kBootGroupMask[i]);
        display->open();
    }
}

// An empty slot counts as open, and below as closed, so a missing display cannot hold up the flow.
bool sQelSystem::displaysOpen() const {
    for (uExtGUIInstantDisp* display : mBootDisplay)
        if (display && !display->isOpen()) return false;
    return true;
}

bool sQelSystem::displaysClosed() const {
    for (uExtGUIInstantDisp* display : mBootDisplay)
        if (display && !display->isClosed()) return false;
    return true;
}

void sQelSystem::closeDisplays() {
    for (uExtGUIInstantDisp* display : mBootDisplay)
        if (display) display->close();
}

void sQelSystem::killDisplays() {
    for (uExtGUIInstantDisp*& display : mBootDisplay) {
        // A display on a move line dies through the unit system; one that
        // never joined a line is ours to delete.
        if (display && display->isOnLine())
            display->kill();
        else
            delete display;
        display = nullptr;
    }
}

// Lists add up in mArchiveLists, so a later archivesLoaded also covers the lists requested before.
void sQelSystem::requestArchive(const char* name) { requestArchiveList(mArchiveLists, createArchiveList(name)); }

bool sQelSystem::archivesLoaded() const { return areArchiveListsLoaded(mArchiveLists); }

// ---- Taking the seats down ----

void sQelSystem::releaseStationObjects() {
    for (u32 seat = 0; seat < 2; ++seat) {
        if (mpCockpit[seat]) mpCockpit[seat]->release();
        if (mpGameControl[seat]) mpGameControl[seat]->stop();
        // The listeners leave the link before they are deleted below.
        if (mpSeatListener[seat]) removeStationListener(seat, mpSeatListener[seat]);
    }
    releaseGestures();
    setErrorListeners(nullptr, nullptr);
    if (sQelSatelliteMechaInterface* m = systemMecha()) {
        m->setAttendantTargets(nullptr, nullptr);
        m->setDataSources(nullptr, nullptr, nullptr);
    }
    if (mpLink) mpLink->setSeatData(nullptr, nullptr, nullptr);
    for (u32 seat = 0; seat < 2; ++seat) {
        // The control goes before the cockpit it points to.
        delete mpGameControl[seat];
        mpGameControl[seat] = nullptr;
        delete mpCockpit[seat];
        mpCockpit[seat] = nullptr;
        delete mpSeatListener[seat];
        mpSeatListener[seat] = nullptr;
        delete mpDataSatellite[seat];
        mpDataSatellite[seat] = nullptr;
    }
    delete mpDataCommon;
    mpDataCommon = nullptr;
    if (mpViewControl) mpViewControl->reset();
    // The link is stopped but kept, so a later start can use it again; the shared memory access
    // built on its node is deleted after the stop.
    if (mpLink) mpLink->stop();
    delete mpSharedMemoryAccess;
    mpSharedMemoryAccess = nullptr;
    mGameRunning = false;
    // With the state Inactive and mActive false, update still beats the watch but takes no step
    // until start is called.
    mState = eState::Inactive;
    mLinkStarted = false;
    mActive = false;
    mSeatsReady = false;
    killDisplays();
    // The lists go last, after the displays and station objects that may use their resources.
    releaseArchiveLists(mArchiveLists);
}

// ---- The calls on the rest of the program ----

bool sQelSystem::isDebuggerAttached() const {
    // The static cast relies on the program's main system being an sQelMain.
    const auto* main = static_cast<const sQelMain*>(sMain::getInstance());
    return main && main->isDebuggerAttached();
}

void sQelSystem::selectDisplayMode(const char* name) {
    // Does nothing when the renderer is of another class, as the cast then gives null.
    if (auto* render = dynamic_cast<sQelRender*>(sRender::getInstance())) render->selectDisplayMode(name);
}

void sQelSystem::setFrameRate(f32 fps) {
    if (sMain* main = sMain::getInstance()) main->mFps = fps;
}

void sQelSystem::switchToFullScreen() {
    // Keeps the present width and height and changes the mode alone.
    if (auto* render = dynamic_cast<sQelRender*>(sRender::getInstance()))
        render->setScreenSize(true, render->mScreenSize.w, render->mScreenSize.h, true);
}

void sQelSystem::setVolume(u32 station, u32 group, f32 first, f32 second, f32 third) {
    cQelSoundSatellite* sound = cQelSoundSatellite::getInstance();
    if (!sound) return;
    // From group 3 on there is one volume for the whole group, so second and third are ignored.
    if (group >= 3) {
        sound->setGroupVolume(station, group, first);
        return;
    }
    sound->setVolume(station, group, 0, first);
    sound->setVolume(station, group, 1, second);
    sound->setVolume(station, group, 2, third);
}

void sQelSystem::loadStationSounds(u32 station) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance()) sound->loadCommonSe(station);
}

// The leading colons pick the free function; without them the method would call itself.
cQelArchive* sQelSystem::createArchiveList(const char* name) { return ::createArchiveList(name); }

// With loadNow the layout is loaded before the call returns, and a missing one is a fatal error.
// Otherwise loading is left to the GUI's own loader. The caller owns the display returned.
uExtGUIInstantDisp* sQelSystem::createDisplay(const char* layout, bool loadNow) {
    rGUI* resource = nullptr;
    if (loadNow) {
        sResource* resources = sResource::getInstance();
        cResource* r = resources ? resources->getResource(&rGUI::DTI, layout, sResource::REQ_LOAD_NOW) : nullptr;
        if (!r) VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", layout);
        resource = static_cast<rGUI*>(r);
    } else {
        resource = uExtGUI::loadGuiResource(layout);
    }
    auto* display = new uExtGUIInstantDisp();
    display->setResource(resource);
    resource->release();  // the display keeps its own reference
    return display;
}

void sQelSystem::openBoards() {
    if (sQelSerial* serial = sQelSerial::getInstance()) serial->openBoards();
}

void sQelSystem::startMechanics() {
    if (sQelSerial* serial = sQelSerial::getInstance()) serial->startMechanics();
}

// False without a mechanics interface, so the boot then waits until a board error ends the wait.
bool sQelSystem::isBoardReady() const {
    const sQelSatelliteMechaInterface* m = systemMecha();
    return m && m->isBoardReady();
}

u16 sQelSystem::getDipSwitches() const {
    const sQelSatelliteMechaInterface* m = systemMecha();
    // Without an interface the switches read as 0, which stands for PC 1 when the switches decide.
    return m ? m->getDipSwitches() : 0;
}

const char* sQelSystem::getMechaVersion() const {
    const sQelSatelliteMechaInterface* m = systemMecha();
    return m ? m->getBoardVersion() : nullptr;
}

bool sQelSystem::isTestReturnHeld(u32 seat) const {
    const sQelSatelliteMechaInterface* m = systemMecha();
    return m && m->isTestReturnHeld(seat);
}

void sQelSystem::initMechanics(u32 a, u32 b) {
    if (sQelSatelliteMechaInterface* m = systemMecha()) {
        m->setDataSources(mpDataCommon, mpDataSatellite[0], mpDataSatellite[1]);
        // The seats' credit comes from the center: medals wait for it.
        m->setCenterServed(mpLink != nullptr);
        m->initSeats(a, b);
    }
}

void sQelSystem::enableMechanics(cQelGameControlSatellite* a, cQelGameControlSatellite* b) {
    if (sQelSatelliteMechaInterface* m = systemMecha()) {
        m->enable();
        m->setAttendantTargets(a, b);
    }
}

bool sQelSystem::hasBoardError(u32 station) const {
    const sQelErrorSystem* errors = sQelErrorSystem::getInstance();
    return errors && errors->hasBoardError(station);
}

std::string sQelSystem::describeBoardError(u32 station) const {
    const sQelErrorSystem* errors = sQelErrorSystem::getInstance();
    // Row 0 means no error, and a missing error system reads the same way.
    const u32 row = errors ? errors->getBoardErrorIndex(station) : 0;
    char text[128];
    if (row == 0) {
        std::snprintf(text, sizeof text, "station %u: none of its own", static_cast<unsigned>(station));
    } else {
        const cQelSatelliteErrorData table;
        // A text too long for the buffer is cut and still ends in a null, so the string made from
        // it is valid.
        std::snprintf(text, sizeof text, "station %u: %u %s", static_cast<unsigned>(station),
                      static_cast<unsigned>(table.getErrorNumber(row)), table.getErrorText(row));
    }
    return text;
}

void sQelSystem::enableErrors() {
    if (sQelErrorSystem* errors = sQelErrorSystem::getInstance()) errors->enable();
}

void sQelSystem::setupErrorSeats(u32 a, u32 b) {
    if (sQelErrorSystem* errors = sQelErrorSystem::getInstance()) errors->setupSeats(a, b);
}

void sQelSystem::enableErrorLink(u32 station) {
    if (sQelErrorSystem* errors = sQelErrorSystem::getInstance()) errors->enableLink(station);
}

void sQelSystem::showErrorScreen(u32 station) {
    if (sQelErrorSystem* errors = sQelErrorSystem::getInstance()) errors->showScreen(station);
}

void sQelSystem::showErrorScreenAll(u32 station) {
    if (sQelErrorSystem* errors = sQelErrorSystem::getInstance()) errors->showScreenAll(station);
}

void sQelSystem::startErrorLog(u32 station) {
    if (sQelErrorSystem* errors = sQelErrorSystem::getInstance()) errors->startLog(station);
}

void sQelSystem::setErrorListeners(cQelGameControlSatellite* a, cQelGameControlSatellite* b) {
    if (sQelErrorSystem* errors = sQelErrorSystem::getInstance()) errors->setListeners(a, b);
}

bool sQelSystem::startLink() { return mpLink && mpLink->start(); }

void sQelSystem::leaveLink() {
    if (mpLink) mpLink->stop();
}

void sQelSystem::setSessionKey(u8 pc, u8 buttons) {
    // Sends the version texts that WaitBoard filled in, so it must come after that state.
    if (mpLink) mpLink->setSessionKey(pc, kBuildNumber, mBoardVersion, mSecondVersion, buttons);
}

// No link counts as failed, while the versions below count as not read; WaitVersions tests failure
// first and so does not wait for a link that does not exist.
bool sQelSystem::hasLinkFailed() const { return !mpLink || mpLink->hasFailed(); }
bool sQelSystem::areVersionsRead() const { return mpLink && mpLink->areVersionsRead(); }

void sQelSystem::updateLink() {
    if (mpLink) mpLink->update();
}

void sQelSystem::updateRecordGroups() {
    if (mpLink) mpLink->updateRecordGroups();
}

// Null without a link; otherwise the node belongs to the link and is not deleted here.
cQelNetworkSharedMemory* sQelSystem::getLinkMemory() const { return mpLink ? mpLink->getNode() : nullptr; }

void sQelSystem::loadPayoutCommon() {
    if (cQelPayoutSatellite* payout = cQelPayoutSatellite::getInstance()) payout->loadCommon();
}

cQelCockpitSatellite* sQelSystem::createCockpit(u32 station) {
    // Ownership passes to mpCockpit, and releaseStationObjects deletes it.
    auto* cockpit = new cQelCockpitSatellite();
    cockpit->setSeat(station);
    return cockpit;
}

cQelGameControlSatellite* sQelSystem::createGameControl(u32 station, cQelCockpitSatellite* cockpit) {
    // The control keeps company with the view control, which is deleted after it in the
    // destructor.
    return new cQelGameControlSatellite(static_cast<s32>(station), mpViewControl, cockpit);
}

void sQelSystem::setupGestures() {
    sQelGesture* gestures = sQelGesture::getInstance();
    if (!gestures) return;
    // Station A's touch setting serves for both seats; without common data the setting is 1.
    gestures->setupSeats(mpDataCommon ? mpDataCommon->getTouchSetting(getStationA()) : 1);
}
void sQelSystem::releaseGestures() {
    if (sQelGesture* gestures = sQelGesture::getInstance()) gestures->releaseSeats();
}
void sQelSystem::setupTestSystem(u32 a, u32 b) {
    if (sQelTestSatellite* test = sQelTestSatellite::getInstance()) test->setupStations(a, b);
}
void sQelSystem::setupClosingSystem(u32 a, u32 b) {
    if (sQelClosingSystem* closing = sQelClosingSystem::getInstance()) {
        closing->setupStations(a, b);
        closing->setCommonData(mpDataCommon);
        closing->enable();
    }
}

void sQelSystem::requestExit() {
    if (sMain* main = sMain::getInstance()) main->requestExit();
}
