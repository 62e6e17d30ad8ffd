#include "game/center/modes/cQelBossBattleCenter.h"

#include <math.h>

#include "engine/core/VxRandom.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/center/flow/cQelDataCenter.h"
#include "game/center/flow/cQelSoundCenter.h"
#include "game/center/flow/sQelSystem.h"
#include "game/center/modes/cQelBossBattleCenterScheduler.h"
#include "game/center/modes/cQelBossBattleCenterUI.h"
#include "game/center/modes/uQelBossBattleCenterChallenge.h"
#include "game/center/modes/uQelBossBattleCenterClear.h"
#include "game/center/modes/uQelBossBattleCenterMiss.h"
#include "game/center/modes/uQelBossBattleUnitCharacter.h"
#include "game/center/modes/uQelBossBattleUnitSorri.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/screens/uQelWipeCenter.h"

VX_DTI_DEFINE(cQelBossBattleCenter, cQelGameBase, 0);

namespace {
constexpr u64 kGroups = 0x200000;
constexpr u32 kFull = uQelBossBattleUnitBase::kFullLife;
constexpr u32 kHalf = kFull / 2;
constexpr u32 kMaxLevel = 4;
constexpr f32 kLampAngle[6] = {-144.5f, -90.0f, -35.5f, 35.5f, 90.0f, 145.5f};
constexpr s32 kAttractAngle[4] = {126, 306, 234, 54};
const char* const kStationLamps = "eff\\rlt\\efl\\ef_ct_rlt_led00";
const char* const kBossLamps = "eff\\rlt\\efl\\ef_ct_rlt_boss_led";

bool addTo(u32 line, cUnit* unit) {
    sUnit* units = sUnit::getInstance();
    if (units && units->addUnit(line, unit, kGroups)) return true;
    delete unit;
    return false;
}
}  // namespace

// ---- Tables ----

s32 cQelBossBattleCenter::ballVoiceOf(s32 ball) {
    if (ball == 1) return 442;
    return ball >= 2 && ball <= 20 ? 28 + ball : -1;
}

s32 cQelBossBattleCenter::attackVoiceOf(s32 kind, u32 streak) {
    static constexpr s32 kVoice[4][3] = {{23, 53, 49}, {24, 54, 50}, {25, 56, 52}, {26, 55, 51}};
    if (kind == 5) return 27;
    if (kind < 0 || kind > 3) return -1;
    const u32 s = streak < 1 ? 1 : streak > 3 ? 3 : streak;
    return kVoice[kind][s - 1];
}

s32 cQelBossBattleCenter::finishVoiceOf(s32 kind) {
    static constexpr s32 kVoice[6] = {83, 85, 86, 84, -1, 94};
    return kind >= 0 && kind <= 5 ? kVoice[kind] : -1;
}

s32 cQelBossBattleCenter::pocketVoiceOf(s32 kind) {
    static constexpr s32 kVoice[6] = {137, 143, 139, 141, 147, 145};
    return kind >= 0 && kind <= 5 ? kVoice[kind] : -1;
}

// ---- Life ----

cQelBossBattleCenter::cQelBossBattleCenter(cQelRoulette* roulette, cQelDataCenter* data)
    : mpRoulette(roulette), mpData(data) {
    if (!mpData)
        if (sQelSystem* flow = sQelSystem::getInstance()) mpData = flow->getDataCenter();
}

cQelBossBattleCenter::~cQelBossBattleCenter() {
    end();
    killLamps(mStationLamp);
    killLamps(mBossLamp);
    delete mpUi;
    mpUi = nullptr;
    delete mpScheduler;
    mpScheduler = nullptr;
    uQelBossBattleUnitBase::releaseResource(mpBossLampList);
    mpBossLampList = nullptr;
}

cQelBossBattleCenterUI* cQelBossBattleCenter::createUi() { return new cQelBossBattleCenterUI(mpData); }

