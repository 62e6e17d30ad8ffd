/*
 * Directs the center from one game to the next, one step per frame. A state and a step select the
 * work: start, change of game behind a wipe, title, a running game, or forced stop and restart.
 * When a game ends, decideNextGame picks the next type and its entrants, announceNextGame tells
 * the stations, and startNextGame follows once they have all answered. The change then swaps the
 * sub-control and the archives while the wipe covers the screen, keeping the roulette from game to
 * game. Suspend and resume are requests that update() takes up, not immediate actions.
 */
#include "game/center/control/cQelGameControlCenter.h"

#include <cstdio>

#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/center/control/cQelCommonGameControlCenter.h"
#include "game/center/modes/cQelEmergencyCenter.h"
#include "game/center/modes/cQelJpChallengeControlCenter.h"
#include "game/center/modes/cQelLuckyChallengeControlCenter.h"
#include "game/center/modes/cQelPremiumGameControlCenter.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/stage/cQelCenterGameServices.h"
#include "game/center/stage/cQelSatelliteGameManager.h"
#include "game/center/state/cQelCenterFlowServices.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/cQelArchive.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelWipeCenter.h"

VX_DTI_DEFINE(cQelGameControlCenter, cQelGameControlBase, 0);

namespace {
constexpr u32 kMoveLineWipe = 6, kGameControlMoveLineDisplay = 13;
constexpr u64 kGameControlCenterGroup = 0x10000;

// Row is the game type being left, column the one being entered. From jackpot (5) to premium (7)
// gives 2, from normal (1) to emergency (2) gives 3. wipeKindOf also answers 13 for types outside
// 0 to 9.
constexpr s32 kWipeKinds[10][10] = {
    {13, 4, 13, 13, 13, 13, 13, 13, 13, 4},   {13, 1, 3, 0, 1, 2, 13, 13, 13, 1},
    {13, 1, 13, 4, 1, 2, 13, 13, 13, 1},      {13, 1, 3, 2, 1, 2, 13, 13, 13, 1},
    {13, 1, 3, 13, 1, 2, 13, 13, 13, 1},      {13, 1, 3, 0, 1, 5, 13, 2, 13, 1},
    {13, 13, 13, 13, 13, 13, 13, 13, 13, 13}, {13, 2, 2, 0, 1, 5, 13, 13, 13, 2},
    {13, 13, 13, 13, 13, 13, 13, 13, 13, 13}, {13, 13, 3, 0, 1, 2, 13, 2, 13, 13},
};

// Indexed by the AR_ numbers, so the order here must follow that enum: loadArchives takes entry a
// for the archive that usesArchive(type, a) asks for.
constexpr const char* kArchiveClass[cQelGameControlCenter::AR_COUNT] = {
    "cQelArchiveRouletteCenter", "cQelArchiveNormalCenter",    "cQelArchiveBossCenter", "cQelArchiveJpCenter",
    "cQelArchivePremiumCenter",  "cQelArchiveEmergencyCenter", "cQelArchiveLuckyCenter"};

cQelSoundCenter* sound() { return cQelSoundCenter::getInstance(); }

// A layout of the resource set; one it does not hold is left out (a message
// names it), and the director runs on without showing it.
rGUI* findLayout(const char* path) {
    // The caller owns the reference that comes back and must release it. A resource of another
    // class is released here and treated as not found.
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(&rGUI::DTI, path, sResource::REQ_LOAD_NOW) : nullptr;
    if (r && !r->isKindOf(&rGUI::DTI)) {
        r->release();
        r = nullptr;
    }
    if (!r) fprintf(stderr, "cQelGameControlCenter: layout not found [%s]\n", path);
    return static_cast<rGUI*>(r);
}

// Shared by all directors. It is read when a roulette is built, in the first change and again in a
// forced stop, so a factory set later leaves an existing roulette as it is.
cQelGameControlCenter::RouletteFactory gRouletteFactory = nullptr;
}  // namespace

void cQelGameControlCenter::setRouletteFactory(RouletteFactory factory) { gRouletteFactory = factory; }

cQelRoulette* cQelGameControlCenter::newRoulette() {
    return gRouletteFactory ? gRouletteFactory(mpData) : new cQelRoulette(mpData);
}

cQelGameControlCenter::cQelGameControlCenter(cQelViewControl* owner, cQelDataCenter* data)
    : mpOwner(owner), mpData(data) {
    // The data may still be null when there are no flow services either, which is why the states
    // test mpData before using it.
    if (!mpData)
        if (cQelCenterFlowServices* flow = cQelCenterFlowServices::getInstance()) mpData = flow->getDataCenter();
}

