#include "game/center/roulette/cQelRoulette.h"

#include <cmath>
#include <cstdio>

#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/center/flow/cQelDataCenter.h"
#include "game/center/flow/cQelSoundCenter.h"
#include "game/center/flow/sQelSystem.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/roulette/uQelRoulettePocket.h"
#include "game/center/screens/uQelWipeCenter.h"
#include "game/common/uExtGUIInstantDisp.h"

VX_DTI_DEFINE(cQelRoulette, cQelGameBase, 0);

namespace {
constexpr f32 kPi = 3.14159265f;
constexpr f32 kDegToRad = kPi / 180.0f;
constexpr const char* kModel = "chr\\obj\\pocket\\mod\\pocket";
constexpr const char* kBigModel = "chr\\obj\\pocket\\mod\\big2\\pocket_big2";
constexpr const char* kMotions = "chr\\obj\\pocket\\mot\\pocket";
constexpr const char* kDimLayout[2] = {"ct\\cmn\\sceneeff\\gui\\dim", "ct\\cmn\\sceneeff\\gui\\dim_z"};
constexpr const char* kRevival[cQelRoulette::kRevivals] = {
    "ct\\rlt\\revival_pocket\\sch\\revival_tobin_00", "ct\\rlt\\revival_pocket\\sch\\revival_tobin_01",
    "ct\\rlt\\revival_pocket\\sch\\revival_garvo_00", "ct\\rlt\\revival_pocket\\sch\\revival_garvo_01",
    "ct\\rlt\\revival_pocket\\sch\\revival_selka_00", "ct\\rlt\\revival_pocket\\sch\\revival_selka_01",
    "ct\\rlt\\revival_pocket\\sch\\revival_rumbo_00", "ct\\rlt\\revival_pocket\\sch\\revival_rumbo_01"};
constexpr const char* kProduction[cQelRoulette::kProductions] = {
    "ct\\rlt\\nigiyakasi\\event_wendo\\sch\\wendo_00",
    "ct\\rlt\\nigiyakasi\\event_wendo\\sch\\wendo_01",
    "ct\\rlt\\nigiyakasi\\event_moffo\\sch\\moffo",
    "ct\\rlt\\nigiyakasi\\event_fint\\sch\\fint",
    "ct\\rlt\\nigiyakasi\\event_chara\\sch\\shuffle_tobin_00",
    "ct\\rlt\\nigiyakasi\\event_chara\\sch\\shuffle_garvo_00",
    "ct\\rlt\\nigiyakasi\\event_chara\\sch\\shuffle_selka_00",
    "ct\\rlt\\nigiyakasi\\event_chara\\sch\\shuffle_rumbo_00",
    "ct\\rlt\\roulette_boss\\event_draskjr\\sch\\drask_jr_00",
    "ct\\rlt\\roulette_boss\\event_draskjr\\sch\\drask_jr_01",
    "ct\\rlt\\roulette_boss\\event_jibbo\\sch\\jibbo_00",
    "ct\\rlt\\roulette_boss\\event_jibbo\\sch\\jibbo_01",
    "ct\\rlt\\roulette_boss\\event_bomb\\sch\\fuseroy_00",
    "ct\\rlt\\roulette_boss\\event_bomb\\sch\\fuseroy_01",
    "ct\\rlt\\roulette_boss\\event_draskjr\\sch\\drask_jr_00_not",
    "ct\\rlt\\roulette_boss\\event_draskjr\\sch\\drask_jr_01_not",
    "ct\\rlt\\roulette_boss\\event_bomb\\sch\\fuseroy_00_not",
    "ct\\rlt\\roulette_boss\\event_bomb\\sch\\fuseroy_01_not"};
constexpr const char* kEffect[cQelRoulette::kEffects] = {"eff\\cmn\\efl\\ef_c_pocket00",
                                                         "eff\\cmn\\efl\\ef_c_pocket01",
                                                         "eff\\cmn\\efl\\ef_c_pocket02",
                                                         "eff\\cmn\\efl\\ef_c_pocket04",
                                                         "eff\\kinkyu\\efl\\ef_kinkyu_wt01_panel00",
                                                         "eff\\cmn\\efl\\ef_c_pocket00_big",
                                                         "eff\\cmn\\efl\\ef_c_pocket01_big",
                                                         "eff\\cmn\\efl\\ef_c_pocket02_big",
                                                         "eff\\cmn\\efl\\ef_c_pocket04_big"};

// The timelines of productions 1-6 for r0 = 1 and r0 = 0, their start
// sounds (-1 none), result voices and closing voices by count.
struct Production {
    u32 mTimeline[2];
    s32 mSe;
    s32 mVoice;
    s32 mResult;
};
constexpr Production kProductionTable[6] = {{{14, 15}, 93, 437, -1},  {{10, 11}, 94, 439, -1},
                                            {{16, 17}, -1, 438, -1},  {{8, 9}, 92, 437, 363},
                                            {{10, 11}, 94, 439, 364}, {{12, 13}, -1, 438, 365}};

s32 closingVoice(s32 kind, s32 count) {
    switch (kind) {
        case 4: return count >= 0 && count <= 5 ? 418 + count : -1;
        case 5: {
            static constexpr s32 k[4] = {424, 425, 427, 426};
            return count >= 0 && count <= 11 ? k[count / 3] : -1;
        }
        case 6: {
            static constexpr s32 k[4] = {424, 425, 427, 426};
            return count >= 0 && count <= 3 ? k[count] : -1;
        }
        default: return -1;
    }
}

// A resource the resource set does not hold is left out (a message names
// it): the roulette's states still run, and what it would show is not shown.
cResource* loadOrDie(const VxDTI* type, const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(type, path, sResource::REQ_LOAD_NOW) : nullptr;
    if (r && !r->isKindOf(type)) {
        r->release();
        r = nullptr;
    }
    if (!r && resources) fprintf(stderr, "cQelRoulette: resource not found [%s]\n", path);
    return r;
}

// Whether the resource set holds the layout (kept loaded by the caller's
// later binding).
bool lookUpLayout(const char* path) {
    cResource* r = loadOrDie(&rGUI::DTI, path);
    if (!r) return false;
    r->release();
    return true;
}

template <class T>
void releaseResource(T*& r) {
    if (r) r->release();
    r = nullptr;
}
}  // namespace