cQelBossBattleCenterScheduler* cQelBossBattleCenter::createScheduler() { return new cQelBossBattleCenterScheduler(); }

bool cQelBossBattleCenter::init() {
    if (mFlags & F_INITIALISED) return true;
    if (cQelSoundCenter* s = sound()) s->setBankSet(1);
    stopBgm();
    playBgm(3);
    mpScheduler = createScheduler();
    if (mpScheduler) mpScheduler->init();
    mpUi = createUi();
    if (mpUi) mpUi->init();
    mFlags |= F_INITIALISED | F_DIRECTION;
    mPrevLife = kFull;
    return true;
}

void cQelBossBattleCenter::end() {
    for (UnitLink& n : mChallengeNotice) uQelBossBattleUnitBase::killLink(n);
    for (UnitLink& c : mCenterCharacter) uQelBossBattleUnitBase::killLink(c);
    uQelBossBattleUnitBase::killLink(mBoss);
    for (UnitLink& c : mCharacter) uQelBossBattleUnitBase::killLink(c);
    mpAttacker = nullptr;
    uQelBossBattleUnitBase::killLink(mWipe);
    uQelBossBattleUnitBase::killLink(mClearNotice);
    uQelBossBattleUnitBase::killLink(mMissNotice);
    if (cQelSoundCenter* s = sound()) s->stopEventSe(0);
}

void cQelBossBattleCenter::clearUi() {
    if (mpUi) mpUi->clear();
}

// ---- Helpers ----

cQelSoundCenter* cQelBossBattleCenter::sound() const { return mpSound ? mpSound : cQelSoundCenter::getInstance(); }
u32 cQelBossBattleCenter::random() { return mpRandom ? mpRandom->next() : gRandom.next(); }
f32 cQelBossBattleCenter::randomFloat() { return mpRandom ? mpRandom->getFloat() : gRandom.getFloat(); }
bool cQelBossBattleCenter::takesPart(s32 s) const { return mpData && mpData->isPresent(static_cast<u32>(s)); }

void cQelBossBattleCenter::sceneSe(s32 n) {
    if (cQelSoundCenter* s = sound()) s->playEventSe(n);
}
void cQelBossBattleCenter::sceneVoice(s32 n) {
    mVoiceNo = n;
    if (cQelSoundCenter* s = sound()) s->playEventVoice(n);
}
void cQelBossBattleCenter::commonVoice(s32 n) {
    mVoiceNo = n;
    if (cQelSoundCenter* s = sound()) s->playVoice(n);
}
bool cQelBossBattleCenter::sceneVoiceDone(s32 n) const {
    cQelSoundCenter* s = sound();
    return !s || n < 0 || s->isEventVoiceDone(n);
}
bool cQelBossBattleCenter::commonVoiceDone(s32 n) const {
    cQelSoundCenter* s = sound();
    return !s || n < 0 || s->isVoiceDone(n);
}
void cQelBossBattleCenter::playBgm(s32 n) {
    mBgmNo = n;
    if (cQelSoundCenter* s = sound()) s->playEventBgm(n);
}
void cQelBossBattleCenter::stopBgm() {
    if (cQelSoundCenter* s = sound()) s->stopBgm(0);
}

uQelBossBattleUnitSorri* cQelBossBattleCenter::getBoss() const {
    cUnit* u = mBoss.get();
    return u ? u->as<uQelBossBattleUnitSorri>() : nullptr;
}

uQelBossBattleUnitCharacter* cQelBossBattleCenter::getCharacter(s32 i) const {
    cUnit* u = i >= 0 && i < 4 ? mCharacter[i].get() : nullptr;
    return u ? u->as<uQelBossBattleUnitCharacter>() : nullptr;
}

u32 cQelBossBattleCenter::getLife() const { return mpData && mpData->getCommon() ? mpData->getCommon()[28] : kFull; }

bool cQelBossBattleCenter::isCleared() const { return mpData && mpData->getCenterStateFlagB(); }

