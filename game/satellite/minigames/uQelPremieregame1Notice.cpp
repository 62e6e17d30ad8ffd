/*
 * Shows the premiere game's messages and result parts, each as a display built from its own layout
 * and held by a link. startup fetches the layouts, the show methods replace whatever their link
 * held, and move retires what has played out. The chain, final-round and jackpot messages go
 * through close and then removal, while the completion banner is removed as soon as it stops
 * playing. The result frame, amount and announcement are not stepped here and stay up.
 */
#include "game/satellite/minigames/uQelPremieregame1Notice.h"

#include "engine/gui/rGUI.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(uQelPremieregame1Notice, uQelMinigameNotice2, 0);

namespace {

// The order must match the L_ enum, since startup and the show methods index paths and layouts by
// it.
constexpr const char* kPremieregame1NoticePath[uQelPremieregame1Notice::L_COUNT] = {
    "st\\mini\\cmn\\gui\\achieve_02",     "st\\mini\\cash1\\gui\\result_ntc", "st\\mini\\cash1\\gui\\get_jp",
    "st\\mini\\cash1\\gui\\result_chain", "st\\mini\\cash1\\gui\\result_flm", "st\\mini\\cash1\\gui\\result_mdl",
    "st\\mini\\cash1\\gui\\result_ann"};

}  // namespace

uQelPremieregame1Notice::~uQelPremieregame1Notice() {
    // As in the base class, displays go before their layouts; the base destructor then clears its
    // own links.
    for (UnitLink* l : {&mCompletion, &mFinal, &mJackpot, &mChain, &mFrame, &mAmount, &mAnnounce})
        cQelMinigameObject::killLink(*l);
    for (rGUI*& l : mLayout) {
        if (l) l->release();
        l = nullptr;
    }
}

void uQelPremieregame1Notice::startup() {
    for (u32 i = 0; i < L_COUNT; ++i)
        if (!mLayout[i]) mLayout[i] = qelFindResidentLayout(kPremieregame1NoticePath[i]);
    // The base step is still needed, as it loads the layouts from the shared path table and
    // empties that table.
    uQelMinigameNotice2::startup();
}

bool uQelPremieregame1Notice::isClosedOrGone(const UnitLink& link) {
    const auto* d = cQelMinigameObject::linked<uExtGUIInstantDisp>(link);
    return !d || d->isClosed();
}

bool uQelPremieregame1Notice::isShown(const UnitLink& link) {
    const auto* d = cQelMinigameObject::linked<uExtGUIInstantDisp>(link);
    return d && d->isOpen();
}

// Any earlier display on the link is killed first, so a repeated call restarts the message. The
// link is emptied even when the layout is missing, and the result is then null.
uExtGUIInstantDisp* uQelPremieregame1Notice::showMessage(UnitLink& link, s32 layout, u32 priority, u32 layer) {
    cQelMinigameObject::killLink(link);
    if (!mLayout[layout]) return nullptr;
    auto* d = new uExtGUIInstantDisp();
    if (!cQelMinigameObject::addDisplay(link, d, mLayout[layout], priority, layer, getDrawView(), kMoveLine,
                                        getUnitGroup()))
        return nullptr;
    d->setParts("insanm");
    d->open();
    return d;
}

void uQelPremieregame1Notice::showChain() { showMessage(mChain, L_CHAIN, 1000, 20); }
void uQelPremieregame1Notice::showFinalRound() { showMessage(mFinal, L_FINAL, 1100, 20); }
void uQelPremieregame1Notice::showJackpot() { showMessage(mJackpot, L_JACKPOT, 1200, 30); }
void uQelPremieregame1Notice::showResultFrame() { showMessage(mFrame, L_FRAME, 2400, 20); }
void uQelPremieregame1Notice::showAnnouncement() { showMessage(mAnnounce, L_ANNOUNCE, 2402, 20); }

void uQelPremieregame1Notice::showCompletion() {
    cQelMinigameObject::killLink(mCompletion);
    if (!mLayout[L_COMPLETION]) return;
    // A plain display whose layout plays through once.
    auto* d = new uExtGUIInstantDisp();
    if (!cQelMinigameObject::addDisplay(mCompletion, d, mLayout[L_COMPLETION], 8000, 10, getDrawView(), kMoveLine,
                                        getUnitGroup()))
        return;
    // The qualified call runs uGUI's own setPlay, bypassing any override in the display classes.
    // The banner is not opened like the messages; its end is seen in move by isPlaying.
    d->uGUI::setPlay(1);
}

void uQelPremieregame1Notice::showResultAmount(u32 amount) {
    // Stored before the layout check, so getShownAmount reports the amount even when no counter
    // can be built.
    mAmountValue = amount;
    cQelMinigameObject::killLink(mAmount);
    if (!mLayout[L_AMOUNT]) return;
    auto* c = new uExtGUICounterPlus();
    if (!cQelMinigameObject::addDisplay(mAmount, c, mLayout[L_AMOUNT], 2401, 20, getDrawView(), kMoveLine,
                                        getUnitGroup()))
        return;
    c->setParts("insanm");
    c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6");
    c->setDigitStyle(cQelMinigameObject::digitsOf(amount));
    c->setValue(amount);
    c->open();
}

// Retires a message over several frames: the end of the shown animation starts the close, and a
// later call that finds it closed kills the unit. The else keeps both from happening in one call,
// which leaves time for the closing animation.
void uQelPremieregame1Notice::stepMessage(UnitLink& link) {
    auto* d = cQelMinigameObject::linked<uExtGUIInstantDisp>(link);
    if (!d) return;
    if (d->isOpen() && d->isShownAnimationEnd())
        d->close();
    else if (d->isClosed())
        cQelMinigameObject::killLink(link);
}

void uQelPremieregame1Notice::move() {
    // Killing the finished banner empties its link, which is what turns isCompletionGone true.
    if (const auto* banner = cQelMinigameObject::linked<uExtGUI>(mCompletion); banner && !banner->isPlaying())
        cQelMinigameObject::killLink(mCompletion);
    stepMessage(mFinal);
    stepMessage(mJackpot);
    stepMessage(mChain);
    uQelMinigameNotice2::move();
}
