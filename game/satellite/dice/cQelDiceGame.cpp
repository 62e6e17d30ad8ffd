// The dice board game, in sections:
//
//   Registration and the course's areas
//   What the game creates
//   Requests of the dice control
//   The fortress scenes
//   Loading
//   The frame: the main step by stage (the course, the next stage, the goal,
//     the fortress and its result), the requests, the notices

#include "game/satellite/dice/cQelDiceGame.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/cQelArchive.h"
#include "game/common/uQelDiceGuiGoalWipe.h"
#include "game/common/uQelWipeSatellite.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/dice/cQelDiceActionControl.h"
#include "game/satellite/dice/cQelDiceCamera.h"
#include "game/satellite/dice/cQelDiceStage.h"
#include "game/satellite/dice/rQelResourceCourse.h"
#include "game/satellite/dice/uQelDiceGui.h"
#include "game/satellite/dice/uQelDiceSchStage05.h"
#include "game/satellite/dice/uQelDiceSchTower.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/sound/cQelSoundGames.h"
#include "game/satellite/state/cQelDataSatellite.h"

// Runs one station's board game through three state variables: init() loads files and drives the
// first build, mainStep() moves between course, fortress and goal, and requestStepMachine()
// answers the dice control. The last two meet only through shared members: a request raises an
// event on the piece or sets a flag, the main step raises mFortressEnd or mBossEnd or clears
// mFortressResultShow when the scene is through, and the request then ends. Pieces and stage
// loaders live in two slots, so the next stage is built in the other slot while the current one
// stays up. Progress that must outlive the object is kept in the seat's dice flags.
VX_DTI_DEFINE(cQelDiceGame, cQelDiceGameBase, 0);

namespace {

// The board game is built in only with its screens: while the content set
// lacks them the station plays without dice turns rather than ending.
cQelGameBaseSatellite* createWithContent(const cQelGameBaseSatellite::cCreateArgs& args) {
    // Only a lookup is made, so nothing is loaded here. A missing resource manager counts the same
    // as missing screens and gives null.
    constexpr const char* kScreen = "st\\sugo\\gui\\info_extra";
    sResource* resources = sResource::getInstance();
    cResource* gui = resources ? resources->getResource(&rGUI::DTI, kScreen, sResource::REQ_LOOKUP) : nullptr;
    if (!gui) {
        std::fprintf(stderr, "dice game: its screens [%s] are not loaded; the station plays without dice turns\n",
                     kScreen);
        return nullptr;
    }
    // The lookup's reference was needed only as proof that the screens exist; without this release
    // each created game would leave one more reference on the resource.
    gui->release();
    return new cQelDiceGame(args.mStation);
}

}  // namespace

// ---- registration and the course's areas ----

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_DICE_GAME, createWithContent(args));

// Registers a creator that skips the screen lookup of createWithContent, so a game is made whether
// or not the screens are loaded. The caller gets back whatever setCreator returns.
cQelGameBaseSatellite::Creator cQelDiceGame::install() {
    return setCreator(MODE_DICE_GAME, [](const cCreateArgs& args) -> cQelGameBaseSatellite* {
        return new cQelDiceGame(args.mStation);
    });
}

namespace {

constexpr u32 kPieceLine = 12;
constexpr u32 kNoticeLine = 13;
constexpr u32 kWipeLine = 13;
// Indexed by mArea, which areaOf keeps within 0 to 3. The list for area 5 is not in the table,
// because stepCourse requests it by name when the last area is played.
constexpr const char* kAreaLists[4] = {"cQelArchiveDiceMap1Area1", "cQelArchiveDiceMap1Area2",
                                       "cQelArchiveDiceMap1Area3", "cQelArchiveDiceMap1Area4"};

// Both ends are included: allSet(s, 105, 107) tests three flags. One clear flag is enough for
// false, so a false answer does not mean that the whole range is clear.
bool allSet(const cQelDataSatellite* s, u32 from, u32 to) {
    for (u32 b = from; b <= to; ++b)
        if (!s->getDiceFlag(b)) return false;
    return true;
}

}  // namespace

// Works on running sums held in 64 bits, so large counts cannot wrap and the signed square is
// compared as signed. With counts 25, 25, 25 the limits are 25, 50 and 75: square 24 gives 0, 25
// gives 1, 74 gives 2 and 75 gives 3. A negative square gives 0 and everything past the third
// limit gives 3, so the result is a valid index for kAreaLists.
s32 cQelDiceGame::areaOf(s32 p, const u32 areas[4]) {
    const s64 a1 = areas[0], a2 = a1 + areas[1], a3 = a2 + areas[2];
    if (p < a1) return 0;
    if (p < a2) return 1;
    if (p >= a3) return 3;
    return 2;
}

cQelDiceGame::cQelDiceGame(s32 station) : cQelDiceGameBase(station), mView(QelDiceSeat::viewOf(station)) {
    cQelDataSatellite* s = seat();
    // The upper limit of 99 keeps the position inside the 100-entry panel arrays that init()
    // indexes with it, and keeps the subtraction for the map value from going below zero.
    mPosition = s ? std::min<s32>(s->getBoardPosition(), 99) : 0;
    if (!s) return;
    s->setMapValue(static_cast<u32>(99 - mPosition));
    // Flag 111 is left set when the last game was destroyed while paused, or by a fortress of kind
    // 1 whose game never reached its destructor. It is used up here: setting 105 to 110 makes the
    // allSet test in MainState::CREATE true, so the new game starts on the course and does not
    // resume a fortress.
    if (s->getDiceFlag(111)) {
        s->setDiceFlag(111, false);
        for (u32 b = 105; b <= 110; ++b) s->setDiceFlag(b, true);
    }
}