u32 cQelBossBattleCenter::getLevel(s32 c) const {
    if (!mpData) return 0;
    switch (c) {
        case 0: return mpData->getCenterCount1();
        case 1: return mpData->getCenterCount0();
        case 2: return mpData->getCenterCount2();
        case 3: return mpData->getCenterCount3();
        default: return 0;
    }
}

void cQelBossBattleCenter::setLevel(s32 c, u32 level) {
    if (!mpData) return;
    switch (c) {
        case 0: mpData->setCenterCount1(level); break;
        case 1: mpData->setCenterCount0(level); break;
        case 2: mpData->setCenterCount2(level); break;
        case 3: mpData->setCenterCount3(level); break;
        default: break;
    }
}

bool cQelBossBattleCenter::allCharactersDone() const {
    for (s32 i = 0; i < 4; ++i)
        if (uQelBossBattleUnitCharacter* c = getCharacter(i); c && !c->isDone()) return false;
    return true;
}

void cQelBossBattleCenter::createLamps(UnitLink (&lamps)[kStations], rEffectList* list) {
    if (!list) return;
    for (s32 i = 0; i < kStations; ++i) {
        if (!takesPart(i)) continue;
        auto* lamp = new uEffect();
        lamp->setEffectList(list);
        lamp->setAngle(VxVector4{0.0f, kLampAngle[i] * uQelBossBattleUnitBase::kDegToRad, 0.0f, 0.0f});
        if (addTo(14, lamp)) lamps[i] = lamp;
    }
}

void cQelBossBattleCenter::killLamps(UnitLink (&lamps)[kStations]) {
    for (UnitLink& l : lamps) uQelBossBattleUnitBase::killLink(l);
}

// ---- The frame ----

void cQelBossBattleCenter::update() {
    if (mFlags & F_STOPPED) return;
    const s32 step = mState;
    if (step != mLastStep) {
        enter(step);
        mLastStep = step;
    }
    if (step != 0) run(step);
    if (mpUi) mpUi->update();
    if (mpScheduler) mpScheduler->update();
    walkAttractCharacters();
}

void cQelBossBattleCenter::enter(s32 step) {
    mPhase = -1;
    mVoiceState = 0;
    switch (step) {
        case 35:
            if (mpScheduler) {
                mpScheduler->playOpening();
                sceneSe(36);
            }
            sceneVoice(randomFloat() <= 0.5f ? 6 : 14);
            mPhase = 0;
            break;
        case 37:
            if (mpUi) mpUi->showStartNotice();
            break;
        case 38:
            openingLine();
            mPrevLife = getLife();
            mPhase = 0;
            break;
        case 40:
            if (uQelBossBattleUnitSorri* b = getBoss()) b->mDepth = b->mHomeDepth;
            for (s32 i = 0; i < 4; ++i)
                if (uQelBossBattleUnitCharacter* c = getCharacter(i)) c->mDepth = c->mHomeDepth;
            break;
        case 42:
            if (mpUi) mpUi->showPerfectNotice();
            mPerfectShown = 1;
            break;
        case 45:
            if (uQelBossBattleUnitSorri* b = getBoss())
                b->leave();
            else
                for (s32 i = 0; i < 4; ++i)
                    if (uQelBossBattleUnitCharacter* c = getCharacter(i)) c->setAction(0, false, 0, 0);
            if (mpUi) mpUi->hideDim();
            mPhase = 0;
            break;
        default: break;
    }
}

void cQelBossBattleCenter::run(s32 step) {
    switch (step) {
        case 35: runIntro(); break;
        case 37:
            if (mpUi && mpUi->isStartNoticeGone()) {
                mpUi->showDim();
                finish();
            }
            break;
        case 38: runBall(); break;
        case 42:
            if (!mpUi || mpUi->isPerfectNoticeDone()) finish();
            break;
        case 45: runLeave(); break;
        // 36, 39, 40, 46-48 have nothing to play. A step this mode does not
        // play is finished as well, so that the control never waits on it.
        default: finish(); break;
    }
}

