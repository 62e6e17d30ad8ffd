/*
 * Runs the center program as one state machine that update moves on, one state handler a frame:
 * boot, link and records, title, game, closing. The common block, the station blocks and words,
 * and the record bytes are handed by address to both the link and the data center, so the two work
 * on the same memory. createLink has to run before the boot reaches the link states, or the boot
 * passes them by. The data center is made in bootLinkData and stays null when the link has failed.
 * reset takes the parts down so that nothing is freed while another part still points to it.
 */
#include "game/center/flow/sQelSystem.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <random>

#include "engine/app/sMain.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/center/control/cQelGameControlCenter.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/mechanics/sQelSerial.h"
#include "game/center/records/sQelBackup.h"
#include "game/center/roulette/rQelDiceMap.h"
#include "game/center/roulette/sQelPayoutCenter.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/center/state/cQelDataCenterListener.h"
#include "game/center/system/cQelNetwork2Center.h"
#include "game/center/system/sQelErrorSystem.h"
#include "game/center/testmode/sQelTestCenter.h"
#include "game/common/QelBuild.h"
#include "game/common/cQelArchive.h"
#include "game/common/cQelNetworkSharedMemory.h"
#include "game/common/cQelSharedMemoryGroups.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "platform/time/Clock.h"
#include "platform/time/LocalClock.h"

VX_DTI_DEFINE(sQelSystem, cSystem, 0);

sQelSystem* sQelSystem::sInstance = nullptr;

namespace {

// Byte offset of the 16-bit flags in mCommon. The history before them fills bytes 16 to 25, so it
// ends right where the flags begin.
constexpr u32 kCommonFlags = 26;
constexpr u32 kCommonHistory = 16;
constexpr u32 kClockErrorRow = 64;
constexpr const char* kResetDiceMap = "ct\\pgdata\\dice_map1";
constexpr const char* kDailyDiceMap = "ct\\pgdata\\daily_dice_map1";

// Writes at most 9 characters and the closing zero, so out must have room for 10 bytes. A null
// text gives an empty string.
void copyVersion(char* out, const char* text) { snprintf(out, 10, "%s", text ? text : ""); }

// The fallback test for a port error, used where there is no error system to ask.
bool isPortError(u32 row) { return row == 62 || row == 63; }

// The engine is seeded once, at the first draw, and every later draw goes on in the same sequence.
// It stands behind mRandomSource, so another source can take its place.
u32 defaultRandom() {
    static std::mt19937 engine{std::random_device{}()};
    return static_cast<u32>(engine());
}

struct tm localOf(s64 t) {
    time_t tt = static_cast<time_t>(t);
    struct tm local {};
    localtime_r(&tt, &local);
    return local;
}

// tm_year counts from 1900: a value of 124 is the year 2024.
s32 localYear(s64 t) { return localOf(t).tm_year + 1900; }

// A clock that cannot be set is only logged. The callers get no result and carry on with the time
// as it is.
void setClock(const platform::CalendarTime& c, const char* why) {
    if (!platform::setLocalClock(c)) {
        printf("sQelSystem: the clock could not be set (%s); it runs on as it is\n", why);
        fflush(stdout);
    }
}

// The tables of the built content, through the resource system.
bool resourceDiceMap(const char* name, QelDiceMap::Table& out) {
    sResource* resources = sResource::getInstance();
    auto* map = resources
        ? static_cast<rQelDiceMap*>(resources->getResource(&rQelDiceMap::DTI, name, sResource::REQ_LOAD_NOW))
        : nullptr;
    // On failure out is left untouched, so the caller must not use the table when this returns
    // false.
    if (!map) return false;
    // The table is copied out before the release, since the resource may go once its reference is
    // given back.
    out = map->getTable();
    map->release();
    return true;
}

}  // namespace

sQelSystem::sQelSystem() {
    // The whole record is zeroed before reset fills it. It is also read and sent as raw bytes, so
    // bytes that reset does not write must still have a fixed value.
    memset(static_cast<void*>(&mCenterData), 0, sizeof(mCenterData));
    mCenterData.reset(platform::wallClockSeconds());
    resetBlocks();
    mRandomSource = &defaultRandom;
    mDiceMapSource = &resourceDiceMap;
    sInstance = this;
}

sQelSystem::~sQelSystem() {
    // reset runs first because it still needs the view control and the link: it shuts the one
    // down, stops the other and takes the listeners off it. Only then may both be deleted.
    reset();
    delete mpViewControl;
    mpViewControl = nullptr;
    delete mpLink;
    mpLink = nullptr;
    // The pointer is cleared only when it still names this object. A system made later has put
    // itself there and must stay reachable.
    if (sInstance == this) sInstance = nullptr;
}

