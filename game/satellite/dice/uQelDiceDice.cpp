#include "game/satellite/dice/uQelDiceDice.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUICounter.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/screens/QelStationScreen.h"
#include "game/satellite/sound/cQelSoundGames.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(uQelDiceDice, uModel, 0);

namespace {

constexpr const char* kDice01Model = "chr\\obj\\dice01\\mod\\dice01";
constexpr const char* kDice01Motion = "chr\\obj\\dice01\\mot\\dice01";
constexpr const char* kDice10Model = "chr\\obj\\dice10\\mod\\dice10";
constexpr const char* kDice10Motion = "chr\\obj\\dice10\\mot\\dice10";
constexpr const char* kLoopEffect = "eff\\sugo\\efl\\ef_sugo_dice_loop";
constexpr const char* kDiceDiceHitEffect = "eff\\cmn\\efl\\ef_c_bk01_hit00";
constexpr const char* kEndEffect = "eff\\sugo\\efl\\ef_sugo_dice_end";
constexpr f32 kMotionSpeed = 1.4f;
constexpr s32 kSeqFirstStep = 10012;

// Twelve motions per kind: throw, spin, then the result of value v at v + 1.
constexpr u32 kDiceDiceMotions[4][12] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 2, 2, 2, 2},
    {0, 1, 11, 11, 11, 11, 12, 13, 11, 11, 11, 11},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    {0, 1, 8, 9, 10, 8, 8, 8, 8, 8, 8, 8},
};
// Parts 0 and 3, 0 and 2, 1 and 2, 0 and 1.
constexpr u32 kPartMasks[4] = {0x9, 0x5, 0x6, 0x3};

s32 kindIndex(s32 kind) { return kind >= 0 && kind < 4 ? kind : 0; }

}  // namespace

u32 uQelDiceDice::motionOf(s32 kind, s32 entry) {
    return entry >= 0 && entry < 12 ? kDiceDiceMotions[kindIndex(kind)][entry] : kDiceDiceMotions[kindIndex(kind)][0];
}

u32 uQelDiceDice::partMaskOf(s32 kind) { return kPartMasks[kindIndex(kind)]; }

void uQelDiceDice::project(const VxVector4& p, const VxMatrix& view, const VxMatrix& projection, f32 w, f32 h, f32* x,
                           f32* y) {
    const VxMatrix m = vxMul(view, projection);
    f32 c[4];
    for (u32 i = 0; i < 4; ++i) c[i] = p.x * m.m[0][i] + p.y * m.m[1][i] + p.z * m.m[2][i] + m.m[3][i];
    // A point on the camera's plane has no place on the screen: keep it at
    // the centre rather than divide by nothing.
    const f32 cw = c[3] != 0.0f ? c[3] : 1.0f;
    *x = (1.0f + c[0] / cw) * w / 2.0f;
    *y = (1.0f - c[1] / cw) * h / 2.0f;
}

uQelDiceDice::~uQelDiceDice() {
    qelKillUnit(mCounter);
    qelKillUnit(mEffect);
}

void uQelDiceDice::setup(const Setup& s) {
    mView = s.mView;
    mStation = s.mStation;
    mValue = s.mValue;
    mKind = s.mKind;
    mDicePos = s.mPosition;
    mCount = mLastCount = s.mCount;
    mCounterOnly = s.mCounterOnly ? 1 : 0;
    mpSound = s.mpSound;
}

uExtGUICounter* uQelDiceDice::getCounter() const { return static_cast<uExtGUICounter*>(mCounter.get()); }

uExtGUICounter* uQelDiceDice::createCounter() {
    sUnit* units = sUnit::getInstance();
    if (!units) return nullptr;
    rGUI* layout = uExtGUI::loadGuiResource(kCounterLayout);
    auto* c = new uExtGUICounter();
    c->setResource(layout);
    layout->release();
    units->addUnit(kCounterLine, c, QelDiceSeat::groupsOf(mStation));
    return c;
}

void uQelDiceDice::loadModel(s32 kind) {
    const bool ten = kind == KIND_D10;
    rModel* model = loadModelResource(ten ? kDice10Model : kDice01Model);
    setModel(model);
    model->release();
    rMotionList* motions = loadMotionListResource(ten ? kDice10Motion : kDice01Motion);
    setMotionList(0, motions);
    motions->release();
    const u32 mask = partMaskOf(kind);
    for (u32 part = 0; part < 4; ++part) setPartDisp(part, ((mask >> part) & 1) != 0);
}

void uQelDiceDice::playMotion(u32 motion) { setMotionSlot0(motion, 0.0f, 0.0f, kMotionSpeed, 0); }

bool uQelDiceDice::isMotionOver() { return (getMotionSlot(0).mState & STATE_END) != 0; }

void uQelDiceDice::playSound(u32 id) {
    if (mpSound) mpSound->play(static_cast<s32>(id));
}

void uQelDiceDice::stopSound(u32 id) {
    if (mpSound) mpSound->stop(static_cast<s32>(id));
}

