/*
 * Plays two short prize shows, each a model that steps through its own states in move() and kills
 * itself at the end. Both stay hidden for a delay and then play the motion whose number is the
 * station. The coin goes on to put up a win counter and lives until that counter is gone.
 */
#include "game/center/modes/uQelCenterPocketChest.h"

#include "game/center/modes/uQelPremiumCenterButton.h"
#include "game/center/screens/QelCenterUnits.h"

VX_DTI_DEFINE(uQelCenterPocketChest, uModel, 0);
VX_DTI_DEFINE(uQelCenterPocketCoin, uModel, 0);

void uQelCenterPocketChest::startup() {
    qelCenterUnits::bindModel(this, "chr\\obj\\treasurebox\\mod\\treasurebox01",
                              "chr\\obj\\treasurebox\\mot\\prem\\prem");
    setDraw(false);
}

void uQelCenterPocketChest::move() {
    switch (mStep) {
        case Step::Wait:
            // A delay of 0 starts the motion in the first frame; a delay of 3 starts it in the
            // fourth.
            if (mDelay != 0) {
                --mDelay;
                break;
            }
            qelCenterUnits::playMotion(this, static_cast<u32>(mStation), 10.0f);
            setDraw(true);
            mStep = Step::Open;
            break;
        case Step::Open:
            if (!qelCenterUnits::isMotionOver(this)) break;
            setDraw(false);
            mStep = Step::Done;
            break;
        // Done lands here, one frame after the chest was hidden.
        default: kill(); break;
    }
    uModel::move();
}

void uQelCenterPocketCoin::startup() {
    qelCenterUnits::bindModel(this, "chr\\obj\\coin\\mod\\coin", "chr\\obj\\coin\\mot\\coin");
    setDraw(false);
}

void uQelCenterPocketCoin::move() {
    switch (mStep) {
        case Step::Wait:
            if (mFrames != 0) {
                --mFrames;
                break;
            }
            // The counter that held the delay now times the spin, which lasts 34 frames whatever
            // the motion's length.
            mFrames = 34;
            qelCenterUnits::playMotion(this, static_cast<u32>(mStation), 10.0f);
            setDraw(true);
            mStep = Step::Spin;
            break;
        case Step::Spin: {
            if (mFrames != 0) {
                --mFrames;
                break;
            }
            setDraw(false);
            if (cUnit* old = mWin.get()) old->kill();
            auto* win = new uQelPremiumCenterWin();
            win->setValue(mTier, mStation);
            // The link is set just when the counter was added. Otherwise it stays empty and
            // ShowWin moves on to Done in the next frame.
            if (qelCenterUnits::addChild(this, win, qelCenterUnits::kLineDisplay)) mWin = win;
            mStep = Step::ShowWin;
            break;
        }
        case Step::ShowWin:
            if (!mWin.get()) mStep = Step::Done;
            break;
        default: kill(); break;
    }
    uModel::move();
}