cQelRoulette::cQelRoulette(cQelDataCenter* data) : mpData(data) {
    if (!mpData)
        if (sQelSystem* flow = sQelSystem::getInstance()) mpData = flow->getDataCenter();
}

cQelRoulette::~cQelRoulette() { end(); }

uQelRoulettePocket* cQelRoulette::getPocket(u32 i) const {
    return i < kPockets ? static_cast<uQelRoulettePocket*>(mPocket[i].get()) : nullptr;
}

bool cQelRoulette::init() {
    mDraskGenerated = false;
    mLastState = 0;
    mpModel = static_cast<rModel*>(loadOrDie(&rModel::DTI, kModel));
    mpMotions = static_cast<rMotionList*>(loadOrDie(&rMotionList::DTI, kMotions));
    for (u32 i = 0; i < kEffects; ++i)
        mpPocketEffect[i] = static_cast<rEffectList*>(loadOrDie(&rEffectList::DTI, kEffect[i]));
    sUnit* units = sUnit::getInstance();
    for (u32 i = 0; i < kPockets && units && mpModel; ++i) {
        auto* pocket = new uQelRoulettePocket();
        pocket->setModel(mpModel);
        pocket->setMotionList(0, mpMotions);
        pocket->mBaseAngle = static_cast<f32>(i) * 20.0f * kDegToRad;
        pocket->mHeight = -static_cast<f32>(i);
        pocket->setEffectLists(mpPocketEffect[0], mpPocketEffect[1], mpPocketEffect[2], mpPocketEffect[3]);
        pocket->setPanelEffectList(mpPocketEffect[4]);
        if (!units->addUnit(kMoveLine, pocket, kGroup)) {
            delete pocket;
            continue;
        }
        pocket->setKindNow(mpData ? static_cast<s32>(mpData->getPrevPocketValue(i)) : 0);
        mPocket[i] = pocket;
    }
    releaseResource(mpModel);
    releaseResource(mpMotions);
    for (u32 i = 0; i < kRevivals; ++i)
        mpRevival[i] = static_cast<rScheduler*>(loadOrDie(&rScheduler::DTI, kRevival[i]));
    for (u32 i = 0; i < kProductions; ++i)
        mpProduction[i] = static_cast<rScheduler*>(loadOrDie(&rScheduler::DTI, kProduction[i]));
    return true;
}

