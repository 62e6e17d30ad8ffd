// The emergency mode, in sections:
//
//   Scene defaults
//   Devices
//   Cannon
//   Shell
//   Mode
//   Sea battle
//   Station battle
//   Lucky challenge

#include "game/center/modes/cQelEmergencyCenter.h"

#include <cmath>
#include <cstdio>

#include "engine/app/sMain.h"
#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/sUnit.h"
#include "game/center/mechanics/sQelCenterMecha.h"
#include "game/center/modes/cQelEmergencyCenterClear.h"
#include "game/center/modes/cQelEmergencyCenterScene.h"
#include "game/center/roulette/cQelRoulette.h"
#include "game/center/roulette/sQelPayoutCenter.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/sound/cQelLuckySoundQueue.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelCenterFlowServices.h"
#include "game/center/state/cQelDataCenter.h"

// Runs a boss event and the lucky challenge that can follow it as a two-level state machine:
// mState, which is only read here, picks a step method, and mPhase walks that method from one wait
// to the next across updates. update() advances the voice queue, runs the entry actions of a new
// state, then the step, then the ending object and the scene. The steps reach pictures, devices,
// sound and stored data through pointers, and most waits poll the scene or the voice queue instead
// of blocking. In the station battle, presses become shells owned by cannons, and landed shells
// lower the boss gauge. Each step ends through finish(), and init() has to run before the first
// update().
VX_DTI_DEFINE(cQelEmergencyCenter, cQelGameBase, 0);
VX_DTI_DEFINE_NAMED(cQelEmergencyCenter::cQelCannon, "cQelEmergencyCenter::cQelCannon", VxObject, 0);
VX_DTI_DEFINE_NAMED(cQelEmergencyCenter::cQelShell, "cQelEmergencyCenter::cQelShell", VxObject, 0);

namespace {
// Compared in cQelShell::fly() with a squared speed, so the speed at which a shell counts as
// standing still is the square root of this value.
constexpr f32 kShortest = kVxEpsilon;

// The pocket call the control plays for a sea battle's pocket kind.
constexpr s32 kPocketCall[7] = {137, 143, 139, 141, 147, 145, 146};

// The battle's outcomes and the moments a person watching the center tells
// apart, named in the log as they come ("cQelEmergencyCenter: murk rises"),
// so that one who pictures the screens takes each at its moment.
void logPhase(const char* phase) {
    std::printf("cQelEmergencyCenter: %s\n", phase);
    // Flushed for each line, because stdout is usually block-buffered when it goes to a file or
    // pipe and the line would then come long after its moment.
    std::fflush(stdout);
}

// Lucky challenge voices by counter kind 0-3.
constexpr s32 kLuckyPocketCall[4] = {138, 144, 140, 142};
// This table and three of those below (second ball, one ahead, still empty) have the last two
// kinds the other way round, here 74 before 73. The kind must therefore be looked up and cannot be
// added to a base number.
constexpr s32 kLuckyFirstBall[4] = {71, 72, 74, 73};
constexpr s32 kLuckySecondBall[4] = {67, 68, 70, 69};
constexpr s32 kLuckyCounterName[4] = {137, 143, 139, 141};
constexpr s32 kLuckyOneAhead[4] = {47, 48, 50, 49};
constexpr s32 kLuckyStillEmpty[4] = {77, 78, 80, 79};

using Shell = cQelEmergencyCenter::cQelShell;
using Cannon = cQelEmergencyCenter::cQelCannon;
}  // namespace

// ---- Scene defaults ----

void cQelEmergencyCenter::Scene::killAll() {
    // A ship slot is empty at -1, while the other slots are empty at 0, so the ships need their
    // own loop and cannot be cleared along with the rest.
    killShips();
    for (u8& p : mPair) p = 0;
    for (u8& s : mScore) s = 0;
    for (u8& b : mBetTime) b = 0;
    mTitle = 0;
    mLuckyPocket = 0;
}

void cQelEmergencyCenter::Scene::createShip(u32 i) {
    if (i < kShips) mShip[i] = 1;
}

void cQelEmergencyCenter::Scene::killShips() {
    for (s32& s : mShip) s = -1;
}

// Stops at zero, because the steps recognise a beaten boss by life == 0. A life of 1 hit by a ship
// for 2 becomes 0, not -1, and further hits leave it there.
void cQelEmergencyCenter::Scene::gaugeDamage(s32 n) {
    if (mLife <= 0) return;
    mLife = mLife - n < 0 ? 0 : mLife - n;
}

// ---- Devices ----

bool cQelEmergencyCenter::Devices::drawHit(u32 life) {
    // Without a payout center no hit can be drawn and the shot counts as a miss.
    sQelPayoutCenter* p = sQelPayoutCenter::getInstance();
    return p && p->drawEmergencyHit(life);
}

bool cQelEmergencyCenter::Devices::isLuckyBusy() const { return sQelCenterMecha::isLuckyBusy(); }

bool cQelEmergencyCenter::Devices::isFramePaused() const {
    const sMain* m = sMain::getInstance();
    return m && m->isFramePaused();
}

// ---- Cannon ----

cQelEmergencyCenter::cQelCannon::~cQelCannon() {
    // The cannon owns the shells in its list, including those still flying, which go without
    // landing or counting. The scene's cannon is removed as well, so the scene must outlive this
    // object; a negative mStation means that there is none to remove.
    for (Shell* s : mShells) delete s;
    if (mpScene && mStation >= 0) mpScene->killCannon(static_cast<u32>(mStation));
}

void cQelEmergencyCenter::cQelCannon::setup(u32 station, Scene* scene) {
    mStation = static_cast<s32>(station);
    mpScene = scene;
    // 105 is the outer end of the cannon's travel, 30 steps beyond the firing radius of 75. Rise
    // places it at 104 down to 75, and Retreat brings it back from 76 to 105.
    mRadius = 105.0f;
    if (mpScene) {
        mpScene->createCannon(station, kCannonColourPart[station % kStations]);
        mpScene->placeCannon(station, mRadius);
        mpScene->playCannonMotion(station, 0);
    }
}

// Asks the scene for the joint first. If the scene has no such cannon or joint, the point is taken
// on the circle of mRadius at the station's angle, so that launch() gets a usable start position
// in either case.
void cQelEmergencyCenter::cQelCannon::getJoint(u32 joint, f32* x, f32* y) const {
    const u32 s = static_cast<u32>(mStation) % kStations;
    if (mpScene && mpScene->getCannonJoint(s, joint, x, y)) return;
    const f32 a = static_cast<f32>(kCannonAngle[s]) * kVxDegToRad;
    *x = std::cos(a) * mRadius;
    *y = std::sin(a) * mRadius;
}

