/*
 * Steps one ball of the field through its states, once per update, and keeps its display unit
 * centred on the sprite. Commands such as moveShort, vanish, leave and show set a state with its
 * start values; update then advances position, alpha and timer until it changes the state itself.
 * The field reads that state: it lands falling balls, deletes or converts finished ones and picks
 * up parked ones. A ball holds at most one display unit and kills it when it is replaced or
 * released, or when the ball is destroyed.
 */
#include "game/satellite/minigames/cQelMinigame1Ball.h"

#include "engine/scene/cUnit.h"
#include "game/common/uExtGUIInstantDisp.h"

VX_DTI_DEFINE(cQelMinigame1Ball, VxObject, 0);

cQelMinigame1Ball::cQelMinigame1Ball(s32 kind, s32 mark, bool bomb) : mBomb(bomb ? 1 : 0), mMark(mark), mKind(kind) {}

// The display link, its glow flag and its delay keep their defaults, since the destructor kills
// the display: a copy sharing the unit would take it from the original when the copy is deleted.
cQelMinigame1Ball::cQelMinigame1Ball(const cQelMinigame1Ball& o)
    : VxObject(), mVisible(o.mVisible), mBomb(o.mBomb), mMark(o.mMark), mKind(o.mKind), mState(o.mState),
      mColumn(o.mColumn), mRow(o.mRow), mX(o.mX), mY(o.mY), mSpeed(o.mSpeed), mMatched(o.mMatched), mPBall(o.mPBall),
      mAlpha(o.mAlpha), mMarkAlpha(o.mMarkAlpha), mTimer(o.mTimer), mFromX(o.mFromX), mFromY(o.mFromY), mToX(o.mToX),
      mToY(o.mToY), mHold(o.mHold), mWidth(o.mWidth), mHeight(o.mHeight), mNew(o.mNew) {}

cQelMinigame1Ball::~cQelMinigame1Ball() { releaseDisplay(); }

// The mark follows the colour as kind + 1: a marked ball of kind 0 recoloured to 2 gets mark 3. An
// unmarked ball stays unmarked, and kinds outside 0 to 3 leave the mark as it was.
void cQelMinigame1Ball::setKind(s32 kind) {
    mKind = kind;
    if (mMark != 0 && kind >= 0 && kind <= 3) mMark = kind + 1;
}

void cQelMinigame1Ball::startFalling() {
    if (!mMatched) mState = ST_FALL;
}

void cQelMinigame1Ball::land(s32 row, f32 y) {
    mRow = row;
    mY = y;
    mState = ST_REST;
    mSpeed = 1.0f;
}

void cQelMinigame1Ball::vanish(f32 timer) {
    mState = ST_VANISH;
    mAlpha = 0.0f;
    mTimer = timer;
}

void cQelMinigame1Ball::moveShort(f32 x, f32 y) {
    mState = ST_MOVE_SHORT;
    mFromX = mX;
    mFromY = mY;
    mToX = x;
    mToY = y;
    mTimer = 0.0f;
}

void cQelMinigame1Ball::moveLong(f32 x, f32 y, s32 column, s32 row) {
    mState = ST_MOVE_LONG;
    mFromX = mX;
    mFromY = mY;
    mToX = x;
    mToY = y;
    mColumn = column;
    mRow = row;
    mTimer = 0.0f;
}

void cQelMinigame1Ball::leave() {
    mState = ST_LEAVE;
    mTimer = 1.0f;
}

void cQelMinigame1Ball::show(bool hold) {
    mState = ST_SHOWN;
    mX = 1000.0f;
    mY = 200.0f;
    mHold = hold ? 1 : 0;
    if (hold) mTimer = 26.0f;
}

// mBomb stays set, but holdsBomb also asks for a colour kind, so the bomb is not converted a
// second time when it finishes. Clearing mMatched lets the field's clearing see it as a bomb still
// to go off.
void cQelMinigame1Ball::becomeBomb() {
    mKind = KIND_BOMB;
    mState = ST_REST;
    mMatched = 0;
    mAlpha = 255.0f;
    releaseDisplay();
}