void sQelSystem::resetBlocks() {
    // Only bit 15 of the flags outlives the clearing: 0x8003 comes back as 0x8000. It has to be
    // read before the memset wipes the block.
    const u16 keep = static_cast<u16>(getCommonFlags() & 0x8000u);
    memset(mCommon, 0, sizeof mCommon);
    mCommon[0] = 0xFF;
    memset(mCommon + kCommonHistory, 0xFF, 10);
    setCommonFlags(keep);
    memset(mStationBlocks, 0, sizeof mStationBlocks);
    for (u32 s = 0; s < kStations; ++s) {
        u8* w = mStationWords[s];
        // Byte 0, the station's number, is left alone here, and in byte 1 only the two lowest bits
        // are cleared: 0x07 becomes 0x04.
        w[1] = static_cast<u8>(w[1] & ~3u);
        w[2] = w[3] = 0;
        w[4] = 0x00;
        w[5] = 0x5A;
        w[6] = w[7] = 0;
    }
}

u16 sQelSystem::getCommonFlags() const {
    // The flags lie low byte first whatever the machine's own order: bytes 0x34, 0x12 read as
    // 0x1234. setCommonFlags writes them the same way, so the two must be changed together.
    return static_cast<u16>(mCommon[kCommonFlags] | mCommon[kCommonFlags + 1] << 8);
}

void sQelSystem::setCommonFlags(u16 flags) {
    mCommon[kCommonFlags] = static_cast<u8>(flags);
    mCommon[kCommonFlags + 1] = static_cast<u8>(flags >> 8);
}

void sQelSystem::activate() {
    mActive = 1;
    // Only a machine that is off starts to boot. A second call while it runs does not send it back
    // to the start.
    if (mState == State::Off) mState = State::StartUp;
}

void sQelSystem::cleanUp() {
    // Saving is switched off before the states stop. Unlike reset, this frees nothing: the link,
    // the data center and the game control stay as they are.
    if (sQelBackup* backup = sQelBackup::getInstance()) backup->disableSave();
    mState = State::Off;
    mActive = 0;
}

void sQelSystem::createLink() {
    // A second call changes nothing. The link is given the addresses of this object's own arrays,
    // so they have to outlive it; the destructor deletes the link while they still stand.
    if (mpLink) return;
    mpViewControl = new cQelViewControl();
    mpLink = new cQelNetwork2Center(mCommon, &mStationBlocks[0][0], &mStationWords[0][0]);
}

void sQelSystem::saveCenterData() {
    if (sQelBackup* backup = sQelBackup::getInstance())
        if (backup->isSaveEnabled()) backup->storeRecord(&mCenterData);
}

void sQelSystem::requestExit() {
    // The request is dropped, not kept for later, while the flag is off. When it is taken,
    // runFrame acts on it, so during the boot it waits for the running state.
    if (getCommonFlags() & kFlagExitAllowed) mExitRequested = 1;
}

void sQelSystem::addStationListener(u32 station, nQelNetwork::cQelListener* listener) {
    // Without a link the listener is not registered, and the caller is not told.
    if (mpLink) mpLink->addStationListener(station, listener);
}

void sQelSystem::removeStationListener(u32 station, nQelNetwork::cQelListener* listener) {
    if (mpLink) mpLink->removeStationListener(station, listener);
}

void sQelSystem::reset() {
    // The game control goes first, because it was built with the view control and the data center
    // and must end while both are there.
    if (mpGameControl) {
        mpGameControl->end();
        delete mpGameControl;
        mpGameControl = nullptr;
    }
    for (u32 s = 0; s < kStations; ++s) {
        // Each listener is taken off the link before it is deleted, or the link would call a freed
        // object at the next station block. The listeners also point to the data center, so they
        // go before it.
        if (mpLink && mpListener[s]) mpLink->removeStationListener(s, mpListener[s]);
        delete mpListener[s];
        mpListener[s] = nullptr;
    }
    // The link has to let go of the data center before that is deleted.
    if (mpLink) mpLink->setDataCenter(nullptr);
    delete mpDataCenter;
    mpDataCenter = nullptr;
    if (sQelBackup* backup = sQelBackup::getInstance()) backup->disableSave();
    if (mpViewControl) mpViewControl->shutdown();
    if (mpLink && mLinkRunning) mpLink->stop();
    // The link object itself stays, only stopped, and so does the view control. After reset a new
    // activate can therefore boot again without another createLink.
    mLinkRunning = 0;
    memset(mPcLinked, 0, sizeof mPcLinked);
    memset(mPcLost, 0, sizeof mPcLost);
    delete mpRecordAccess;
    mpRecordAccess = nullptr;
    mGameControlReady = 0;
    mState = State::Off;
    mActive = 0;
    killBootScreen();
    releaseArchiveLists(mArchiveLists);
}

