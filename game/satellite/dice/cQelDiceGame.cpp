#include "game/satellite/dice/cQelDiceGame.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/cQelArchive.h"
#include "game/common/cQelDataSatellite.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/dice/cQelDiceActionControl.h"
#include "game/satellite/dice/cQelDiceCamera.h"
#include "game/satellite/dice/cQelDiceStage.h"
#include "game/satellite/dice/rQelResourceCourse.h"
#include "game/satellite/dice/uQelDiceGui.h"
#include "game/satellite/dice/uQelDiceSchStage05.h"
#include "game/satellite/dice/uQelDiceSchTower.h"
#include "game/satellite/flow/cQelSoundGames.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/screens/uQelWipeSatellite.h"

VX_DTI_DEFINE(cQelDiceGame, cQelDiceGameBase, 0);

namespace {

// The board game is built in only with its screens: while the content set
// lacks them the station plays without dice turns rather than ending.
cQelGameBaseSatellite* createWithContent(const cQelGameBaseSatellite::cCreateArgs& args) {
    constexpr const char* kScreen = "st\\sugo\\gui\\info_extra";
    sResource* resources = sResource::getInstance();
    cResource* gui = resources ? resources->getResource(&rGUI::DTI, kScreen, sResource::REQ_LOOKUP) : nullptr;
    if (!gui) {
        std::fprintf(stderr, "dice game: its screens [%s] are not loaded; the station plays without dice turns\n",
                     kScreen);
        return nullptr;
    }
    gui->release();
    return new cQelDiceGame(args.mStation);
}

}  // namespace

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_DICE_GAME, createWithContent(args));

cQelGameBaseSatellite::Creator cQelDiceGame::install() {
    return setCreator(MODE_DICE_GAME, [](const cCreateArgs& args) -> cQelGameBaseSatellite* {
        return new cQelDiceGame(args.mStation);
    });
}

namespace {

constexpr u32 kPieceLine = 12;
constexpr u32 kNoticeLine = 13;
constexpr u32 kWipeLine = 13;
constexpr const char* kAreaLists[4] = {"cQelArchiveDiceMap1Area1", "cQelArchiveDiceMap1Area2",
                                       "cQelArchiveDiceMap1Area3", "cQelArchiveDiceMap1Area4"};

bool allSet(const cQelDataSatellite* s, u32 from, u32 to) {
    for (u32 b = from; b <= to; ++b)
        if (!s->testBoardBit(b)) return false;
    return true;
}

}  // namespace

s32 cQelDiceGame::areaOf(s32 p, const u32 areas[4]) {
    const s64 a1 = areas[0], a2 = a1 + areas[1], a3 = a2 + areas[2];
    if (p < a1) return 0;
    if (p < a2) return 1;
    if (p >= a3) return 3;
    return 2;
}

cQelDiceGame::cQelDiceGame(s32 station) : cQelDiceGameBase(station), mView(QelDiceSeat::viewOf(station)) {
    cQelDataSatellite* s = seat();
    mPosition = s ? std::min<s32>(s->getBoardPosition(), 99) : 0;
    if (!s) return;
    s->setMapValue(static_cast<u32>(99 - mPosition));
    if (s->testBoardBit(111)) {
        s->setBoardBit(111, false);
        for (u32 b = 105; b <= 110; ++b) s->setBoardBit(b, true);
    }
}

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
    if (cQelDataSatellite* s = seat()) s->setBoardBit(111, mPaused != 0);
}

cQelDataSatellite* cQelDiceGame::seat() const { return QelDiceSeat::get(mStation); }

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

bool cQelDiceGame::isArchiveLoaded(cQelArchive* list) { return !list || list->isLoaded(); }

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

void cQelDiceGame::cancelNotices() {
    mExtraRequest = mBossWaitRequest = 0;
    mExtraCancel = mBossWaitCancel = 1;
}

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

bool cQelDiceGame::hasFortressCamera() {
    auto* tower = static_cast<uQelDiceSchTower*>(mTower.get());
    if (!tower) return true;
    cUnit* camera = tower->getCamera();
    if (!camera) return false;
    if (mpCamera) mpCamera->setActiveCamera(camera);
    return true;
}