void cQelRoulette::end() {
    for (auto*& r : mpRevival) releaseResource(r);
    for (auto*& r : mpProduction) releaseResource(r);
    killUnit(mWipe);
    killUnit(mProduction);
    killUnit(mRevival);
    killUnit(mBallIn);
    killUnit(mDraskGeneration);
    killUnit(mDim);
    for (auto& p : mPocket) killUnit(p);
    for (auto*& r : mpPocketEffect) releaseResource(r);
    releaseResource(mpModel);
    releaseResource(mpMotions);
}

void cQelRoulette::killUnit(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

// ---- Operations ----

void cQelRoulette::setBallIn(s32 pocket, s32 target, bool) {
    mBallPocket = pocket;
    mTargetPocket = target;
    for (s32& q : mBallQueue)
        if (q == -1) {
            q = pocket;
            break;
        }
}

void cQelRoulette::popQueue() {
    for (u32 i = 0; i + 1 < kQueue; ++i) mBallQueue[i] = mBallQueue[i + 1];
    mBallQueue[kQueue - 1] = -1;
}

void cQelRoulette::resetBallIn() { killUnit(mBallIn); }

void cQelRoulette::endIdleShow() {
    if (mStep == 1) {
        mCounter = 0;
        mPattern = 0;
    }
    mStep = 3;
}

bool cQelRoulette::isAnyPocketChanging() const {
    for (u32 i = 0; i < kPockets; ++i)
        if (const uQelRoulettePocket* p = getPocket(i); p && p->isChanging()) return true;
    return false;
}

void cQelRoulette::refreshPocketKinds() {
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i))
            p->setKindNow(mpData ? static_cast<s32>(mpData->getPocketValue(i)) : 0);
}

void cQelRoulette::flipFromData(bool force) {
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i))
            p->setKind(mpData ? static_cast<s32>(mpData->getPocketValue(i)) : 0, force);
}

void cQelRoulette::setPocketsFromData(bool force) { flipFromData(force); }

void cQelRoulette::flipAll(s32 kind, bool force, s32 except) {
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i); p && static_cast<s32>(i) != except) p->setKind(kind, force);
}

void cQelRoulette::setPocketsVisible(bool on) {
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i)) p->setVisible(on);
}

void cQelRoulette::playPocketsEmergency() {
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i)) p->playEmergencyPanel();
}

void cQelRoulette::hidePocketAttackPoints() {
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i)) {
            if (cUnit* u = p->mAttackPoint.get()) u->kill();
            p->mAttackPoint = nullptr;
        }
}

void cQelRoulette::showPocketAttackPoints() {
    // The attack-point notices themselves are GUI units still to come; the
    // counts they would show are kept in mBossCount.
    if (mGameType != 4 || flagB()) return;
}

void cQelRoulette::restoreNormalPockets() {
    if (mBigPockets) {
        rModel* model = static_cast<rModel*>(loadOrDie(&rModel::DTI, kModel));
        for (u32 i = 0; i < kPockets && model; ++i)
            if (uQelRoulettePocket* p = getPocket(i)) {
                p->setModel(model);
                p->setEffectLists(mpPocketEffect[0], mpPocketEffect[1], mpPocketEffect[2], mpPocketEffect[3]);
                p->setBig(false);
            }
        if (model) model->release();
    }
    mBigPockets = false;
}

s32 cQelRoulette::pocketUnder(f32 degrees) const {
    // Pocket i covers the 20 degrees centred on its screen angle; a border
    // goes to the lower index.
    const f32 wheel = mWheelAngle / kDegToRad;
    f32 best = 1.0e9f;
    s32 pocket = 0;
    for (s32 i = 0; i < static_cast<s32>(kPockets); ++i) {
        f32 d = std::fmod(std::fabs(static_cast<f32>(i) * 20.0f + wheel - degrees), 360.0f);
        if (d > 180.0f) d = 360.0f - d;
        if (d < best - 1.0e-4f) {
            best = d;
            pocket = i;
        }
    }
    return pocket;
}

