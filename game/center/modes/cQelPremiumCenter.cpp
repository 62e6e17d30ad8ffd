/*
 * Runs the premium game frame by frame: update() steps the handshakes, reads the wheel, does the
 * entry work of a newly posted state, advances the current one, then plays the sound cue and
 * updates the scene. mState says which part of the game is on and mSub how far that part has come.
 * Pictures go through mpScene, the wheel and the lottery through mpDevices; their setters replace
 * null with built-in defaults, so neither is tested before use. init() brings up units, listeners
 * and music, and end() takes the units and listeners away.
 */
#include "game/center/modes/cQelPremiumCenter.h"

#include "engine/scene/sUnit.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/modes/cQelPremiumCenterListener.h"
#include "game/center/modes/cQelPremiumCenterScene.h"
#include "game/center/roulette/sQelPayoutCenter.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelCenterFlowServices.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/uQelSchedulerSound.h"

VX_DTI_DEFINE(cQelPremiumCenter, cQelGameBase, 0);

// Each call moves an action one step, 1 to 2 to 3, where it stays until resetAction().
void cQelPremiumCenter::Scene::update() {
    // Actions play out at once: the hit frame, then done.
    for (u8& a : mAction)
        if (a == 1 || a == 2) ++a;
}

f32 cQelPremiumCenter::Devices::getWheelAngle() const {
    const sQelCenterSerialInterface::cKurun* k = sQelCenterSerialInterface::getKurun();
    return k ? k->getAngle() : 0.0f;
}

s32 cQelPremiumCenter::Devices::drawPrize(u32 station) {
    sQelPayoutCenter* p = sQelPayoutCenter::getInstance();
    return p ? p->drawPremiumPrize(station) : -1;
}

cQelSoundCenter* cQelPremiumCenter::sound() const { return mpSound ? mpSound : cQelSoundCenter::getInstance(); }

// Tries the pocket centres, 20 degrees apart, each with a window of 10 degrees to either side.
// With the wheel at 0, station 0 at 216 degrees gets pocket 11, whose centre is 220 and window 210
// to 230.
s32 cQelPremiumCenter::facingPocket(f32 wheelAngle, u32 station) {
    if (station >= kStations) return -1;
    const f32 target = static_cast<f32>(kStationAngle[station]) * kVxDegToRad;
    for (s32 n = 0; n < static_cast<s32>(kPockets); ++n) {
        const f32 a = wheelAngle + static_cast<f32>(n * 20) * kVxDegToRad;
        f32 lo = a - kWindow;
        f32 hi = a + kWindow;
        // One subtraction is enough for a wheel angle between 0 and one turn, since the last
        // centre lies 340 degrees further on. A window that straddles the full turn ends up with
        // lo above hi.
        if (lo > kTurn) lo -= kTurn;
        if (hi > kTurn) hi -= kTurn;
        if ((lo <= target && target <= hi) || (lo > hi && lo <= target && target <= hi + kTurn)) return n;
    }
    return -1;
}

// Pocket 0 wraps to 17: with the wheel at 36 degrees, station 3, also at 36, faces pocket 0 and
// hits 17.
s32 cQelPremiumCenter::hitPocket(f32 wheelAngle, u32 station) {
    const s32 n = facingPocket(wheelAngle, station);
    if (n < 0) return -1;
    return n == 0 ? static_cast<s32>(kPockets) - 1 : n - 1;
}

cQelPremiumCenter::~cQelPremiumCenter() { end(); }

// One listener a station on the center's link, when the game flow runs it.
void cQelPremiumCenter::addListeners() {
    cQelCenterFlowServices* flow = cQelCenterFlowServices::getInstance();
    // When this returns early with mListening false, update() steps the handshakes itself.
    if (mListening || !mpData || !flow || !flow->getLink()) return;
    for (u32 s = 0; s < kStations; ++s) {
        mpListener[s] = new cQelPremiumCenterListener(s, mpData);
        flow->addStationListener(s, mpListener[s]);
    }
    mListening = true;
}

void cQelPremiumCenter::removeListeners() {
    cQelCenterFlowServices* flow = cQelCenterFlowServices::getInstance();
    for (u32 s = 0; s < kStations; ++s) {
        if (!mpListener[s]) continue;
        // Taken off the flow before the delete, so the flow isn't left with a freed listener.
        if (flow) flow->removeStationListener(s, mpListener[s]);
        delete mpListener[s];
        mpListener[s] = nullptr;
    }
    mListening = false;
}

void cQelPremiumCenter::awardCoin(s32 tier, u32 station) {
    if (station >= kStations || tier < 1 || tier > 9) return;
    mpScene->showCoin(station, tier);
    if (mpData) mpData->addPremiumCoins(station, static_cast<u32>(tier));
}

void cQelPremiumCenter::awardChest(u32 station) {
    if (station >= kStations) return;
    mpScene->showChest(station);
    if (mpData) mpData->addPremiumChest(station);
}

void cQelPremiumCenter::end() {
    removeListeners();
    // mpScene has to leave the mode's own scene before that is deleted; a scene passed to
    // setScene() stays in use and is not deleted here.
    if (mpScene == mpOwnScene) mpScene = &mNeutralScene;
    delete mpOwnScene;
    mpOwnScene = nullptr;
}

bool cQelPremiumCenter::init() {
    if (mpScene == &mNeutralScene && !mpOwnScene && sUnit::getInstance()) {
        auto* units = new cQelPremiumCenterScene();
        units->start();
        mpOwnScene = units;
        mpScene = units;
    }
    mLastState = kNone;
    mSub = SUB_IDLE;
    addListeners();
    if (cQelSoundCenter* s = sound()) {
        s->setBankSet(5);
        s->playBgm(0);
    }
    return true;
}

