// The boss battle mode, in sections:
//
//   Tables
//   Life
//   Helpers
//   The frame
//   Intro
//   Ball
//   Leave
//   Attract characters after a won battle

#include "game/center/modes/cQelBossBattleCenter.h"

#include <math.h>

#include "engine/core/VxRandom.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/cQelBossBattleCenterScheduler.h"
#include "game/center/modes/cQelBossBattleCenterUI.h"
#include "game/center/modes/uQelBossBattleCenterChallenge.h"
#include "game/center/modes/uQelBossBattleCenterClear.h"
#include "game/center/modes/uQelBossBattleCenterMiss.h"
#include "game/center/modes/uQelBossBattleUnitCharacter.h"
#include "game/center/modes/uQelBossBattleUnitSorri.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelCenterFlowServices.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/uQelWipeCenter.h"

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

// Takes over the unit: when there is no unit manager or it refuses the unit, the unit is deleted
// here. Callers may therefore store or use the pointer only after a true result.
bool addTo(u32 line, cUnit* unit) {
    sUnit* units = sUnit::getInstance();
    if (units && units->addUnit(line, unit, kGroups)) return true;
    delete unit;
    return false;
}
}  // namespace

// ---- Tables ----

s32 cQelBossBattleCenter::ballVoiceOf(s32 ball) {
    // Ball 1 stands apart from the run of numbers: balls 2 to 20 give 30 to 48. Other balls give
    // -1, which commonVoiceDone counts as finished, so nothing waits for them.
    if (ball == 1) return 442;
    return ball >= 2 && ball <= 20 ? 28 + ball : -1;
}

s32 cQelBossBattleCenter::attackVoiceOf(s32 kind, u32 streak) {
    static constexpr s32 kVoice[4][3] = {{23, 53, 49}, {24, 54, 50}, {25, 56, 52}, {26, 55, 51}};
    if (kind == 5) return 27;
    if (kind < 0 || kind > 3) return -1;
    // The streak is held to 1..3 before it picks the column, so 0 reads like a first hit. Kind 2
    // with a streak of 3 or more gives 52.
    const u32 s = streak < 1 ? 1 : streak > 3 ? 3 : streak;
    return kVoice[kind][s - 1];
}

s32 cQelBossBattleCenter::finishVoiceOf(s32 kind) {
    // Kind 4 has no finishing line; runBallVoice tests for it before playing, so the -1 is not
    // sent to the sound.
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
    // The data may still be null after this. The helpers that read it (takesPart, getLife,
    // isCleared, getLevel, setLevel) each test for that and give a neutral answer.
    if (!mpData)
        if (cQelCenterFlowServices* flow = cQelCenterFlowServices::getInstance()) mpData = flow->getDataCenter();
}

cQelBossBattleCenter::~cQelBossBattleCenter() {
    // The units go first, since the characters were built with a pointer to the UI that is deleted
    // below. The lamps likewise go before the boss lamp list is released.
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
    // A second call changes nothing, so the music is not restarted and the UI and scheduler are
    // not made twice.
    if (mFlags & F_INITIALISED) return true;
    if (cQelSoundCenter* s = sound()) s->setBankSet(1);
    stopBgm();
    playBgm(3);
    mpScheduler = createScheduler();
    if (mpScheduler) mpScheduler->init();
    mpUi = createUi();
    if (mpUi) mpUi->init();
    mFlags |= F_INITIALISED | F_DIRECTION;
    // Full life as the previous value lets openingLine notice the first drop to half or below.
    mPrevLife = kFull;
    return true;
}