// ---- Helpers ----

bool cQelRoulette::flagB() const { return mpData && mpData->getCenterStateFlagB(); }

f32 cQelRoulette::uniform() const { return static_cast<f32>(gRandom.next()) * 2.3283064e-10f; }

u32 cQelRoulette::randomBit() const { return gRandom.next() & 1u; }

void cQelRoulette::playSe(s32 n) const {
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playSe(n);
}

void cQelRoulette::playVoice(s32 n) {
    mVoiceNo = n;
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playVoice(n);
}

bool cQelRoulette::isVoiceDone(s32 n) const {
    const cQelSoundCenter* s = cQelSoundCenter::getInstance();
    return !s || s->isVoiceDone(n);
}

void cQelRoulette::startTimeline(UnitLink& link, rScheduler* timeline) {
    killUnit(link);
    sUnit* units = sUnit::getInstance();
    if (!timeline || !units) return;
    auto* scheduler = new uScheduler();
    scheduler->setScheduler(timeline);
    scheduler->mLoop = false;
    scheduler->setPause(false);
    if (units->addUnit(5, scheduler, kGroup))
        link = scheduler;
    else
        delete scheduler;
}

bool cQelRoulette::isTimelineEnd(const UnitLink& link) const {
    const auto* scheduler = static_cast<const uScheduler*>(link.get());
    return !scheduler || std::lround(scheduler->mFrame) >= static_cast<long>(scheduler->getEndFrame());
}

void cQelRoulette::openDim(s32 kind) {
    mDimFrames = 0;
    killUnit(mDim);
    if (kind == 0) playSe(73);
    sResource* resources = sResource::getInstance();
    sUnit* units = sUnit::getInstance();
    cResource* r =
        resources ? resources->getResource(&rGUI::DTI, kDimLayout[kind ? 1 : 0], sResource::REQ_LOAD_NOW) : nullptr;
    if (!r || !units) {
        if (r) r->release();
        return;
    }
    if (!r->isKindOf(&rGUI::DTI)) {
        r->release();
        return;
    }
    auto* dim = new uExtGUIInstantDisp();
    if (kind == 0) {
        dim->setPriority(500);
        dim->setScreenLayer(10);
    }
    dim->setResource(static_cast<rGUI*>(r));
    r->release();
    dim->setPart(0, "insanm");
    dim->setPosition(512.0f, 384.0f);
    if (!units->addUnit(13, dim, kGroup)) {
        delete dim;
        return;
    }
    dim->open();
    mDim = dim;
}

bool cQelRoulette::isDimShown() const {
    const auto* dim = static_cast<const uExtGUIInstantDisp*>(mDim.get());
    return !dim || dim->isOpen();
}

void cQelRoulette::closeDim() {
    if (auto* dim = static_cast<uExtGUIInstantDisp*>(mDim.get())) dim->close();
}

bool cQelRoulette::sweep() {
    if (mSweepIndex < 9) {
        if (mSweepFrame % 10 == 0) {
            for (u32 i : {mSweepIndex, mSweepIndex + 9})
                if (uQelRoulettePocket* p = getPocket(i))
                    p->setKind(mpData ? static_cast<s32>(mpData->getPocketValue(i)) : 0, true);
            playSe(8);
            ++mSweepIndex;
        }
        ++mSweepFrame;
        return false;
    }
    return !isAnyPocketChanging();
}

