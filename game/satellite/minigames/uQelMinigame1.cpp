#include "game/satellite/minigames/uQelMinigame1.h"

#include <cstdlib>

#include "engine/core/VxRandom.h"
#include "engine/gui/rGUI.h"
#include "engine/math/VxConstants.h"
#include "game/common/uExtGUI.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame1Field.h"
#include "game/satellite/records/cQelPayoutMinigames.h"

VX_DTI_DEFINE(uQelMinigame1, cUnit, 0);

namespace {

constexpr f32 kStartX[4] = {-280.0f, 400.0f, -400.0f, 400.0f};
constexpr f32 kEndX[4] = {-50.0f, 70.0f, -150.0f, 200.0f};
constexpr const char* kLayoutPath[uQelMinigame1::kLayouts] = {
    "eff\\mini1\\gui\\eff_ball_van1", "eff\\mini1\\gui\\eff_ball_van2", "eff\\mini1\\gui\\eff_ball_chance",
    "eff\\mini1\\gui\\eff_ball_def",  "eff\\mini1\\gui\\eff_dice_def",  "eff\\mini1\\gui\\eff_ball_block",
    "eff\\mini1\\gui\\eff_ball_bomb"};

}  // namespace

uQelMinigame1::uQelMinigame1() { gRandom.seed(static_cast<u32>(std::rand())); }

// The field keeps its own references on the layouts and may outlive the
// unit (the game object deletes it), so it is not touched here.
uQelMinigame1::~uQelMinigame1() {
    for (rGUI*& l : mpLayouts) {
        if (l) l->release();
        l = nullptr;
    }
}

void uQelMinigame1::setField(cQelMinigame1Field* field) {
    mpField = field;
    if (!mpField) return;
    mpField->setScene(this);
    for (u32 i = 0; i < kLayouts; ++i) mpField->setLayout(static_cast<cQelMinigame1Field::Layout>(i), mpLayouts[i]);
}

void uQelMinigame1::startup() {
    cUnit::startup();
    for (u32 i = 0; i < kLayouts; ++i)
        if (!mpLayouts[i]) mpLayouts[i] = uExtGUI::loadGuiResource(kLayoutPath[i]);
    showTobin();
    setField(mpField);
}

void uQelMinigame1::showTobin() {
    mShown[TOBIN] = 1;
    mState = 0;
}

void uQelMinigame1::play(Character c, s32 motion) { mMotion[c] = motion; }

void uQelMinigame1::requestMotion(s32 type, s32 value) {
    mRequestType = type;
    mRequestValue = value;
    mMotionBusy = 1;
    switch (type) {
        case 0:
            mMotionBusy = 0;
            play(TOBIN, 39);
            break;
        case 1: play(TOBIN, 75); break;
        case 2: play(TOBIN, 45); break;
        case 3: play(TOBIN, 40); break;
        case 4: play(TOBIN, 0); break;
        case 6:
        case 7: {
            static constexpr s32 kMotion[4] = {74, 72, 73, 72};
            for (u32 c = 0; c < CHARACTERS; ++c) {
                mX[c] = kStartX[c];
                play(static_cast<Character>(c), kMotion[c]);
                mAngle[c] = c == TOBIN || c == SELKA ? kVxPi / 2 : -kVxPi / 2;
                mShown[c] = 1;
            }
            mProgress = 0.0f;
            mState = 2;
            break;
        }
        case 8:
            play(TOBIN, 39);
            mX[TOBIN] = kStartX[TOBIN];
            mAngle[TOBIN] = kVxPi;
            mShown[TOBIN] = 1;
            mShown[GARVO] = mShown[SELKA] = mShown[RUMBO] = 0;
            mMotionBusy = 0;
            break;
        case 9:
            mMotionBusy = 0;
            play(TOBIN, 41);
            break;
        case 10: mMotionBusy = 0; break;
        default: break;
    }
}

void uQelMinigame1::stepFollowUp() {
    ++mFrames;
    switch (mMotion[TOBIN]) {
        case 0:
            if (!isMotionEnd(TOBIN)) break;
            play(TOBIN, 1);
            mMotionBusy = 0;
            mFrames = 0;
            break;
        case 40:
            if (!isMotionEnd(TOBIN)) break;
            mMotionBusy = 0;
            mFrames = 0;
            requestMotion(mRequestValue, 0);
            break;
        case 45:
            if (!isMotionEnd(TOBIN)) break;
            play(TOBIN, 39);
            mMotionBusy = 0;
            break;
        case 75:
            if (!isMotionEnd(TOBIN)) break;
            play(TOBIN, 76);
            mMotionBusy = 0;
            mFrames = 0;
            break;
        case 76:
            if (mRequestType == 1 && mFrames > 15) requestMotion(mRequestValue, 0);
            break;
        default: break;
    }
}