// Works in two parts: the phase switch, which fires at most one shell per cycle, and the loop over
// the shells, which runs in every phase. A shell launched by the switch therefore makes its first
// move in the same update.
void cQelEmergencyCenter::cQelCannon::update() {
    const u32 s = static_cast<u32>(mStation) % kStations;
    auto place = [&](f32 r) {
        mRadius = r;
        if (mpScene) mpScene->placeCannon(s, r);
    };
    // Returns the oldest waiting shell, or null. Shells in flight stay in mShells until they have
    // landed, so a list that is not empty does not mean that there is something to fire.
    auto firstReady = [&]() -> Shell* {
        for (Shell* sh : mShells)
            if (sh->mReady && !sh->mInFlight) return sh;
        return nullptr;
    };
    switch (mPhase) {
        case CannonPhase::Show:
            mCountdown = 30;
            if (mpScene) mpScene->showCannon(s);
            mPhase = CannonPhase::Rise;
            break;
        case CannonPhase::Rise:
            // Takes 30 updates to reach a count of 0 and one more to become Ready. stepCannons()
            // waits for the count and not for the phase, so the change to Ready can come later, in
            // the first update of the battle.
            if (mCountdown != 0) {
                --mCountdown;
                place(static_cast<f32>(mCountdown + 75));
            } else {
                mPhase = CannonPhase::Ready;
            }
            break;
        case CannonPhase::Ready:
            // Retreat is looked at only when no shell is left, waiting or flying, so a cannon told
            // to withdraw first fires and lands everything it holds.
            if (!mShells.empty()) {
                if (!mFiring && firstReady()) {
                    if (mpScene) mpScene->playCannonMotion(s, 1);
                    mFiring = 1;
                }
                if (mFiring) mPhase = CannonPhase::Fire;
            } else if (mRetreat) {
                mRetreatCount = 0;
                mPhase = CannonPhase::Retreat;
            }
            break;
        case CannonPhase::Fire:
            // The shell leaves on frame 7 of the firing motion, or at once without a scene. The
            // comparison is exact, so the motion has to stand on 7.0 itself in one of the updates.
            if (!mpScene || mpScene->getCannonMotionFrame(s) == 7.0f) {
                if (mpScene) mpScene->playCannonMotion(s, 0);
                if (Shell* sh = firstReady()) sh->launch(*this);
                mFiring = 0;
                mPhase = CannonPhase::WaitFired;
            }
            break;
        case CannonPhase::WaitFired:
            if (!mpScene || mpScene->isCannonMotionEnd(s)) mPhase = CannonPhase::Reload;
            break;
        case CannonPhase::Reload: mPhase = CannonPhase::Ready; break;
        case CannonPhase::Retreat:
            ++mRetreatCount;
            // Counts 1 to 30 move the cannon outwards. The 31st update moves nothing and ends the
            // retreat, which is why stepResult() tests for a count of at least 31.
            if (mRetreatCount <= 30)
                place(static_cast<f32>(mRetreatCount + 75));
            else
                mPhase = CannonPhase::Retreated;
            break;
        default: break;
    }
    // The index stays where it is after an erase, because the next shell has moved into that
    // place. The finished test comes before fly(), so a shell that lands in this update is counted
    // and deleted in the next one.
    for (size_t i = 0; i < mShells.size();) {
        Shell* sh = mShells[i];
        if (sh->mFinished) {
            // Only effective shells add to the count, which processStationAttacks() compares with
            // the hits it has already paid. A miss is deleted without a trace here.
            if (sh->mEffective) ++mHitCount;
            mShells.erase(mShells.begin() + static_cast<std::ptrdiff_t>(i));
            delete sh;
            continue;
        }
        if (sh->mInFlight) sh->fly();
        ++i;
    }
}

// ---- Shell ----

void cQelEmergencyCenter::cQelShell::launch(const cQelCannon& cannon) {
    // Lets a shell be launched once: mReady is cleared below, so a second call during the flight
    // or after the landing changes nothing.
    if (!mReady || mInFlight) return;
    f32 x = 0.0f;
    f32 y = 0.0f;
    cannon.getJoint(0, &x, &y);
    qelCenterUnits::aimAtCentre(x, y, mPos, mVel);
    const u32 s = static_cast<u32>(mStation) % kStations;
    if (mpScene) {
        mpScene->onShellLaunched(s);
        mpScene->onShellMoved(s, mPos[0], mPos[1], mPos[2]);
    }
    if (mpSound) mpSound->playEventSe(9);
    mReady = 0;
    mInFlight = 1;
}

void cQelEmergencyCenter::cQelShell::fly() {
    // Each update moves the shell by 1.5 times its velocity and then slows it by 1.5 percent. The
    // steps add up to at most 1.5 / 0.015 = 100 times the launch velocity, so a slower launch or a
    // stronger drag can make a shell stop before it reaches the centre.
    for (u32 i = 0; i < 3; ++i) mPos[i] += 1.5f * mVel[i];
    for (f32& v : mVel) v *= 0.985f;
    const u32 s = static_cast<u32>(mStation) % kStations;
    if (mpScene) mpScene->onShellMoved(s, mPos[0], mPos[1], mPos[2]);
    const f32 d = std::sqrt(mPos[0] * mPos[0] + mPos[1] * mPos[1]);
    // Only the horizontal distance decides, height plays no part. A miss lands further out: at
    // distance 12 it is already down, while an effective shell flies on until 10.
    if (d <= (mEffective ? 10.0f : 15.0f)) {
        mInFlight = 0;
        mFinished = 1;
        if (mpScene) mpScene->onShellLanded(s, mPos[0], mPos[1], mEffective != 0);
        if (mpSound) mpSound->playEventSe(13);
    } else if (mVel[0] * mVel[0] + mVel[1] * mVel[1] < kShortest) {
        // A shell with nowhere to go (launched from the centre) lands where
        // it stands instead of flying for ever.
        mInFlight = 0;
        // A shell that stops short still counts as a hit when it is effective, since that was
        // settled at the press. Only the landing sound is left out.
        mFinished = 1;
        if (mpScene) mpScene->onShellLanded(s, mPos[0], mPos[1], mEffective != 0);
    }
}

// ---- Mode ----

cQelEmergencyCenter::cQelEmergencyCenter(cQelRoulette* roulette, cQelDataCenter* data)
    : mpRoulette(roulette), mpData(data) {
    // A data center given by the caller wins over the shared one. The pointer can still be null
    // after this, so the accessors below test it and fall back to neutral values.
    if (!mpData)
        if (cQelCenterFlowServices* flow = cQelCenterFlowServices::getInstance()) mpData = flow->getDataCenter();
    reset();
}

cQelEmergencyCenter::~cQelEmergencyCenter() {
    // The cannons go first, because their destructors call the scene, which may be the one deleted
    // at the end. The ending object was also given that scene and goes before it too.
    deleteCannons();
    delete mpClear;
    delete mpVoice;
    // Only a scene made by init() is deleted; one set from outside is left to its owner. mpScene
    // returns to the neutral scene first, so that it does not point to a deleted object.
    if (mpScene == mpOwnScene) mpScene = &mNeutralScene;
    delete mpOwnScene;
}

// Drops the pointers to the ending object and the voice queue without deleting them, so neither
// may be held when this is called; end() deletes both. The scene and the cannons are left as they
// are.
void cQelEmergencyCenter::reset() {
    mPhase = Phase::Enter;
    mResult = -1;
    mLastResult = -1;
    mWaitFrames = mFrameCount = mPhaseCount = mEntryFrames = 0;
    mVariant = kVariantSeaBattle;
    mLastState = kNoState;
    for (u32& c : mLuckyCount) c = 0;
    mLuckySeven = 0;
    mpClear = nullptr;
    mpVoice = nullptr;
}

// Looks the shared sound center up at each call instead of keeping it, so one created later is
// still found. The result can be null.
cQelSoundCenter* cQelEmergencyCenter::sound() const { return mpSound ? mpSound : cQelSoundCenter::getInstance(); }

VxRandom& cQelEmergencyCenter::random() const { return mpRandom ? *mpRandom : gRandom; }

// The boss life between balls lives in the data center's setup byte, not in this object. Without a
// data center it reads as 0.
s32 cQelEmergencyCenter::life() const { return mpData ? mpData->getSetupByte() : 0; }

// Limits the value to 0-255 before the cast to one byte. Without this, -1 would be stored as 255
// and 256 as 0.
void cQelEmergencyCenter::setLife(s32 v) {
    if (mpData) mpData->setSetupByte(static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v));
}

bool cQelEmergencyCenter::isDefeated() const { return mpData && mpData->isModeSucceeded(); }

void cQelEmergencyCenter::setDefeated() {
    if (mpData) mpData->setModeSucceeded(true);
}

void cQelEmergencyCenter::finish() {
    resetStep();
    mPhase = Phase::Finish;
    // The same state posted again right away starts afresh.
    mLastState = kNoState;
}