bool cQelRoulette::runPattern(s32 pattern) {
    if (pattern == 5) return sweep();
    if (pattern < 1 || pattern > 4) return true;
    const u32 first = (pattern == 1 || pattern == 3) ? 0 : 1;
    auto chosen = [&](auto fn) {
        for (u32 i = first; i < kPockets; i += 2)
            if (uQelRoulettePocket* p = getPocket(i)) fn(p);
    };
    auto noneMoving = [&] {
        bool still = true;
        chosen([&](uQelRoulettePocket* p) { still = still && p->isStill(); });
        return still;
    };
    switch (mCounter) {
        case 0:
            chosen([](uQelRoulettePocket* p) { p->raise(); });
            mCounter = 1;
            return false;
        case 1:
            if (!noneMoving()) return false;
            if (pattern <= 2) {
                chosen([&](uQelRoulettePocket* p) { p->setKind(static_cast<s32>(gRandom.next() % 4), true); });
                playSe(9);
            } else {
                chosen([&](uQelRoulettePocket* p) { p->startSpin(pattern == 4); });
            }
            mCounter = 2;
            return false;
        case 2:
            if (pattern <= 2 ? isAnyPocketChanging() : !noneMoving()) return false;
            chosen([](uQelRoulettePocket* p) { p->lower(); });
            mCounter = 3;
            return false;
        default: return noneMoving();
    }
}

void cQelRoulette::showBossCounts(bool sound) {
    if (mGameType != 4 || flagB() || !mpData) return;
    const u32 counts[4] = {mpData->getCenterCount1(), mpData->getCenterCount0(), mpData->getCenterCount2(),
                           mpData->getCenterCount3()};
    bool changed = false;
    for (u32 i = 0; i < 4; ++i) changed = changed || counts[i] != mBossCount[i];
    if (sound && changed) playSe(46);
    showPocketAttackPoints();
    for (u32 i = 0; i < 4; ++i) mBossCount[i] = counts[i];
}

// ---- The frame ----

void cQelRoulette::update() {
    if (sQelCenterSerialInterface::cKurun* kurun = sQelCenterSerialInterface::getKurun())
        mWheelAngle = kurun->getAngle();
    for (u32 i = 0; i < kPockets; ++i)
        if (uQelRoulettePocket* p = getPocket(i)) p->mWheelAngle = mWheelAngle;
    if (mState != mLastState) {
        enter(mState);
        mLastState = mState;
    }
    run(mState);
}

void cQelRoulette::complete() {
    mStep = 0;
    // A command asked again right after its completion runs its entry again.
    mLastState = 0;
    resetStep();
}

void cQelRoulette::enter(s32 command) {
    switch (command) {
        case 2:
            resetBallIn();
            mStep = 1;
            mPattern = 1;
            break;
        case 3: mProductionStep = 0; break;
        case 7:
        case 38:
        case 58:
        case 80:
            killUnit(mDraskGeneration);
            resetBallIn();
            mStep = (command == 7 || command == 80) ? 5 : 6;
            break;
        case 9:
        case 59:
            openDim(1);
            mStep = 17;
            break;
        case 39: mStep = 18; break;
        case 10: mStep = 23; break;
        case 12:
        case 41:
        case 61:
        case 82:
            mDraskGenerated = false;
            mStep = 13;
            break;
        case 36:
        case 40: showBossCounts(command == 40); break;
        case 45: hidePocketAttackPoints(); break;
        case 74: mCounter = mSweepFrame = mSweepIndex = 0; break;
        default: break;
    }
}

void cQelRoulette::run(s32 command) {
    switch (command) {
        case 0: break;
        case 2: runIdleShow(); break;
        case 3: runProduction(); break;
        case 7:
        case 38:
        case 58: runBallIn(command); break;
        case 80: runQueuedBallIn(); break;
        case 9:
        case 59:
        case 39: runRevival(command); break;
        case 10: runChase(); break;
        case 12:
        case 41:
        case 61: runBossGeneration(); break;
        case 74:
            if (sweep()) complete();
            break;
        case 78:
            if (!isAnyPocketChanging()) complete();
            break;
        // Every other command means nothing to the roulette: it completes at
        // once, so that the control waiting on both never waits for ever.
        default: complete(); break;
    }
}