void cQelPremiumCenter::finishGame() {
    mSub = SUB_END_NOTICE;
    mpScene->killCount();
    mpScene->killEnd();
    mpScene->showEnd();
    mpScene->closeButtons();
}

// Takes the seconds left every frame. With no notice up, it acts only at 3 or less; once one is up
// it just renumbers it, with a sound on each change. countDown() and finishGame() take it down.
void cQelPremiumCenter::countNotice(s32 seconds) {
    if (!mpScene->isCountAlive()) {
        if (seconds <= 3) {
            mpScene->killCount();
            mpScene->showCount(seconds);
            if (cQelSoundCenter* s = sound()) s->playEventSe(0);
        }
        return;
    }
    if (mpScene->getCountNumber() != seconds)
        if (cQelSoundCenter* s = sound()) s->playEventSe(0);
    mpScene->setCountNumber(seconds);
}

void cQelPremiumCenter::countDown() {
    if (mSub == SUB_COUNTING) {
        if (mCountFrames == 0) {
            mpScene->killCount();
            mSub = SUB_COUNTED;
            return;
        }
        // Counting down before the division keeps 180 frames to three numbers: 179 to 120 give 3,
        // 119 to 60 give 2, 59 to 0 give 1. Undecremented, 180 would give 4.
        --mCountFrames;
        const s32 seconds = static_cast<s32>(mCountFrames / 60 + 1);
        if (mpData) mpData->getCommon()[38] = static_cast<u8>(seconds);
        countNotice(seconds);
    } else if (mSub == SUB_COUNTED && !mpScene->isCountAlive()) {
        if (mpData) mpData->getCommon()[38] = 0;
        mpScene->showStart();
        resetStep();
        mSub = SUB_IDLE;
    }
}

// A shot takes several frames: a pending handshake starts the action, the hit frame draws the
// prize, and the done action is reset and its handshake cleared. The handshake is still pending
// during the action, so isActive() is tested first to keep it from starting again.
void cQelPremiumCenter::stepStations() {
    for (u32 s = 0; s < kStations; ++s) {
        if (!mpScene->hasCharacter(s)) continue;
        if (!mpScene->isActive(s)) {
            if (!mpData || !mpData->isHandshakePending(s)) continue;
            mpScene->startAction(s);
            const s32 hit = hitPocket(mWheelAngle, s);
            if (hit >= 0) mpScene->playPocketHit(hit);
        } else if (mpScene->isActionDone(s)) {
            mpScene->resetAction(s);
            if (mpData) mpData->clearHandshakePending(s);
        } else if (mpScene->isHitFrame(s)) {
            const s32 r = mpDevices->drawPrize(s);
            if (r >= 0 && r <= 8)
                awardCoin(r + 1, s);
            else if (r == 9)
                awardChest(s);
        }
    }
}

void cQelPremiumCenter::playCue() {
    uQelSchedulerSound* cue = mpScene->getSoundCue();
    if (!cue || !cue->hasNewCue()) return;
    if (cue->mSoundId != -1)
        if (cQelSoundCenter* s = sound()) {
            if (cue->mPlayType == uQelSchedulerSound::PLAY) s->playSe(cue->mSoundId);
            if (cue->mPlayType == uQelSchedulerSound::STOP) s->stopSe(cue->mSoundId);
        }
    // Also reached for id -1 or without a sound center, so that a cue with nothing to play is used
    // up too.
    cue->acknowledge();
}

void cQelPremiumCenter::update() {
    // The stations' shot handshakes, from their latest blocks (the
    // listeners step them as the blocks arrive when the link runs).
    if (mpData && !mListening)
        for (u32 s = 0; s < kStations; ++s) mpData->stepHandshake(s);
    // Read before the stations step, so that hitPocket() and the pockets on screen work from the
    // same angle.
    mWheelAngle = mpDevices->getWheelAngle();
    mpScene->setWheelAngle(mWheelAngle);
    if (mState != mLastState) {
        switch (mState) {
            case kTitle: mpScene->showTitle(); break;
            case kCountDown:
                mCountFrames = 180;
                mSub = SUB_COUNTING;
                break;
            case kPlay:
                mpScene->openButtons();
                mSub = SUB_PLAYING;
                break;
            default: break;
        }
        mLastState = mState;
    }
    switch (mState) {
        case kTitle:
            if (!mpScene->isTitleAlive()) resetStep();
            break;
        case kCountDown: countDown(); break;
        case kPlay:
            switch (mSub) {
                case SUB_PLAYING:
                    stepStations();
                    if (mpData) countNotice(mpData->getCommon()[37]);
                    break;
                case SUB_END_NOTICE:
                    if (mpScene->isEndAlive())
                        stepStations();
                    else
                        mSub = SUB_WAIT_CHARACTERS;
                    break;
                case SUB_WAIT_CHARACTERS: {
                    // Finds the first station with an action under way; s reaches kStations when
                    // none is left. At most one done action is reset a frame.
                    u32 s = 0;
                    while (s < kStations && !(mpScene->hasCharacter(s) && mpScene->isActive(s))) ++s;
                    if (s == kStations) {
                        mSub = SUB_OVER;
                    } else if (mpScene->isActionDone(s)) {
                        mpScene->resetAction(s);
                    }
                    break;
                }
                case SUB_OVER: resetStep(); break;
                default: break;
            }
            break;
        case kClose: resetStep(); break;
        default: break;
    }
    playCue();
    // After the stations' step, so that the default scene's hit frame is seen before the action
    // moves on to done.
    mpScene->update();
}