bool cQelDiceGame::isFortressDecided() {
    const auto* tower = static_cast<uQelDiceSchTower*>(mTower.get());
    return !tower || tower->isDecided();
}

bool cQelDiceGame::isFortressBattleOver() {
    const auto* tower = static_cast<uQelDiceSchTower*>(mTower.get());
    return tower ? tower->isBattleOver() : mBossAppeared != 0;
}

s32 cQelDiceGame::getFortressCount(s32 which) {
    auto* tower = static_cast<uQelDiceSchTower*>(mTower.get());
    return tower ? tower->getCount(which) : 0;
}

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
    return !result || (result->isReady() && result->getCamera());
}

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
    if (!camera) return false;
    if (mpCamera) mpCamera->setActiveCamera(camera);
    return true;
}

bool cQelDiceGame::isGoalFinished() {
    const auto* goal = static_cast<uQelDiceSchStage05*>(mGoal.get());
    return !goal || goal->isFinished();
}

cUnit* cQelDiceGame::createExtraNotice() {
    auto* n = new uQelDiceGuiExtra();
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
    mFortressKind = s && s->testBoardBit(event == 4 ? 103 : 104) ? 1 : 0;
}

void cQelDiceGame::startStatusAtLoad(s32 k, s32 e) {
    const cQelDataSatellite* s = seat();
    const bool a = s && allSet(s, 105, 107);
    const bool b = s && allSet(s, 108, 110);
    const bool f101 = s && s->testBoardBit(101);
    const bool f102 = s && s->testBoardBit(102);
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

bool cQelDiceGame::init() {
    switch (mLoadState) {
        case 0:
            mpCommonArchive = requestArchiveList("cQelArchiveDiceCommon");
            mLoadState = 1;
            return false;
        case 1:
            if (isArchiveLoaded(mpCommonArchive)) mLoadState = 2;
            return false;
        case 2: {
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
            mLoadState = 3;
            return false;
        }
        case 3:
            mpAreaArchive = requestArchiveList(kAreaLists[mArea]);
            mLoadState = 4;
            return false;
        case 4:
            if (isArchiveLoaded(mpAreaArchive)) mLoadState = 5;
            return false;
        case 5:
            mainStep();
            if (!mReady) return false;
            mLoadState = 6;
            return true;
        default: return true;
    }
}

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

void cQelDiceGame::mainStep() {
    cQelDataSatellite* s = seat();
    uQelDiceMobTobin* piece = getPiece();
    cQelDiceStageLoader* loader = mpLoader[mSlot];
    cQelDiceStage* stage = loader ? loader->getStage() : nullptr;
    switch (mMainState) {
        case 0: {
            if (s && !s->testBoardBit(100)) {
                for (u32 b : {100u, 101u, 102u, 105u, 106u, 107u, 108u, 109u, 110u}) s->setBoardBit(b, true);
                const u32 r = gRandom.next();
                s->setBoardBit(103, (r & 1) != 0);
                s->setBoardBit(104, (r & 1) == 0);
            }
            mpCamera = new cQelDiceCamera(mView, mStation);
            mpCamera->setMode(cQelDiceCamera::MODE_COURSE);
            mpPayout = createPayout();
            mpAction = new cQelDiceActionControl();
            mpAction->setup(mStation, mpPayout);
            mpSound = createSound();
            mPiece[0] = createPiece();
            mFortressResume = s && !allSet(s, 105, 110) ? 1 : 0;
            mArea = areaOf(mPosition, mAreas);
            mpAction->init();
            if (mFortressResume) {
                mStatus = STATUS_FORTRESS_BATTLE;
                mFortressExecute = 1;
                mFortressKind = 1;
                mMainState = 32;
            } else {
                mMainState = 1;
            }
            break;
        }
        case 1:
            mpLoader[mSlot] = new cQelDiceStageLoader(mArea, mpAreaArchive);
            mpAreaArchive = nullptr;
            mMainState = 2;
            break;
        case 2:
            if (loader && loader->isArchiveLoaded()) mMainState = 3;
            break;
        case 3:
            if (loader) loader->createStage(mView, mStation, mPosition, mpCamera, mpSound, piece);
            mMainState = 4;
            break;
        case 4:
            if (!stage || !stage->isReady()) break;
            stage->start(mPosition, true);
            stage->setVisible(true);
            writeRemaining();
            mReady = 1;
            mMainState = 5;
            break;
        case 5: {
            if (!mNextRequested) {
                mNextRequested = 1;
                if (mArea < 3)
                    mpLoader[nextSlot()] = new cQelDiceStageLoader(mArea + 1, nullptr);
                else
                    mpArea5Archive = requestArchiveList("cQelArchiveDiceMap1Area5");
            }
            if (!piece) break;
            if (piece->takeStageEnd()) {
                const s32 next = mArea + 1;
                if (next < 4) {
                    if (mStatus == STATUS_FORTRESS_PENDING) {
                        mMainState = 30;
                    } else {
                        mArea = next;
                        mPosition = piece->getSquare() + 1;
                        mMainState = 6;
                    }
                } else {
                    mMainState = 20;
                }
                break;
            }
            if (piece->isFortress()) mStatus = STATUS_FORTRESS_PENDING;
            if (piece->isGoal()) mStatus = STATUS_GOAL;
            break;
        }
        case 6: {
            if (piece) mSnapshot = piece->getSnapshot();
            uQelDiceMobTobin* fresh = createPiece();
            fresh->setSnapshot(mSnapshot);
            mPiece[nextSlot()] = fresh;
            mMainState = 7;
            break;
        }
        case 7:
            if (mpLoader[nextSlot()] && mpLoader[nextSlot()]->isArchiveLoaded()) mMainState = 8;
            break;
        case 8:
            mpLoader[nextSlot()]->createStage(mView, mStation, mPosition, mpCamera, mpSound,
                                              static_cast<uQelDiceMobTobin*>(mPiece[nextSlot()].get()));
            mMainState = 9;
            break;
        case 9: {
            cQelDiceStage* next = mpLoader[nextSlot()]->getStage();
            if (next && next->isReady()) mMainState = 10;
            break;
        }
        case 10: {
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
                mMainState = 11;
            } else {
                mMainState = 5;
            }
            break;
        }
        case 11:
            uncover();
            mMainState = 12;
            break;
        case 12:
            if (!isWipeClear()) break;
            killWipe();
            mFortressEnd = 1;
            mFortressResultShow = 0;
            mMainState = 5;
            break;
        case 20:
            killWipe();
            mWipe = createWipe(10, true);
            mMainState = 21;
            break;
        case 21:
            if (!isWipeCovered() || !isArchiveLoaded(mpArea5Archive)) break;
            if (piece) piece->setStatusBit14(false);
            deleteLoader(mSlot);
            mMainState = 22;
            break;
        case 22:
            createGoalScheduler();
            mMainState = 23;
            break;
        case 23:
            if (!hasGoalCamera()) break;
            uncover();
            mMainState = 24;
            break;
        case 24:
            if (!isWipeClear()) break;
            killWipe();
            mMainState = 25;
            break;
        case 25:
            if (isGoalFinished() || (piece && piece->takeStageEnd())) {
                mBossEnd = 1;
                mMainState = 26;
            }
            break;
        case 26: break;
        case 30:
            killWipe();
            mWipe = createWipe(2, false);
            mFortressExecute = 1;
            mFortressValue = 0;
            mMainState = 31;
            break;
        case 31:
            if (!isWipeCovered()) break;
            if (piece) {
                mPosition = piece->getSquare();
                piece->setStatusBit14(false);
            }
            setFortressFromSquare(mPanelEv[std::clamp(mPosition, 0, 99)]);
            deleteLoader(mSlot);
            deleteLoader(nextSlot());
            mMainState = 32;
            break;
        case 32:
            if (!mFortressResume) prepareFortress();
            mFortressValue = 25;
            createFortressScheduler();
            mMainState = 33;
            break;
        case 33:
            if (!hasFortressCamera()) break;
            if (mFortressResume) {
                mMainState = 35;
            } else {
                uncover();
                mMainState = 34;
            }
            break;
        case 34:
            if (!isWipeClear()) break;
            killWipe();
            mMainState = 35;
            break;
        case 35:
            deleteLoader(nextSlot());
            mpLoader[nextSlot()] = new cQelDiceStageLoader(mArea, nullptr);
            mMainState = 36;
            break;
        case 36:
            if (!isFortressDecided()) break;
            if (mFortressKind) {
                mStatus = STATUS_FORTRESS_BATTLE;
                mFortressEnd = 1;
                if (s) s->setBoardBit(111, true);
                mMainState = 37;
            } else {
                mMainState = 50;
            }
            break;
        case 37:
            if (mFortressResume || isFortressBattleOver()) mMainState = 38;
            break;
        case 38: {
            const s32 boss = getFortressCount(0);
            const s32 player = getFortressCount(1);
            const s32 outcome = boss < player ? 2 : boss == player ? 1 : 0;
            const s32 prize = takeFortressPrize();
            mFortressValue = outcome == 2 ? prize : 0;
            createResultScheduler(outcome, mFortressValue);
            mMainState = 39;
            break;
        }
        case 39:
            if (!isResultReady()) break;
            mStatus = STATUS_FORTRESS_RESULT;
            mReady = 1;
            mMainState = 40;
            break;
        case 40:
            if (!mFortressResultShow) break;
            proceedResult();
            releaseFortressScheduler();
            mMainState = 41;
            break;
        case 41:
            if (isResultFinished()) mMainState = 50;
            break;
        case 50:
            killWipe();
            mWipe = createWipe(2, false);
            qelKillUnit(mInfoScreen);
            mMainState = 51;
            break;
        case 51:
            if (!isWipeCovered()) break;
            releaseFortressScheduler();
            releaseResultScheduler();
            delete mpSpareArchive;
            mpSpareArchive = nullptr;
            if (mpCamera) mpCamera->setMode(cQelDiceCamera::MODE_COURSE);
            if (!mFortressResume && piece) mPosition = piece->getSquare();
            mFortressResume = 0;
            mMainState = 6;
            break;
        default: break;
    }
}