// mpAction is null before the loaders go, so deleteLoader does not call setCourse on a deleted
// object. The sound and payout objects are deleted last because pieces, the goal wipe, notices and
// schedulers were handed one or both of those pointers. Flag 111 is rewritten at the end from the
// pause state, which replaces whatever stepFortress put there.
cQelDiceGame::~cQelDiceGame() {
    delete mpAction;
    mpAction = nullptr;
    delete mpCamera;
    mpCamera = nullptr;
    for (s32 slot = 0; slot < 2; ++slot) deleteLoader(slot);
    for (cQelArchive** a : {&mpCommonArchive, &mpAreaArchive, &mpArea5Archive, &mpSpareArchive}) {
        delete *a;
        *a = nullptr;
    }
    for (UnitLink& p : mPiece) qelKillUnit(p);
    killWipe();
    qelKillUnit(mGoal);
    qelKillUnit(mInfoScreen);
    releaseFortressScheduler();
    releaseResultScheduler();
    qelKillUnit(mExtraNotice);
    qelKillUnit(mBossWaitNotice);
    delete mpSound;
    mpSound = nullptr;
    delete mpPayout;
    mpPayout = nullptr;
    if (cQelDataSatellite* s = seat()) s->setDiceFlag(111, mPaused != 0);
}

cQelDataSatellite* cQelDiceGame::seat() const { return QelDiceSeat::get(mStation); }

void cQelDiceGame::prepareFortress() {
    if (cQelDataSatellite* s = seat()) s->prepareFortress();
}

uQelDiceMobTobin* cQelDiceGame::getPiece() const { return static_cast<uQelDiceMobTobin*>(mPiece[mSlot].get()); }

// ---- what the game creates ----

cQelPayoutDicegame* cQelDiceGame::createPayout() {
    auto* p = new cQelPayoutDicegame();
    p->setup(mStation);
    return p;
}

cQelSoundDicegame* cQelDiceGame::createSound() {
    auto* s = new cQelSoundDicegame(mStation);
    s->init(static_cast<u32>(mStation));
    return s;
}

// The camera, action control, sound and payout pointers are passed on as they are now, so
// MainState::CREATE must have made all four before the first piece. The new piece is not stored
// here; the caller chooses the slot.
uQelDiceMobTobin* cQelDiceGame::createPiece() {
    auto* p = new uQelDiceMobTobin();
    p->setup(mView, mStation, mpCamera, mpAction, mpSound, mpPayout);
    if (sUnit* units = sUnit::getInstance()) units->addUnit(kPieceLine, p, QelDiceSeat::groupsOf(mStation));
    return p;
}

cQelArchive* cQelDiceGame::requestArchiveList(const char* name) {
    cQelArchive* list = createArchiveList(name);
    if (list) list->load();
    return list;
}

// A list that could not be created counts as loaded, so the load states move on instead of waiting
// for a list that will never arrive.
bool cQelDiceGame::isArchiveLoaded(cQelArchive* list) { return !list || list->isLoaded(); }

// Makes the wipe and starts covering the screen at once; the caller stores it in mWipe and kills
// the old one first. Without a unit manager it gives null, which isWipeCovered and isWipeClear
// both accept as done.
uQelWipeBase* cQelDiceGame::createWipe(s32 type, bool goal) {
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    uQelWipeSatellite* wipe = nullptr;
    if (goal) {
        auto* g = new uQelDiceGuiGoalWipe();
        g->setSound(mpSound);
        wipe = g;
    } else {
        wipe = new uQelWipeSatellite();
    }
    wipe->setWipeType(type);
    wipe->loadWipe();
    wipe->setupWipe(mView);
    units->addUnit(kWipeLine, wipe, QelDiceSeat::groupsOf(mStation));
    wipe->wipeIn();
    return wipe;
}

// No wipe counts as covered, so a wipe that was never made or has already gone cannot hold up the
// states that wait on it. isWipeClear follows the same rule for the opposite end.
bool cQelDiceGame::isWipeCovered() {
    const auto* w = static_cast<uQelWipeBase*>(mWipe.get());
    return !w || w->isWipeInEnd();
}

bool cQelDiceGame::isWipeClear() {
    const auto* w = static_cast<uQelWipeBase*>(mWipe.get());
    return !w || w->isWipeOutEnd();
}

void cQelDiceGame::uncover() {
    if (auto* w = static_cast<uQelWipeBase*>(mWipe.get())) w->wipeOut();
}

void cQelDiceGame::killWipe() { qelKillUnit(mWipe); }

// Deletes the loader of one slot and empties the slot, so a second call does nothing. stepFortress
// relies on that when it clears a slot that may already be empty.
void cQelDiceGame::deleteLoader(s32 slot) {
    if (!mpLoader[slot]) return;
    delete mpLoader[slot];
    mpLoader[slot] = nullptr;
    // The action control reads the piece's course: it takes it again from
    // the piece on the piece's next step.
    if (mpAction) mpAction->setCourse(nullptr);
}

// ---- requests of the dice control ----

void cQelDiceGame::requestExtraNotice() {
    if (!mExtraNotice.get()) mExtraRequest = 1;
}

void cQelDiceGame::requestBossWaitNotice() {
    if (!mBossWaitNotice.get()) mBossWaitRequest = 1;
}

// Drops waiting requests and marks both notices for removal. The cancel marks stay set when no
// notice is up, which is why notices() clears them when it serves a new request; otherwise the new
// notice would be killed one frame later.
void cQelDiceGame::cancelNotices() {
    mExtraRequest = mBossWaitRequest = 0;
    mExtraCancel = mBossWaitCancel = 1;
}

// Does nothing while no fortress scheduler is alive, so the value is lost rather than kept for a
// later one.
void cQelDiceGame::passToFortressScheduler(s32 value) {
    if (auto* tower = static_cast<uQelDiceSchTower*>(mTower.get())) tower->passToInfoScreen(value);
}

