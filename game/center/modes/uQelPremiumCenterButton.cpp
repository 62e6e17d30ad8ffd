/*
 * Shows the premium game's short displays: each takes its layout and part, is turned if it faces a
 * side, and then opens. Station and value are read once, in startup, so they must be set before
 * it. The button and the win counter kill themselves when closed, and the congratulations reaches
 * its two copies through links so that its destructor can take them along.
 */
#include "game/center/modes/uQelPremiumCenterButton.h"

#include "engine/gui/rGUI.h"
#include "game/center/screens/QelCenterUnits.h"

VX_DTI_DEFINE(uQelPremiumCenterButton, uExtGUIInstantDisp, 0);
VX_DTI_DEFINE(uQelPremiumCenterWin, uExtGUICounterPlus, 0);
VX_DTI_DEFINE(uQelPremiumCenterStar, uExtGUIInstantDisp, 0);
VX_DTI_DEFINE(uQelPremiumCenterCongratulations, cUnit, 0);

namespace {
// The layout in the middle of the screen with its part; false (and the
// display goes) when it is missing.
bool bindWithPart(uExtGUIInstantDisp* d, const char* path, u32 priority) {
    if (!qelCenterUnits::bindOrGo(d, path, priority)) return false;
    d->setParts("insanm");
    return true;
}
// Station 7 uses entry 1. A negative station uses entry 0, because % keeps the sign and -1 would
// index before the table.
f32 turnOf(const s32 (&table)[6], s32 station) { return static_cast<f32>(table[station >= 0 ? station % 6 : 0]); }
}  // namespace

void uQelPremiumCenterButton::startup() {
    if (!bindWithPart(this, "ct\\jp\\pre\\ntc\\gui\\ntc_rulebtn", 1300)) return;
    qelCenterUnits::turnObject(this, "Null_rot", turnOf(kTurn, mStation));
    open();
}

void uQelPremiumCenterButton::move() {
    uExtGUIInstantDisp::move();
    if (isClosed()) kill();
}

void uQelPremiumCenterWin::startup() {
    if (!bindWithPart(this, "ct\\jp\\pre\\ntc\\gui\\ntc_cnt", 1000)) return;
    setNumberParts("setnum", "insnum_1", "insnum_2");
    // 7 takes style 1 and 12 takes style 2; a negative value takes style 1 and is shown as 0.
    setDigitStyle(mWinValue < 10 ? 1 : 2);
    uExtGUICounter::setValue(static_cast<u32>(mWinValue < 0 ? 0 : mWinValue));
    qelCenterUnits::turnObject(this, "Null_rot", turnOf(kTurn, mStation));
    open();
}

void uQelPremiumCenterWin::move() {
    uExtGUICounterPlus::move();
    // The count passes 10 on the eleventh open frame. Starting it again from 0 keeps close from
    // being called on every frame while the display still counts as open.
    if (isOpen() && ++mShownFrames > 10) {
        mShownFrames = 0;
        close();
    }
    if (isClosed()) kill();
}

void uQelPremiumCenterStar::startup() {
    if (bindWithPart(this, "ct\\jp\\pre\\ntc\\gui\\ntc_star", 1100)) open();
}

uQelPremiumCenterCongratulations::~uQelPremiumCenterCongratulations() { qelCenterUnits::killAll(mDisp, 2); }

void uQelPremiumCenterCongratulations::startup() {
    rGUI* layout = qelCenterUnits::findLayout("ct\\jp\\pre\\ntc\\gui\\ntc_get");
    if (!layout) return;
    constexpr f32 kTurn[2] = {90.0f, 270.0f};
    for (u32 i = 0; i < 2; ++i) {
        auto* d = new uExtGUIInstantDisp();
        d->setResource(layout);
        d->setPriority(1101);
        d->setScreenLayer(10);
        d->setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
        d->setParts("insanm");
        qelCenterUnits::turnObject(d, "Null", kTurn[i]);
        if (qelCenterUnits::addChild(this, d, qelCenterUnits::kLineDisplay)) {
            d->open();
            mDisp[i] = d;
        }
    }
    // Both copies use this layout, so its reference is given back only after the loop.
    layout->release();
}