void cQelRoulette::runIdleShow() {
    switch (mStep) {
        case 1:
            if (++mCounter < 60) return;
            mStep = 2;
            mCounter = mSweepFrame = mSweepIndex = mProductionStep = 0;
            return;
        case 2:
            if (mEventKind >= 2 && mEventKind <= 5) {
                if (runIdleEvent()) {
                    // An event runs once per idle show; the patterns follow.
                    mEventKind = 0;
                    mPattern = 1;
                    mCounter = 0;
                    mStep = 1;
                }
                return;
            }
            if (runPattern(mPattern)) {
                mPattern = mPattern >= 4 ? 1 : mPattern + 1;
                mCounter = 0;
                mStep = 1;
            }
            return;
        case 3:
            if (!runPattern(mPattern)) return;
            mPattern = 5;
            mCounter = mSweepFrame = mSweepIndex = 0;
            mStep = 4;
            return;
        case 4:
            if (sweep()) complete();
            return;
        default: return;
    }
}

bool cQelRoulette::runIdleEvent() {
    // Steps: 0 start, 1 timeline running, 2 end actions, 3 over.
    switch (mProductionStep) {
        case 0: {
            u32 timeline = 2;
            if (mEventKind == 2) {
                mCounter = randomBit();
                timeline = mCounter ? 1 : 0;
                playSe(95);
            } else if (mEventKind == 4) {
                timeline = 3;
            } else if (mEventKind == 5) {
                timeline = 4;
                mCounter = 4;
            }
            startTimeline(mProduction, mpProduction[timeline]);
            mProductionStep = 1;
            return false;
        }
        case 1:
            if (!isTimelineEnd(mProduction)) return false;
            killUnit(mProduction);
            if (mEventKind == 5 && mCounter < 7) {
                startTimeline(mProduction, mpProduction[++mCounter]);
                return false;
            }
            if (mEventKind == 3) {
                for (u32 i = 0; i < kPockets; ++i)
                    if (uQelRoulettePocket* p = getPocket(i)) {
                        if (randomBit())
                            p->setKind(static_cast<s32>(gRandom.next() % 4), true);
                        else
                            p->playRest();
                    }
                playSe(9);
            }
            mProductionStep = 2;
            return false;
        case 2:
            if (isAnyPocketChanging()) return false;
            mProductionStep = 3;
            mPattern = 0;
            return true;
        default: return true;
    }
}

void cQelRoulette::runProduction() {
    const s32 kind = mProductionKind;
    if (kind < 1 || kind > 7) {
        complete();
        return;
    }
    auto finish = [&] {
        mProductionKind = 0;
        mCounter = 0;
        complete();
    };
    if (kind == 7) {
        auto* wipe = static_cast<uQelWipeCenter*>(mWipe.get());
        switch (mProductionStep) {
            case 0: {
                killUnit(mWipe);
                sUnit* units = sUnit::getInstance();
                if (units && lookUpLayout(uQelWipeCenter::layoutOf(3))) {
                    auto* w = new uQelWipeCenter();
                    w->setWipeType(3);
                    w->loadWipe();
                    w->setupWipe(1u << 23);
                    if (units->addUnit(6, w, kGroup)) {
                        w->wipeIn();
                        mWipe = w;
                    } else {
                        delete w;
                    }
                }
                mProductionStep = 1;
                return;
            }
            case 1: {
                if (wipe && !wipe->isWipeInEnd()) return;
                rModel* big = static_cast<rModel*>(loadOrDie(&rModel::DTI, kBigModel));
                for (u32 i = 0; i < kPockets && big; ++i)
                    if (uQelRoulettePocket* p = getPocket(i)) {
                        p->setModel(big);
                        p->setEffectLists(mpPocketEffect[5], mpPocketEffect[6], mpPocketEffect[7], mpPocketEffect[8]);
                        p->setBig(true);
                    }
                if (big) big->release();
                flipFromData(true);
                mBigPockets = true;
                if (wipe) wipe->wipeOut();
                mProductionStep = 2;
                return;
            }
            case 2:
                if (wipe && !wipe->isWipeOutEnd()) return;
                killUnit(mWipe);
                playVoice(471);
                mProductionStep = 3;
                return;
            default:
                if (isVoiceDone(471)) finish();
                return;
        }
    }
    const Production& p = kProductionTable[kind - 1];
    switch (mProductionStep) {
        case 0: {
            openDim(0);
            const f32 r = uniform();
            playVoice(r <= 0.3f ? 345 : r <= 0.5f ? 346 : 382);
            mProductionStep = 1;
            return;
        }
        case 1:
            if (!isDimShown()) return;
            if (++mDimFrames < 240) return;
            closeDim();
            startTimeline(mProduction, mpProduction[p.mTimeline[randomBit() ? 0 : 1]]);
            if (p.mSe >= 0) playSe(p.mSe);
            playVoice(p.mVoice);
            mProductionStep = 2;
            return;
        case 2:
            if (!isTimelineEnd(mProduction)) return;
            killUnit(mProduction);
            killUnit(mDim);
            if (kind <= 3) {
                playVoice(412);
                mProductionStep = 3;
            } else {
                // The field takes the drawn kinds by the end of the timeline.
                flipFromData(true);
                mProductionStep = 4;
            }
            return;
        case 3:
            if (isVoiceDone(mVoiceNo)) finish();
            return;
        case 4: {
            if (isAnyPocketChanging()) return;
            const f32 r = uniform();
            playVoice(r <= 0.05f ? 359 : r <= 0.3f ? 362 : p.mResult);
            mProductionStep = 5;
            return;
        }
        case 5: {
            if (!isVoiceDone(mVoiceNo)) return;
            const s32 closing = closingVoice(kind, mProductionCount);
            playVoice(closing >= 0 ? closing : mVoiceNo);
            mProductionStep = 6;
            return;
        }
        default:
            if (isVoiceDone(mVoiceNo)) finish();
            return;
    }
}