void cQelDiceGame::setBossAppeared() {
    mBossAppeared = 1;
    if (auto* tower = static_cast<uQelDiceSchTower*>(mTower.get())) tower->setBossAppeared();
}

// ---- the fortress scenes ----

void cQelDiceGame::createFortressScheduler() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* tower = new uQelDiceSchTower();
    tower->setup({mView, mStation, mFortressKind, mFortressResume != 0, 100, mFortressPos, mpSound, mpPayout});
    units->addUnit(5, tower, QelDiceSeat::groupsOf(mStation));
    mTower = tower;
}

// True once the wait for a camera may end: there is no scheduler, the camera has been found and
// made active, or the tracks are taken and hold no camera. It also switches the seat's camera, so
// it is more than a query.
bool cQelDiceGame::hasFortressCamera() {
    auto* tower = static_cast<uQelDiceSchTower*>(mTower.get());
    if (!tower) return true;
    // A timeline without a camera track keeps the seat's camera; waiting
    // for one would stop the board game for good.
    cUnit* camera = tower->getCamera();
    if (!camera) return tower->hasClaimedTracks();
    if (mpCamera) mpCamera->setActiveCamera(camera);
    return true;
}

bool cQelDiceGame::isFortressDecided() {
    const auto* tower = static_cast<uQelDiceSchTower*>(mTower.get());
    return !tower || tower->isDecided();
}

// With a scheduler its own answer counts. Without one the battle is over as soon as
// setBossAppeared has been called, so that call is then the only way out of FORTRESS_BATTLE.
bool cQelDiceGame::isFortressBattleOver() {
    const auto* tower = static_cast<uQelDiceSchTower*>(mTower.get());
    return tower ? tower->isBattleOver() : mBossAppeared != 0;
}

s32 cQelDiceGame::getFortressCount(s32 which) {
    auto* tower = static_cast<uQelDiceSchTower*>(mTower.get());
    return tower ? tower->getCount(which) : 0;
}

// Takes the info screen over from the scheduler along with the prize. From here mInfoScreen holds
// it, and it is killed in LEAVE_COVER or by the destructor, not with the scheduler. This has to
// run before releaseFortressScheduler, since without a scheduler the prize is 0.
s32 cQelDiceGame::takeFortressPrize() {
    auto* tower = static_cast<uQelDiceSchTower*>(mTower.get());
    if (!tower) return 0;
    cUnit* screen = nullptr;
    const s32 prize = tower->takeInfoScreen(&screen);
    mInfoScreen = screen;
    return prize;
}

void cQelDiceGame::releaseFortressScheduler() {
    if (auto* tower = static_cast<uQelDiceSchTower*>(mTower.get())) tower->release();
    qelKillUnit(mTower);
}

void cQelDiceGame::createResultScheduler(s32 outcome, s32 prize) {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* result = new uQelDiceSchTowerResult();
    result->setup({mView, mStation, outcome, prize, mFortressPos, mpSound, mpPayout});
    units->addUnit(5, result, QelDiceSeat::groupsOf(mStation));
    mResult = result;
}

bool cQelDiceGame::isResultReady() {
    const auto* result = static_cast<uQelDiceSchTowerResult*>(mResult.get());
    // Ready is raised once the clock's tracks are taken, with the camera
    // when the timeline has one.
    return !result || result->isReady();
}

// The result scene is started first and its camera is made active afterwards; when the timeline
// has no camera, the one in use stays.
void cQelDiceGame::proceedResult() {
    auto* result = static_cast<uQelDiceSchTowerResult*>(mResult.get());
    if (!result) return;
    result->proceed();
    if (mpCamera && result->getCamera()) mpCamera->setActiveCamera(result->getCamera());
}

bool cQelDiceGame::isResultFinished() {
    const auto* result = static_cast<uQelDiceSchTowerResult*>(mResult.get());
    return !result || result->isFinished();
}

void cQelDiceGame::releaseResultScheduler() {
    if (auto* result = static_cast<uQelDiceSchTowerResult*>(mResult.get())) result->release();
    qelKillUnit(mResult);
}

void cQelDiceGame::createGoalScheduler() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* goal = new uQelDiceSchStage05();
    goal->setup({mView, mStation, mpSound});
    units->addUnit(uQelDiceSchStage05::kMoveLine, goal, QelDiceSeat::groupsOf(mStation));
    mGoal = goal;
}

bool cQelDiceGame::hasGoalCamera() {
    auto* goal = static_cast<uQelDiceSchStage05*>(mGoal.get());
    if (!goal) return true;
    cUnit* camera = goal->getCamera();
    if (!camera) return goal->hasClaimedTracks();
    if (mpCamera) mpCamera->setActiveCamera(camera);
    return true;
}

bool cQelDiceGame::isGoalFinished() {
    const auto* goal = static_cast<uQelDiceSchStage05*>(mGoal.get());
    return !goal || goal->isFinished();
}

cUnit* cQelDiceGame::createExtraNotice() {
    auto* n = new uQelDiceGuiExtra();
    // Unlike the boss wait notice this one does not use mView: its view value comes from the
    // lowest bit of the station, so station 0 gets 32 and station 1 gets 2048.
    n->setup({(mStation & 1) ? 2048u : 32u, mStation, mpSound, false, vxVector(0.0f, 0.0f, 0.0f)});
    return n;
}

cUnit* cQelDiceGame::createBossWaitNotice() {
    auto* n = new uQelDiceGuiBossWait();
    n->setup({mView, mStation, mpSound, false, vxVector(0.0f, 0.0f, 0.0f)});
    return n;
}