// Removes the battle's units but keeps the lamps, the UI and the scheduler, which the destructor
// takes down.
void cQelBossBattleCenter::end() {
    for (UnitLink& n : mChallengeNotice) uQelBossBattleUnitBase::killLink(n);
    for (UnitLink& c : mCenterCharacter) uQelBossBattleUnitBase::killLink(c);
    uQelBossBattleUnitBase::killLink(mBoss);
    for (UnitLink& c : mCharacter) uQelBossBattleUnitBase::killLink(c);
    // mpAttacker is a plain pointer to one of the characters just killed, so it has to be cleared
    // along with them.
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
// Scene voices and common voices share mVoiceNo but are played and tested through different calls.
// A line started here must be awaited with sceneVoiceDone, one started by commonVoice with
// commonVoiceDone.
void cQelBossBattleCenter::sceneVoice(s32 n) {
    mVoiceNo = n;
    if (cQelSoundCenter* s = sound()) s->playEventVoice(n);
}
void cQelBossBattleCenter::commonVoice(s32 n) {
    mVoiceNo = n;
    if (cQelSoundCenter* s = sound()) s->playVoice(n);
}
// Without a sound object, or for a negative number, the line counts as finished. The voice
// sequences then run through their steps in silence instead of stopping the battle.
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

// Null when the link is empty or holds another type of unit. Callers take a missing boss as one
// that has nothing left to do, so their waits pass.
uQelBossBattleUnitSorri* cQelBossBattleCenter::getBoss() const {
    cUnit* u = mBoss.get();
    return u ? u->as<uQelBossBattleUnitSorri>() : nullptr;
}

uQelBossBattleUnitCharacter* cQelBossBattleCenter::getCharacter(s32 i) const {
    cUnit* u = i >= 0 && i < 4 ? mCharacter[i].get() : nullptr;
    return u ? u->as<uQelBossBattleUnitCharacter>() : nullptr;
}

// Without data the boss reads as unhurt rather than as life 0, which runAttack would take for a
// defeat.
u32 cQelBossBattleCenter::getLife() const { return mpData && mpData->getCommon() ? mpData->getCommon()[28] : kFull; }

bool cQelBossBattleCenter::isCleared() const { return mpData && mpData->isModeSucceeded(); }

namespace {
// The common-block count that holds each character's attack level. Plain
// functions rather than member pointers: GCC's unoptimised sanitizer builds
// take a call through a table of member pointers for a read of an unset value.
using BossLevelGetter = u32 (*)(const cQelDataCenter&);
using BossLevelSetter = void (*)(cQelDataCenter&, u32);
// Characters 0 and 1 are crossed: character 0 uses count 1 and character 1 uses count 0. The
// setter table below must keep the same order, or raiseLevels would write one character's level
// into another's count.
constexpr BossLevelGetter kBossLevelGet[4] = {[](const cQelDataCenter& d) { return d.getCenterCount1(); },
                                              [](const cQelDataCenter& d) { return d.getCenterCount0(); },
                                              [](const cQelDataCenter& d) { return d.getCenterCount2(); },
                                              [](const cQelDataCenter& d) { return d.getCenterCount3(); }};
constexpr BossLevelSetter kBossLevelSet[4] = {
    [](cQelDataCenter& d, u32 v) { d.setCenterCount1(v); }, [](cQelDataCenter& d, u32 v) { d.setCenterCount0(v); },
    [](cQelDataCenter& d, u32 v) { d.setCenterCount2(v); }, [](cQelDataCenter& d, u32 v) { d.setCenterCount3(v); }};
}  // namespace

u32 cQelBossBattleCenter::getLevel(s32 c) const {
    if (!mpData || c < 0 || c > 3) return 0;
    return kBossLevelGet[c](*mpData);
}

void cQelBossBattleCenter::setLevel(s32 c, u32 level) {
    if (!mpData || c < 0 || c > 3) return;
    kBossLevelSet[c](*mpData, level);
}

// A character that does not exist counts as done, so a failed creation cannot hold up the waits
// built on this.
bool cQelBossBattleCenter::allCharactersDone() const {
    for (s32 i = 0; i < 4; ++i)
        if (uQelBossBattleUnitCharacter* c = getCharacter(i); c && !c->isDone()) return false;
    return true;
}

// Makes a lamp for each station taking part, turned to that station's angle, given in degrees and
// converted to radians. It overwrites the links without killing what they held, so callers run
// killLamps on the same array first.
void cQelBossBattleCenter::createLamps(UnitLink (&lamps)[kStations], rEffectList* list) {
    if (!list) return;
    for (s32 i = 0; i < kStations; ++i) {
        if (!takesPart(i)) continue;
        auto* lamp = new uEffect();
        lamp->setEffectList(list);
        lamp->setAngle(VxVector4{0.0f, kLampAngle[i] * kVxDegToRad, 0.0f, 0.0f});
        if (addTo(14, lamp)) lamps[i] = lamp;
    }
}

void cQelBossBattleCenter::killLamps(UnitLink (&lamps)[kStations]) {
    for (UnitLink& l : lamps) uQelBossBattleUnitBase::killLink(l);
}

// ---- The frame ----

void cQelBossBattleCenter::update() {
    if (mFlags & F_STOPPED) return;
    // The step is read once, so enter, mLastStep and run agree on it even if mState changes during
    // the call. A new step is entered and run in the same frame; the same value set again is not
    // entered a second time.
    const s32 step = mState;
    if (step != mLastStep) {
        enter(step);
        mLastStep = step;
    }
    if (step != kNone) run(step);
    // The UI and the scheduler come after the step, so whatever it has just started gets its first
    // update in this frame.
    if (mpUi) mpUi->update();
    if (mpScheduler) mpScheduler->update();
    walkAttractCharacters();
}

void cQelBossBattleCenter::enter(s32 step) {
    // Both state machines are cleared before the step's own setup, so a phase or a voice wait left
    // by the previous step cannot carry over.
    mPhase = Phase::None;
    mVoiceState = Voice::Idle;
    switch (step) {
        case kIntro:
            if (mpScheduler) {
                mpScheduler->playOpening();
                sceneSe(36);
            }
            // The voice state stays Idle while this line plays. runIntro starts the voice sequence
            // when it makes the boss, and its first state then waits for this line to end.
            sceneVoice(randomFloat() <= 0.5f ? 6 : 14);
            mPhase = Phase::Start;
            break;
        case kStartNotice:
            if (mpUi) mpUi->showStartNotice();
            break;
        case kBall:
            // openingLine compares the life at the previous ball with the life now, so mPrevLife
            // may be replaced only after it. The other way round, the drop past half would not be
            // seen.
            openingLine();
            mPrevLife = getLife();
            mPhase = Phase::Start;
            break;
        case kDepthReset:
            if (uQelBossBattleUnitSorri* b = getBoss()) b->mDepth = b->mHomeDepth;
            for (s32 i = 0; i < 4; ++i)
                if (uQelBossBattleUnitCharacter* c = getCharacter(i)) c->mDepth = c->mHomeDepth;
            break;
        case kPerfectNotice:
            if (mpUi) mpUi->showPerfectNotice();
            mPerfectShown = 1;
            break;
        case kBossLeaves:
            if (uQelBossBattleUnitSorri* b = getBoss())
                b->leave();
            else
                for (s32 i = 0; i < 4; ++i)
                    if (uQelBossBattleUnitCharacter* c = getCharacter(i))
                        c->setAction(uQelBossBattleUnitCharacter::A_STAND, false, 0, 0);
            if (mpUi) mpUi->hideDim();
            mPhase = Phase::Start;
            break;
        default: break;
    }
}

void cQelBossBattleCenter::run(s32 step) {
    switch (step) {
        case kIntro: runIntro(); break;
        case kStartNotice:
            if (mpUi && mpUi->isStartNoticeGone()) {
                mpUi->showDim();
                finish();
            }
            break;
        case kBall: runBall(); break;
        case kPerfectNotice:
            if (!mpUi || mpUi->isPerfectNoticeDone()) finish();
            break;
        case kBossLeaves: runLeave(); break;
        // 36, 39, 40, 46-48 have nothing to play. A step this mode does not
        // play is finished as well, so that the control never waits on it.
        default: finish(); break;
    }
}

// ---- Intro ----

bool cQelBossBattleCenter::callNextStation(Voice next) {
    for (s32 i = 0; i < kStations; ++i) {
        if (!mCallPending[i]) continue;
        mCallPending[i] = 0;
        commonVoice(229 + i);
        mVoiceState = next;
        return true;
    }
    return false;
}

// Plays the intro's lines one after another, beside the phases of runIntro. Each state waits for
// the line before it, so at most one state is passed per frame, even without sound.
void cQelBossBattleCenter::runIntroVoice() {
    switch (mVoiceState) {
        case Voice::Opening:
            if (!sceneVoiceDone(mVoiceNo)) break;
            sceneVoice(randomFloat() > 0.5f ? 39 : 0);
            mVoiceState = Voice::Battle;
            break;
        case Voice::Battle:
            if (!sceneVoiceDone(mVoiceNo)) break;
            sceneVoice(33);
            for (s32 i = 0; i < kStations; ++i) mCallPending[i] = takesPart(i) ? 1 : 0;
            mVoiceState = Voice::WaitLine;
            break;
        case Voice::WaitLine:
            if (sceneVoiceDone(mVoiceNo)) mVoiceState = Voice::CallStations;
            break;
        case Voice::CallStations:
            if (!callNextStation(Voice::WaitStationCall)) {
                sceneVoice(44);
                mVoiceState = Voice::Rules;
            }
            break;
        case Voice::WaitStationCall:
            if (commonVoiceDone(mVoiceNo)) mVoiceState = Voice::CallStations;
            break;
        case Voice::Rules:
            if (!sceneVoiceDone(mVoiceNo)) break;
            sceneVoice(32);
            mVoiceState = Voice::Encourage;
            break;
        case Voice::Encourage:
            if (!sceneVoiceDone(mVoiceNo)) break;
            sceneVoice(41);
            mVoiceState = Voice::WaitLast;
            break;
        case Voice::WaitLast:
            if (sceneVoiceDone(mVoiceNo)) mVoiceState = Voice::Idle;
            break;
        default: break;
    }
}

void cQelBossBattleCenter::runIntro() {
    runIntroVoice();
    const bool direction = (mFlags & F_DIRECTION) != 0;
    switch (mPhase) {
        case Phase::WaitOpening: {
            if (!mpScheduler || !mpScheduler->isOpeningDone()) break;
            mpScheduler->playBattle();
            // A boss left from an earlier intro is removed before its link is reused.
            uQelBossBattleUnitBase::killLink(mBoss);
            auto* boss = new uQelBossBattleUnitSorri(direction);
            boss->setData(mpData);
            if (addTo(11, boss)) mBoss = boss;
            mVoiceState = Voice::Opening;
            mIntroFrames = 0;
            mPhase = Phase::WaitBoss;
            break;
        }
        case Phase::WaitBoss: {
            // The count was set to 0 when the boss was made, so the effect sounds on frames 20,
            // 40, 60 and so on until the boss is done.
            if (++mIntroFrames % 20 == 0) sceneSe(42);
            // Without a unit manager nothing is created: the intro runs on.
            uQelBossBattleUnitSorri* boss = getBoss();
            if (mpScheduler && boss) mpScheduler->dropOpening();
            if (boss && !boss->isDone()) break;
            if (mpScheduler) mpScheduler->takeCamera();
            uQelBossBattleUnitBase::killLink(mCharacter[0]);
            // Character 0 has no predecessor and gets null; each later one is handed the character
            // before it.
            auto* c = new uQelBossBattleUnitCharacter(0, boss, nullptr, mpUi, direction);
            c->setData(mpData);
            if (addTo(11, c)) mCharacter[0] = c;
            mPhase = Phase::FirstCharacter;
            break;
        }
        case Phase::FirstCharacter:
        case Phase::SecondCharacter:
        case Phase::ThirdCharacter: {
            // Characters 1 to 3 come one after the other.
            const s32 next = static_cast<s32>(mPhase) - 1;
            uQelBossBattleUnitCharacter* last = getCharacter(next - 1);
            if (last && !last->isDone()) break;
            uQelBossBattleUnitBase::killLink(mCharacter[next]);
            auto* c = new uQelBossBattleUnitCharacter(next, getBoss(), last, mpUi, direction);
            c->setData(mpData);
            if (addTo(11, c)) mCharacter[next] = c;
            mPhase = static_cast<Phase>(static_cast<s32>(mPhase) + 1);
            break;
        }
        case Phase::ChallengeNotices: {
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
            // This reference is needed only while the lamps are made. The boss lamp list, in
            // contrast, is kept in a member until the destructor.
            uQelBossBattleUnitBase::releaseResource(list);
            mPhase = Phase::WaitNotices;
            break;
        }
        case Phase::WaitNotices:
            // The notices are waited for by their links: as long as one still yields a unit, the
            // intro stays in this phase.
            for (const UnitLink& n : mChallengeNotice)
                if (n.get()) return;
            if (mpUi) mpUi->setBoss(getBoss());
            mPhase = Phase::Finish;
            break;
        case Phase::Finish:
            // The voices can outlast the notices, so the step ends only when the gauge is ready
            // and the whole voice sequence has come to rest.
            if ((!mpUi || mpUi->isGaugeReady()) && mVoiceState == Voice::Idle) finish();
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
        // The line for ball 3 is a common voice, unlike the others chosen here, and for this
        // reason runBallVoice treats ball 3 separately when playing and when waiting.
        mVoiceNo = 200;
    } else if (mPrevLife > kHalf && life <= kHalf) {
        // Holds for one ball only: by the next, mPrevLife is itself at or below half. It outranks
        // the lines for 1 to 3 life, so a fall from above half straight to 2 gives 67.
        mVoiceNo = 67;
    } else if (life >= 1 && life <= 3) {
        // Life 1, 2 and 3 give 36, 37 and 38.
        mVoiceNo = 35 + static_cast<s32>(life);
    } else if (life > kHalf) {
        static constexpr s32 kHigh[6] = {34, 48, 70, 72, 73, 74};
        mVoiceNo = kHigh[random() % 6u];
    } else {
        static constexpr s32 kLow[5] = {8, 10, 69, 71, 77};
        mVoiceNo = kLow[random() % 5u];
    }
    mVoiceFrames = 0;
    mVoiceState = Voice::BallLine;
}

// Takes the result of the ball and starts the attack part of the step. After a won battle the kind
// and the streak are still recorded, but no attack follows and runBall finishes the step from
// WaitBallKind.
void cQelBossBattleCenter::onBallResult(s32 kind) {
    if (kind == -1) return;
    sceneSe(42);
    mKind = kind;
    // The streak counts equal kinds in a row and stops at 3, the last column of the attack voices.
    // After a change to kind 2, four such balls give 1, 2, 3, 3; a different kind then starts
    // again at 1.
    mStreak = kind == mPrevKind ? (mStreak + 1 > 3 ? 3 : mStreak + 1) : 1;
    mPrevKind = kind;
    if (isCleared()) return;
    mPhase = Phase::StartAttack;
    if (mpUi) mpUi->setGaugeVisible(false);
    // StartAttack counts this down by one per frame and goes on only when it is 0 and the voices
    // are idle.
    mWaitFrames = 300;
    resetPoses();
    if (kind == 5) mVoiceNo = 11;
    mVoiceFrames = 0;
    // This replaces whatever the voice sequence was waiting for, so an opening line that has not
    // yet started is dropped.
    mVoiceState = Voice::PocketDelay;
    if (mpScheduler) {
        mpScheduler->playAction();
        mpScheduler->playCamera();
        sceneSe(39);
    }
}

void cQelBossBattleCenter::resetPoses() {
    if (uQelBossBattleUnitSorri* b = getBoss())
        b->setAction(getLife() > kHalf ? uQelBossBattleUnitSorri::A_STAND : uQelBossBattleUnitSorri::A_STAND_RAGE);
    for (s32 i = 0; i < 4; ++i)
        if (uQelBossBattleUnitCharacter* c = getCharacter(i))
            c->setAction(uQelBossBattleUnitCharacter::A_STAND, false, 0, 0);
}

// True means that runBall goes on to the Attack phase, false that the ball ends here. For kinds 0
// to 3 and 5 it is true even if the character is missing; runAttack then finds no attacker and
// finishes the ball.
bool cQelBossBattleCenter::startAttack() {
    mpAttacker = nullptr;
    if (mKind >= 0 && mKind <= 3) {
        if (uQelBossBattleUnitCharacter* c = getCharacter(mKind)) {
            mpAttacker = c;
            const u32 level = getLevel(mKind);
            // The last two arguments are the character's own level and the total so far. They are
            // equal for a single attack and for the first of a chain; later attacks in the chain
            // pass a growing total.
            c->setAction(uQelBossBattleUnitCharacter::A_ATTACK, false, level, level);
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
        // Kind 5 is a chain of all four characters. Only character 0 is started here; runAttack
        // starts each of the others when the one before is done.
        if (uQelBossBattleUnitCharacter* c = getCharacter(0)) {
            mpAttacker = c;
            const u32 level = getLevel(0);
            c->setAction(uQelBossBattleUnitCharacter::A_ATTACK, true, level, level);
        }
        sceneVoice(27);
        return true;
    }
    return false;
}

// Kind 5 raises all four levels, kinds 0 to 3 only their own, and a level of 4 stays at 4. It runs
// after the attack, so the ball just played used the levels from before the raise.
void cQelBossBattleCenter::raiseLevels() {
    for (s32 i = 0; i < 4; ++i) {
        if (mKind != 5 && mKind != i) continue;
        const u32 l = getLevel(i);
        setLevel(i, l + 1 > kMaxLevel ? kMaxLevel : l + 1);
    }
}

// Moves the voice sequence of a ball on by at most one state per call. The phases of runBall start
// a sequence by setting mVoiceState and then wait for Idle.
void cQelBossBattleCenter::runBallVoice() {
    cQelSoundCenter* s = sound();
    switch (mVoiceState) {
        case Voice::ResultLine:
            if (sceneVoiceDone(mVoiceNo)) mVoiceState = Voice::CallResultStations;
            break;
        case Voice::CallResultStations:
            if (!callNextStation(Voice::WaitResultStationCall)) {
                sceneVoice(82);
                mVoiceState = Voice::Thanks;
            }
            break;
        case Voice::WaitResultStationCall:
            if (commonVoiceDone(mVoiceNo)) mVoiceState = Voice::CallResultStations;
            break;
        case Voice::Thanks:
            if (!sceneVoiceDone(mVoiceNo)) break;
            commonVoice(472);
            if (s) s->playSe(88);
            mVoiceState = Voice::WaitThanks;
            break;
        case Voice::WaitThanks:
            if (commonVoiceDone(mVoiceNo)) mVoiceState = Voice::Idle;
            break;
        case Voice::BallLine: {
            // The counter stops at 5, so the ball's call is first tested on the fifth update, and
            // on each one after that until it is over.
            if (mVoiceFrames < 5) ++mVoiceFrames;
            if (mVoiceFrames < 5) break;
            if (mBallNo == 1) {
                // For ball 1 all five of these voices must be over, not just the one ballVoiceOf
                // gives. The return leaves the whole function, because a break would only leave
                // the loop.
                for (s32 v : {442, 27, 28, 29, 441})
                    if (!commonVoiceDone(v)) return;
            } else if (!commonVoiceDone(ballVoiceOf(mBallNo))) {
                break;
            }
            if (mBallNo == 3)
                commonVoice(mVoiceNo);
            else
                sceneVoice(mVoiceNo);
            mVoiceState = Voice::WaitBallLine;
            break;
        }
        case Voice::WaitBallLine:
            if (mBallNo == 3 ? commonVoiceDone(mVoiceNo) : sceneVoiceDone(mVoiceNo)) mVoiceState = Voice::Idle;
            break;
        case Voice::PocketDelay:
            // The count starts at 0 in onBallResult, so the delay ends on the 71st update.
            if (++mVoiceFrames > 70) mVoiceState = Voice::PocketLine;
            break;
        case Voice::PocketLine:
            if (!commonVoiceDone(pocketVoiceOf(mKind))) break;
            if (mKind == 5) {
                sceneVoice(mVoiceNo);
                mVoiceState = Voice::WaitChain;
            } else {
                mVoiceState = Voice::Idle;
            }
            break;
        case Voice::WaitChain:
        case Voice::WaitChainFinish:
        case Voice::WaitRageLine:
        case Voice::WaitClearLine:
            if (sceneVoiceDone(mVoiceNo)) mVoiceState = Voice::Idle;
            break;
        case Voice::AttackLine:
            if (!sceneVoiceDone(mVoiceNo)) break;
            // A chain has a second line, 64, after its first. Idle is reached only when both are
            // over, and both RaiseLevels and the start of the rage wait for that.
            if (mKind == 5) {
                sceneVoice(64);
                mVoiceState = Voice::WaitChainFinish;
            } else {
                mVoiceState = Voice::Idle;
            }
            break;
        case Voice::RageLine:
            if (!sceneVoiceDone(mVoiceNo)) break;
            sceneVoice(68);
            mVoiceState = Voice::WaitRageLine;
            break;
        case Voice::ClearLine:
            if (!sceneVoiceDone(mVoiceNo)) break;
            // After a kind 4 ball mVoiceNo still holds the line that has just ended, so
            // WaitClearLine passes on the next update.
            if (mKind != 4) sceneVoice(finishVoiceOf(mKind));
            mVoiceState = Voice::WaitClearLine;
            break;
        default: break;
    }
}

void cQelBossBattleCenter::runBall() {
    runBallVoice();
    uQelBossBattleUnitSorri* boss = getBoss();
    // Read after the voices have moved on, so a line that ended in this frame releases the phase
    // at once. It is not refreshed when a phase below starts a new line.
    const bool voiceIdle = mVoiceState == Voice::Idle;
    switch (mPhase) {
        case Phase::WaitBallKind:
            // Otherwise the phase rests here until onBallResult changes it.
            if (isCleared()) mPhase = Phase::Finish;
            break;
        case Phase::StartAttack:
            if (mWaitFrames > 0) {
                --mWaitFrames;
                break;
            }
            if (!voiceIdle) break;
            if (mpRoulette) mpRoulette->resetBallIn();
            if (mpUi) mpUi->setGaugeVisible(true);
            if (!startAttack()) {
                mPhase = Phase::Finish;
                break;
            }
            if (mKind == 5 && boss) boss->setChainFinish(false);
            if (mpRoulette) {
                mpRoulette->showPocketAttackPoints();
                // The pockets give way to the attack points during the attack. Recover shows them
                // again, or showResult after a win, as that path does not pass through Recover.
                mpRoulette->setPocketsVisible(false);
            }
            mVoiceState = Voice::AttackLine;
            mAttackerBusy = 0;
            mPhase = Phase::Attack;
            break;
        case Phase::Attack: runAttack(boss, voiceIdle); break;
        case Phase::Recover:
            if (mpRoulette) mpRoulette->setPocketsVisible(true);
            for (s32 i = 0; i < 4; ++i)
                if (uQelBossBattleUnitCharacter* c = getCharacter(i))
                    c->setAction(uQelBossBattleUnitCharacter::A_WALK, false, 0, 0);
            mPhase = Phase::RaiseLevels;
            break;
        case Phase::RaiseLevels:
            // The levels wait for the attack lines, and after a rage for its two lines as well,
            // since Rage also goes on through Recover.
            if (!voiceIdle) break;
            raiseLevels();
            mPhase = Phase::Finish;
            break;
        case Phase::Rage:
            if (boss && !boss->isDone()) break;
            if (boss) boss->setAction(uQelBossBattleUnitSorri::A_WALK_RAGE);
            mPhase = Phase::Recover;
            sceneSe(2);
            playBgm(4);
            sceneVoice(66);
            mVoiceState = Voice::RageLine;
            break;
        case Phase::Defeated:
            if ((boss && !boss->isDone()) || !voiceIdle) break;
            // From here on isCleared holds: later balls get no opening line and no attack. It is
            // set only after the boss's defeat has played out and the voices are idle.
            if (mpData) mpData->setModeSucceeded(true);
            for (s32 i = 0; i < 4; ++i)
                if (uQelBossBattleUnitCharacter* c = getCharacter(i)) c->setVictory();
            uQelBossBattleUnitBase::killLink(mClearNotice);
            // If the notice cannot be added it has already been deleted and the link stays empty,
            // so startClearWipe does not wait for it.
            if (auto* clear = new uQelBossBattleCenterClear(); addTo(12, clear)) mClearNotice = clear;
            sceneSe(40);
            sceneVoice(81);
            mVoiceState = Voice::ClearLine;
            mPhase = Phase::ClearWipe;
            break;
        case Phase::ClearWipe: startClearWipe(voiceIdle); break;
        case Phase::ShowResult: showResult(); break;
        case Phase::WaitWipeOut: {
            auto* wipe = mWipe.get() ? mWipe->as<uQelWipeCenter>() : nullptr;
            // The voices count here too: the result's line, the station calls and the two closing
            // lines must all be over before the ball finishes. A missing wipe does not hold it up.
            if (!voiceIdle || (wipe && !wipe->isWipeOutEnd())) break;
            uQelBossBattleUnitBase::killLink(mWipe);
            mPhase = Phase::Finish;
            break;
        }
        case Phase::Finish: finish(); break;
        default: break;
    }
}

// The attack of the ball's character (or of the chain of all four) and the boss's answer.
void cQelBossBattleCenter::runAttack(uQelBossBattleUnitSorri* boss, bool voiceIdle) {
    // mpAttacker may point to a character that is gone, so it is compared with the characters now
    // linked before it is used. No match leaves null.
    uQelBossBattleUnitCharacter* attacker = nullptr;
    for (s32 i = 0; i < 4; ++i)
        if (getCharacter(i) == mpAttacker) attacker = mpAttacker;
    if (!attacker) {
        // No character to attack with (none was created): the ball
        // has nothing to play.
        mPhase = Phase::Finish;
        return;
    }
    // Acts on the start of an attack only: mAttackerBusy remembers that the camera and the sound
    // have been started, and is cleared when mAttacking ends, ready for the next attack.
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
    // Both sides must be finished before the chain moves on or the boss answers.
    if (!attacker->isDone() || (boss && !boss->isIdle())) return;
    if (mKind == 5 && attacker->mIndex < 3) {
        const s32 next = attacker->mIndex + 1;
        u32 total = 0;
        // The total covers every character up to the next one. With levels 2, 1, 3 and 4 the chain
        // passes 2 for character 0, then 3, 6 and 10.
        for (s32 i = 0; i <= next; ++i) total += getLevel(i);
        if (uQelBossBattleUnitCharacter* c = getCharacter(next)) {
            c->setAction(uQelBossBattleUnitCharacter::A_ATTACK, true, getLevel(next), total);
            mpAttacker = c;
            mAttackerBusy = 0;
        } else {
            // A gap in the chain ends it: the next update finds no attacker and finishes the ball
            // without the boss's answer.
            mpAttacker = nullptr;
        }
        if (next == 3 && boss) boss->setChainFinish(true);
        return;
    }
    // The life is looked at only now, after the single attack or the last one of the chain. At 0
    // the boss is defeated, above half it walks on, and at half or below it rages once and
    // afterwards uses its rage walk.
    const u32 life = getLife();
    if (life == 0) {
        if (boss) boss->defeat();
        stopBgm();
        mPhase = Phase::Defeated;
    } else if (life > kHalf) {
        if (boss) boss->setAction(uQelBossBattleUnitSorri::A_WALK);
        // A missing boss is caught here as well, so the branch below can use the pointer without a
        // test.
        mPhase = Phase::Recover;
    } else if (!boss || boss->hasFlag(uQelBossBattleUnitBase::F_RAGE)) {
        if (boss) boss->setAction(uQelBossBattleUnitSorri::A_WALK_RAGE);
        mPhase = Phase::Recover;
    } else if (voiceIdle) {
        boss->startRage();
        for (s32 i = 0; i < 4; ++i)
            if (uQelBossBattleUnitCharacter* c = getCharacter(i)) c->mMotionSpeed = 1.0f;
        stopBgm();
        mPhase = Phase::Rage;
    }
}

// The battle is won: the wipe to the result.
void cQelBossBattleCenter::startClearWipe(bool voiceIdle) {
    // Waits for the victory poses, the clear notice and the finishing line, in whatever order they
    // end.
    if (!allCharactersDone() || mClearNotice.get() || !voiceIdle) return;
    uQelBossBattleUnitBase::killLink(mWipe);
    // Without its layout there is no wipe to play: the cut is immediate.
    if (cResource* layout = uQelBossBattleUnitBase::loadResource(&rGUI::DTI, uQelWipeCenter::layoutOf(5))) {
        // The layout is loaded only to learn whether it exists, so this reference is given back at
        // once.
        layout->release();
        auto* wipe = new uQelWipeCenter();
        wipe->setWipeType(5);
        wipe->loadWipe();
        wipe->setupWipe(0);
        wipe->setPosition(512.0f, 384.0f);
        // A wipe that was refused is already deleted, so it may be started and linked only in
        // here. Without one, showResult goes ahead on the next update.
        if (addTo(6, wipe)) {
            wipe->wipeIn();
            mWipe = wipe;
        }
    }
    if (mpUi) mpUi->hideDim();
    mPhase = Phase::ShowResult;
}

// The wipe is in: the result with the attract characters and the boss lamps.
void cQelBossBattleCenter::showResult() {
    auto* wipe = mWipe.get() ? mWipe->as<uQelWipeCenter>() : nullptr;
    // The scene is changed only when the wipe is fully in, so the exchange of characters and lamps
    // is covered by it.
    if (wipe && !wipe->isWipeInEnd()) return;
    if (mpRoulette) {
        mpRoulette->hidePocketAttackPoints();
        mpRoulette->setPocketsVisible(true);
    }
    playBgm(1);
    if (mpScheduler) mpScheduler->playResult();
    sceneVoice(3);
    mVoiceState = Voice::ResultLine;
    for (s32 i = 0; i < kStations; ++i) mCallPending[i] = takesPart(i) ? 1 : 0;
    if (wipe) wipe->wipeOutWith(3);
    for (UnitLink& c : mCharacter) uQelBossBattleUnitBase::killLink(c);
    mpAttacker = nullptr;
    for (s32 k = 0; k < 4; ++k) {
        uQelBossBattleUnitBase::killLink(mCenterCharacter[k]);
        mCenterTarget[k] = kAttractAngle[k];
        // No angle is -1, so walkAttractCharacters sends each character to its first target as
        // soon as it is ready.
        mCenterCommanded[k] = -1;
        mCenterCharacter[k] = createAttractCharacter(k, kAttractAngle[k]);
    }
    killLamps(mStationLamp);
    if (mpUi) mpUi->showJpChance();
    // The list is loaded once and kept, so a later result uses it again.
    if (!mpBossLampList)
        mpBossLampList = static_cast<rEffectList*>(uQelBossBattleUnitBase::loadResource(&rEffectList::DTI, kBossLamps));
    killLamps(mBossLamp);
    createLamps(mBossLamp, mpBossLampList);
    mPhase = Phase::WaitWipeOut;
}

// ---- Leave ----

void cQelBossBattleCenter::runLeave() {
    uQelBossBattleUnitSorri* boss = getBoss();
    switch (mPhase) {
        case Phase::WaitBossLeft:
            if (boss && !boss->isDone()) break;
            // After a defeat the step ends with the boss. If the boss is undefeated or missing,
            // the characters must be done as well.
            mPhase =
                boss && boss->hasFlag(uQelBossBattleUnitBase::F_DEFEATED) ? Phase::Finish : Phase::WaitCharactersLeft;
            break;
        case Phase::WaitCharactersLeft:
            if (allCharactersDone()) mPhase = Phase::Finish;
            break;
        case Phase::Finish: finish(); break;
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
            // Commanded equal to target marks a character that has been ready since the target was
            // set. It stays settled from then on, even if the command sent here makes it busy
            // again, while the others catch up.
            if (mCenterCommanded[k] != mCenterTarget[k]) {
                mCenterCommanded[k] = mCenterTarget[k];
                moveAttractTo(c, mCenterTarget[k] / 20);
            }
        } else if (mCenterCommanded[k] != mCenterTarget[k]) {
            settled = false;
        }
    }
    if (!any || !settled) return;
    // The draw gives -100 to 100 degrees in steps of 20. A step of 0 leaves every target as it
    // was, so all count as settled and the next update draws again.
    const s32 stepDeg = (static_cast<s32>(random() % 11u) - 5) * 20;
    for (s32 k = 0; k < 4; ++k) {
        cUnit* c = mCenterCharacter[k].get();
        if (!c) continue;
        // The second remainder brings a negative result back into 0..359: 54 with a step of -100
        // is -46, which becomes 314. Divided by 20 this gives position 15, the fraction being
        // dropped.
        mCenterTarget[k] = ((mCenterTarget[k] + stepDeg) % 360 + 360) % 360;
        moveAttractTo(c, mCenterTarget[k] / 20);
    }
}