void cQelRoulette::runBallIn(s32 command) {
    uQelRoulettePocket* ball = mBallPocket >= 0 ? getPocket(static_cast<u32>(mBallPocket)) : nullptr;
    const bool bossShows = mGameType == 4 && !flagB();
    switch (mStep) {
        case 5: mStep = 6; return;
        case 6:
            if (mBallPocket == -1) {
                if (mSweepRequest) {
                    mCounter = mSweepFrame = mSweepIndex = 0;
                    mStep = 12;
                }
                return;
            }
            if (mBallPocket < 0 || mBallPocket >= static_cast<s32>(kPockets)) return;
            if (mGameType == 1 || mGameType == 2 || mGameType == 4) {
                if (ball) ball->playBallIn(true);
                flipAll(mBallKind, true, mBallPocket);
                if (bossShows) hidePocketAttackPoints();
                playSe(8);
                popQueue();
                mCounter = 0;
                mStep = 7;
            } else {
                if (ball) ball->playBallIn(false);
                popQueue();
                mStep = 10;
            }
            return;
        case 7:
            if (ball && !ball->isBallInEnd()) return;
            if (ball) ball->replayRest();
            if (bossShows) showPocketAttackPoints();
            mStep = 8;
            return;
        case 8:
            if (++mCounter < 240 || isAnyPocketChanging()) return;
            flipFromData(true);
            if (bossShows) hidePocketAttackPoints();
            playSe(8);
            mStep = 9;
            return;
        case 9:
            if (isAnyPocketChanging()) return;
            if (mBossTakesPocket && mTargetPocket >= 0)
                if (uQelRoulettePocket* t = getPocket(static_cast<u32>(mTargetPocket)); t && !t->isBossPocket()) {
                    t->makeBossPocket();
                    playSe(17);
                }
            mStep = 11;
            return;
        case 10:
            if (ball && !ball->isBallInEnd()) return;
            if (ball) ball->replayRest();
            if (mBossTakesPocket && ball && !ball->isBossPocket()) {
                ball->makeBossPocket();
                playSe(17);
            }
            mStep = 11;
            return;
        case 11:
            if (ball && !ball->isBurstEnd()) return;
            complete();
            return;
        case 12:
            if (!sweep()) return;
            if (bossShows) showPocketAttackPoints();
            mSweepRequest = false;
            mStep = 6;
            return;
        default: (void)command; return;
    }
}