// The last argument goes with the variant, 2 for the lucky game and 1 otherwise, while
// commonVoice() passes 0. A voice number therefore means nothing without the function that queues
// it: sceneVoice(5) and commonVoice(5) are different requests.
void cQelEmergencyCenter::sceneVoice(s32 n) {
    if (mpVoice) mpVoice->push(n, 0, mLucky ? 2 : 1);
}
void cQelEmergencyCenter::commonVoice(s32 n) {
    if (mpVoice) mpVoice->push(n, 0, 0);
}
void cQelEmergencyCenter::pause(s32 seconds) {
    if (mpVoice) mpVoice->push(-1, seconds, 2);
}
// Counts as empty without a queue, so that the many steps waiting for speech to end go on instead
// of standing still.
bool cQelEmergencyCenter::voiceEmpty() const { return !mpVoice || mpVoice->isEmpty(); }
bool cQelEmergencyCenter::commonVoiceIdle(s32 n) const {
    const cQelSoundCenter* s = sound();
    return !s || s->isVoiceDone(n);
}
void cQelEmergencyCenter::sceneSe(s32 n) {
    if (cQelSoundCenter* s = sound()) s->playEventSe(n);
}
void cQelEmergencyCenter::stopSceneSe(s32 n) {
    if (cQelSoundCenter* s = sound()) s->stopEventSe(n);
}
void cQelEmergencyCenter::bgm(s32 n) {
    if (cQelSoundCenter* s = sound()) s->playBgm(n);
}
void cQelEmergencyCenter::stopBgm() {
    if (cQelSoundCenter* s = sound()) s->stopBgm(0);
}
void cQelEmergencyCenter::showPockets(bool on) {
    if (mpRoulette) mpRoulette->setPocketsVisible(on);
}
// Without a data center the challenge runs as version 1, the one in which each pocket kind is
// counted up to three.
s32 cQelEmergencyCenter::luckyVersion() const { return mpData ? static_cast<s32>(mpData->getPendingKind()) : 1; }

bool cQelEmergencyCenter::init() {
    // An object the lucky control made for its own game plays the lucky variant.
    if (mLucky && !mpVoice) mVariant = kVariantLucky;
    // Creates a scene only if none was set from outside and the unit system exists. Otherwise the
    // neutral scene stays in place and the steps run without pictures. A scene made by an earlier
    // init() is used again.
    if (mpScene == &mNeutralScene && !mpOwnScene && sUnit::getInstance()) {
        mpOwnScene = new cQelEmergencyCenterScene(groups());
        mpScene = mpOwnScene;
    }
    mLastState = kNoState;
    // Makes a repeated init() start with a fresh queue instead of leaking the old one with its
    // pending lines.
    delete mpVoice;
    mpVoice = cQelLuckySoundQueue::create(mpSound);
    cQelSoundCenter* s = sound();
    if (mVariant == kVariantSeaBattle) {
        mpScene->createMurk();
        mpScene->createOpening(groups());
        if (s) {
            s->setBankSet(2);
            s->stopBgm(0);
        }
        showPockets(false);
        mPocketsShown = 0;
        // Both values start at the stored life. ballWaitForNumber() takes half of the start life
        // as its limit and compares the previous life with the present one to see it crossed.
        mPrevLife = mStartLife = static_cast<u32>(life());
    } else {
        // The lucky variant has no battle to win, so it begins where a won battle ends: with the
        // ending timeline and cleared counters.
        startEnding();
        if (s) {
            s->setBankSet(3);
            s->stopBgm(0);
            s->playEventSe(11);
        }
    }
    return true;
}

// The ending object works on the scene and is deleted before the scene is emptied. The queue
// pointer must become null, because init() takes a null queue as the sign to choose the lucky
// variant when mLucky is set. The pockets are shown again in case the mode ends while they are
// hidden.
void cQelEmergencyCenter::end() {
    delete mpClear;
    mpClear = nullptr;
    mpScene->killAll();
    deleteCannons();
    delete mpVoice;
    mpVoice = nullptr;
    showPockets(true);
}

void cQelEmergencyCenter::deleteCannons() {
    for (Cannon*& c : mpCannon) {
        delete c;
        c = nullptr;
    }
}

// Takes the ball's pocket kind and moves either ball step on to its reaction, whatever phase it
// was in; -1 means no ball yet and changes nothing. The 70 updates of waiting are used by
// stepBall() only.
void cQelEmergencyCenter::setBallKind(s32 kind) {
    if (kind == -1) return;
    mWaitFrames = 70;
    mPhaseCount = 0;
    mResult = kind;
    mPhase = Phase::BallReact;
}

void cQelEmergencyCenter::clearEventNotices() {
    mpScene->killClearNotice();
    mpScene->killPerfectNotice();
    if (mpRoulette) mpRoulette->resetBallIn();
}

// Only version 1 can end early, as soon as one kind has come three times. Counts of 2, 2, 2, 1 are
// not enough, 3, 0, 0, 0 are.
bool cQelEmergencyCenter::isLuckyDone() const {
    if (luckyVersion() != 1) return false;
    for (u32 c : mLuckyCount)
        if (c >= 3) return true;
    return false;
}

// The bet-time state leaves only after this call: it waits for the BetClosed phase, then for the
// voices and for the last marker to go.
void cQelEmergencyCenter::closeBetMarkers() {
    mpScene->closeBetTimes();
    mPhase = Phase::BetClosed;
}

void cQelEmergencyCenter::update() {
    // The queue advances before the step runs, so that the voiceEmpty() tests in the step see this
    // update's state and not that of the one before.
    if (mpVoice) mpVoice->update();
    enterState();
    switch (mState) {
        case kOpening: stepOpening(); break;
        case kField:
        case kRevival:
        case kBallCleared:
        case kSpare:
        case kLuckyPrepare:
        case kLuckyPockets:
        case kLuckyBetClosed:
        case kLuckyOpen:
        case kLuckyBallCleared: finish(); break;
        case kStartNotice:
            if (!mpScene->isStartNoticeAlive()) finish();
            break;
        case kBall: stepBall(); break;
        case kPerfectNotice: finish(); break;  // the perfect notice stays up on its own
        case kInk: stepInk(); break;
        case kBattleIntro: stepBattleIntro(); break;
        case kFinalCall: stepFinalCall(); break;
        case kCannons: stepCannons(); break;
        case kCountdown: stepCountdown(); break;
        case kBattle: stepBattle(); break;
        case kEndNotice: stepEndNotice(); break;
        case kResult: stepResult(); break;
        case kLuckyTitle: stepLuckyTitle(); break;
        case kLuckyRules:
            if (!mpScene->isTitleAlive() && voiceEmpty()) finish();
            break;
        case kLuckyBetTime: {
            if (mPhase != Phase::BetClosed || !voiceEmpty()) break;
            bool any = false;
            for (u32 s = 0; s < kStations; ++s) any = any || mpScene->isBetTimeAlive(s);
            if (!any) finish();
            break;
        }
        case kLuckyStart: stepLuckyStart(); break;
        case kLuckyBall: stepLuckyBall(); break;
        case kLuckyClose:
        case kLuckyResults:
            if (voiceEmpty()) finish();
            break;
        default:
            // After the battle has finished, shells may still be in the air while none of the
            // states above runs. The flag keeps them flying until stepEndNotice() clears it and
            // takes over.
            if (mAttacksAfterBattle) processStationAttacks();
            break;
    }
    // These come last, so that what the step has just started or stopped takes effect in the same
    // update.
    if (mpClear) mpClear->update();
    mpScene->update();
}

void cQelEmergencyCenter::enterState() {
    // Runs the entry actions once per state. finish() and init() put kNoState into mLastState, so
    // the next update treats even an unchanged mState as new.
    if (mState == mLastState) return;
    mPhase = Phase::Enter;
    mFrameCount = 0;
    mPhaseCount = 0;
    switch (mState) {
        case kOpening: mpScene->startOpening(); break;
        case kStartNotice:
            mpScene->killStartNotice();
            mpScene->showStartNotice();
            break;
        case kBall: mEntryFrames = 0; break;
        case kPerfectNotice:
            mpScene->killClearNotice();
            mpScene->killPerfectNotice();
            mpScene->showPerfectNotice();
            break;
        default:
            // Tests a range, so the lucky states must stay together in the enumeration, with
            // kLuckyPrepare first and kLuckyResults last.
            if (mState >= kLuckyPrepare && mState <= kLuckyResults) enterLucky();
            break;
    }
    mLastState = mState;
}

// ---- Sea battle ----