// An owner may have called end() already; end() clears every pointer it deletes, so the second
// pass finds nothing to do.
cQelGameControlCenter::~cQelGameControlCenter() { end(); }

cQelCenterGameServices* cQelGameControlCenter::devices() const { return cQelCenterGameServices::get(); }

bool cQelGameControlCenter::allIn(u8 code) const { return mpManager && mpManager->areAllStations(code); }

s32 cQelGameControlCenter::wipeKindOf(s32 from, s32 to) {
    return from >= 0 && from < 10 && to >= 0 && to < 10 ? kWipeKinds[from][to] : 13;
}

// Emergency and lucky share one set because the lucky challenge can take over the emergency's
// running mode object, whose resources must then still be loaded. The roulette archive belongs to
// every known type, and an unknown type uses none.
bool cQelGameControlCenter::usesArchive(s32 type, u32 archive) {
    switch (type) {
        case TYPE_NORMAL:
        case TYPE_TITLE: return archive == AR_ROULETTE || archive == AR_NORMAL;
        case TYPE_EMERGENCY:
        case TYPE_LUCKY: return archive == AR_ROULETTE || archive == AR_EMERGENCY || archive == AR_LUCKY;
        case TYPE_BOSS: return archive == AR_ROULETTE || archive == AR_BOSS;
        case TYPE_JACKPOT: return archive == AR_ROULETTE || archive == AR_JACKPOT;
        case TYPE_PREMIUM: return archive == AR_ROULETTE || archive == AR_PREMIUM;
        default: return false;
    }
}

// ---- Units ----