void uQelMinigame1::stepScene() {
    const f32 dt = mDeltaTime;
    switch (mState) {
        case 0: mProgress = 0.0f; break;
        case 2: {
            mProgress += 0.05f * dt;
            const f32 p = mProgress < 1.0f ? mProgress : 1.0f;
            for (u32 c = 0; c < CHARACTERS; ++c) mX[c] = (1.0f - p) * kStartX[c] + p * kEndX[c];
            if (mProgress < 1.0f) break;
            for (f32& a : mAngle) a = kVxPi;
            play(TOBIN, 0);
            play(GARVO, 0);
            play(SELKA, 8);
            play(RUMBO, 8);
            mGoOn = 0;
            if (mpSound) mpSound->playCommon(71);
            mState = 3;
            break;
        }
        case 3:
            if (!isMotionEnd(TOBIN)) break;
            mWaitFrames = 0;
            mState = mRequestType == 7 ? 5 : 4;
            break;
        case 4:
            if (++mWaitFrames > 30) mState = 5;
            break;
        case 5:
            if (mGoOn) mState = 6;
            break;
        case 6:
            play(TOBIN, 82);
            play(GARVO, 80);
            play(SELKA, 81);
            play(RUMBO, 80);
            if (mRequestType == 7)
                for (u32 c = 0; c < CHARACTERS; ++c) mAngle[c] = c == TOBIN || c == SELKA ? kVxPi / 2 : -kVxPi / 2;
            mProgress = 0.0f;
            mState = 7;
            break;
        case 7:
            mProgress += 0.1f * dt;
            if (mProgress < 1.0f) break;
            if (mRequestType == 7) {
                static constexpr s32 kMotion[4] = {74, 72, 73, 72};
                for (u32 c = 0; c < CHARACTERS; ++c) {
                    play(static_cast<Character>(c), kMotion[c]);
                    mAngle[c] = c == TOBIN || c == SELKA ? -kVxPi / 2 : kVxPi / 2;
                }
                mProgress = 0.0f;
                mState = 8;
            } else {
                mState = 9;
            }
            break;
        case 8: {
            mProgress += 0.05f * dt;
            const f32 p = mProgress < 1.0f ? mProgress : 1.0f;
            for (u32 c = 0; c < CHARACTERS; ++c) mX[c] = (1.0f - p) * kEndX[c] + p * kStartX[c];
            if (mProgress < 1.0f) break;
            play(TOBIN, 39);
            mAngle[TOBIN] = kVxPi;
            mShown[GARVO] = mShown[SELKA] = mShown[RUMBO] = 0;
            mState = 9;
            break;
        }
        default: break;
    }
}

void uQelMinigame1::move() {
    cUnit::move();
    stepFollowUp();
    stepScene();
    if (mpField) mpField->update(mDeltaTime);
}

void uQelMinigame1::startPlay(u32 stock) {
    if (mpField) mpField->startPlay(stock);
}

void uQelMinigame1::applyDiceResult(s32 result) {
    if (mpPayout) {
        ++mpPayout->mRolls;
        if (result >= 0 && result <= 5) ++mpPayout->mRollResults[result];
    }
    if (result == 4 && mpPayout) {
        // Face 4's reaction by how the game stands: B the bet, W the win.
        const u32 b = mpPayout->mBet, w = mpPayout->mBaseWin;
        const s32 value = b == 0 ? 10 : w >= b ? 4 : w >= b / 2 ? 3 : 10;
        requestMotion(1, value);
    }
    if (mpField) mpField->applyDiceResult(result);
}

void uQelMinigame1::prepareNextRoll() {
    if (mpField) mpField->prepareNextRoll();
}

void uQelMinigame1::markRollReady() {
    if (mpField) mpField->markRollReady();
}

bool uQelMinigame1::isSettled() { return !mpField || mpField->isSettled(true); }

bool uQelMinigame1::hasNoFreeBallPending() const { return !mpField || mpField->hasNoFreeBallPending(); }

bool uQelMinigame1::isTurnOver() { return (!mpField || mpField->isTurnOver()) && !mMotionBusy; }

void uQelMinigame1::settleGame() {
    if (!mpPayout) return;
    mpPayout->step();
    mpPayout->end();
}