void cQelEmergencyCenter::stepOpening() {
    switch (mPhase) {
        case Phase::Enter: {
            const s32 frame = mpScene->getOpeningFrame();
            s32 number = -1;
            s32 type = 0;
            // The opening's timeline hands out its sound cues here: type 0 plays the number, type
            // 1 stops it. This comes before the frame tests, whose breaks would otherwise swallow
            // a cue on frame 527 or 528.
            if (mpScene->takeOpeningCue(&number, &type) && number != -1) {
                if (type == 0)
                    sceneSe(number);
                else if (type == 1)
                    stopSceneSe(number);
            }
            // The pockets play their emergency motion one frame before they are shown. The done
            // test matters if a timeline stays on this frame after its end, because the break
            // would then hold the step here for good.
            if (frame == 527 && !mpScene->isOpeningDone()) {
                if (mpRoulette) mpRoulette->playPocketsEmergency();
                break;
            }
            if (frame == 528 && !mpScene->isOpeningDone()) {
                showPockets(true);
                mPocketsShown = 1;
                break;
            }
            if (!mpScene->isOpeningDone()) break;
            // Without its timeline the opening never reached the frame that
            // brings the pockets back.
            if (!mPocketsShown) {
                showPockets(true);
                mPocketsShown = 1;
            }
            mpScene->murkAppear();
            mpScene->showEntry();
            logPhase("murk rises");
            sceneVoice(26);
            sceneSe(5);
            stopSceneSe(3);
            mPhase = Phase::WaitEntry;
            break;
        }
        case Phase::WaitEntry:
            if (mpScene->isEntryAlive() || !voiceEmpty()) break;
            mpScene->killShips();
            for (u32 i = 0; i < kShips; ++i) mpScene->createShip(i);
            logPhase("ships sail in");
            pause(1);
            sceneVoice(34);
            sceneVoice(19);
            sceneSe(8);
            mPhase = Phase::WaitShips;
            break;
        case Phase::WaitShips: {
            // Returns from the whole method, since a break would leave only the loop. A slot
            // without a ship is passed over and does not hold up the battle.
            for (u32 i = 0; i < kShips; ++i)
                if (mpScene->hasShip(i) && !mpScene->hasShipArrived(i)) return;
            mpScene->showRule();
            // The life at this moment is also the gauge's full value, so half for the later pinch
            // tests is half of the starting life: 12 for a start of 24 or 25.
            mpScene->createGauge(life(), life());
            bgm(0);
            mWaitFrames = 300;
            mPhase = Phase::ShowRule;
            break;
        }
        case Phase::ShowRule:
            if (mWaitFrames > 0) --mWaitFrames;
            if (mWaitFrames == 0) mPhase = Phase::WaitOpeningVoice;
            break;
        case Phase::WaitOpeningVoice:
            if (voiceEmpty()) finish();
            break;
        default: break;
    }
}

void cQelEmergencyCenter::ballWaitForNumber() {
    // After the win no number or comment is given and the phase stays at Enter. The next
    // setBallKind() then leads through BallReact straight to Finish.
    if (isDefeated()) return;
    if (mEntryFrames < 5) ++mEntryFrames;
    if (mEntryFrames < 5) return;
    // Lets the ball's number be heard before the comment. The first ball has five possible calls,
    // and all must be silent; ball 2 waits for call 30 and ball 20 for call 48. The tests are
    // repeated in each update until they pass.
    if (mBallNo == 1) {
        for (s32 v : {27, 28, 29, 441, 442})
            if (!commonVoiceIdle(v)) return;
    } else if (mBallNo >= 2 && mBallNo <= 20) {
        if (!commonVoiceIdle(28 + mBallNo)) return;
    }
    const u32 now = static_cast<u32>(life());
    const u32 half = mStartLife / 2;
    if (mBallNo == 1) {
        sceneVoice(38);
    } else if (mBallNo == 2) {
        static constexpr s32 kSecond[3] = {18, 33, 17};
        sceneVoice(kSecond[random().next() % 3]);
    } else if (mBallNo == 3) {
        commonVoice(200);
    } else if (mPrevLife > half && now <= half) {
        // Spoken for the first ball after the life has crossed half. With a start of 24 a fall
        // from 14 to 12 gives this line, while a fall from 12 to 10 goes on to the choices below.
        sceneVoice(22);
    } else if (now >= 1 && now <= 3) {
        // The last three lives have a line each: 1 gives 30, 2 gives 31 and 3 gives 32. The limits
        // in the condition keep the sum within those numbers.
        sceneVoice(29 + static_cast<s32>(now));
    } else if (now > half) {
        static constexpr s32 kHigh[3] = {18, 20, 23};
        sceneVoice(kHigh[random().next() % 3]);
    } else {
        static constexpr s32 kLow[3] = {24, 35, 37};
        sceneVoice(kLow[random().next() % 3]);
    }
    // Also updated on balls 1 to 3, whose own lines come first. A fall below half noticed on one
    // of them is therefore not announced on a later ball.
    mPrevLife = now;
    mFrameCount = 0;
    mPhase = Phase::WaitBallKind;
}

// Setting the ship idle first marks its hit as used, so that the wait for all ships passes over it
// and does not take the damage twice. The gauge loses 2 per ship even when the boss is not ready
// and the sound is left out.
void cQelEmergencyCenter::shipHit(u32 i) {
    mpScene->shipSetIdle(i);
    if (mpScene->isMurkReady()) sceneSe(13);
    mpScene->murkHitReaction();
    mpScene->gaugeDamage(2);
}

// A ball passes Enter, waits in WaitBallKind for setBallKind(), and then either goes straight to
// its closing lines on a miss or runs through attack, hit and damage. Only a gauge at zero leads
// on to the defeat, wipe and clear notice.
void cQelEmergencyCenter::stepBall() {
    switch (mPhase) {
        case Phase::Enter: ballWaitForNumber(); break;
        case Phase::BallReact: {
            if (isDefeated()) {
                mPhase = Phase::Finish;
                break;
            }
            if (mWaitFrames > 0) {
                --mWaitFrames;
                break;
            }
            // Kinds outside the pocket table play as a miss.
            const s32 kind = mResult >= 0 && mResult <= 6 ? mResult : 4;
            if (!commonVoiceIdle(kPocketCall[kind])) break;
            // The roulette's ball-in notice goes once its pocket is called.
            if (mpRoulette) mpRoulette->resetBallIn();
            if (kind == 4) {
                mPhase = Phase::WaitBallLines;
                break;
            }
            // Waiting here repeats the case from its top in the next update. The voices are queued
            // only after this test, so they are spoken once however long the wait is.
            if (!mpScene->isMurkReady()) break;
            if (kind <= 3)
                sceneVoice(29);
            else if (kind == 5)
                sceneVoice(15);
            mPhase = Phase::ShipsAttack;
            break;
        }
        case Phase::ShipsAttack:
            // Kinds 0 to 3 are also the index of the ship that attacks. The other kinds that get
            // this far, 5 and 6, send all ships.
            if (mResult >= 0 && mResult <= 3) {
                mpScene->shipAttack(static_cast<u32>(mResult));
            } else {
                for (u32 i = 0; i < kShips; ++i) mpScene->shipAttack(i);
            }
            mPhase = Phase::WaitShipsHit;
            break;
        case Phase::WaitShipsHit:
            if (mResult >= 0 && mResult <= 3) {
                const u32 i = static_cast<u32>(mResult);
                // A ship that has gone counts as having hit: the game does
                // not wait for a unit that is no longer there.
                if (mpScene->hasShip(i) && !mpScene->hasShipHit(i)) break;
                static constexpr s32 kHitVoice[4] = {-1, 5, 16, 28};
                // One draw in four picks -1, and the ship then hits without a spoken line.
                const s32 v = kHitVoice[random().next() & 3];
                if (v >= 0) sceneVoice(v);
                shipHit(i);
                mPhase = Phase::Damage;
            } else {
                // Ships may hit in different updates. Each is handled once as it hits and is idle
                // afterwards, so the update that takes the last hit also ends the wait.
                bool all = true;
                for (u32 i = 0; i < kShips; ++i) {
                    if (!mpScene->hasShip(i) || mpScene->isShipIdle(i)) continue;
                    if (mpScene->hasShipHit(i)) {
                        shipHit(i);
                        continue;
                    }
                    all = false;
                }
                if (all) {
                    sceneVoice((random().next() & 1) ? 7 : 25);
                    mPhase = Phase::Damage;
                }
            }
            break;
        case Phase::Damage: {
            // The life is judged only when the lines are over and the boss has finished its
            // reaction, because a defeat or pinch motion started now would cut into it.
            if (!voiceEmpty() || !mpScene->isMurkReady()) break;
            const s32 now = mpScene->getGaugeLife();
            if (now == 0) {
                mpScene->murkStartDefeat();
                stopBgm();
                mPhase = Phase::MurkDefeated;
            } else {
                // Enters the pinch form and changes the music once, on reaching half of the full
                // gauge: with 24 that is at 12 or less. The isMurkPinch() test keeps later hits
                // from starting it again.
                if (!mpScene->isMurkPinch() && now <= mpScene->getGaugeFull() / 2) {
                    mpScene->murkEnterPinch();
                    stopBgm();
                    bgm(1);
                }
                mPhase = Phase::WaitMurk;
            }
            // During the attack only the gauge was lowered. Here the result goes back to the data
            // center, from which the next ball's comment reads it, also when it is 0.
            setLife(now);
            break;
        }
        case Phase::WaitMurk:
            if (mpScene->isMurkReady()) mPhase = Phase::Finish;
            break;
        case Phase::MurkDefeated:
            if (!mpScene->isMurkDefeatOver()) break;
            mpScene->killMurk();
            mpScene->hideGauge();
            setDefeated();
            mpScene->startWipe(5);
            stopSceneSe(6);
            mPhase = Phase::DefeatWipe;
            break;
        case Phase::DefeatWipe:
            // The battle scene is exchanged for the ending while the wipe hides the screen.
            // uncoverWipe() must come after the exchange, or the change would be seen.
            if (!mpScene->isWipeCovering()) break;
            mpScene->killOpening();
            mpScene->killShips();
            startEnding();
            mpScene->uncoverWipe();
            sceneSe(2);
            bgm(2);
            mPhase = Phase::ClearNotice;
            break;
        case Phase::ClearNotice:
            if (!mpScene->isWipeDone()) break;
            mpScene->killClearNotice();
            mpScene->showClearNotice();
            logPhase("won");
            if (random().next() & 1) {
                sceneVoice(2);
                sceneVoice(3);
            } else {
                sceneVoice(21);
                commonVoice(214);
            }
            mPhase = Phase::WaitBallLines;
            break;
        case Phase::WaitBallLines:
            if (voiceEmpty()) mPhase = Phase::Finish;
            break;
        case Phase::Finish:
            if (mState == kBall) finish();
            break;
        default: break;  // WaitBallKind: waiting for the ball
    }
}