void cQelGameControlCenter::killUnit(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

// Leaves the link untouched when the layout, the unit system or the place in the move line is
// missing, so a failed display shows as an unchanged link and nothing else.
void cQelGameControlCenter::createDisplay(UnitLink& link, const char* layout, u32 screenLayer, u32 priority) {
    rGUI* r = findLayout(layout);
    if (!r) return;
    sUnit* units = sUnit::getInstance();
    if (!units) {
        r->release();
        return;
    }
    auto* display = new uExtGUIInstantDisp();
    display->setScreenLayer(screenLayer);
    display->setPriority(priority);
    display->setResource(r);
    // Gives back the reference from findLayout, after the display has been handed the layout.
    r->release();
    display->setPart(0, "insanm");
    display->setPosition(512.0f, 384.0f);
    display->setLayerMask(0x3F);
    // A display that was not added still belongs to this method and has to be deleted here.
    if (!units->addUnit(kGameControlMoveLineDisplay, display, kGameControlCenterGroup)) {
        delete display;
        return;
    }
    display->open();
    link = display;
}

void cQelGameControlCenter::createWipe(s32 kind) {
    killWipe();
    // The variant chooses how openWipe uncovers. Kinds 1 and 2 set it, 0, 3, 4, 5, 11 and 12 clear
    // it, and the rest, such as 13, keep the value of the previous wipe.
    if (kind == 1 || kind == 2) mWipeVariant = 1;
    if (kind == 0 || kind == 3 || kind == 4 || kind == 5 || kind == 11 || kind == 12) mWipeVariant = 0;
    mWipeCovered = mWipeUncovered = false;
    sUnit* units = sUnit::getInstance();
    rGUI* layout = units ? findLayout(uQelWipeCenter::layoutOf(kind)) : nullptr;
    if (!layout) {
        // mWipe stays empty on this path, so isWipeCovered and isWipeUncovered both answer true
        // and the change of game goes on without a picture.
        mWipeCovered = mWipeUncovered = true;  // nothing to show: it covers at once
        return;
    }
    // The layout was fetched just to learn that it exists. The wipe is given its kind, not this
    // pointer.
    layout->release();
    auto* wipe = new uQelWipeCenter();
    wipe->setWipeType(kind);
    wipe->loadWipe();
    wipe->setupWipe(63);
    if (!units->addUnit(kMoveLineWipe, wipe, kGameControlCenterGroup)) {
        delete wipe;
        mWipeCovered = mWipeUncovered = true;
        return;
    }
    mWipe = wipe;
    wipe->wipeIn();
}

// No wipe counts as covered, and likewise as uncovered below. The steps that wait on these answers
// would otherwise stand forever after a wipe could not be created.
bool cQelGameControlCenter::isWipeCovered() const {
    const auto* wipe = static_cast<const uQelWipeCenter*>(mWipe.get());
    return wipe ? wipe->isWipeInEnd() : true;
}

bool cQelGameControlCenter::isWipeUncovered() const {
    const auto* wipe = static_cast<const uQelWipeCenter*>(mWipe.get());
    return wipe ? wipe->isWipeOutEnd() : true;
}

void cQelGameControlCenter::openWipe() {
    if (auto* wipe = static_cast<uQelWipeCenter*>(mWipe.get())) {
        if (mWipeVariant)
            wipe->wipeOutWith(3);
        else
            wipe->wipeOut();
    }
}

void cQelGameControlCenter::killWipe() { killUnit(mWipe); }

// ---- Archives, roulette, sub-control ----

void cQelGameControlCenter::dropArchives(s32 type) {
    // Compares with the type being left, so it has to run before mGameType is overwritten. The
    // roulette archive test turns away unknown types, for which the loop below would unload
    // everything.
    if (type == mGameType || !(usesArchive(type, AR_ROULETTE))) return;
    // Starts after the roulette archive, which the roulette still needs while it lives on across
    // games.
    for (u32 a = AR_NORMAL; a < AR_COUNT; ++a) {
        if (usesArchive(type, a) || !mpArchive[a]) continue;
        mpArchive[a]->unload();
        delete mpArchive[a];
        mpArchive[a] = nullptr;
    }
}

void cQelGameControlCenter::loadArchives(s32 type) {
    for (u32 a = 0; a < AR_COUNT; ++a) {
        // An archive kept by dropArchives is not loaded twice. Going from emergency to lucky, for
        // example, loads nothing new.
        if (!usesArchive(type, a) || mpArchive[a]) continue;
        mpArchive[a] = createArchiveList(kArchiveClass[a]);
        if (mpArchive[a]) mpArchive[a]->load();
    }
}

// Empty slots count as loaded, so an archive class that could not be created does not hold up the
// change.
bool cQelGameControlCenter::areArchivesLoaded() const {
    for (const cQelArchive* a : mpArchive)
        if (a && !a->isLoaded()) return false;
    return true;
}

void cQelGameControlCenter::deleteSubControl() {
    if (!mpControl) return;
    mpControl->end();
    delete mpControl;
    mpControl = nullptr;
}

void cQelGameControlCenter::deleteRoulette() {
    if (!mpRoulette) return;
    mpRoulette->end();
    delete mpRoulette;
    mpRoulette = nullptr;
    // update() skips the roulette while this is 0; the next one sets it again when its init()
    // succeeds.
    mRouletteReady = 0;
}

// Expects the previous control to be deleted already, since mpControl is simply overwritten. The
// roulette learns the type before the control is built on it. An unknown type leaves mpControl
// null, which the change accepts as ready.
void cQelGameControlCenter::createSubControl(s32 type) {
    if (mpRoulette) mpRoulette->setGameType(type);
    cQelGameControlBase* control = nullptr;
    switch (type) {
        case TYPE_NORMAL:
        case TYPE_TITLE:
            control =
                new cQelCommonGameControlCenter(cQelCommonGameControlCenter::kNormal, mpRoulette, mpManager, mpOwner);
            break;
        case TYPE_EMERGENCY:
            control = new cQelCommonGameControlCenter(cQelCommonGameControlCenter::kEmergency, mpRoulette, mpManager,
                                                      mpOwner);
            break;
        case TYPE_BOSS: {
            auto* boss =
                new cQelCommonGameControlCenter(cQelCommonGameControlCenter::kBoss, mpRoulette, mpManager, mpOwner);
            // Set before init() runs below, so the boss game starts with this director's value and
            // not its default of 24.
            boss->mBossParam = mBossParam;
            control = boss;
            break;
        }
        case TYPE_LUCKY: control = new cQelLuckyChallengeControlCenter(mpRoulette, mpManager, mpOwner); break;
        case TYPE_JACKPOT: control = new cQelJpChallengeControlCenter(mpRoulette, mpManager, mpOwner); break;
        case TYPE_PREMIUM: control = new cQelPremiumGameControlCenter(mpRoulette, mpManager, mpOwner); break;
        default: break;
    }
    mpControl = control;
    if (mpControl) mpControl->init();
    // Written at each creation, so the flag raised for a jackpot falls again with the next game.
    devices()->setBoardModeFlag(type == TYPE_JACKPOT);
}

// ---- Life ----

void cQelGameControlCenter::init() {
    mState = State::Start;
    mStep = Step::Enter;
    mGameType = 0;
    mStarted = mWipeBusy = mLuckyFollows = mWipeVariant = mRouletteReady = 0;
    for (u8& e : mEntrants) e = 0;
    for (u8& h : mHold) h = 0;
    mFirstChange = 1;
    setSuspendRequest(false);
    setSuspended(false);
    setResumeRequest(false);
    createDisplay(mCover, kCoverLayout, 50, 1000);
    // Lets init() run again on the same object without leaking the earlier manager.
    delete mpManager;
    mpManager = new cQelSatelliteGameManager(mpData);
    s32 kinds[cQelCenterGameServices::kPockets];
    // Seeds the previous pocket values with the normal kinds the devices report. Without data or
    // an answer from them the values stay as they were.
    if (devices()->getNormalPocketKinds(kinds) && mpData)
        for (u32 i = 0; i < cQelCenterGameServices::kPockets; ++i)
            mpData->setPrevPocketValue(i, static_cast<u32>(kinds[i]));
}

void cQelGameControlCenter::end() {
    killWipe();
    killUnit(mCover);
    killUnit(mTitleLogo);
    // The control goes before the manager and the roulette because it was given pointers to both.
    deleteSubControl();
    delete mpManager;
    mpManager = nullptr;
    deleteRoulette();
    for (cQelArchive*& a : mpArchive) {
        if (a) {
            a->unload();
            delete a;
        }
        a = nullptr;
    }
}

void cQelGameControlCenter::suspend() {
    // Before the first change there is no game to stop, so the request is dropped, not kept for
    // later. Elsewhere it cancels a waiting resume, and update() carries out the stop.
    if (mState == State::Start) return;
    setSuspendRequest(true);
    setResumeRequest(false);
}

void cQelGameControlCenter::resume() {
    if (mState != State::Start) setResumeRequest(true);
}

// Three independent holds share one suspension. With 0 and 2 raised, clearing 0 changes nothing
// and clearing 2 resumes. Raising a hold while another stands makes no second request.
void cQelGameControlCenter::raiseHold(u32 n) {
    if (mState == State::Start || n >= 3) return;
    const bool any = mHold[0] || mHold[1] || mHold[2];
    mHold[n] = 1;
    if (!any) suspend();
}

void cQelGameControlCenter::clearHold(u32 n) {
    if (mState == State::Start || n >= 3) return;
    const bool any = mHold[0] || mHold[1] || mHold[2];
    mHold[n] = 0;
    // Resumes only on the step from some hold to none, so clearing a hold that was not raised does
    // nothing.
    if (any && !(mHold[0] || mHold[1] || mHold[2])) resume();
}

void cQelGameControlCenter::update() {
    // Clearing the suspended flag is what lets the forced stop leave WaitResumed. The test stands
    // before the suspend block, so a stop and a resume that are both pending take two frames: the
    // stop first, the resume on the next.
    if (isSuspended() && isResumeRequest()) {
        setSuspended(false);
        setResumeRequest(false);
    }
    // A stop waits until the wipe is done, so a change of game is never cut off with its control
    // or roulette half built. The request stays set meanwhile.
    if (isSuspendRequest() && !mWipeBusy) {
        // A further request during a suspension is just consumed; restarting the forced stop would
        // abort the control a second time.
        if (!isSuspended()) {
            if (mpControl) mpControl->suspend();
            mState = State::ForcedStop;
            mStep = Step::WaitSuspended;
        }
        setSuspendRequest(false);
        setSuspended(true);
    }
    switch (mState) {
        case State::Start: stateStart(); break;
        case State::Change: stateChange(); break;
        case State::Title: stateTitle(); break;
        case State::Normal:
        case State::Emergency:
        case State::Lucky:
        case State::Boss:
        case State::Jackpot:
        case State::Premium: stateGame(); break;
        case State::ForcedStop: stateForcedStop(); break;
        default: break;
    }
    if (mState != mLoggedState) {
        // The operator's log names each game as it starts.
        static constexpr const char* kNames[] = {"start", "change",  "title",   "normal", "emergency",  "lucky",
                                                 "boss",  "jackpot", "premium", nullptr,  "forced stop"};
        const u32 n = static_cast<u32>(mState);
        if (n < sizeof kNames / sizeof kNames[0] && kNames[n] && mState != State::Change)
            printf("cQelGameControlCenter: game %s\n", kNames[n]);
        mLoggedState = mState;
    }
    // Runs after the state machine, so a control created in this frame also gets its first update
    // in this frame.
    if (mpControl) mpControl->update();
    if (mpManager) mpManager->update();
    // A roulette whose init() has not yet succeeded must not be updated.
    if (mpRoulette && mRouletteReady) mpRoulette->update();
    mVoice.run(sound());
}

// ---- Start ----

void cQelGameControlCenter::stateStart() {
    switch (mStep) {
        case Step::Enter:
            // Nothing happens until the start flag is set from outside the state machine.
            if (mStarted) mStep = Step::Starting;
            break;
        case Step::Starting: mStep = Step::RequestTitle; break;
        case Step::RequestTitle:
            if (mpData) mpData->resetCommands();
            // The title goes through a normal change of game, which is what creates the first
            // archives, roulette and control.
            setChangeRequest(TYPE_TITLE);
            mState = State::Change;
            mStep = Step::Enter;
            break;
        default: break;
    }
}

// ---- Change of game ----

void cQelGameControlCenter::stateChange() {
    // Read on each frame, and kept in a local because WaitCovered clears the request after storing
    // the type.
    const s32 requested = getRequestedGameType();
    switch (mStep) {
        case Step::Enter:
            if (cQelSoundCenter* s = sound()) s->stopBgm(1000);
            devices()->setWheelHold(true);
            createWipe(wipeKindOf(mGameType, requested));
            // Holds back a suspend request until the new game is uncovered.
            mWipeBusy = 1;
            mStep = Step::WaitCovered;
            break;
        case Step::WaitCovered:
            if (!isWipeCovered()) break;
            // The old control is removed only once the screen is covered, and before its archives
            // are unloaded.
            deleteSubControl();
            dropArchives(requested);
            mGameType = requested;
            clearRequestedGameType();
            loadArchives(mGameType);
            // An existing roulette is emptied, hidden and used again. The first change has none
            // and must wait for the archives before building one.
            if (mpRoulette) {
                mpRoulette->resetBallIn();
                mpRoulette->clearBallPocket();
                mpRoulette->setPocketsVisible(false);
                mStep = Step::CreateSubControl;
            } else {
                mStep = Step::WaitArchives;
            }
            break;
        case Step::WaitArchives:
            if (!areArchivesLoaded()) break;
            mpRoulette = newRoulette();
            mRouletteReady = 0;
            mStep = Step::InitRoulette;
            break;
        case Step::InitRoulette:
            // Tried again on each frame until it succeeds; the step does not move on before that.
            mRouletteReady = mpRoulette->init() ? 1 : 0;
            mpRoulette->setPocketsVisible(false);
            if (mRouletteReady) mStep = Step::CreateSubControl;
            break;
        case Step::CreateSubControl:
            // Needed here too: with an existing roulette the step comes straight from WaitCovered,
            // where the new game's archives have only begun to load.
            if (!areArchivesLoaded()) break;
            if (mpOwner) mpOwner->applyView();
            if (mpRoulette) mpRoulette->restoreNormalPockets();
            createSubControl(mGameType);
            mStep = Step::WaitSubControl;
            break;
        case Step::WaitSubControl:
            if (mpControl && !mpControl->isReady()) break;
            openWipe();
            // The pockets were hidden when the change began. Jackpot and emergency start with them
            // still hidden.
            if (mGameType != TYPE_JACKPOT && mGameType != TYPE_EMERGENCY && mpRoulette)
                mpRoulette->setPocketsVisible(true);
            mStep = Step::WaitUncovered;
            break;
        case Step::WaitUncovered: {
            if (!isWipeUncovered()) break;
            killWipe();
            // The state that runs each game type; the title for any other.
            static constexpr State kStateOf[10] = {State::Title, State::Normal,  State::Emergency, State::Lucky,
                                                   State::Boss,  State::Jackpot, State::Title,     State::Premium,
                                                   State::Title, State::Title};
            mState = mGameType >= 0 && mGameType < 10 ? kStateOf[mGameType] : State::Title;
            mWipeBusy = 0;
            mFirstChange = 0;
            mStep = Step::Enter;
            break;
        }
        default: break;
    }
}

// ---- Title ----

void cQelGameControlCenter::stateTitle() {
    cQelSoundCenter* s = sound();
    switch (mStep) {
        case Step::Enter:
            if (mpData && mpData->getEcoMode()) {
                createDisplay(mTitleLogo, kTitleLogoLayout, 30, 8000);
                devices()->startWheelFreeRun();
                if (s) {
                    s->setScene(1);
                    s->playBgm(12);
                }
            }
            mTitleCycles = 0;
            mTitleFrames = 0;
            mStep = Step::WaitNextGame;
            break;
        case Step::WaitNextGame:
            // While all stations answer 0x02 the next game is decided afresh on each frame, so the
            // title is left on the first frame that a different type comes out.
            if (!allIn(0x02)) break;
            decideNextGame();
            if (mNextType != TYPE_TITLE) {
                killUnit(mTitleLogo);
                announceNextGame();
                if (devices()->isWheelIdle()) devices()->armWheelRequest();
                if (s) s->stopBgm(1000);
                emptyVoice();
                mStep = Step::WaitStationsReady;
                break;
            }
            // Each full count replaces the queued voices. The first round queues 338 alone; the
            // second, with mTitleCycles at 2, adds 228 behind it, and so on in turn.
            if (++mTitleFrames >= kTitleFrames) {
                mTitleFrames = 0;
                ++mTitleCycles;
                emptyVoice();
                mVoice.set(0, 338);
                if (mTitleCycles % 2 == 0) mVoice.set(1, 228);
            }
            break;
        case Step::WaitStationsReady:
            devices()->releaseLeftLucky();
            // Both the stations' answer and the wheel are needed, since the wheel is sent home
            // next.
            if (!allIn(0x01) || !devices()->isWheelReady()) break;
            devices()->moveWheelHome();
            devices()->setWheelHold(true);
            startNextGame();
            if (s) s->setBankSet(0);
            // The title already runs a normal game control with the normal archives, so the normal
            // game starts without a wipe. The request must be cleared by hand because no change
            // will take it. Other types leave it for stateChange.
            if (mNextType == TYPE_NORMAL) {
                clearRequestedGameType();
                mGameType = TYPE_NORMAL;
                mState = State::Normal;
            } else {
                mState = State::Change;
            }
            mStep = Step::Enter;
            break;
        default: break;
    }
}

// ---- A game runs ----

void cQelGameControlCenter::stateGame() {
    // The answer expected from every station, indexed by State: Boss, the seventh state, waits for
    // 0x04. The first three entries belong to states that do not run here.
    static constexpr u8 kStartAnswer[9] = {0, 0, 0, 0x03, 0x05, 0x06, 0x04, 0x20, 0x34};
    cQelSoundCenter* s = sound();
    switch (mStep) {
        case Step::Enter:
            if (!allIn(kStartAnswer[static_cast<u32>(mState)])) break;
            // Given at the start, as soon as the stations have answered, and not when the game is
            // over. The steps below then wait for the control to report ending and ended.
            if (mpControl) mpControl->setEndRequest(true);
            if (mState == State::Normal && mpData && !mpData->getEcoMode() && s) {
                bool playing = false;
                for (u32 st = 0; st < kStations; ++st)
                    playing = playing || (!mpData->testBlockFlags(st, 16) && mpData->testBlockFlags(st, 1));
                if (!playing)
                    s->setScene(1);
                else
                    s->setBankSet(0);
            }
            mStep = Step::WaitEnding;
            break;
        case Step::WaitEnding:
            if (mpControl && mpControl->isEnding()) mStep = Step::WaitEnded;
            break;
        case Step::WaitEnded:
            if (!mpControl || !mpControl->isEnded()) break;
            // The event that led to this game must be gone before decideNextGame runs, or the same
            // event would call for the lucky challenge again.
            if (mState == State::Lucky && mpData) mpData->popPendingEvent();
            if (mState == State::Emergency) {
                // The direct passage to lucky needs both a successful emergency and lucky as the
                // chosen type. If another type wins, the flag is taken back and the usual change
                // follows.
                mLuckyFollows = mpData && mpData->isModeSucceeded() ? 1 : 0;
                decideNextGame();
                if (mNextType != TYPE_LUCKY) mLuckyFollows = 0;
            } else {
                decideNextGame();
            }
            announceNextGame();
            mStep = Step::WaitNextGameReady;
            break;
        case Step::WaitNextGameReady:
            if (!allIn(0x01)) break;
            if (mState == State::Emergency && mLuckyFollows) {
                auto* common = static_cast<cQelCommonGameControlCenter*>(mpControl);
                // The mode object must be handed over before the control is deleted, because the
                // control would otherwise end and delete it. The lucky control receives it before
                // its own init(), and the game goes on without a wipe.
                auto* mode = static_cast<cQelEmergencyCenter*>(common->handOverMode());
                deleteSubControl();
                auto* lucky = new cQelLuckyChallengeControlCenter(mpRoulette, mpManager, mpOwner);
                lucky->takeOver(mode);
                mpControl = lucky;
                lucky->init();
                startNextGame();
                clearRequestedGameType();
                mState = State::Lucky;
                mStep = Step::Enter;
                break;
            }
            if (mState == State::Emergency && s) s->stopEventSe(2);
            startNextGame();
            mState = State::Change;
            mStep = Step::Enter;
            break;
        default: break;
    }
}

// ---- Forced stop and restart ----

void cQelGameControlCenter::stateForcedStop() {
    switch (mStep) {
        case Step::WaitSuspended:
            // With no control there is nothing to wait for.
            if (!mpControl || mpControl->isSuspended()) mStep = Step::WaitResumed;
            break;
        case Step::WaitResumed:
            if (!isSuspended()) mStep = Step::StopWipe;
            break;
        case Step::StopWipe:
            mWipeVariant = 0;
            createWipe(4);
            // Another suspend request now waits until the restart has finished.
            mWipeBusy = 1;
            mStep = Step::WaitStopCovered;
            break;
        case Step::WaitStopCovered:
            if (!isWipeCovered()) break;
            // Unlike a change of game, the stop also rebuilds the roulette. The control goes first
            // because it holds a pointer to it.
            deleteSubControl();
            deleteRoulette();
            dropArchives(getRequestedGameType());
            mGameType = TYPE_NORMAL;
            clearRequestedGameType();
            loadArchives(TYPE_NORMAL);
            // Aborting a game switches unit groups off; they must be on again for what the new
            // control shows.
            if (sUnit* units = sUnit::getInstance())
                for (u32 g : {19u, 22u, 23u, 21u, 18u, 24u, 25u}) units->setGroupEnable(g, true);
            mStep = Step::WaitStopArchives;
            break;
        case Step::WaitStopArchives:
            if (!areArchivesLoaded()) break;
            mpRoulette = newRoulette();
            mRouletteReady = 0;
            mStep = Step::InitStopRoulette;
            break;
        case Step::InitStopRoulette:
            mRouletteReady = mpRoulette->init() ? 1 : 0;
            if (!mRouletteReady) break;
            mpRoulette->setGameType(TYPE_NORMAL);
            mpControl =
                new cQelCommonGameControlCenter(cQelCommonGameControlCenter::kNormal, mpRoulette, mpManager, mpOwner);
            mpControl->init();
            mStep = Step::WaitStopControl;
            // Falls through so that a control that is ready at once can be uncovered in the same
            // frame.
            [[fallthrough]];
        case Step::WaitStopControl:
            if (!mpControl || !mpControl->isReady()) break;
            if (auto* wipe = static_cast<uQelWipeCenter*>(mWipe.get())) wipe->wipeOut();
            mStep = Step::WaitStopUncovered;
            break;
        case Step::WaitStopUncovered:
            if (!isWipeUncovered()) break;
            killWipe();
            mWipeBusy = 0;
            decideNextGame();
            announceNextGame();
            mState = State::Title;
            // The control just built serves the title and the normal game alike. If the title is
            // not next, its waiting step is skipped, as the game has already been decided and
            // announced.
            mStep = mNextType == TYPE_TITLE ? Step::Enter : Step::WaitStationsReady;
            break;
        default: break;
    }
}

// ---- The next game ----

void cQelGameControlCenter::decideNextGame() {
    // The first match wins: premium after a jackpot, lucky, jackpot, boss, the emergency draw,
    // title, then normal. It also fills mEntrants for announceNextGame. The old control must still
    // exist, because its dropped stations and its entries are read here.
    cQelDataCenter* d = mpData;
    for (u8& e : mEntrants) e = 0;
    // Sets both together, since stateChange follows the request while the announcement and the
    // start follow mNextType.
    auto request = [&](s32 type) {
        mNextType = type;
        setChangeRequest(type);
    };
    if (!d) {
        for (u8& e : mEntrants) e = 1;
        request(TYPE_NORMAL);
        return;
    }
    if (mGameType == TYPE_JACKPOT && d->getCommon()[0x22] == 0) {
        const auto* jp = mpControl && mpControl->isKindOf(&cQelJpChallengeControlCenter::DTI)
            ? static_cast<const cQelJpChallengeControlCenter*>(mpControl)
            : nullptr;
        bool any = false;
        for (u32 s = 0; s < kStations; ++s) {
            // A station with a waiting stake enters even if it is absent or was dropped from the
            // jackpot; without one it must be present and not dropped.
            const bool enters = (d->isPresent(s) && !(jp && jp->isDropped(s))) || d->hasJpWaitStake(s);
            mEntrants[s] = enters ? 1 : 0;
            any = any || enters;
        }
        if (any) {
            request(TYPE_PREMIUM);
            return;
        }
        for (u8& e : mEntrants) e = 0;
    }
    if (d->isPendingEvent()) {
        // A pending event leads to lucky even if no station is flagged for it.
        for (u32 s = 0; s < kStations; ++s) mEntrants[s] = d->getPendingStationFlag(s) ? 1 : 0;
        request(TYPE_LUCKY);
        return;
    }
    bool any = false;
    for (u32 s = 0; s < kStations; ++s) {
        mEntrants[s] = d->hasReservedEntry(s) ? 1 : 0;
        any = any || mEntrants[s];
    }
    if (any) {
        request(TYPE_JACKPOT);
        return;
    }
    for (u32 s = 0; s < kStations; ++s) {
        mEntrants[s] = d->getGoalFlag(s) ? 1 : 0;
        any = any || mEntrants[s];
    }
    if (any) {
        request(TYPE_BOSS);
        return;
    }
    // The draw takes place only when leaving a normal game, as it needs the entries that game
    // collected. The title's control is of the same class but runs under another game type.
    if (mGameType == TYPE_NORMAL && mpControl && mpControl->isKindOf(&cQelCommonGameControlCenter::DTI)) {
        const u8* entries = static_cast<const cQelCommonGameControlCenter*>(mpControl)->getEntries();
        bool flags[kStations];
        for (u32 s = 0; s < kStations; ++s) flags[s] = entries[s] != 0;
        if (devices()->drawEmergency(flags)) {
            for (u8& e : mEntrants) e = 1;
            request(TYPE_EMERGENCY);
            return;
        }
    }
    // A station counts as playing when flag 1 is set and flag 16 is clear. One such station is
    // enough for the normal game; the title needs none, and eco mode on.
    bool playing = false;
    for (u32 s = 0; s < kStations; ++s) playing = playing || (!d->testBlockFlags(s, 16) && d->testBlockFlags(s, 1));
    if (!playing && d->getEcoMode()) {
        request(TYPE_TITLE);
        return;
    }
    for (u8& e : mEntrants) e = 1;
    request(TYPE_NORMAL);
}

// Call after decideNextGame, whose type and entrants it sends. Normal, title and emergency go to
// all stations and ignore the entrants; the other games go with the list of those entering. The
// numbers sent are not the TYPE_ values: normal is 0 and boss is 1.
void cQelGameControlCenter::announceNextGame() {
    cQelDataCenter* d = mpData;
    if (!d) return;
    d->applyPayoutRates();
    bool present[kStations];
    for (u32 s = 0; s < kStations; ++s) present[s] = mEntrants[s] != 0;
    switch (mNextType) {
        case TYPE_NORMAL:
        case TYPE_TITLE: d->startGameAll(0); break;
        case TYPE_EMERGENCY: d->startGameAll(2); break;
        case TYPE_LUCKY: d->startGame(3, present); break;
        case TYPE_BOSS: d->startGame(1, present); break;
        case TYPE_JACKPOT: d->startGame(4, present); break;
        case TYPE_PREMIUM: d->startGame(5, present); break;
        default: break;
    }
}

// Second half of the exchange, called after all stations have answered the announcement with 0x01.
void cQelGameControlCenter::startNextGame() {
    cQelDataCenter* d = mpData;
    if (!d) return;
    switch (mNextType) {
        case TYPE_NORMAL: d->startNormalGame(); break;
        case TYPE_EMERGENCY: d->startEmergency(); break;
        // Reads the kind from the pending event, so the event may be removed only after the lucky
        // challenge has ended, as stateGame does.
        case TYPE_LUCKY: d->startLuckyChallenge(d->getPendingKind()); break;
        case TYPE_BOSS: d->startBossBattle(); break;
        case TYPE_JACKPOT: d->startJackpotChallenge(); break;
        case TYPE_PREMIUM: d->startPremiumGame(); break;
        case TYPE_TITLE: d->resetCommands(); break;
        default: break;
    }
}