void cQelMinigame1Ball::setDisplay(cUnit* unit, bool glow, s32 delay) {
    releaseDisplay();
    mDisplay = unit;
    mGlowDisplay = glow ? 1 : 0;
    mDisplayDelay = delay;
}

void cQelMinigame1Ball::releaseDisplay() {
    if (cUnit* u = mDisplay.get()) u->kill();
    mDisplay = nullptr;
    mGlowDisplay = 0;
}

void cQelMinigame1Ball::releaseGlow() {
    if (mGlowDisplay) releaseDisplay();
}

void cQelMinigame1Ball::setDisplayVisible(bool on) {
    if (cUnit* u = mDisplay.get()) u->setDisplaySwitch(on);
}

void cQelMinigame1Ball::update(f32) {
    if (cUnit* u = mDisplay.get()) {
        if (mDisplayDelay > 0 && --mDisplayDelay == 0)
            if (u->isKindOf(&uExtGUIInstantDisp::DTI)) static_cast<uExtGUIInstantDisp*>(u)->open();
        if (u->isKindOf(&uExtGUI::DTI))
            static_cast<uExtGUI*>(u)->setPosition(mX + mWidth * 0.5f, mY + mHeight * 0.5f, 0.0f);
    }
    switch (mState) {
        case ST_REST:
        case ST_RESTING:
        case ST_STOPPED: mSpeed = 1.0f; break;
        case ST_FALL:
            // From rest the speed is 1, so it goes to 2.5, 4 and 5.5 and the first steps down are
            // 5, 8 and 11 units.
            mSpeed += 1.5f;
            mY += 2.0f * mSpeed;
            break;
        case ST_LEAVE:
            mTimer -= 1.0f / 15.0f;
            mSpeed += 1.5f;
            mAlpha = mAlpha > 8.0f ? mAlpha - 8.0f : 0.0f;
            mY += 2.0f * mSpeed;
            if (mTimer <= 0.0f) {
                if (mKind == KIND_DICE) {
                    mState = ST_FINISHED;
                    mTimer = 0.0f;
                    mAlpha = 0.0f;
                } else {
                    mState = ST_PARKED;
                    mX = 1000.0f;
                    mY = 200.0f;
                    mAlpha = 255.0f;
                }
            }
            break;
        case ST_SHOWN:
            if (mHold) {
                mTimer -= 1.0f;
                if (mTimer <= 0.0f) mState = ST_FINISHED;
            }
            break;
        case ST_SHOWN_END:
            mState = ST_FINISHED;
            mTimer = 0.0f;
            break;
        case ST_MOVE_SHORT:
            // Five steps of 0.2 make the way. The margin of 1e-4 takes up float rounding, which
            // could otherwise cost one more frame.
            mTimer += 0.2f;
            if (mTimer >= 1.0f - 1e-4f) {
                mX = mToX;
                mY = mToY;
                if (mPBall) {
                    mState = ST_PBALL_PAUSE;
                    mTimer = 20.0f;
                } else {
                    mState = ST_ARRIVED;
                }
            } else {
                mX = mFromX + (mToX - mFromX) * mTimer;
                mY = mFromY + (mToY - mFromY) * mTimer;
            }
            break;
        case ST_VANISH:
            mTimer -= 1.0f / 15.0f;
            if (holdsBomb()) {
                mAlpha = 255.0f;
            } else {
                releaseDisplay();
                mAlpha = 0.0f;
            }
            if (mTimer <= 1e-4f) {
                mState = ST_FINISHED;
                mTimer = 0.0f;
            }
            break;
        case ST_MOVE_LONG:
            mTimer += 0.2f;
            if (mTimer >= 5.0f - 1e-4f) {
                mX = mToX;
                mY = mToY;
                mState = ST_IN_FIELD;
            } else {
                // The timer runs to 5 here, 25 steps of 0.2, so it is scaled back to a fraction
                // from 0 to 1.
                const f32 t = mTimer * 0.2f;
                mX = mFromX + (mToX - mFromX) * t;
                mY = mFromY + (mToY - mFromY) * t;
            }
            break;
        case ST_PBALL_PAUSE:
            mTimer -= 1.0f;
            if (mTimer <= 0.0f) mState = ST_ARRIVED;
            break;
        default: break;
    }
}