// ---- Boot screens ----

uExtGUIInstantDisp* sQelSystem::getLogo() const {
    // Null when there is no logo unit or when the unit is of another type, so callers have to test
    // the result.
    cUnit* u = mpLogo.get();
    return u ? u->as<uExtGUIInstantDisp>() : nullptr;
}

bool sQelSystem::openBootScreen(const char* path) {
    // Only one boot screen is kept at a time. The former one goes even when the new one is then
    // not found.
    killBootScreen();
    sResource* resources = sResource::getInstance();
    sUnit* units = sUnit::getInstance();
    cResource* r = resources ? resources->getResource(&rGUI::DTI, path, sResource::REQ_LOOKUP) : nullptr;
    // The cast to rGUI below is unchecked, so a resource of another kind is given back here and
    // treated as not found.
    if (r && !r->isKindOf(&rGUI::DTI)) {
        r->release();
        r = nullptr;
    }
    if (!r || !units) {
        if (r) r->release();
        printf("sQelSystem: boot screen not found [%s]; the boot goes on without it\n", path);
        fflush(stdout);
        return false;
    }
    auto* screen = new uExtGUIInstantDisp();
    screen->setResource(static_cast<rGUI*>(r));
    r->release();
    screen->setLayerMask(kBootViews);
    screen->setPosition(512.0f, 384.0f);
    screen->setParts("insanm");
    // A screen the unit list refuses still belongs to this method and is deleted. One it has taken
    // is ended through kill, as killBootScreen does.
    if (!units->addUnit(kBootLine, screen, 0)) {
        delete screen;
        return false;
    }
    screen->open();
    mpLogo = screen;
    printf("sQelSystem: screen %s\n", path);
    fflush(stdout);
    return true;
}

bool sQelSystem::isBootScreenOpen() const {
    const uExtGUIInstantDisp* s = getLogo();
    // A missing screen counts as open here and as closed in isBootScreenClosed. The states that
    // wait for either then go on, and a boot without its layouts does not hang.
    return !s || s->isOpen();
}

bool sQelSystem::isBootScreenClosed() const {
    const uExtGUIInstantDisp* s = getLogo();
    return !s || s->isClosed();
}

void sQelSystem::closeBootScreen() {
    if (uExtGUIInstantDisp* s = getLogo()) s->close();
}

void sQelSystem::killBootScreen() {
    if (cUnit* u = mpLogo.get()) u->kill();
    mpLogo = nullptr;
    // The rotor is an object inside the screen, so its pointer must not outlive the screen. update
    // would otherwise turn a freed object.
    mpTitleRotor = nullptr;
}

// ---- Archive lists ----

// The boot list, then under the title the center's common list (wipes, game
// control, notices, timers, payout and common sounds, which every scene
// shows) and the lists of its six game scenes. Without the common list the
// roulette's and the stage's notices would never be found.
namespace {
constexpr const char* kBootArchive = "cQelArchiveSystemCenter";
constexpr const char* kTitleArchives[] = {
    "cQelArchiveCenter",        "cQelArchiveNormalCenter",    "cQelArchiveBossCenter", "cQelArchiveJpCenter",
    "cQelArchivePremiumCenter", "cQelArchiveEmergencyCenter", "cQelArchiveLuckyCenter"};
}  // namespace

// The leading colons call the free function. Without them the method would call itself without
// end.
cQelArchive* sQelSystem::createArchiveList(const char* name) { return ::createArchiveList(name); }

// The lists gather in mArchiveLists and stay there until reset, so archivesLoaded asks about every
// list requested so far, the boot list included.
void sQelSystem::requestArchive(const char* name) { requestArchiveList(mArchiveLists, createArchiveList(name)); }

void sQelSystem::applyVolumes() {
    cQelSoundCenter* sound = cQelSoundCenter::getInstance();
    if (!sound) return;
    // The volumes lie in groups of three: index 7 goes out as group 2, entry 1.
    for (u32 i = 0; i < kVolumes; ++i) sound->setVolume(i / 3, i % 3, mVolume[i]);
}

bool sQelSystem::archivesLoaded() const { return areArchiveListsLoaded(mArchiveLists); }

// ---- Dice maps ----

void sQelSystem::drawStation(u32 s, const QelDiceMap::Table& table, u8 fallback) {
    centerBytes()[kDiceMaps + s] = QelDiceMap::draw(table, mRandomSource(), fallback);
}