// ---- Intro ----

bool cQelBossBattleCenter::callNextStation(s32 next) {
    for (s32 i = 0; i < kStations; ++i) {
        if (!mCallPending[i]) continue;
        mCallPending[i] = 0;
        commonVoice(229 + i);
        mVoiceState = next;
        return true;
    }
    return false;
}

void cQelBossBattleCenter::runIntroVoice() {
    switch (mVoiceState) {
        case 1:
            if (!sceneVoiceDone(mVoiceNo)) break;
            sceneVoice(randomFloat() > 0.5f ? 39 : 0);
            mVoiceState = 2;
            break;
        case 2:
            if (!sceneVoiceDone(mVoiceNo)) break;
            sceneVoice(33);
            for (s32 i = 0; i < kStations; ++i) mCallPending[i] = takesPart(i) ? 1 : 0;
            mVoiceState = 3;
            break;
        case 3:
            if (sceneVoiceDone(mVoiceNo)) mVoiceState = 4;
            break;
        case 4:
            if (!callNextStation(5)) {
                sceneVoice(44);
                mVoiceState = 6;
            }
            break;
        case 5:
            if (commonVoiceDone(mVoiceNo)) mVoiceState = 4;
            break;
        case 6:
            if (!sceneVoiceDone(mVoiceNo)) break;
            sceneVoice(32);
            mVoiceState = 7;
            break;
        case 7:
            if (!sceneVoiceDone(mVoiceNo)) break;
            sceneVoice(41);
            mVoiceState = 8;
            break;
        case 8:
            if (sceneVoiceDone(mVoiceNo)) mVoiceState = 0;
            break;
        default: break;
    }
}

void cQelBossBattleCenter::runIntro() {
    runIntroVoice();
    const bool direction = (mFlags & F_DIRECTION) != 0;
    switch (mPhase) {
        case 0: {
            if (!mpScheduler || !mpScheduler->isOpeningDone()) break;
            mpScheduler->playBattle();
            uQelBossBattleUnitBase::killLink(mBoss);
            auto* boss = new uQelBossBattleUnitSorri(direction);
            boss->setData(mpData);
            if (addTo(11, boss)) mBoss = boss;
            mVoiceState = 1;
            mIntroFrames = 0;
            mPhase = 1;
            break;
        }
        case 1: {
            if (++mIntroFrames % 20 == 0) sceneSe(42);
            // Without a unit manager nothing is created: the intro runs on.
            uQelBossBattleUnitSorri* boss = getBoss();
            if (mpScheduler && boss) mpScheduler->dropOpening();
            if (boss && !boss->isDone()) break;
            if (mpScheduler) mpScheduler->takeCamera();
            uQelBossBattleUnitBase::killLink(mCharacter[0]);
            auto* c = new uQelBossBattleUnitCharacter(0, boss, nullptr, mpUi, direction);
            c->setData(mpData);
            if (addTo(11, c)) mCharacter[0] = c;
            mPhase = 2;
            break;
        }
        case 2:
        case 3:
        case 4: {
            const s32 next = mPhase - 1;
            uQelBossBattleUnitCharacter* last = getCharacter(next - 1);
            if (last && !last->isDone()) break;
            uQelBossBattleUnitBase::killLink(mCharacter[next]);
            auto* c = new uQelBossBattleUnitCharacter(next, getBoss(), last, mpUi, direction);
            c->setData(mpData);
            if (addTo(11, c)) mCharacter[next] = c;
            ++mPhase;
            break;
        }
        case 5: {
            if (uQelBossBattleUnitCharacter* last = getCharacter(3); last && !last->isDone()) break;
            for (s32 i = 0; i < kStations; ++i) {
                uQelBossBattleUnitBase::killLink(mChallengeNotice[i]);
                if (!takesPart(i)) continue;
                auto* notice = new uQelBossBattleCenterChallenge(i);
                if (addTo(13, notice)) mChallengeNotice[i] = notice;
            }
            auto* list =
                static_cast<rEffectList*>(uQelBossBattleUnitBase::loadResource(&rEffectList::DTI, kStationLamps));
            killLamps(mStationLamp);
            createLamps(mStationLamp, list);
            uQelBossBattleUnitBase::releaseResource(list);
            mPhase = 6;
            break;
        }
        case 6:
            for (const UnitLink& n : mChallengeNotice)
                if (n.get()) return;
            if (mpUi) mpUi->setBoss(getBoss());
            mPhase = 10;
            break;
        case 10:
            if ((!mpUi || mpUi->isGaugeReady()) && mVoiceState == 0) finish();
            break;
        default: break;
    }
}