bool cQelDiceGame::isNoticeFinished(cUnit* notice) { return static_cast<uQelDiceGui*>(notice)->isFinished(); }

// ---- loading ----

void cQelDiceGame::setFortressFromSquare(s32 event) {
    mFortressPos = event == 4 ? 0 : 1;
    const cQelDataSatellite* s = seat();
    mFortressKind = s && s->getDiceFlag(event == 4 ? 103 : 104) ? 1 : 0;
}

// Chooses the status a restored seat starts with. On a fortress square whose flag 101 or 102 is
// set, two complete groups (105 to 107 and 108 to 110) mean the fortress is still to come, and two
// incomplete groups mean its result is due. When just one group is complete, the square is treated
// like any other: position 99 gives the goal, position 0 the start, and the rest leave mStatus as
// it was.
void cQelDiceGame::startStatusAtLoad(s32 k, s32 e) {
    const cQelDataSatellite* s = seat();
    const bool a = s && allSet(s, 105, 107);
    const bool b = s && allSet(s, 108, 110);
    const bool f101 = s && s->getDiceFlag(101);
    const bool f102 = s && s->getDiceFlag(102);
    if (k == 4 && ((e == 4 && f101) || (e == 5 && f102))) {
        if (a && b) {
            mStatus = STATUS_FORTRESS_PENDING;
            return;
        }
        if (!a && !b) {
            mStatus = STATUS_FORTRESS_RESULT;
            return;
        }
    }
    if (mPosition + 1 == 100)
        mStatus = STATUS_GOAL;
    else if (mPosition == 0)
        mStatus = STATUS_START;
}

// Called again and again until it answers true; each call does at most one step, so loading never
// blocks on an archive.
bool cQelDiceGame::init() {
    switch (mLoadState) {
        case LoadState::REQUEST_COMMON:
            mpCommonArchive = requestArchiveList("cQelArchiveDiceCommon");
            mLoadState = LoadState::WAIT_COMMON;
            return false;
        case LoadState::WAIT_COMMON:
            if (isArchiveLoaded(mpCommonArchive)) mLoadState = LoadState::READ_COURSE;
            return false;
        // The panel ids and events are copied into the game's own arrays, so the course resource
        // can be released at once. The area, the starting status and the fortress all depend on
        // these copies, and the area must be known before REQUEST_AREA picks its list.
        case LoadState::READ_COURSE: {
            auto* course = static_cast<rQelResourceCourse*>(loadResourceOrDie(&rQelResourceCourse::DTI, kCoursePath));
            mAreas[0] = course->getArea1Squares();
            mAreas[1] = course->getArea2Squares();
            mAreas[2] = course->getArea3Squares();
            mAreas[3] = course->getArea4Squares();
            for (u32 i = 0; i < 100; ++i) {
                mPanelId[i] = course->getPanelId(i);
                mPanelEv[i] = course->getPanelEvent(i);
            }
            course->release();
            mArea = areaOf(mPosition, mAreas);
            startStatusAtLoad(mPanelId[mPosition], mPanelEv[mPosition]);
            setFortressFromSquare(mPanelEv[mPosition]);
            mLoadState = LoadState::REQUEST_AREA;
            return false;
        }
        case LoadState::REQUEST_AREA:
            mpAreaArchive = requestArchiveList(kAreaLists[mArea]);
            mLoadState = LoadState::WAIT_AREA;
            return false;
        case LoadState::WAIT_AREA:
            if (isArchiveLoaded(mpAreaArchive)) mLoadState = LoadState::BUILD_FIRST_STAGE;
            return false;
        // From here the main step does the work, one state per call, until it raises mReady. That
        // happens when the first stage is started, or, for a resumed fortress, when the result
        // scene is ready.
        case LoadState::BUILD_FIRST_STAGE:
            mainStep();
            if (!mReady) return false;
            mLoadState = LoadState::DONE;
            return true;
        default: return true;
    }
}

// Writes 99 minus the position, but 100 minus the position on the first square of areas 2 to 4.
// The piece is counted there one square early, since PLAY sets mPosition to its square plus one.
// With areas of 25, leaving square 24 gives mPosition 25 and writes 75, the same as 99 - 24;
// square 26 writes 73.
void cQelDiceGame::writeRemaining() {
    cQelDataSatellite* s = seat();
    if (!s) return;
    const s64 a1 = mAreas[0], a2 = a1 + mAreas[1], a3 = a2 + mAreas[2];
    const bool first = mPosition == a1 || mPosition == a2 || mPosition == a3;
    s->setMapValue(static_cast<u32>((first ? 100 : 99) - mPosition));
}

// ---- frame ----

void cQelDiceGame::update() {
    if (mPaused) return;
    mainStep();
    requestStepMachine();
    if (mpAction) mpAction->update();
    if (getPiece()) notices();
}