void sQelSystem::drawDailyDiceMaps(const QelDiceMap::Table& table) {
    u8* d = centerBytes();
    for (u32 s = 0; s < kStations; ++s) {
        // A station marked kKeepMap is passed over whole: neither its map nor its board words
        // change with the day.
        if (d[kDiceMaps + s] == QelDiceMap::kKeepMap) continue;
        d[kDiceMaps + s] = 0;
        // The station's board words go with its map.
        memset(&mCenterData.mAttendantB[4 * s], 0, 16);
        // The words lie in two parts, the second starting 4 * kStations entries on. A station's 16
        // bytes are cleared in both.
        memset(&mCenterData.mAttendantB[4 * kStations + 4 * s], 0, 16);
        drawStation(s, table, QelDiceMap::kDailyFallback);
    }
}

void sQelSystem::drawResetDiceMaps(const QelDiceMap::Table& table) {
    // Unlike the daily draw this one has no exception: a station marked kKeepMap gets a new map
    // too.
    for (u32 s = 0; s < kStations; ++s) drawStation(s, table, QelDiceMap::kResetFallback);
}

// A table that cannot be had ends the program; without a source at all the
// draws are left out and every station keeps its map.
bool sQelSystem::loadDiceMap(const char* name, QelDiceMap::Table& out) {
    if (!mDiceMapSource) return false;
    if (mDiceMapSource(name, out)) return true;
    VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", name);
    return false;
}

void sQelSystem::setTodayBetTime(u32 weekday) {
    u8* d = centerBytes();
    // With the weekday switch on, the day's own entry counts, 0 being Sunday as in tm_wday. A
    // weekday above 6 would read past the seven entries and falls back to the default time.
    d[kTodayBetTime] = d[kWeekdaySwitch] && weekday <= 6 ? d[kWeekdayBetTimes + weekday] : d[kDefaultBetTime];
}

// ---- The states ----

void sQelSystem::update() {
    if (!mActive) return;
    if (mpViewControl) mpViewControl->update();
    if (mLinkRunning && mpLink) {
        // The link is updated before the state's step, so the step sees what came in this frame.
        mpLink->update();
        reportLinkedPcs();
    }
    step();
    if (mpDataCenter) sQelCenterSerialInterface::runTestCommand(mpDataCenter);
    // The range tests here and below go by the order of the State values. A state put in between
    // them in the enum is taken in without a change here.
    const bool serves = (mState >= State::TitleOpened && mState <= State::TitleClosing) ||
        mState == State::EnableDialogs || mState == State::StartGame || mState == State::WaitFirstGame ||
        mState == State::Running || mState == State::Exiting || mState == State::ClockChanging;
    if (serves) serveMeterCount();
    if (mState >= State::TitleOpened && mState <= State::WaitTitle) {
        // A tenth of a degree a frame, so a full turn takes 3600 frames. The angle goes on
        // counting when the layout has no rotor.
        mTitleAngle += 0.1f;
        if (mpTitleRotor && getLogo()) static_cast<cGUIObjNull*>(mpTitleRotor)->setRotationDeg(mTitleAngle);
    }
    if (mpDataCenter && mState >= State::LoadRecords) mpDataCenter->logRunning();
}

// Each satellite PC once its first station block has come in. The block
// that closes an exchange cycle has its mark cleared by the next cycle in
// the same frame: the link keeps for each PC whether a block came at all.
void sQelSystem::reportLinkedPcs() {
    for (u32 pc = 1; pc <= 3; ++pc) {
        // A PC lost from the session, and its return: the center answers for
        // its stations meanwhile, and they are its own again from the first
        // game after its return.
        const bool lost = mpLink->isPcLost(pc);
        // Only a change is logged, not every frame of the loss. For PC 2 the line names error 57
        // and stations 2 and 3.
        if (lost != (mPcLost[pc] != 0)) {
            mPcLost[pc] = lost ? 1 : 0;
            if (lost)
                printf("sQelSystem: PC %u lost (error %u): the center answers for stations %u and %u\n",
                       static_cast<unsigned>(pc), static_cast<unsigned>(55 + pc), static_cast<unsigned>(2 * pc - 2),
                       static_cast<unsigned>(2 * pc - 1));
            else
                printf("sQelSystem: PC %u back in the session\n", static_cast<unsigned>(pc));
            fflush(stdout);
        }
        // The mark stays set until reset, so a PC is reported as linked once, also when it is lost
        // and comes back.
        if (mPcLinked[pc] || !mpLink->hasBlockFrom(pc)) continue;
        mPcLinked[pc] = 1;
        printf("sQelSystem: PC %u linked\n", static_cast<unsigned>(pc));
        fflush(stdout);
    }
}

void sQelSystem::serveMeterCount() {
    using Io = sQelCenterSerialInterface;
    if (mCenterData.mPayoutByte == 0) return;
    Io::cMeter* meter = Io::getMeter();
    // The count drops only when the meter has taken the pulse. With no meter, or one that refuses,
    // the pulse stays owed and is tried again next frame.
    if (meter && meter->addPulse()) --mCenterData.mPayoutByte;
}