cUnit* uQelDiceDice::createEffect(const char* path, const VxVector4& position) {
    return createDiceEffect(path, position, mRotation, mView, mStation);
}

void uQelDiceDice::getViewportSize(f32* w, f32* h) {
    // The dice view of a seat.
    *w = 1280.0f;
    *h = 552.0f;
}

void uQelDiceDice::tellSeat(s32 shown, bool onScreen) {
    cQelDataSatellite* seat = QelDiceSeat::get(mStation);
    if (!seat) return;
    if (onScreen) seat->setDiceMoveFlag(1);
    seat->setDiceRemaining(static_cast<u32>(shown < 0 ? 0 : shown));
}

void uQelDiceDice::setVisible(bool on) {
    setDisplaySwitch(on);
    setCounterVisible(on);
}

void uQelDiceDice::setCounterVisible(bool on) {
    if (cUnit* c = mCounter.get()) c->setDisplaySwitch(on);
}

void uQelDiceDice::startup() {
    if (uExtGUICounter* c = createCounter()) {
        mCounter = c;
        c->setDrawView(mView);
        c->setDisplaySwitch(false);
        c->setScreenLayer(10);
        c->setPriority(1200);
        c->setParts("insanm_eff");
        c->setNumberParts("setnum", "insnum_1", "insnum_2");
        c->setDigitStyle(mCount < 10 ? 1 : 2);
        c->setValue(static_cast<u32>(mCount < 0 ? 0 : mCount));
    }
    if (mCounterOnly) {
        if (uExtGUICounter* c = getCounter()) {
            c->open();
            c->setDisplaySwitch(true);
        }
        mShown = 1;
        mExtra = 1;
        mState = STATE_COUNTING;
        return;
    }
    loadModel(mKind);
    playMotion(motionOf(mKind, 0));
    playSound(kLoopSound);
    mEffect = createEffect(kLoopEffect, mDicePos);
}

void uQelDiceDice::move() {
    switch (mState) {
        case STATE_ROLL:
            mPos = mDicePos;
            setAngleY(mRotation);
            setDisplaySwitch(true);
            mShown = 1;
            if (isMotionOver()) {
                playMotion(motionOf(mKind, 1));
                mState = STATE_WAIT_HIT;
            }
            break;
        case STATE_WAIT_HIT:
            if (!mHit) break;
            stopSound(kLoopSound);
            playMotion(motionOf(mKind, mValue + 1));
            qelKillUnit(mEffect);
            mEffect = createEffect(kDiceDiceHitEffect, vxVector(mDicePos.x, mDicePos.y - 4.0f, mDicePos.z));
            mState = STATE_HIT;
            break;
        case STATE_HIT:
            if (!isMotionOver()) break;
            playSound(kResultSound);
            mTimer = 0.0f;
            mState = STATE_RESULT;
            break;
        case STATE_RESULT:
            mTimer += mDeltaTime;
            if (mTimer < 15.0f) break;
            mResultShown = 1;
            mState = STATE_WAIT_GO_ON;
            break;
        case STATE_WAIT_GO_ON:
            if (mGoOn) mState = STATE_COUNTER;
            break;
        case STATE_COUNTER:
            setDisplaySwitch(false);
            if (uExtGUICounter* c = getCounter()) {
                c->open();
                c->setDisplaySwitch(true);
            }
            qelKillUnit(mEffect);
            mEffect = createEffect(kEndEffect, vxVector(mDicePos.x, mDicePos.y - 8.0f, mDicePos.z));
            tellSeat(getShownCount(), true);
            mTimer = 0.0f;
            mState = STATE_COUNTING;
            break;
        case STATE_COUNTING:
            stepCounter();
            mTimer += mDeltaTime;
            if (mTimer >= 15.0f) {
                mFinished = 1;
                mState = STATE_COUNTED;
            }
            break;
        case STATE_COUNTED: stepCounter(); break;
        default: break;
    }
    uModel::move();
}

void uQelDiceDice::stepCounter() {
    f32 w = 0.0f, h = 0.0f;
    getViewportSize(&w, &h);
    f32 x = 0.0f, y = 0.0f;
    project(mAnchor, mViewMatrix, mProjection, w, h, &x, &y);
    const s32 shown = getShownCount();
    if (uExtGUICounter* c = getCounter()) {
        c->setPosition(x, y);
        c->setValue(static_cast<u32>(shown < 0 ? 0 : shown));
        c->setDigitStyle(shown < 10 ? 1 : 2);
    }
    tellSeat(shown, false);
    if (mCount == mLastCount) return;
    mLastCount = mCount;
    mExtra = 0;
    playSound(kCountSound);
    if (uExtGUICounter* c = getCounter()) {
        const s32 seq = mCount == mValue - 1 ? kSeqFirstStep : 1;
        c->setPartSequenceByName("insnum_1", seq);
        c->setPartSequenceByName("insnum_2", seq);
    }
}