// ---- Ball ----

void cQelBossBattleCenter::openingLine() {
    if (isCleared()) return;
    const u32 life = getLife();
    if (mBallNo == 1) {
        static constexpr s32 kFirst[3] = {42, 45, 47};
        mVoiceNo = kFirst[random() % 3u];
    } else if (mBallNo == 2) {
        mVoiceNo = random() % 2u == 0 ? 40 : 43;
    } else if (mBallNo == 3) {
        mVoiceNo = 200;
    } else if (mPrevLife > kHalf && life <= kHalf) {
        mVoiceNo = 67;
    } else if (life >= 1 && life <= 3) {
        mVoiceNo = 35 + static_cast<s32>(life);
    } else if (life > kHalf) {
        static constexpr s32 kHigh[6] = {34, 48, 70, 72, 73, 74};
        mVoiceNo = kHigh[random() % 6u];
    } else {
        static constexpr s32 kLow[5] = {8, 10, 69, 71, 77};
        mVoiceNo = kLow[random() % 5u];
    }
    mVoiceFrames = 0;
    mVoiceState = 10;
}

void cQelBossBattleCenter::onBallResult(s32 kind) {
    if (kind == -1) return;
    sceneSe(42);
    mKind = kind;
    mStreak = kind == mPrevKind ? (mStreak + 1 > 3 ? 3 : mStreak + 1) : 1;
    mPrevKind = kind;
    if (isCleared()) return;
    mPhase = 1;
    if (mpUi) mpUi->setGaugeVisible(false);
    mWaitFrames = 300;
    resetPoses();
    if (kind == 5) mVoiceNo = 11;
    mVoiceFrames = 0;
    mVoiceState = 20;
    if (mpScheduler) {
        mpScheduler->playAction();
        mpScheduler->playCamera();
        sceneSe(39);
    }
}

void cQelBossBattleCenter::resetPoses() {
    if (uQelBossBattleUnitSorri* b = getBoss()) b->setAction(getLife() > kHalf ? 0 : 4);
    for (s32 i = 0; i < 4; ++i)
        if (uQelBossBattleUnitCharacter* c = getCharacter(i)) c->setAction(0, false, 0, 0);
}

bool cQelBossBattleCenter::startAttack() {
    mpAttacker = nullptr;
    if (mKind >= 0 && mKind <= 3) {
        if (uQelBossBattleUnitCharacter* c = getCharacter(mKind)) {
            mpAttacker = c;
            const u32 level = getLevel(mKind);
            c->setAction(2, false, level, level);
            sceneVoice(attackVoiceOf(mKind, mStreak));
        }
        return true;
    }
    if (mKind == 4) {
        uQelBossBattleUnitBase::killLink(mMissNotice);
        auto* miss = new uQelBossBattleCenterMiss();
        if (addTo(12, miss)) mMissNotice = miss;
        sceneSe(48);
        for (s32 i = 0; i < 4; ++i)
            if (uQelBossBattleUnitCharacter* c = getCharacter(i)) c->setMissReaction();
        return false;
    }
    if (mKind == 5) {
        if (uQelBossBattleUnitCharacter* c = getCharacter(0)) {
            mpAttacker = c;
            const u32 level = getLevel(0);
            c->setAction(2, true, level, level);
        }
        sceneVoice(27);
        return true;
    }
    return false;
}