void sQelSystem::step() {
    sQelErrorSystem* errors = sQelErrorSystem::getInstance();
    // One state is handled per call, and a state set by a handler runs in the next frame at the
    // earliest. A state that is not listed does nothing, so a new one must be added here as well
    // as in its handler.
    switch (mState) {
        case State::StartUp:
        case State::SetVolumes:
        case State::LoadBootArchive:
        case State::WaitBootArchive:
        case State::StartView:
        case State::StartLinks:
        case State::WaitBoards: stepBoot(errors); break;
        case State::StartLink:
        case State::LinkData:
        case State::LoadRecords:
        case State::WaitRecords:
        case State::WaitVersions: stepLink(); break;
        case State::LogoClosing:
        case State::LogoClosed:
        case State::TitleOpening:
        case State::TitleOpened:
        case State::LoadScenes:
        case State::WaitMechanics:
        case State::WaitAligned:
        case State::WaitTitle:
        case State::TitleClosing:
        case State::EnableDialogs:
        case State::SystemError: stepTitle(errors); break;
        case State::StartGame:
        case State::WaitFirstGame:
        case State::Running:
        case State::Exiting:
        case State::ClockChanging:
        case State::ExitFinal:
        case State::ClockFinal: stepGame(errors); break;
        default: break;
    }
}

// The boot: the record, the volumes, the boot archive, the error system and the boards.
void sQelSystem::stepBoot(sQelErrorSystem* errors) {
    using Io = sQelCenterSerialInterface;
    switch (mState) {
        case State::StartUp: {
            // Remembers for bootLinkData whether the record starts from defaults. It logs event 2
            // then, as there is no data center yet to log it.
            mDataDefaulted = 0;
            if (sQelBackup* backup = sQelBackup::getInstance()) {
                backup->initialize();
                if (backup->isLoaded()) {
                    backup->restoreRecord(&mCenterData);
                } else {
                    mCenterData.reset(platform::wallClockSeconds());
                    mDataDefaulted = 1;
                }
            }
            mState = State::SetVolumes;
            break;
        }
        case State::SetVolumes:
            // Passing values until the record's own volumes are applied in WaitVersions: 0.5 for
            // the first six and 0.6 for the rest. When the link fails they stay in force.
            for (u32 i = 0; i < kVolumes; ++i) mVolume[i] = i < 6 ? 0.5f : 0.6f;
            applyVolumes();
            mState = State::LoadBootArchive;
            break;
        case State::LoadBootArchive:
            requestArchive(kBootArchive);
            mState = State::WaitBootArchive;
            break;
        case State::WaitBootArchive:
            if (archivesLoaded()) mState = State::StartView;
            break;
        case State::StartView:
            if (mpViewControl) mpViewControl->start();
            openBootScreen(kLogoLayout);
            mState = State::StartLinks;
            break;
        case State::StartLinks:
            // The serial links start only once the logo is fully open. The break leaves the state
            // as it is, so the test comes again next frame.
            if (!isBootScreenOpen()) break;
            if (errors) errors->mActive = 1;
            if (sQelSerial* serial = sQelSerial::getInstance()) serial->startLinks();
            // A clock that reads 1970, for example, raises its error row and is set to the default
            // calendar time. The boot goes on either way.
            if (localYear(platform::wallClockSeconds()) < 2000) {
                if (errors) errors->raiseError(kClockErrorRow);
                setClock(platform::CalendarTime{}, "2000-01-01");
            }
            mState = State::WaitBoards;
            break;
        case State::WaitBoards:
            // The port error is asked first, so boards that cannot be reached do not hold up the
            // boot: their versions then read "error". With neither an error nor an identification
            // the state waits without a time limit.
            if (errors ? errors->isCenterPortError() : isPortError(Io::getErrorRow())) {
                copyVersion(mBoardVersion[0], "error");
                copyVersion(mBoardVersion[1], "error");
            } else if (Io::areBoardsIdentified()) {
                copyVersion(mBoardVersion[0], Io::getBoard1Version());
                copyVersion(mBoardVersion[1], Io::getBoard2Version());
            } else {
                break;
            }
            printf("sQelSystem: boards %s %s\n", mBoardVersion[0], mBoardVersion[1]);
            fflush(stdout);
            mState = State::StartLink;
            break;
        default: break;
    }
}