void cQelEmergencyCenter::stepInk() {
    // A beaten boss cannot attack, so the state ends at once and the battle sequence can go on to
    // its next state.
    if (isDefeated()) {
        finish();
        return;
    }
    switch (mPhase) {
        case Phase::Enter:
            mpScene->murkStartInk();
            mPhase = Phase::InkAttack;
            break;
        case Phase::InkAttack:
            // The ink and its sound belong to one moment inside the attack motion. The boss being
            // ready again is the sign that the motion is over, and is tested only when that moment
            // is not now.
            if (mpScene->isMurkInkMoment()) {
                mpScene->showInk();
                stopSceneSe(6);
                sceneSe(12);
            } else if (mpScene->isMurkReady()) {
                mPhase = Phase::WaitInk;
            }
            break;
        case Phase::WaitInk:
            if (mpScene->isInkAlive()) break;
            sceneVoice(8);
            sceneVoice((random().next() & 1) ? 9 : 36);
            mPhase = Phase::WaitInkLines;
            break;
        case Phase::WaitInkLines:
            if (!voiceEmpty()) break;
            stopBgm();
            finish();
            break;
        default: break;
    }
}

// Replaces the ending object, so it can be called again after an earlier ending. It serves the
// lucky variant's init() and both ways of winning, and it clears the lucky counters so that the
// challenge starts from zero each time.
void cQelEmergencyCenter::startEnding() {
    delete mpClear;
    mpClear = new cQelEmergencyCenterClear(mpScene);
    mpClear->setPlacement(kLayer, groups());
    mpScene->startEndingTimeline(groups());
    for (u32& c : mLuckyCount) c = 0;
}

// ---- Station battle ----

void cQelEmergencyCenter::stepBattleIntro() {
    switch (mPhase) {
        case Phase::Enter:
            stopBgm();
            mpScene->murkRequestBattleMove();
            mPhase = Phase::IntroWipe;
            break;
        case Phase::IntroWipe:
            mpScene->startWipe(4);
            sceneVoice(5);
            mPhase = Phase::IntroWaitCover;
            break;
        case Phase::IntroWaitCover:
            // Ships and pockets may vanish only behind the closed wipe, so nothing is removed
            // until it covers the screen.
            if (!mpScene->isWipeCovering()) break;
            mpScene->killShips();
            showPockets(false);
            mPhase = Phase::IntroUncover;
            break;
        case Phase::IntroUncover:
            mpScene->uncoverWipe();
            mPhase = Phase::IntroWaitWipe;
            break;
        case Phase::IntroWaitWipe:
            if (!mpScene->isWipeDone()) break;
            mpScene->murkSetBattleStance(true);
            finish();
            break;
        default: break;
    }
}

void cQelEmergencyCenter::stepFinalCall() {
    switch (mPhase) {
        case Phase::Enter:
            sceneVoice(39);
            mpScene->showFinalCall();
            if (cQelSoundCenter* s = sound()) s->playSe(84);
            mPhase = Phase::FinalCallLine;
            break;
        case Phase::FinalCallLine:
            if (!voiceEmpty()) break;
            sceneVoice(40);
            // Chooses the music by the same limit as the pinch in stepBall(): with a full gauge of
            // 24, a life of 12 gives 1 and a life of 13 gives 0.
            bgm(mpScene->getGaugeLife() <= mpScene->getGaugeFull() / 2 ? 1 : 0);
            mPhase = Phase::WaitFinalCall;
            break;
        case Phase::WaitFinalCall:
            if (mpScene->isFinalCallPlaying()) break;
            mpScene->killFinalCall();
            mPhase = Phase::FinalCallWaitVoice;
            break;
        case Phase::FinalCallWaitVoice:
            if (voiceEmpty()) mPhase = Phase::WaitLuckyDevice;
            break;
        case Phase::WaitLuckyDevice:
            if (!mpDevices->isLuckyBusy()) finish();
            break;
        default: break;
    }
}

void cQelEmergencyCenter::stepCannons() {
    switch (mPhase) {
        case Phase::Enter:
            for (u32 s = 0; s < kStations; ++s) {
                // The old cannon must go before the new one is set up. Its destructor removes the
                // scene's cannon of this station, which would otherwise be the one just created.
                delete mpCannon[s];
                mpCannon[s] = new Cannon();
                mpCannon[s]->mpSound = mpSound;
                mpCannon[s]->setup(s, mpScene);
            }
            mPhase = Phase::StartCannons;
            break;
        case Phase::StartCannons:
            for (Cannon* c : mpCannon)
                if (c && !c->mStarted) {
                    c->mStarted = 1;
                    c->mPhase = CannonPhase::Show;
                }
            mPhase = Phase::WaitCannons;
            break;
        case Phase::WaitCannons: {
            bool all = true;
            for (Cannon* c : mpCannon) {
                if (!c) continue;
                // Updated before the test on purpose: the first update passes Show, which sets the
                // count to 30. All cannons are in place 30 updates later.
                c->update();
                all = all && c->mStarted && c->mCountdown == 0;
            }
            if (all) mPhase = Phase::CreateButtons;
            break;
        }
        case Phase::CreateButtons:
            mpScene->createAttackButtons();
            mPhase = Phase::StartButtons;
            break;
        case Phase::StartButtons:
            if (mpScene->startAttackButtons()) mPhase = Phase::CreateTimers;
            break;
        case Phase::CreateTimers:
            mpScene->createPair(PAIR_TIMERS);
            if (mpData) mpData->setSecondsLeft(static_cast<u8>(kBattleSeconds));
            mPhase = Phase::OpenTimers;
            break;
        case Phase::OpenTimers:
            if (!mpScene->isPairReady(PAIR_TIMERS)) break;
            mpScene->openPair(PAIR_TIMERS);
            mPhase = Phase::WaitTimersOpen;
            break;
        case Phase::WaitTimersOpen:
            if (mpScene->isPairOpen(PAIR_TIMERS)) finish();
            break;
        default: break;
    }
}