// Runs one state and returns, so a change of mMainState takes effect on the next call. The piece,
// loader and stage are read from the current slot before the step, and after a slot switch inside
// it they belong to the old slot.
void cQelDiceGame::mainStep() {
    cQelDataSatellite* s = seat();
    uQelDiceMobTobin* piece = getPiece();
    cQelDiceStageLoader* loader = mpLoader[mSlot];
    cQelDiceStage* stage = loader ? loader->getStage() : nullptr;
    switch (mMainState) {
        case MainState::CREATE:
        case MainState::REQUEST_STAGE:
        case MainState::WAIT_STAGE_ARCHIVE:
        case MainState::CREATE_STAGE:
        case MainState::WAIT_STAGE:
        case MainState::PLAY: stepCourse(s, piece, loader, stage); break;
        case MainState::CREATE_NEXT_PIECE:
        case MainState::WAIT_NEXT_ARCHIVE:
        case MainState::CREATE_NEXT_STAGE:
        case MainState::WAIT_NEXT_STAGE:
        case MainState::SWITCH_STAGE:
        case MainState::FORTRESS_UNCOVER:
        case MainState::FORTRESS_WAIT_CLEAR: stepNextStage(piece, stage); break;
        case MainState::GOAL_COVER:
        case MainState::GOAL_WAIT_COVERED:
        case MainState::GOAL_CREATE:
        case MainState::GOAL_WAIT_CAMERA:
        case MainState::GOAL_WAIT_CLEAR:
        case MainState::GOAL_PLAY:
        case MainState::GOAL_OVER: stepGoal(piece); break;
        case MainState::FORTRESS_COVER:
        case MainState::FORTRESS_WAIT_COVERED:
        case MainState::FORTRESS_CREATE:
        case MainState::FORTRESS_WAIT_CAMERA:
        case MainState::FORTRESS_WAIT_CLEAR_ENTRY:
        case MainState::FORTRESS_REQUEST_STAGE:
        case MainState::FORTRESS_WAIT_DECISION:
        case MainState::FORTRESS_BATTLE:
        case MainState::FORTRESS_COUNT: stepFortress(s, piece); break;
        case MainState::RESULT_WAIT_READY:
        case MainState::RESULT_WAIT_SHOW:
        case MainState::RESULT_WAIT_END:
        case MainState::LEAVE_COVER:
        case MainState::LEAVE_WAIT_COVERED: stepFortressResult(piece); break;
        default: break;
    }
}

void cQelDiceGame::stepCourse(cQelDataSatellite* s, uQelDiceMobTobin* piece, cQelDiceStageLoader* loader,
                              cQelDiceStage* stage) {
    switch (mMainState) {
        case MainState::CREATE: {
            // Runs once per seat, guarded by flag 100, which is set in the same loop. One random
            // bit gives flags 103 and 104 opposite values, so exactly one of the two fortresses
            // has kind 1: an odd number sets 103, an even one sets 104.
            if (s && !s->getDiceFlag(100)) {
                for (u32 b : {100u, 101u, 102u, 105u, 106u, 107u, 108u, 109u, 110u}) s->setDiceFlag(b, true);
                const u32 r = gRandom.next();
                s->setDiceFlag(103, (r & 1) != 0);
                s->setDiceFlag(104, (r & 1) == 0);
            }
            mpCamera = new cQelDiceCamera(mView, mStation);
            mpCamera->setMode(cQelDiceCamera::MODE_COURSE);
            mpPayout = createPayout();
            mpAction = new cQelDiceActionControl();
            mpAction->setup(mStation, mpPayout);
            mpSound = createSound();
            mPiece[0] = createPiece();
            // A clear flag among 105 to 110 means a fortress was left before its end. The block
            // above sets all six for a new seat, so it has to come first or a new seat would
            // resume a fortress it never entered.
            mFortressResume = s && !allSet(s, 105, 110) ? 1 : 0;
            mArea = areaOf(mPosition, mAreas);
            mpAction->init();
            // A resumed fortress skips the course, the wipe and the choice of kind.
            // mFortressExecute must be set here too, because SWITCH_STAGE uses it to decide that a
            // wipe has to be removed after the return to the board.
            if (mFortressResume) {
                mStatus = STATUS_FORTRESS_BATTLE;
                mFortressExecute = 1;
                mFortressKind = 1;
                mMainState = MainState::FORTRESS_CREATE;
            } else {
                mMainState = MainState::REQUEST_STAGE;
            }
            break;
        }
        case MainState::REQUEST_STAGE:
            mpLoader[mSlot] = new cQelDiceStageLoader(mArea, mpAreaArchive);
            // The loader has the list now. Dropping the pointer keeps the destructor from deleting
            // it as well.
            mpAreaArchive = nullptr;
            mMainState = MainState::WAIT_STAGE_ARCHIVE;
            break;
        case MainState::WAIT_STAGE_ARCHIVE:
            if (loader && loader->isArchiveLoaded()) mMainState = MainState::CREATE_STAGE;
            break;
        case MainState::CREATE_STAGE:
            if (loader) loader->createStage(mView, mStation, mPosition, mpCamera, mpSound, piece);
            mMainState = MainState::WAIT_STAGE;
            break;
        // The stage is shown only after start() has placed it for the current position. mReady
        // ends init() here on the normal path.
        case MainState::WAIT_STAGE:
            if (!stage || !stage->isReady()) break;
            stage->start(mPosition, true);
            stage->setVisible(true);
            writeRemaining();
            mReady = 1;
            mMainState = MainState::PLAY;
            break;
        case MainState::PLAY: {
            // The next area is requested as soon as play begins, so its archive can load during
            // the turns. SWITCH_STAGE clears mNextRequested, and the first frame of the new stage
            // then makes the following request.
            if (!mNextRequested) {
                mNextRequested = 1;
                if (mArea < 3)
                    mpLoader[nextSlot()] = new cQelDiceStageLoader(mArea + 1, nullptr);
                else
                    mpArea5Archive = requestArchiveList("cQelArchiveDiceMap1Area5");
            }
            if (!piece) break;
            if (piece->takeStageEnd()) {
                // A piece that leaves its stage for a fortress goes to the
                // fortress in every area: in the last one too, where the
                // goal would start on the fortress's square and the
                // fortress's request would wait for good.
                const s32 next = mArea + 1;
                if (mStatus == STATUS_FORTRESS_PENDING) {
                    mMainState = MainState::FORTRESS_COVER;
                } else if (next < 4) {
                    // The next loader was already made for mArea + 1, so raising mArea now keeps
                    // the two in step. The position moves to the first square of the new area:
                    // leaving square 24 gives area 1 and position 25.
                    mArea = next;
                    mPosition = piece->getSquare() + 1;
                    mMainState = MainState::CREATE_NEXT_PIECE;
                } else {
                    mMainState = MainState::GOAL_COVER;
                }
                break;
            }
            if (piece->isFortress()) mStatus = STATUS_FORTRESS_PENDING;
            if (piece->isGoal()) mStatus = STATUS_GOAL;
            break;
        }
        default: break;
    }
}