// The link to the stations: their data, the records and the versions.
void sQelSystem::stepLink() {
    switch (mState) {
        case State::StartLink:
            if (mpLink) {
                mpLink->start();
                mpLink->primeRecords(centerBytes());
                // The session key carries both board versions, which is why the link starts only
                // after WaitBoards has filled them in.
                mpLink->setSessionKey(0, kBuildNumber, mBoardVersion[0], mBoardVersion[1], 0);
                mLinkRunning = 1;
            }
            // Byte 0 of a station's words is its own number. resetBlocks does not touch it, so it
            // is written once per boot.
            for (u32 s = 0; s < kStations; ++s) mStationWords[s][0] = static_cast<u8>(s);
            if (!mpRecordAccess && mpLink) {
                mpRecordAccess = new RecordAccess();
                if (cQelNetworkSharedMemory* node = mpLink->getNode()) {
                    mpRecordAccess->mpClock = node->getTestModeClockRight();
                    mpRecordAccess->mpProjector = node->getTestModeProjectorRight();
                    mpRecordAccess->mpSpeaker = node->getTestModeSpeakerRight();
                }
            }
            mState = State::LinkData;
            break;
        case State::LinkData: bootLinkData(); break;
        case State::LoadRecords:
            if (mpLink) mpLink->loadRecords(centerBytes());
            mState = State::WaitRecords;
            break;
        case State::WaitRecords:
            // Waits until the records asked for in the state before have come through the shared
            // memory. Without a link there is nothing to wait for.
            if (!mpLink || mpLink->isSharedMemoryIdle()) mState = State::WaitVersions;
            break;
        case State::WaitVersions: {
            if (mpLink && !mpLink->areVersionsRead()) break;
            for (u32 s = 0; s < kStations; ++s) {
                // The data center must exist by now, because each listener keeps the pointer it is
                // given here. bootLinkData, the only way into these states, has made it.
                mpListener[s] = new cQelDataCenterListener(s, mpDataCenter);
                if (mpLink) mpLink->addStationListener(s, mpListener[s]);
            }
            const u8* d = centerBytes();
            // The record holds the volumes in tenths: a byte of 5 becomes 0.5. They replace the
            // values set at the start of the boot.
            for (u32 i = 0; i < kVolumes; ++i) mVolume[i] = static_cast<f32>(d[kVolumeOffset + i]) * 0.1f;
            applyVolumes();
            printf("sQelSystem: link data ready\n");
            fflush(stdout);
            mState = State::LogoClosing;
            break;
        }
        default: break;
    }
}

// The logo and the title while the scenes load and the mechanics get ready.
void sQelSystem::stepTitle(sQelErrorSystem* errors) {
    using Io = sQelCenterSerialInterface;
    switch (mState) {
        case State::LogoClosing:
            closeBootScreen();
            mState = State::LogoClosed;
            break;
        case State::LogoClosed:
            if (!isBootScreenClosed()) break;
            // The logo is removed only after it has finished closing, and before the title takes
            // its place in mpLogo.
            killBootScreen();
            mState = State::TitleOpening;
            break;
        case State::TitleOpening:
            if (openBootScreen(kTitleLayout)) {
                cGUIObject* rot = getLogo()->findObjectByName("Null_rot");
                // Only a cGUIObjNull is kept, since update casts the pointer without a check. With
                // any other object the title just does not turn.
                mpTitleRotor = rot && rot->as<cGUIObjNull>() ? rot : nullptr;
            }
            mState = State::TitleOpened;
            break;
        case State::TitleOpened:
            if (!isBootScreenOpen()) break;
            // The title's shortest stay, in frames. The three waiting states that follow all count
            // it down, so mechanics that take 50 frames leave about 70 to wait.
            mCountdown = 120;
            mState = State::LoadScenes;
            break;
        case State::LoadScenes:
            for (const char* name : kTitleArchives) requestArchive(name);
            // The turntable's watch brings the mechanics to their ready state.
            Io::enableWatch();
            mState = State::WaitMechanics;
            break;
        case State::WaitMechanics:
            if (mCountdown > 0) --mCountdown;
            // An error ends the wait for the mechanics, or the title would stay up for good.
            // EnableDialogs then decides between the error screen and the game.
            if ((errors && (errors->hasSystemError() || errors->hasMechaError())) || Io::getErrorRow() != 0) {
                mState = State::WaitTitle;
            } else if (Io::isReadyForLucky()) {
                // The launch is armed before the next state waits for the alignment.
                if (Io::cKurun* kurun = Io::getKurun()) kurun->armLaunch();
                mState = State::WaitAligned;
            }
            break;
        case State::WaitAligned:
            if (mCountdown > 0) --mCountdown;
            // An error also counts as done here. Without a kurun only an error leads on from this
            // state.
            if (Io::getErrorRow() != 0 || (Io::getKurun() && Io::getKurun()->isAligned())) {
                printf("sQelSystem: mechanics %s\n", Io::getErrorRow() ? "in error" : "aligned");
                fflush(stdout);
                mState = State::WaitTitle;
            }
            break;
        case State::WaitTitle:
            if (mCountdown > 0) --mCountdown;
            // Both must hold: the shortest stay is over and every requested list is in. A slow
            // load therefore keeps the title up for longer.
            if (mCountdown == 0 && archivesLoaded()) {
                setCommonFlags(static_cast<u16>(getCommonFlags() | kFlagBooted));
                closeBootScreen();
                // The common banks come in with the lists just loaded; chosen
                // here, the title's closing sound has a bank to play from
                // (the game control chooses the same set again later).
                if (cQelSoundCenter* sound = cQelSoundCenter::getInstance()) {
                    sound->setBankSet(0);
                    sound->playSe(0);
                }
                mState = State::TitleClosing;
            }
            break;
        case State::TitleClosing:
            if (!isBootScreenClosed()) break;
            killBootScreen();
            mState = State::EnableDialogs;
            break;
        case State::EnableDialogs:
            if (errors) errors->enableDialog();
            // The dialogs are enabled first, so an error that still holds can be shown while the
            // game is kept back.
            mState = errors && errors->hasSystemError() ? State::SystemError : State::StartGame;
            break;
        case State::SystemError:
            // The error screen stays while a board or network error holds;
            // once it has gone (a board port that opened late, a board that
            // answers at last) the mechanics get ready and the game starts.
            if (errors && errors->hasSystemError()) break;
            printf("sQelSystem: the boot's error has gone; the game starts\n");
            fflush(stdout);
            Io::enableWatch();
            // The title has had its time, so no frames are left to count. The way back runs
            // through the closing states again, which pass at once without a screen, and
            // EnableDialogs checks for errors once more.
            mCountdown = 0;
            mState = State::WaitMechanics;
            break;
        default: break;
    }
}