void cQelBossBattleCenter::raiseLevels() {
    for (s32 i = 0; i < 4; ++i) {
        if (mKind != 5 && mKind != i) continue;
        const u32 l = getLevel(i);
        setLevel(i, l + 1 > kMaxLevel ? kMaxLevel : l + 1);
    }
}

void cQelBossBattleCenter::runBallVoice() {
    cQelSoundCenter* s = sound();
    switch (mVoiceState) {
        case 1:
            if (sceneVoiceDone(mVoiceNo)) mVoiceState = 2;
            break;
        case 2:
            if (!callNextStation(3)) {
                sceneVoice(82);
                mVoiceState = 4;
            }
            break;
        case 3:
            if (commonVoiceDone(mVoiceNo)) mVoiceState = 2;
            break;
        case 4:
            if (!sceneVoiceDone(mVoiceNo)) break;
            commonVoice(472);
            if (s) s->playSe(88);
            mVoiceState = 5;
            break;
        case 5:
            if (commonVoiceDone(mVoiceNo)) mVoiceState = 0;
            break;
        case 10: {
            if (mVoiceFrames < 5) ++mVoiceFrames;
            if (mVoiceFrames < 5) break;
            if (mBallNo == 1) {
                for (s32 v : {442, 27, 28, 29, 441})
                    if (!commonVoiceDone(v)) return;
            } else if (!commonVoiceDone(ballVoiceOf(mBallNo))) {
                break;
            }
            if (mBallNo == 3)
                commonVoice(mVoiceNo);
            else
                sceneVoice(mVoiceNo);
            mVoiceState = 11;
            break;
        }
        case 11:
            if (mBallNo == 3 ? commonVoiceDone(mVoiceNo) : sceneVoiceDone(mVoiceNo)) mVoiceState = 0;
            break;
        case 20:
            if (++mVoiceFrames > 70) mVoiceState = 21;
            break;
        case 21:
            if (!commonVoiceDone(pocketVoiceOf(mKind))) break;
            if (mKind == 5) {
                sceneVoice(mVoiceNo);
                mVoiceState = 22;
            } else {
                mVoiceState = 0;
            }
            break;
        case 22:
        case 31:
        case 41:
        case 51:
            if (sceneVoiceDone(mVoiceNo)) mVoiceState = 0;
            break;
        case 30:
            if (!sceneVoiceDone(mVoiceNo)) break;
            if (mKind == 5) {
                sceneVoice(64);
                mVoiceState = 31;
            } else {
                mVoiceState = 0;
            }
            break;
        case 40:
            if (!sceneVoiceDone(mVoiceNo)) break;
            sceneVoice(68);
            mVoiceState = 41;
            break;
        case 50:
            if (!sceneVoiceDone(mVoiceNo)) break;
            if (mKind != 4) sceneVoice(finishVoiceOf(mKind));
            mVoiceState = 51;
            break;
        default: break;
    }
}