void cQelEmergencyCenter::stepCountdown() {
    // The countdown is measured in updates, so nothing in it moves on while the frame is paused.
    if (mpDevices->isFramePaused()) return;
    auto tick = [&](s32 value, s32 voice) {
        mpScene->setCounterValue(value);
        // Each number stays for 60 updates. waited() counts them down and is true in the update
        // that reaches 0, where the next number follows at once.
        mCountFrames = 60;
        if (cQelSoundCenter* s = sound()) s->playVoice(voice);
        if (mpData) mpData->setCountdown(static_cast<u8>(value));
    };
    auto waited = [&]() {
        if (mCountFrames > 0) --mCountFrames;
        return mCountFrames == 0;
    };
    switch (mPhase) {
        case Phase::Enter:
            mpScene->createPair(PAIR_COUNTERS);
            // Set before the displays open, so that they open already showing 3. Its voice waits
            // until they are fully open.
            mpScene->setCounterValue(3);
            mPhase = Phase::OpenCounters;
            break;
        case Phase::OpenCounters:
            if (!mpScene->isPairReady(PAIR_COUNTERS)) break;
            mpScene->openPair(PAIR_COUNTERS);
            mPhase = Phase::CountThree;
            break;
        case Phase::CountThree:
            if (!mpScene->isPairOpen(PAIR_COUNTERS)) break;
            tick(3, 488);
            mPhase = Phase::CountTwo;
            break;
        case Phase::CountTwo:
            if (!waited()) break;
            tick(2, 487);
            mPhase = Phase::CountOne;
            break;
        case Phase::CountOne:
            if (!waited()) break;
            tick(1, 486);
            // The start notice is created while the 1 still stands, which gives it these 60
            // updates to become ready.
            mpScene->createPair(PAIR_START);
            mPhase = Phase::OpenStart;
            break;
        case Phase::OpenStart:
            // The counters are removed in the update in which their time runs out. At 0 the block
            // is skipped, so a start notice that needs longer to get ready does not remove them
            // again.
            if (mCountFrames > 0) {
                if (--mCountFrames == 0) mpScene->killPair(PAIR_COUNTERS);
                if (mCountFrames > 0) break;
            }
            if (!mpScene->isPairReady(PAIR_START)) break;
            mpScene->openPair(PAIR_START);
            // Not counted down while the notice is still opening; CloseStart does that. It
            // therefore stands open for the full 60 updates.
            mCountFrames = 60;
            commonVoice(26);
            if (mpData) mpData->setCountdown(0);
            mPhase = Phase::WaitStartOpen;
            break;
        case Phase::WaitStartOpen:
            if (mpScene->isPairOpen(PAIR_START)) mPhase = Phase::CloseStart;
            break;
        case Phase::CloseStart:
            if (!waited()) break;
            mpScene->closePair(PAIR_START);
            mPhase = Phase::CreateScores;
            break;
        case Phase::CreateScores:
            if (!mpScene->isPairClosed(PAIR_START)) break;
            mpScene->killPair(PAIR_START);
            mpScene->createScores();
            mPhase = Phase::TurnScores;
            break;
        case Phase::TurnScores:
            if (mpScene->turnScores()) mPhase = Phase::Finish;
            break;
        case Phase::Finish: finish(); break;
        default: break;
    }
}

// Turns new presses into shells, moves the cannons and books landed hits for every station.
// Returns true while a cannon still holds a shell after its update, which lets stepEndNotice()
// wait for the last one.
bool cQelEmergencyCenter::processStationAttacks() {
    bool holding = false;
    for (u32 s = 0; s < kStations; ++s) {
        Cannon* c = mpCannon[s];
        const u8 presses = mpData ? mpData->getFinalBet(s) : 0;
        // The data center gives a running total of presses and mShotsTaken holds how many were
        // used. One is taken per station and update, so three presses arriving together become
        // shells over three updates.
        if (presses > mShotsTaken[s]) {
            ++mShotsTaken[s];
            // Whether the shot hits is drawn at the press, before the shell exists. The flight
            // only shows the result: it sets the landing distance but cannot change the outcome.
            const bool effective = mpDevices->drawHit(static_cast<u32>(life()));
            if (c) {
                auto* shell = new Shell();
                shell->mStation = c->mStation;
                shell->mEffective = effective ? 1 : 0;
                shell->mpScene = mpScene;
                shell->mpSound = mpSound ? mpSound : cQelSoundCenter::getInstance();
                c->addShell(shell);
            }
        }
        if (!c) continue;
        c->update();
        // Booked after the cannon's update, so a hit found there counts in the same update. One
        // hit is taken per pass; if two shells finish together, the second stays in the difference
        // for the next pass.
        if (c->mHitCount > static_cast<s32>(mHitsTaken[s])) {
            ++mHitsTaken[s];
            if (mpData) mpData->addEmergencyWin(s, 3);
            if (mpScene->isMurkReady()) mpScene->murkHitReaction();
            mpScene->gaugeDamage(1);
            if (!mpScene->isScoreOpen(s)) mpScene->openScore(s);
            const u32 score = mpData ? mpData->getEmergencyWin(s) : 0;
            // The last argument goes with the number of digits: 9 gives 0, 12 gives 2 and 102
            // gives 3.
            mpScene->showScore(s, score, score > 99 ? 3u : score > 9 ? 2u : 0u);
        }
        holding = holding || c->hasShells();
    }
    return holding;
}

void cQelEmergencyCenter::stepBattle() {
    processStationAttacks();
    // Must come before the timer is read below, so that the seconds and the time-out belong to
    // this battle and not to a timer not yet started.
    if (mPhase == Phase::Enter) mpScene->startTimer();
    const u32 seconds = mpScene->getTimerSeconds();
    if (mpData) mpData->setSecondsLeft(static_cast<u8>(seconds));
    const s32 now = mpScene->getGaugeLife();
    const s32 half = mpScene->getGaugeFull() / 2;
    const bool over = now == 0 || mpScene->isTimerOut();
    switch (mPhase) {
        case Phase::Enter:
            sceneVoice(41);
            sceneVoice(42);
            mPhase = Phase::BattleStart;
            break;
        case Phase::BattleStart:
            // Chooses where to begin from the life left by the balls. With a full gauge of 24, a
            // life of 13 starts in BattleFull, 12 in BattlePinch and 5 in BattleLast. No line or
            // music change is made here; those belong to crossing a limit during the battle.
            mPhase = now < 6 ? Phase::BattleLast : now <= half ? Phase::BattlePinch : Phase::BattleFull;
            break;
        case Phase::BattleFull:
            if (over) {
                mPhase = Phase::CloseTimers;
            } else if (now <= half) {
                // The line is dropped, not queued, when something is still being said, because a
                // late one would no longer fit the moment. The pinch form and the music change
                // happen in any case.
                if (voiceEmpty()) sceneVoice((random().next() & 2) ? 20 : 22);
                mpScene->murkEnterPinch();
                stopBgm();
                bgm(1);
                // A fall straight from above half to 5 or less still passes through BattlePinch,
                // which moves on in the next update.
                mPhase = Phase::BattlePinch;
            }
            break;
        case Phase::BattlePinch:
            if (over) {
                mPhase = Phase::CloseTimers;
            } else if (now <= 5) {
                if (voiceEmpty()) sceneVoice((random().next() & 2) ? 35 : 37);
                mPhase = Phase::BattleLast;
            }
            break;
        case Phase::BattleLast:
            if (over) mPhase = Phase::CloseTimers;
            break;
        case Phase::CloseTimers:
            mpScene->closePair(PAIR_TIMERS);
            mPhase = Phase::WaitTimersClosed;
            break;
        case Phase::WaitTimersClosed:
            if (!mpScene->isPairClosed(PAIR_TIMERS)) break;
            mpScene->killPair(PAIR_TIMERS);
            mPhase = Phase::Finish;
            break;
        case Phase::Finish:
            finish();
            // Shots still in the air when the timer runs out go on through the default branch of
            // update().
            mAttacksAfterBattle = 1;
            break;
        default: break;
    }
}