// The game control, the running frames and the closing.
void sQelSystem::stepGame(sQelErrorSystem* errors) {
    switch (mState) {
        case State::StartGame:
            // The payout data is loaded before the game control is built and started.
            if (sQelPayoutCenter* payout = sQelPayoutCenter::getInstance()) payout->load();
            delete mpGameControl;
            mpGameControl = new cQelGameControlCenter(mpViewControl, mpDataCenter);
            mpGameControl->init();
            mpGameControl->allowStart();
            mState = State::WaitFirstGame;
            break;
        case State::WaitFirstGame:
            mpGameControl->update();
            // The control is updated each frame until its first game is ready. Only then do the
            // error system's running mode and log begin.
            if (!mpGameControl->isFirstGameReady()) break;
            mGameControlReady = 1;
            if (errors) {
                errors->startRunning();
                errors->enableLog();
            }
            if (sQelTestCenter* test = sQelTestCenter::getInstance()) test->setSetup(true);
            // The frame timer starts here, so the time spent on loading does not count as an
            // overrun in the first running frame.
            mFrameTimerStart = platform::performanceCounter();
            // A fresh watch at the build's own frame rate, so its first minute starts with the
            // first running frame. Without a build the watch stays as it was.
            if (const QelBuild* build = QelBuild::get()) mRateWatch = cQelFrameRateWatch(static_cast<u32>(build->mFps));
            printf("sQelSystem: running\n");
            fflush(stdout);
            mState = State::Running;
            break;
        case State::Running: runFrame(); break;
        case State::Exiting:
        case State::ClockChanging:
            if (mpGameControl) mpGameControl->update();
            // The game and the link run on while the closing counts down, so records that change
            // in these frames still go out.
            if (mpLink) mpLink->syncRecords(centerBytes());
            closing(mState == State::Exiting ? State::ExitFinal : State::ClockFinal);
            break;
        case State::ExitFinal:
        case State::ClockFinal:
            // In the last frames the game control is no longer updated, and only the records are
            // synchronized.
            if (mpLink) mpLink->syncRecords(centerBytes());
            if (--mCountdown <= 0) {
                if (sMain* main = sMain::getInstance()) main->requestExit();
                // The state reached here has no handler in step, so the exit is requested only
                // once.
                mState = mState == State::ExitFinal ? State::Exited : State::ClockChanged;
            }
            break;
        default: break;
    }
}