void cQelBossBattleCenter::runBall() {
    runBallVoice();
    uQelBossBattleUnitSorri* boss = getBoss();
    const bool voiceIdle = mVoiceState == 0;
    switch (mPhase) {
        case 0:
            if (isCleared()) mPhase = 10;
            break;
        case 1:
            if (mWaitFrames > 0) {
                --mWaitFrames;
                break;
            }
            if (!voiceIdle) break;
            if (mpRoulette) mpRoulette->resetBallIn();
            if (mpUi) mpUi->setGaugeVisible(true);
            if (!startAttack()) {
                mPhase = 10;
                break;
            }
            if (mKind == 5 && boss) boss->setChainFinish(false);
            if (mpRoulette) {
                mpRoulette->showPocketAttackPoints();
                mpRoulette->setPocketsVisible(false);
            }
            mVoiceState = 30;
            mAttackerBusy = 0;
            mPhase = 2;
            break;
        case 2: {
            uQelBossBattleUnitCharacter* attacker = nullptr;
            for (s32 i = 0; i < 4; ++i)
                if (getCharacter(i) == mpAttacker) attacker = mpAttacker;
            if (!attacker) {
                // No character to attack with (none was created): the ball
                // has nothing to play.
                mPhase = 10;
                break;
            }
            if (attacker->mAttacking && !mAttackerBusy) {
                mAttackerBusy = 1;
                if (mpScheduler) {
                    mpScheduler->playAction();
                    mpScheduler->playCamera();
                }
                sceneSe(39);
            } else if (!attacker->mAttacking) {
                mAttackerBusy = 0;
            }
            if (!attacker->isDone() || (boss && !boss->isIdle())) break;
            if (mKind == 5 && attacker->mIndex < 3) {
                const s32 next = attacker->mIndex + 1;
                u32 total = 0;
                for (s32 i = 0; i <= next; ++i) total += getLevel(i);
                if (uQelBossBattleUnitCharacter* c = getCharacter(next)) {
                    c->setAction(2, true, getLevel(next), total);
                    mpAttacker = c;
                    mAttackerBusy = 0;
                } else {
                    mpAttacker = nullptr;
                }
                if (next == 3 && boss) boss->setChainFinish(true);
                break;
            }
            const u32 life = getLife();
            if (life == 0) {
                if (boss) boss->defeat();
                stopBgm();
                mPhase = 6;
            } else if (life > kHalf) {
                if (boss) boss->setAction(1);
                mPhase = 3;
            } else if (!boss || boss->hasFlag(uQelBossBattleUnitBase::F_RAGE)) {
                if (boss) boss->setAction(5);
                mPhase = 3;
            } else if (voiceIdle) {
                boss->startRage();
                for (s32 i = 0; i < 4; ++i)
                    if (uQelBossBattleUnitCharacter* c = getCharacter(i)) c->mMotionSpeed = 1.0f;
                stopBgm();
                mPhase = 5;
            }
            break;
        }
        case 3:
            if (mpRoulette) mpRoulette->setPocketsVisible(true);
            for (s32 i = 0; i < 4; ++i)
                if (uQelBossBattleUnitCharacter* c = getCharacter(i)) c->setAction(1, false, 0, 0);
            mPhase = 4;
            break;
        case 4:
            if (!voiceIdle) break;
            raiseLevels();
            mPhase = 10;
            break;
        case 5:
            if (boss && !boss->isDone()) break;
            if (boss) boss->setAction(5);
            mPhase = 3;
            sceneSe(2);
            playBgm(4);
            sceneVoice(66);
            mVoiceState = 40;
            break;
        case 6:
            if ((boss && !boss->isDone()) || !voiceIdle) break;
            if (mpData) mpData->setCommonFlag3(true);
            for (s32 i = 0; i < 4; ++i)
                if (uQelBossBattleUnitCharacter* c = getCharacter(i)) c->setVictory();
            uQelBossBattleUnitBase::killLink(mClearNotice);
            if (auto* clear = new uQelBossBattleCenterClear(); addTo(12, clear)) mClearNotice = clear;
            sceneSe(40);
            sceneVoice(81);
            mVoiceState = 50;
            mPhase = 7;
            break;
        case 7: {
            if (!allCharactersDone() || mClearNotice.get() || !voiceIdle) break;
            uQelBossBattleUnitBase::killLink(mWipe);
            // Without its layout there is no wipe to play: the cut is immediate.
            if (cResource* layout = uQelBossBattleUnitBase::loadResource(&rGUI::DTI, uQelWipeCenter::layoutOf(5))) {
                layout->release();
                auto* wipe = new uQelWipeCenter();
                wipe->setWipeType(5);
                wipe->loadWipe();
                wipe->setupWipe(0);
                wipe->setPosition(512.0f, 384.0f);
                if (addTo(6, wipe)) {
                    wipe->wipeIn();
                    mWipe = wipe;
                }
            }
            if (mpUi) mpUi->hideDim();
            mPhase = 8;
            break;
        }
        case 8: {
            auto* wipe = mWipe.get() ? mWipe->as<uQelWipeCenter>() : nullptr;
            if (wipe && !wipe->isWipeInEnd()) break;
            if (mpRoulette) {
                mpRoulette->hidePocketAttackPoints();
                mpRoulette->setPocketsVisible(true);
            }
            playBgm(1);
            if (mpScheduler) mpScheduler->playResult();
            sceneVoice(3);
            mVoiceState = 1;
            for (s32 i = 0; i < kStations; ++i) mCallPending[i] = takesPart(i) ? 1 : 0;
            if (wipe) wipe->wipeOutWith(3);
            for (UnitLink& c : mCharacter) uQelBossBattleUnitBase::killLink(c);
            mpAttacker = nullptr;
            for (s32 k = 0; k < 4; ++k) {
                uQelBossBattleUnitBase::killLink(mCenterCharacter[k]);
                mCenterTarget[k] = kAttractAngle[k];
                mCenterCommanded[k] = -1;
                mCenterCharacter[k] = createAttractCharacter(k, kAttractAngle[k]);
            }
            killLamps(mStationLamp);
            if (mpUi) mpUi->showJpChance();
            if (!mpBossLampList)
                mpBossLampList =
                    static_cast<rEffectList*>(uQelBossBattleUnitBase::loadResource(&rEffectList::DTI, kBossLamps));
            killLamps(mBossLamp);
            createLamps(mBossLamp, mpBossLampList);
            mPhase = 9;
            break;
        }
        case 9: {
            auto* wipe = mWipe.get() ? mWipe->as<uQelWipeCenter>() : nullptr;
            if (!voiceIdle || (wipe && !wipe->isWipeOutEnd())) break;
            uQelBossBattleUnitBase::killLink(mWipe);
            mPhase = 10;
            break;
        }
        case 10: finish(); break;
        default: break;
    }
}