void cQelDiceGame::stepNextStage(uQelDiceMobTobin* piece, cQelDiceStage* stage) {
    switch (mMainState) {
        case MainState::CREATE_NEXT_PIECE: {
            // The state of the old piece is carried to the new one through mSnapshot. The old
            // piece stays alive in its slot until SWITCH_STAGE, so the board is never without one.
            if (piece) mSnapshot = piece->getSnapshot();
            uQelDiceMobTobin* fresh = createPiece();
            fresh->setSnapshot(mSnapshot);
            mPiece[nextSlot()] = fresh;
            mMainState = MainState::WAIT_NEXT_ARCHIVE;
            break;
        }
        case MainState::WAIT_NEXT_ARCHIVE:
            if (mpLoader[nextSlot()] && mpLoader[nextSlot()]->isArchiveLoaded())
                mMainState = MainState::CREATE_NEXT_STAGE;
            break;
        case MainState::CREATE_NEXT_STAGE:
            mpLoader[nextSlot()]->createStage(mView, mStation, mPosition, mpCamera, mpSound,
                                              static_cast<uQelDiceMobTobin*>(mPiece[nextSlot()].get()));
            mMainState = MainState::WAIT_NEXT_STAGE;
            break;
        case MainState::WAIT_NEXT_STAGE: {
            cQelDiceStage* next = mpLoader[nextSlot()]->getStage();
            if (next && next->isReady()) mMainState = MainState::SWITCH_STAGE;
            break;
        }
        // The new stage is started and shown before the old one is hidden, so no frame lacks a
        // board. The old piece and loader go while mSlot still names them; changing mSlot first
        // would delete the new stage. After a fortress the old slot has no loader, hence the null
        // test on the stage.
        case MainState::SWITCH_STAGE: {
            mNextRequested = 0;
            cQelDiceStage* next = mpLoader[nextSlot()]->getStage();
            next->start(mPosition, false);
            next->setVisible(true);
            writeRemaining();
            if (stage) stage->setVisible(false);
            qelKillUnit(mPiece[mSlot]);
            if (mpAction) mpAction->setPlayerAccept(false);
            deleteLoader(mSlot);
            mSlot = nextSlot();
            if (mFortressExecute) {
                mFortressExecute = 0;
                mMainState = MainState::FORTRESS_UNCOVER;
            } else {
                mMainState = MainState::PLAY;
            }
            break;
        }
        case MainState::FORTRESS_UNCOVER:
            uncover();
            mMainState = MainState::FORTRESS_WAIT_CLEAR;
            break;
        case MainState::FORTRESS_WAIT_CLEAR:
            if (!isWipeClear()) break;
            killWipe();
            // Raising mFortressEnd ends a fortress request that had no battle, and clearing
            // mFortressResultShow ends a result request. Both wait until the wipe is gone, so the
            // dice control goes on only when the board can be seen.
            mFortressEnd = 1;
            mFortressResultShow = 0;
            mMainState = MainState::PLAY;
            break;
        default: break;
    }
}

void cQelDiceGame::stepGoal(uQelDiceMobTobin* piece) {
    switch (mMainState) {
        case MainState::GOAL_COVER:
            killWipe();
            mWipe = createWipe(10, true);
            mMainState = MainState::GOAL_WAIT_COVERED;
            break;
        case MainState::GOAL_WAIT_COVERED:
            // Both the cover and the area 5 list are needed before the board is removed: without
            // the cover the removal would be seen, and without the list the goal scene would start
            // before its data is there. The piece is hidden, not killed, because GOAL_PLAY still
            // asks it for its stage end.
            if (!isWipeCovered() || !isArchiveLoaded(mpArea5Archive)) break;
            if (piece) piece->setDisplaySwitch(false);
            deleteLoader(mSlot);
            mMainState = MainState::GOAL_CREATE;
            break;
        case MainState::GOAL_CREATE:
            createGoalScheduler();
            mMainState = MainState::GOAL_WAIT_CAMERA;
            break;
        case MainState::GOAL_WAIT_CAMERA:
            if (!hasGoalCamera()) break;
            uncover();
            mMainState = MainState::GOAL_WAIT_CLEAR;
            break;
        case MainState::GOAL_WAIT_CLEAR:
            if (!isWipeClear()) break;
            killWipe();
            mMainState = MainState::GOAL_PLAY;
            break;
        case MainState::GOAL_PLAY:
            // Either the scene's own end or the piece's stage end is enough. mBossEnd lets the
            // goal request finish, and GOAL_OVER then holds the main step for good.
            if (isGoalFinished() || (piece && piece->takeStageEnd())) {
                mBossEnd = 1;
                mMainState = MainState::GOAL_OVER;
            }
            break;
        case MainState::GOAL_OVER: break;
        default: break;
    }
}