void sQelSystem::bootLinkData() {
    // With no link, or a failed one, the boot goes straight on to the logo's closing. No data
    // center is made and saving is not enabled, which is why the running code tests mpDataCenter
    // before it uses it.
    if (!mpLink || mpLink->hasFailed()) {
        mState = State::LogoClosing;
        return;
    }
    // The data center is not built until the link has been numbered; until then the state repeats.
    if (!mpLink->isNumbered()) return;
    mpDataCenter = new cQelDataCenter(centerBytes(), mCommon, &mStationBlocks[0][0], &mStationWords[0][0]);
    mpLink->setDataCenter(mpDataCenter);
    sQelErrorSystem* errors = sQelErrorSystem::getInstance();
    if (errors) errors->mLinked = 1;
    // With the board port in error the record is neither reset nor moved on to a new day, and
    // today's bet time keeps its stored value.
    if (!(errors ? errors->isCenterPortError() : isPortError(sQelCenterSerialInterface::getErrorRow()))) {
        QelDiceMap::Table table;
        // This option throws the restored record away: it starts from defaults, and every station
        // gets a map from the reset table.
        if (mpLink->mPc3Option) {
            mCenterData.reset(platform::wallClockSeconds());
            mDataDefaulted = 1;
            if (loadDiceMap(kResetDiceMap, table)) drawResetDiceMaps(table);
        }
        const s64 now = platform::wallClockSeconds();
        const u8* d = centerBytes();
        s64 last = 0;
        // The stamp is copied out of the record's bytes, so its place there need not be aligned
        // for a 64-bit read.
        memcpy(&last, d + offsetof(cQelCenterRecord, mStamps[cQelCenterRecord::kDayStamp]), sizeof last);
        // Any other day counts, an earlier one too. A clock that was set back also starts a new
        // day and draws the daily maps.
        if (cQelDataCenter::dayOf(last) != cQelDataCenter::dayOf(now)) {
            mpDataCenter->newDay(now);
            mDayChanged = 1;
            if (loadDiceMap(kDailyDiceMap, table)) drawDailyDiceMaps(table);
        }
        setTodayBetTime(static_cast<u32>(localOf(now).tm_wday));
    }
    mpDataCenter->logEvent(1);
    if (mDataDefaulted) mpDataCenter->logEvent(2);
    // Saving opens only now, with the reset, the new day and the draws all in the record.
    // saveCenterData stores nothing before this point, so a half-prepared record is not written.
    if (sQelBackup* backup = sQelBackup::getInstance()) backup->enableSave();
    mState = State::LoadRecords;
}

void sQelSystem::runFrame() {
    if (mpGameControl) mpGameControl->update();
    if (mpLink) mpLink->syncRecords(centerBytes());
    // The time is taken after the update and the synchronizing, so each measure spans one whole
    // turn from this point to the same point a frame later.
    const u64 now = platform::performanceCounter();
    const u64 freq = platform::performanceFrequency();
    const u64 ticks = now - mFrameTimerStart;
    // Tenths of a millisecond: 200000 ticks at 10000000 a second give 200, which is 20 ms. The
    // test of freq comes first because a zero would divide by zero.
    if (freq && ticks * 10000 / freq > kOverrunTenthMs) {
        ++mCenterData.mInspectionValue;
        // The new count is copied into the common block at once, where the link finds it.
        memcpy(mCommon + kCommonOverrun, &mCenterData.mInspectionValue, 4);
    }
    mFrameTimerStart = now;
    mRateWatch.frame(now, freq);
    // An exit request goes before a clock change when both are there in the same frame.
    if (mExitRequested) {
        printf("sQelSystem: closing: the program's end was asked\n");
        fflush(stdout);
        mCountdown = static_cast<s32>(kClosingFrames);
        if (mpDataCenter) mpDataCenter->logEvent(4);
        mState = State::Exiting;
    } else if (mRequestedClock != 0 || (mpRecordAccess && mpRecordAccess->requestedClock() != 0)) {
        // A request already set here wins over the one from the record access. The value is kept
        // in mRequestedClock because the conversion below reads it from there.
        if (mRequestedClock == 0) mRequestedClock = mpRecordAccess->requestedClock();
        setCommonFlags(static_cast<u16>(getCommonFlags() | kFlagClockChange));
        mCountdown = static_cast<s32>(kClosingFrames);
        if (mpDataCenter) mpDataCenter->logEvent(3);
        const struct tm local = localOf(mRequestedClock);
        platform::CalendarTime c;
        // The tm fields count from 1900 and from month 0: 124 and 0 become January 2024.
        c.year = local.tm_year + 1900;
        c.month = local.tm_mon + 1;
        c.day = local.tm_mday;
        c.hour = local.tm_hour;
        c.minute = local.tm_min;
        c.second = local.tm_sec;
        // The clock is set at the start of the closing, not at its end. If that fails the program
        // still closes, with the old time.
        setClock(c, "clock change");
        printf("sQelSystem: closing for the clock change\n");
        fflush(stdout);
        mState = State::ClockChanging;
    }
}

void sQelSystem::closing(State next) {
    // Shared by both ways of closing. Counting before the test means a start value of 3 moves on
    // at the third call.
    if (--mCountdown <= 0) {
        // The closing flag goes up with the last stretch, so the frames of kFinalFrames are left
        // for the link before the exit is requested.
        setCommonFlags(static_cast<u16>(getCommonFlags() | kFlagClosing));
        mCountdown = static_cast<s32>(kFinalFrames);
        mState = next;
    }
}