void cQelDiceGame::requestStepMachine() {
    uQelDiceMobTobin* piece = getPiece();
    switch (mEventState) {
        case 0:
            switch (getState()) {
                case REQUEST_TURN:
                    if (mpAction) mpAction->raiseSystemInstruction();
                    mStatus = STATUS_TURN;
                    mEventState = 1;
                    break;
                case REQUEST_FORTRESS:
                    if (piece) piece->raiseFortressEvent();
                    mFortressEnd = 0;
                    mEventState = 2;
                    break;
                case REQUEST_FORTRESS_RESULT:
                    mFortressResultShow = 1;
                    mEventState = 3;
                    break;
                case REQUEST_GOAL:
                    if (piece) piece->raiseGoalEvent();
                    mStatus = STATUS_GOAL_EVENT;
                    mBossEnd = 0;
                    mEventState = 4;
                    break;
                case REQUEST_START:
                    if (piece) piece->raiseStartEvent();
                    mStatus = STATUS_START_EVENT;
                    mEventState = 5;
                    break;
                default: break;
            }
            break;
        case 1:
            if (mpAction && mpAction->isSystemInstruction()) break;
            resetStep();
            mEventState = 0;
            break;
        case 2:
            if (!mFortressEnd) break;
            mFortressEnd = 0;
            if (!mFortressExecute) mStatus = STATUS_NONE;
            resetStep();
            mEventState = 0;
            break;
        case 3:
            if (mFortressResultShow) break;
            mStatus = STATUS_NONE;
            resetStep();
            mEventState = 0;
            break;
        case 4:
            if (!mBossEnd) break;
            mBossEnd = 0;
            mStatus = STATUS_NONE;
            resetStep();
            mEventState = 0;
            break;
        case 5:
            if (!piece || !piece->isStart()) break;
            mStatus = STATUS_NONE;
            resetStep();
            mEventState = 0;
            break;
        default: break;
    }
}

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
    if (mpAction) mpAction->registerProperties(list);
}