void cQelDiceGame::stepFortress(cQelDataSatellite* s, uQelDiceMobTobin* piece) {
    switch (mMainState) {
        case MainState::FORTRESS_COVER:
            killWipe();
            mWipe = createWipe(2, false);
            mFortressExecute = 1;
            mFortressValue = 0;
            mMainState = MainState::FORTRESS_WAIT_COVERED;
            break;
        case MainState::FORTRESS_WAIT_COVERED:
            if (!isWipeCovered()) break;
            if (piece) {
                // The square is read from the piece before the board goes, because the fortress's
                // position and kind come from that square's event. Both loaders are deleted,
                // including the one that holds the next area, since the piece comes back to the
                // same area.
                mPosition = piece->getSquare();
                piece->setDisplaySwitch(false);
            }
            setFortressFromSquare(mPanelEv[std::clamp(mPosition, 0, 99)]);
            deleteLoader(mSlot);
            deleteLoader(nextSlot());
            mMainState = MainState::FORTRESS_CREATE;
            break;
        case MainState::FORTRESS_CREATE:
            // Skipped for a resumed fortress, so the progress stored in the seat is not prepared
            // anew.
            if (!mFortressResume) prepareFortress();
            mFortressValue = 25;
            createFortressScheduler();
            mMainState = MainState::FORTRESS_WAIT_CAMERA;
            break;
        case MainState::FORTRESS_WAIT_CAMERA:
            if (!hasFortressCamera()) break;
            // A resumed fortress has no wipe to remove, and init() is still running, so it goes
            // straight on to request the stage.
            if (mFortressResume) {
                mMainState = MainState::FORTRESS_REQUEST_STAGE;
            } else {
                uncover();
                mMainState = MainState::FORTRESS_WAIT_CLEAR_ENTRY;
            }
            break;
        case MainState::FORTRESS_WAIT_CLEAR_ENTRY:
            if (!isWipeClear()) break;
            killWipe();
            mMainState = MainState::FORTRESS_REQUEST_STAGE;
            break;
        case MainState::FORTRESS_REQUEST_STAGE:
            // The stage for the return is requested while the fortress plays, for mArea itself and
            // not the next area. The slot is cleared first so that a loader still in it is not
            // lost.
            deleteLoader(nextSlot());
            mpLoader[nextSlot()] = new cQelDiceStageLoader(mArea, nullptr);
            mMainState = MainState::FORTRESS_WAIT_DECISION;
            break;
        case MainState::FORTRESS_WAIT_DECISION:
            if (!isFortressDecided()) break;
            // A battle lets the fortress request end now, while mFortressExecute stays set so that
            // STATUS_FORTRESS_BATTLE survives. With kind 0 the request stays open until the board
            // is back.
            if (mFortressKind) {
                mStatus = STATUS_FORTRESS_BATTLE;
                mFortressEnd = 1;
                if (s) s->setDiceFlag(111, true);
                mMainState = MainState::FORTRESS_BATTLE;
            } else {
                mMainState = MainState::LEAVE_COVER;
            }
            break;
        case MainState::FORTRESS_BATTLE:
            if (mFortressResume || isFortressBattleOver()) mMainState = MainState::FORTRESS_COUNT;
            break;
        case MainState::FORTRESS_COUNT: {
            const s32 boss = getFortressCount(0);
            const s32 player = getFortressCount(1);
            // 2 is a win for the player, 1 a draw and 0 a loss: counts of 3 for the boss and 5 for
            // the player give 2, and 4 against 4 gives 1. The prize is always taken, since that
            // also hands over the info screen, but it is passed on only for a win.
            const s32 outcome = boss < player ? 2 : boss == player ? 1 : 0;
            const s32 prize = takeFortressPrize();
            mFortressValue = outcome == 2 ? prize : 0;
            createResultScheduler(outcome, mFortressValue);
            mMainState = MainState::RESULT_WAIT_READY;
            break;
        }
        default: break;
    }
}

void cQelDiceGame::stepFortressResult(uQelDiceMobTobin* piece) {
    switch (mMainState) {
        case MainState::RESULT_WAIT_READY:
            if (!isResultReady()) break;
            mStatus = STATUS_FORTRESS_RESULT;
            mReady = 1;
            mMainState = MainState::RESULT_WAIT_SHOW;
            break;
        case MainState::RESULT_WAIT_SHOW:
            // Waits for REQUEST_FORTRESS_RESULT, which sets the flag in requestStepMachine. The
            // fortress scheduler is released only after the result scene has proceeded, so one of
            // the two is up at any time.
            if (!mFortressResultShow) break;
            proceedResult();
            releaseFortressScheduler();
            mMainState = MainState::RESULT_WAIT_END;
            break;
        case MainState::RESULT_WAIT_END:
            if (isResultFinished()) mMainState = MainState::LEAVE_COVER;
            break;
        case MainState::LEAVE_COVER:
            killWipe();
            mWipe = createWipe(2, false);
            qelKillUnit(mInfoScreen);
            mMainState = MainState::LEAVE_WAIT_COVERED;
            break;
        case MainState::LEAVE_WAIT_COVERED:
            if (!isWipeCovered()) break;
            // With kind 0 this is where the fortress scheduler goes; after a battle it was already
            // released in RESULT_WAIT_SHOW and the call finds none.
            releaseFortressScheduler();
            releaseResultScheduler();
            delete mpSpareArchive;
            mpSpareArchive = nullptr;
            if (mpCamera) mpCamera->setMode(cQelDiceCamera::MODE_COURSE);
            // A resumed game's piece has never been on a stage, so the position from the seat is
            // kept. The test must come before mFortressResume is cleared, and the clearing lets
            // later fortresses take the full path with wipe and preparation.
            if (!mFortressResume && piece) mPosition = piece->getSquare();
            mFortressResume = 0;
            mMainState = MainState::CREATE_NEXT_PIECE;
            break;
        default: break;
    }
}