void cQelEmergencyCenter::stepEndNotice() {
    mAttacksAfterBattle = 0;
    bool inFlight = false;
    // Keeps the remaining shells flying while the end notice is shown, in every phase of it, until
    // a defeat is recorded. The result is read in WaitShells.
    if (!isDefeated()) inFlight = processStationAttacks();
    switch (mPhase) {
        case Phase::Enter:
            mpScene->createPair(PAIR_END);
            mpScene->murkSetBattleStance(false);
            mpScene->killAttackButtons();
            mPhase = Phase::OpenEnd;
            break;
        case Phase::OpenEnd:
            if (!mpScene->isPairReady(PAIR_END)) break;
            mpScene->openPair(PAIR_END);
            commonVoice(151);
            mPhase = Phase::WaitEndOpen;
            break;
        case Phase::WaitEndOpen:
            if (mpScene->isPairOpen(PAIR_END)) mPhase = Phase::CloseEnd;
            break;
        case Phase::CloseEnd:
            if (!voiceEmpty()) break;
            mpScene->closePair(PAIR_END);
            mPhase = Phase::WaitEndClosed;
            break;
        case Phase::WaitEndClosed:
            if (!mpScene->isPairClosed(PAIR_END)) break;
            mpScene->killPair(PAIR_END);
            mPhase = Phase::WaitShells;
            break;
        case Phase::WaitShells:
            if (inFlight) break;
            // The defeat is decided only after the last shell has landed, so a shot fired in time
            // can still win after the timer has run out.
            if (mpScene->getGaugeLife() == 0) setDefeated();
            finish();
            break;
        default: break;
    }
}

void cQelEmergencyCenter::stepResult() {
    if (isDefeated()) {
        stepResultDefeat();
        return;
    }
    switch (mPhase) {
        case Phase::Enter:
            for (u32 s = 0; s < kStations; ++s) {
                // An open score closes with its motion and is waited for below. One that was never
                // opened has nothing to close and is removed at once.
                if (mpScene->isScoreOpen(s))
                    mpScene->closeScore(s);
                else
                    mpScene->killScore(s);
            }
            for (Cannon* c : mpCannon)
                if (c) {
                    // Only a request: the cannon acts on it in its Ready phase, when its list is
                    // empty. The update right after lets a cannon that is already free begin in
                    // this same call.
                    c->mRetreat = 1;
                    c->update();
                }
            mpScene->showLostNotice();
            logPhase("lost");
            mPhase = Phase::WaitRetreat;
            break;
        case Phase::WaitRetreat: {
            bool done = true;
            for (Cannon* c : mpCannon)
                if (c) {
                    c->update();
                    // A count of 31 means that the cannon has gone through all 30 steps back.
                    // Stations without a cannon do not hold up the end.
                    done = done && c->mRetreat && c->mRetreatCount >= 31;
                }
            for (u32 s = 0; s < kStations; ++s) done = done && !mpScene->isScoreShown(s);
            if (done && mpScene->isLostNoticeSettled()) finish();
            break;
        }
        default: break;
    }
}

void cQelEmergencyCenter::stepResultDefeat() {
    switch (mPhase) {
        case Phase::Enter:
            mpScene->murkStartDefeat();
            stopBgm();
            mPhase = Phase::DefeatWaitMurk;
            break;
        case Phase::DefeatWaitMurk:
            if (!mpScene->isMurkDefeatOver()) break;
            sceneVoice(43);
            stopSceneSe(6);
            mpScene->killMurk();
            mpScene->hideGauge();
            mPhase = Phase::DefeatStartWipe;
            break;
        case Phase::DefeatStartWipe:
            if (!voiceEmpty()) break;
            mpScene->startWipe(5);
            sceneVoice(7);
            mPhase = Phase::DefeatWaitCover;
            break;
        case Phase::DefeatWaitCover:
            if (!mpScene->isWipeCovering()) break;
            // Opening, cannons and scores are removed behind the closed wipe. The ending is set up
            // in the next phase, still covered, once the current line has been spoken.
            mpScene->killOpening();
            deleteCannons();
            for (u32 s = 0; s < kStations; ++s) mpScene->killScore(s);
            mPhase = Phase::DefeatUncover;
            break;
        case Phase::DefeatUncover:
            if (!voiceEmpty()) break;
            startEnding();
            showPockets(true);
            mpScene->uncoverWipe();
            mPhase = Phase::DefeatWaitWipe;
            break;
        case Phase::DefeatWaitWipe:
            if (!mpScene->isWipeDone()) break;
            sceneVoice(44);
            if (cQelSoundCenter* s = sound()) s->playSe(30);
            mpScene->killClearNotice();
            mpScene->showClearNotice();
            logPhase("won");
            mPhase = Phase::DefeatLastLine;
            break;
        case Phase::DefeatLastLine:
            if (!voiceEmpty()) break;
            commonVoice(492);
            bgm(2);
            mPhase = Phase::DefeatWaitLines;
            break;
        case Phase::DefeatWaitLines:
            if (voiceEmpty()) finish();
            break;
        default: break;
    }
}

// ---- Lucky challenge ----

void cQelEmergencyCenter::enterLucky() {
    const s32 version = luckyVersion();
    switch (mState) {
        case kLuckyPrepare:
            // After a won sea battle, sound 2 from its ending is still to be stopped and the sound
            // banks have to be changed. In the lucky variant init() has already chosen the banks.
            if (mVariant == kVariantSeaBattle) {
                stopSceneSe(2);
                if (cQelSoundCenter* s = sound()) s->setBankSet(3);
            }
            mBallNo = 0;
            break;
        case kLuckyTitle:
            if (mVariant == kVariantLucky) stopSceneSe(11);
            mpScene->killTitle();
            mpScene->createTitle();
            mLuckySeven = 0;
            break;
        case kLuckyRules:
            mpScene->closeTitle();
            pause(2);
            sceneVoice(85);
            if (version == 1) {
                pause(4);
                sceneVoice(65);
                sceneVoice(17);
            }
            break;
        case kLuckyBetTime:
            // Only stations with a player get a marker. If nobody is present, the state still
            // waits for closeBetMarkers() and then finds no marker to wait for.
            for (u32 s = 0; s < kStations; ++s)
                if (mpData && mpData->isPresent(s)) mpScene->createBetTime(s);
            commonVoice(static_cast<s32>(random().next() % 3));
            break;
        case kLuckyStart:
            mpScene->killStartNotice();
            mpScene->showStartNotice();
            sceneVoice(3);
            break;
        case kLuckyBall: mPhaseCount = 0; break;
        case kLuckyClose:
            if (mpScene->hasLuckyPocket()) mpScene->closeLuckyPocket();
            // A challenge that ends on a miss, kind 4, gets no closing call.
            if (mResult != 4) commonVoice(151);
            break;
        case kLuckyResults:
            stopBgm();
            luckyWinners();
            break;
        default: break;
    }
}