// ---- Leave ----

void cQelBossBattleCenter::runLeave() {
    uQelBossBattleUnitSorri* boss = getBoss();
    switch (mPhase) {
        case 0:
            if (boss && !boss->isDone()) break;
            mPhase = boss && boss->hasFlag(uQelBossBattleUnitBase::F_DEFEATED) ? 10 : 1;
            break;
        case 1:
            if (allCharactersDone()) mPhase = 10;
            break;
        case 10: finish(); break;
        default: break;
    }
}

// ---- Attract characters after a won battle ----

void cQelBossBattleCenter::walkAttractCharacters() {
    bool any = false;
    bool settled = true;
    for (s32 k = 0; k < 4; ++k) {
        cUnit* c = mCenterCharacter[k].get();
        if (!c) continue;
        any = true;
        const bool ready = c->isActive() && (c->getFlags() & cUnit::FLAG_MOVE) != 0 && isAttractReady(c);
        if (ready) {
            if (mCenterCommanded[k] != mCenterTarget[k]) {
                mCenterCommanded[k] = mCenterTarget[k];
                moveAttractTo(c, mCenterTarget[k] / 20);
            }
        } else if (mCenterCommanded[k] != mCenterTarget[k]) {
            settled = false;
        }
    }
    if (!any || !settled) return;
    const s32 stepDeg = (static_cast<s32>(random() % 11u) - 5) * 20;
    for (s32 k = 0; k < 4; ++k) {
        cUnit* c = mCenterCharacter[k].get();
        if (!c) continue;
        mCenterTarget[k] = ((mCenterTarget[k] + stepDeg) % 360 + 360) % 360;
        moveAttractTo(c, mCenterTarget[k] / 20);
    }
}
