#include "game/center/stage/cQelCenterMain.h"

#include "engine/core/VxRandom.h"
#include "game/center/flow/cQelSoundCenter.h"
#include "game/center/roulette/cQelRoulette.h"

VX_DTI_DEFINE(cQelCenterMain, cQelGameBase, 0);

namespace {
f32 uniform() { return static_cast<f32>(gRandom.next()) * 2.3283064e-10f; }
}  // namespace

bool cQelCenterMain::init() {
    mStep = BetTime::Open;
    mBallKind = -1;
    mLastState = 0;
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->setBankSet(0);
    return true;
}

void cQelCenterMain::startStream(s32 n) {
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) {
        s->stopBgm(0);
        s->playBgm(n);
    }
}

void cQelCenterMain::pickStageMusic() {
    const f32 r = uniform();
    s32 n;
    if (mStage == 1)
        n = r <= 0.34f ? 6 : r <= 0.67f ? 21 : 22;
    else if (mStage == 2)
        n = r <= 0.34f ? 7 : r <= 0.67f ? 20 : 24;
    else
        n = r <= 0.34f ? 1 : r <= 0.67f ? 4 : 16;
    mStreamNo = n;
    startStream(n);
}

void cQelCenterMain::setBossMusic(bool on) {
    if (mBossStream) {
        if (!on) pickStageMusic();
    } else if (on) {
        mStreamNo = uniform() > 0.5f ? 23 : 14;
        startStream(mStreamNo);
    }
    mBossStream = on;
}

void cQelCenterMain::complete() {
    mLastState = 0;
    resetStep();
}

void cQelCenterMain::enter(s32 command) {
    switch (command) {
        case kBetTime:
            startStream(0);
            mStep = BetTime::Shown;
            break;
        case kBall:
            if (mStreamChanged) {
                mStreamChanged = false;
                startStream(mStreamNo);
            }
            if (mBallCount == 20) startStream(14);
            break;
        case kBossGeneration:
            mStreamChanged = true;
            if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->stopBgm(0);
            break;
        default: break;
    }
}

void cQelCenterMain::update() {
    if (mState != mLastState) {
        enter(mState);
        mLastState = mState;
    }
    switch (mState) {
        case kNone: break;
        case kBetTime:
            // The bet-time markers: none stand once closed.
            if (mStep == BetTime::Closed) complete();
            break;
        case kGameStart:
            pickStageMusic();
            complete();
            break;
        case kBall:
            if (mBallKind != -1) complete();
            break;
        case kBossGeneration:
            if (!mpRoulette || mpRoulette->isDraskGenerated()) complete();
            break;
        // Commands without work here complete at once, so that the control
        // waiting on both never waits for ever.
        default: complete(); break;
    }
}