// Takes one request at a time: IDLE starts it, the matching state waits for its end, and
// resetStep() closes it before the next can be taken. A request with no piece still changes state,
// and START then waits until a piece reports its start.
void cQelDiceGame::requestStepMachine() {
    uQelDiceMobTobin* piece = getPiece();
    switch (mEventState) {
        case EventState::IDLE:
            switch (getState()) {
                case REQUEST_TURN:
                    if (mpAction) mpAction->raiseSystemInstruction();
                    mStatus = STATUS_TURN;
                    mEventState = EventState::TURN;
                    break;
                case REQUEST_FORTRESS:
                    if (piece) piece->raiseFortressEvent();
                    // Cleared at the start because a battle fortress raises the flag twice, at the
                    // decision and again after the return to the board. The second one is left
                    // over and would end this request at once.
                    mFortressEnd = 0;
                    mEventState = EventState::FORTRESS;
                    break;
                case REQUEST_FORTRESS_RESULT:
                    mFortressResultShow = 1;
                    mEventState = EventState::FORTRESS_RESULT;
                    break;
                case REQUEST_GOAL:
                    if (piece) piece->raiseGoalEvent();
                    mStatus = STATUS_GOAL_EVENT;
                    mBossEnd = 0;
                    mEventState = EventState::GOAL;
                    break;
                case REQUEST_START:
                    if (piece) piece->raiseStartEvent();
                    mStatus = STATUS_START_EVENT;
                    mEventState = EventState::START;
                    break;
                default: break;
            }
            break;
        // mStatus is left alone when the turn ends, so a fortress or goal status set by PLAY
        // during the turn reaches the dice control.
        case EventState::TURN:
            if (mpAction && mpAction->isSystemInstruction()) break;
            resetStep();
            mEventState = EventState::IDLE;
            break;
        case EventState::FORTRESS:
            if (!mFortressEnd) break;
            mFortressEnd = 0;
            // While the fortress is still running, after a battle was decided, the status must
            // stay as it is; it is cleared only when the board is already back.
            if (!mFortressExecute) mStatus = STATUS_NONE;
            resetStep();
            mEventState = EventState::IDLE;
            break;
        case EventState::FORTRESS_RESULT:
            if (mFortressResultShow) break;
            mStatus = STATUS_NONE;
            resetStep();
            mEventState = EventState::IDLE;
            break;
        case EventState::GOAL:
            if (!mBossEnd) break;
            mBossEnd = 0;
            mStatus = STATUS_NONE;
            resetStep();
            mEventState = EventState::IDLE;
            break;
        case EventState::START:
            if (!piece || !piece->isStart()) break;
            mStatus = STATUS_NONE;
            resetStep();
            mEventState = EventState::IDLE;
            break;
        default: break;
    }
}

// Each notice lives as long as the piece stays in the matching wait, unless it finishes or is
// cancelled earlier. A request that comes before the piece waits is kept until it does. Removal
// and creation are separate branches, so a new notice comes at the earliest one frame after the
// old one has gone.
void cQelDiceGame::notices() {
    uQelDiceMobTobin* piece = getPiece();
    if (cUnit* n = mExtraNotice.get()) {
        if (isNoticeFinished(n) || !piece->hasIdleNotice() || mExtraCancel) {
            qelKillUnit(mExtraNotice);
            mExtraCancel = 0;
        }
    } else if (mExtraRequest && piece->hasIdleNotice()) {
        if (cUnit* created = createExtraNotice()) {
            mExtraNotice = created;
            if (sUnit* units = sUnit::getInstance())
                units->addUnit(kNoticeLine, created, QelDiceSeat::groupsOf(mStation));
        }
        mExtraRequest = mExtraCancel = 0;
    }
    if (cUnit* n = mBossWaitNotice.get()) {
        if (isNoticeFinished(n) || !piece->isBossWait() || mBossWaitCancel) {
            qelKillUnit(mBossWaitNotice);
            mBossWaitCancel = 0;
        }
    } else if (mBossWaitRequest && piece->isBossWait()) {
        if (cUnit* created = createBossWaitNotice()) {
            mBossWaitNotice = created;
            if (sUnit* units = sUnit::getInstance())
                units->addUnit(kNoticeLine, created, QelDiceSeat::groupsOf(mStation));
        }
        mBossWaitRequest = mBossWaitCancel = 0;
    }
}

void cQelDiceGame::registerProperties(VxPropertyList* list) {
    cQelDiceGameBase::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "Control State", &mMainState);
    list->addMember<VX_TYPE_S32>(this, "Control (Resource) State", &mLoadState);
    list->addMember<VX_TYPE_U32>(this, "View", &mView);
    list->addMember<VX_TYPE_S32>(this, "Satellite", &mStation);
    list->addMember<VX_TYPE_S32>(this, "Event Processing", &mEventState);
    list->addMember<VX_TYPE_S32>(this, "Event Status", &mStatus);
    list->addMember<VX_TYPE_U8>(this, "Extra Notice Request", &mExtraRequest);
    list->addMember<VX_TYPE_U8>(this, "Boss Wait Notice Request", &mBossWaitRequest);
    list->addMember<VX_TYPE_U8>(this, "Boss Presentation End", &mBossEnd);
    list->addMember<VX_TYPE_U8>(this, "Fortress Presentation End", &mFortressEnd);
    list->addMember<VX_TYPE_U8>(this, "Fortress Position", &mFortressPos);
    list->addMember<VX_TYPE_S32>(this, "Fortress Kind", &mFortressKind);
    list->addEvent<&cQelDiceGame::suspend>(this, "Pause");
    list->addEvent<&cQelDiceGame::resume>(this, "Resume");
    list->addMember<VX_TYPE_U8>(this, "Forced Area Change", &mForcedArea);
    list->addMember<VX_TYPE_U8>(this, "Area Choice Valid", &mAreaChoiceValid);
    list->addMember<VX_TYPE_S32>(this, "Chosen Area", &mChosenArea);
    // The action control exists only after MainState::CREATE, so a list built earlier lacks its
    // entries.
    if (mpAction) mpAction->registerProperties(list);
}