void cQelEmergencyCenter::luckyWinners() {
    bool win[kStations] = {};
    bool any = false;
    for (u32 k = 0; k < kStations; ++k) {
        if (!mpData) break;
        if (luckyVersion() == 1) {
            // In version 1 a station wins if it has a bet on any kind that came three times; how
            // many such kinds it holds makes no difference. In the other version any value other
            // than 0 wins, unless the last ball missed.
            for (u32 j = 0; j < 4; ++j)
                if (mLuckyCount[j] >= 3 && mpData->hasLuckyBet(k, j)) win[k] = true;
        } else if (mResult != 4) {
            win[k] = mpData->getLuckyValue(k) != 0;
        }
        any = any || win[k];
    }
    // What the balls decided, for the notice that ends the challenge.
    s32 outcome = mResult == 4 ? LUCKY_MISS : LUCKY_PLAYED;
    if (luckyVersion() == 1 && mResult != 4) {
        u32 reached = 0;
        for (u32 j = 0; j < 4; ++j)
            if (mLuckyCount[j] >= 3) {
                // The first kind with three balls names the outcome, a second one turns it into
                // several. Counts of 3, 1, 3, 0 give kind 0 first and LUCKY_SEVERAL in the end,
                // which can happen because kind 6 raises all four counters.
                outcome = reached++ ? LUCKY_SEVERAL : LUCKY_KIND_0 + static_cast<s32>(j);
            }
    }
    // The last ball's kind in the middle gives way to the notice that
    // tells the whole outcome.
    if (mpRoulette) mpRoulette->resetBallIn();
    mpScene->showLuckyResult(outcome, win);
    logPhase(any ? "lucky won" : "lucky lost");
    if (!any) return;
    sceneVoice(66);
    for (u32 k = 0; k < kStations; ++k)
        if (win[k]) commonVoice(229 + static_cast<s32>(k));
    sceneVoice(5);
}

void cQelEmergencyCenter::stepLuckyTitle() {
    // The title's sound, its voice, its music, then the wait for it to settle.
    enum : s32 { kTitleSound, kTitleVoice, kTitleMusic, kTitleSettle };
    switch (mPhaseCount) {
        case kTitleSound:
            sceneSe(2);
            mPhaseCount = kTitleVoice;
            break;
        case kTitleVoice:
            // The 121st update passes. The count starts at 0 on entering the state and again after
            // the voice, so the music follows the voice by the same distance as the voice follows
            // the sound.
            if (++mFrameCount < 121) break;
            sceneVoice(0);
            mFrameCount = 0;
            mPhaseCount = kTitleMusic;
            break;
        case kTitleMusic:
            if (++mFrameCount < 121) break;
            bgm(0);
            mPhaseCount = kTitleSettle;
            break;
        default:
            if (mpScene->isTitleSettled()) finish();
            break;
    }
}

void cQelEmergencyCenter::stepLuckyStart() {
    if (mpScene->isStartNoticeAlive()) return;
    if (luckyVersion() == 1) mpScene->createLuckyPocket();
    stopBgm();
    bgm(3);
    finish();
}

void cQelEmergencyCenter::stepLuckyBall() {
    if (mPhase == Phase::Enter) {
        // mPhaseCount marks that the ball's call is already queued. The phase stays at Enter until
        // setBallKind() changes it, and without the mark the call would be queued in every update.
        if (mPhaseCount != 0) return;
        if (mBallNo == 1)
            commonVoice(441);
        else if (mBallNo >= 2 && mBallNo <= 20)
            commonVoice(28 + mBallNo);
        if (mBallNo == 1) sceneVoice(luckyVersion() == 1 ? 53 : 52);
        mPhaseCount = 1;
        return;
    }
    if (mPhase == Phase::BallReact) {
        if (mResult == -1) return;
        luckyBallComment();
        mPhase = Phase::WaitComment;
        return;
    }
    if (mPhase == Phase::WaitComment && voiceEmpty()) finish();
}

// Queues the pocket's call for both versions, then, in version 1 only, counts the ball and picks a
// comment by how the four counters stand. The counting is done before the choice, so the comment
// already includes this ball.
void cQelEmergencyCenter::luckyBallComment() {
    const s32 kind = mResult;
    const bool v1 = luckyVersion() == 1;
    pause(1);
    if (kind >= 0 && kind <= 3) {
        commonVoice(kLuckyPocketCall[kind]);
    } else if (kind == 4) {
        commonVoice(147);
        if (luckyVersion() == 2) sceneVoice(64);
    } else if (kind == 6) {
        commonVoice(145);
        commonVoice(475);
        sceneVoice(23);
    }
    if (!v1) return;
    if (kind >= 0 && kind <= 3) {
        const u32 k = static_cast<u32>(kind);
        ++mLuckyCount[k];
        // The order gives the first ball and a repeated kind on the second their own lines. After
        // those, reaching three comes before the general comment.
        if (mBallNo == 1) {
            sceneVoice(kLuckyFirstBall[k]);
        } else if (mBallNo == 2 && mLastResult == kind) {
            sceneVoice(kLuckySecondBall[k]);
        } else if (mLuckyCount[k] >= 3) {
            sceneVoice(86);
            commonVoice(kLuckyCounterName[k]);
        } else {
            luckyGeneralComment();
        }
    } else if (kind == 4) {
        sceneVoice(64);
    } else if (kind == 5) {
        luckyGeneralComment();
    } else if (kind == 6) {
        bool reached = false;
        // The increment must stand on the left of the or. With reached first, the counters after
        // the first hit would no longer be raised. From 2, 1, 0, 2 all four go to 3, 2, 1, 3, and
        // kinds 0 and 3 are named below.
        for (u32& c : mLuckyCount) reached = ++c >= 3 || reached;
        if (reached) {
            sceneVoice(86);
            for (u32 j = 0; j < 4; ++j)
                if (mLuckyCount[j] >= 3) commonVoice(kLuckyCounterName[j]);
        } else {
            luckyGeneralComment();
        }
    } else if (kind == 7) {
        ++mLuckySeven;
        if (mLuckySeven == 1) {
            sceneVoice(18);
        } else if (mLuckySeven == 2) {
            // The first two balls of kind 7 are only remarked on. The third closes the lucky
            // pocket, and once that is gone further ones bring no line.
            sceneVoice(54);
        } else if (mpScene->hasLuckyPocket()) {
            mpScene->closeLuckyPocket();
            sceneVoice(55);
        }
    }
}

// Describes the race between the kinds. held[n] is the number of counters standing at n, for 0 to
// 2, and m is the highest count. The cases go from the most particular pattern to a random line.
void cQelEmergencyCenter::luckyGeneralComment() {
    u32 held[3] = {};
    u32 m = 0;
    for (u32 c : mLuckyCount) {
        if (c < 3) ++held[c];
        if (c > m) m = c;
    }
    auto find = [&](u32 value) -> u32 {
        for (u32 j = 0; j < 4; ++j)
            if (mLuckyCount[j] == value) return j;
        // Not reached by the calls below, because each is made only when held[] says that exactly
        // one counter has the value looked for.
        return 0;
    };
    if (held[0] == 3 && held[1] == 1) {
        // One kind has a single ball and the rest none: counts 0, 1, 0, 0 pick kind 1 and voice
        // 48. The next case is the same lead one step higher: 1, 1, 2, 1 pick kind 2 and voice 50.
        sceneVoice(kLuckyOneAhead[find(1)]);
    } else if (held[1] == 3 && held[2] == 1) {
        sceneVoice(kLuckyOneAhead[find(2)]);
    } else if (held[0] == 1) {
        // Exactly one kind has not come yet: 1, 0, 2, 1 pick kind 1 and voice 78. The case of
        // three empty kinds has been dealt with above.
        sceneVoice(kLuckyStillEmpty[find(0)]);
    } else if (held[1] == 4 || held[2] == 4) {
        // All four kinds are level at one or at two balls, so no kind can be named.
        if (random().next() & 1) {
            sceneVoice(36);
            sceneVoice(38);
        } else {
            sceneVoice(75);
            sceneVoice(36);
        }
    } else {
        u32 atMax = 0;
        for (u32 c : mLuckyCount)
            if (c == m) ++atMax;
        const s32 last = mLastResult;
        // The kind of mLastResult shares the highest count with at least one other, as kind 0 does
        // with counts 2, 2, 0, 0. The range test has to come before the index, since mLastResult
        // can be -1 or a kind without a counter.
        if (last >= 0 && last <= 3 && mLuckyCount[last] == m && atMax >= 2) {
            sceneVoice(76);
            if (mResult >= 0 && mResult <= 3) commonVoice(kLuckyCounterName[mResult]);
        } else {
            static constexpr s32 kAny[3] = {46, 87, 14};
            sceneVoice(kAny[random().next() % 3]);
        }
    }
}