void cQelRoulette::runQueuedBallIn() {
    const s32 head = mBallQueue[0];
    uQelRoulettePocket* ball = head >= 0 ? getPocket(static_cast<u32>(head)) : nullptr;
    switch (mStep) {
        case 5: mStep = 6; return;
        case 6:
            if (head < 0 || head > 20) return;
            if (ball) ball->playBallIn(false);
            mStep = 10;
            return;
        case 10:
            if (ball && !ball->isBallInEnd()) return;
            if (ball) ball->replayRest();
            mStep = 11;
            return;
        case 11:
            popQueue();
            complete();
            return;
        default: return;
    }
}

void cQelRoulette::runRevival(s32 command) {
    uQelRoulettePocket* target = mTargetPocket >= 0 && mTargetPocket < static_cast<s32>(kPockets)
        ? getPocket(static_cast<u32>(mTargetPocket))
        : nullptr;
    switch (mStep) {
        case 17:
            if (isDimShown()) mStep = 18;
            return;
        case 18: {
            popQueue();
            if (mTargetPocket < 0 || mTargetPocket >= static_cast<s32>(kPockets)) {
                mCounter = 0;
                mStep = 22;
                return;
            }
            const u32 bit = randomBit();
            const u32 v = mpData ? mpData->getPocketValue(static_cast<u32>(mTargetPocket)) : 0;
            startTimeline(mRevival, mpRevival[(v >= 1 && v <= 3) ? bit + 2 * v : bit]);
            mStep = 19;
            return;
        }
        case 19:
            if (!isTimelineEnd(mRevival)) return;
            killUnit(mRevival);
            if (target)
                target->setKind(static_cast<s32>(mpData ? mpData->getPocketValue(static_cast<u32>(mTargetPocket)) : 0),
                                false);
            playSe(8);
            mStep = 20;
            return;
        case 20:
            if (isAnyPocketChanging()) return;
            if (target) target->playRevive(true);
            playSe(26);
            mCounter = 0;
            mStep = 21;
            return;
        case 21: {
            if (++mCounter < 60) return;
            const s32 kind = target ? target->getKind() : -1;
            playVoice(kind >= 0 && kind <= 3 ? 249 + kind : 249);
            mCounter = 0;
            mStep = 22;
            return;
        }
        case 22: {
            if (mCounter < 120) ++mCounter;
            bool voicesDone = true;
            for (s32 v = 249; v <= 252; ++v) voicesDone = voicesDone && isVoiceDone(v);
            if (!voicesDone || mCounter < 120 || (target && !target->isNotInMotion7())) return;
            closeDim();
            if (mGameType == 4 && !flagB()) showPocketAttackPoints();
            (void)command;
            complete();
            return;
        }
        default: return;
    }
}

void cQelRoulette::runChase() {
    switch (mStep) {
        case 23:
            mCounter = randomBit();
            startTimeline(mProduction, mpProduction[mCounter ? 1 : 0]);
            playVoice(440);
            playSe(95);
            mStep = 24;
            return;
        case 24: {
            if (!isTimelineEnd(mProduction)) return;
            killUnit(mProduction);
            flipFromData(true);
            const f32 r = uniform();
            playVoice(r <= 0.34f ? 359 : r <= 0.51f ? 362 : 473);
            mStep = mVoiceNo == 473 ? 25 : 26;
            return;
        }
        case 25:
            if (!isVoiceDone(473)) return;
            playVoice(uniform() > 0.5f ? 366 : 362);
            mStep = 26;
            return;
        case 26:
            if (isVoiceDone(mVoiceNo)) complete();
            return;
        default: return;
    }
}

void cQelRoulette::runBossGeneration() {
    switch (mStep) {
        case 13:
            killUnit(mDraskGeneration);
            mStep = 14;
            return;
        case 14:
            for (u32 i = 0; i < kPockets; ++i) {
                const u32 v = mpData ? mpData->getPrevPocketValue(i) : 0;
                if (uQelRoulettePocket* p = getPocket(i); p && (v == 5 || v == 6)) p->makeBossPocket();
            }
            mDraskGenerated = true;
            playSe(17);
            mStep = 15;
            return;
        case 15:
            for (u32 i = 0; i < kPockets; ++i)
                if (const uQelRoulettePocket* p = getPocket(i); p && !p->isBurstEnd()) return;
            mStep = 16;
            return;
        default:
            mDraskGenerated = false;
            complete();
            return;
    }
}
