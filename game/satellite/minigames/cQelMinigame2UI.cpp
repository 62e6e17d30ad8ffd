/*
 * Puts the cockpit's separate displays on screen for one seat and runs the paid shuffle. Each
 * display hangs on its own UnitLink and is made by addPart from a layout that setup looked up; a
 * layout that was not found leaves its display out. After setup, repeated calls of update drive
 * the shuffle button, the seat's extra bet and the payout record, and remove the mFirstNavi and
 * reach displays once they have closed. The caller offers the shuffle through mShuffleOffer, and
 * mShufflePressed reports a press.
 */
#include "game/satellite/minigames/cQelMinigame2UI.h"

#include "game/common/sQelGesture.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigameOdds2.h"
#include "game/satellite/minigames/uExtGUIMG2ForAllBingoNavi.h"
#include "game/satellite/minigames/uQelMinigameButton.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/seat/QelSeatUnits.h"
#include "game/satellite/state/cQelDataSatellite.h"

#include <cstdio>

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"

namespace {

constexpr const char* kMinigame2UIPath[cQelMinigame2UI::L_COUNT] = {
    "st\\mini\\mini2\\gui\\ballflm",        "st\\mini\\mini2\\gui\\shufflebtn",
    "st\\mini\\mini2\\gui\\navi_first",     "st\\mini\\mini2\\gui\\navi_reachbase",
    "st\\mini\\mini2\\gui\\navi_reachball", "st\\mini\\mini2\\gui\\sign_allbingo",
    "st\\mini\\mini2\\gui\\sign_cnt_base",  "st\\mini\\mini2\\gui\\sign_cnt_clear",
    "st\\mini\\mini2\\gui\\sign_cnt_line"};
constexpr u32 kMinigame2UIEffectLine = 14;

uExtGUIInstantDisp* minigame2UIDisp(const UnitLink& link) {
    return cQelMinigameObject::linked<uExtGUIInstantDisp>(link);
}

void minigame2UICloseIfOpen(const UnitLink& link) {
    if (uExtGUIInstantDisp* d = minigame2UIDisp(link); d && d->isOpen()) d->close();
}

void killWhenClosed(UnitLink& link) {
    if (uExtGUIInstantDisp* d = minigame2UIDisp(link); d && d->isClosed()) cQelMinigameObject::killLink(link);
}

}  // namespace

VX_DTI_DEFINE(cQelMinigame2UI, cQelMinigameCptUI2, 0);
VX_DTI_DEFINE(cQelMinigame2UI::uQelEffectGUIDiceChance, uEffect, 0);

cQelMinigame2UI::~cQelMinigame2UI() {
    for (rGUI*& l : mpOwnLayout) {
        if (l) l->release();
        l = nullptr;
    }
    delete mpOdds2;
    mpOdds2 = nullptr;
    for (UnitLink* l : {&mBallFrame, &mShuffleButton, &mFirstNavi, &mReachBase, &mAllLinesSign, &mLinesNavi,
                        &mClearSign, &mLinesCounter})
        killLink(*l);
    for (UnitLink& l : mReachBall) killLink(l);
    // update switches to touch set 3 while the shuffle is shown, so set 0 is put back if the
    // object goes away in between.
    if (mShuffleShown || mShuffleButton.get()) registerTouchSet(0);
    for (UnitLink& l : mDiceEffect) killLink(l);
}

// Whatever the link held is killed first, even if the layout is missing, so a null result also
// means the old display is gone. Callers set the parts and open only a non-null result.
template <class T>
static T* addPart(UnitLink& link, rGUI* layout, u32 priority, u32 view, u64 group) {
    cQelMinigameObject::killLink(link);
    if (!layout) return nullptr;
    auto* d = new T();
    if (!cQelMinigameObject::addDisplay(link, d, layout, priority, 10, view, cQelMinigameCptUI2::kMoveLine, group))
        return nullptr;
    return d;
}

void cQelMinigame2UI::setup() {
    bool missing = false;
    for (u32 i = 0; i < L_COUNT; ++i) {
        if (!mpOwnLayout[i]) mpOwnLayout[i] = qelFindResidentLayout(kMinigame2UIPath[i]);
        missing = missing || !mpOwnLayout[i];
    }
    if (missing) std::fprintf(stderr, "minigame 2: some of its cockpit layouts are not loaded; they are left out\n");
    if (auto* frame =
            addPart<uExtGUIInstantDisp>(mBallFrame, mpOwnLayout[L_BALL_FRAME], 0, getViewMask(), getGroupMask())) {
        frame->setParts("insanm");
        frame->open();
    }
    // Made once and kept over later setups. It takes mpPayout2 as it stands now, so setPayout2
    // belongs before the first setup.
    if (!mpOdds2) {
        mpOdds2 = new cQelMinigameOdds2();
        mpOdds2->mStation = mStation;
        mpOdds2->mUnitIndex = mUnitIndex;
        mpOdds2->setup(1, 1);
        mpOdds2->setOddsSource(mpPayout2);
        mpOdds2->show();
        setOdds(mpOdds2);
    }
    mShuffleOffer = 0;
    showAllLinesSign(false);
    removePayoutCounter();
    cQelMinigameCptUI2::setup();
    setFlameSequence(10021);
}

void cQelMinigame2UI::setPayout2(cQelPayoutMinigame2* payout) {
    mpPayout2 = payout;
    setPayout(payout);
}

// Returns only what is new since the last call: if one line is worth 10 and three are worth 50, a
// total of 3 after 1 returns 40. The total is then remembered, so asking again with it returns 0.
s32 cQelMinigame2UI::getLineWin(s32 total) {
    if (total <= mLastWinLines) return 0;
    constexpr s32 kLast = static_cast<s32>(cQelPayoutMinigame2::kPoints) - 1;
    auto at = [this](s32 lines) {
        // Totals past the end of the point table use its last entry; without a payout each value
        // is 0.
        return mpPayout2 ? mpPayout2->getPointValue(static_cast<u32>(lines < kLast ? lines : kLast)) : 0;
    };
    const s32 win = at(total) - at(mLastWinLines);
    mLastWinLines = total;
    return win;
}

// A negative win would turn into a huge unsigned price, so anything not above 0 counts as 0.
u32 cQelMinigame2UI::getShufflePrice() const {
    return mpPayout2 && mpPayout2->mAchievementWin > 0 ? static_cast<u32>(mpPayout2->mAchievementWin) : 0u;
}

bool cQelMinigame2UI::isShuffleTouched() const {
    const sQelGesture* touch = sQelGesture::getInstance();
    return touch && touch->isTouchInArea(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), 8);
}

void cQelMinigame2UI::registerTouchSet(s32 set) {
    if (sQelGesture* touch = sQelGesture::getInstance())
        touch->registerTouchArea(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), static_cast<u32>(set));
}

uQelMinigameButton* cQelMinigame2UI::getShuffleButton() const { return linked<uQelMinigameButton>(mShuffleButton); }

bool cQelMinigame2UI::update() {
    mShufflePressed = 0;
    cQelDataSatellite* seat = getSeatData();
    const u32 price = getShufflePrice();
    auto affordable = [&] {
        // A round without stock never offers an affordable shuffle.
        return (mpSound && mpSound->isWithoutBet()) ? 0 : (seat && seat->getCreditRoom() >= price) ? 1 : 0;
    };
    uQelMinigameButton* button = getShuffleButton();
    if (button || !mpOwnLayout[L_SHUFFLE]) mShuffleAffordable = static_cast<u8>(affordable());
    if (!mShuffleShown && mShuffleOffer) {
        mShuffleShown = 1;
        if (!button && mpOwnLayout[L_SHUFFLE]) {
            button = addPart<uQelMinigameButton>(mShuffleButton, mpOwnLayout[L_SHUFFLE], 2700, getViewMask(),
                                                 getGroupMask());
            if (button) {
                button->setParts("insanm");
                button->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
                // The button has three number places: a price of 45 uses 2, one of 1250 is held at
                // 3.
                button->setFigure(digitsOf(price) < 3 ? digitsOf(price) : 3);
                button->setNumber(price);
                button->open();
            }
        }
        if (button) button->setDisplaySwitch(true);
        mShuffleAffordable = static_cast<u8>(affordable());
        if (button) button->setEnable(mShuffleAffordable != 0);
        // Registered even if no button could be made, so a touch can still count without one.
        registerTouchSet(3);
    }
    if (mShuffleShown) {
        // After a press the enable state is left alone until the button reports itself enabled
        // again; with no button there is nothing to wait for.
        if (mShuffleWaitPress) {
            if (!button || button->isEnabled()) mShuffleWaitPress = 0;
        } else if (button) {
            button->setEnable(mShuffleAffordable != 0);
        }
        // The bet stands last because it takes effect when called: it must not be placed unless
        // the shuffle is unused, affordable, unblocked and touched. While mShuffleUsed is set, a
        // held or repeated touch does not bet again.
        if (!mShuffleUsed && mShuffleAffordable && !mShuffleBlocked && isShuffleTouched() && seat &&
            seat->placeUnitExtraBet(static_cast<u32>(mUnitIndex), price)) {
            mShufflePressed = 1;
            mShuffleUsed = 1;
            if (button) {
                mShuffleWaitPress = 1;
                button->press();
            }
            if (mpPayout2) mpPayout2->extraBet(price);
            if (mpSound) mpSound->play(204);
        }
        // An offer withdrawn while the press is still playing does not hide the button yet.
        // Testing mShufflePressed keeps the shuffle shown for the update of the press itself,
        // which matters without a button, as mShuffleWaitPress is then not set.
        if (!mShuffleWaitPress && !mShuffleOffer && !mShufflePressed) {
            mShuffleShown = 0;
            if (button) button->setDisplaySwitch(false);
            registerTouchSet(0);
        }
    }
    // Emptying these links matters for showReach, which makes a display only where the link is
    // empty.
    killWhenClosed(mFirstNavi);
    killWhenClosed(mReachBase);
    for (UnitLink& l : mReachBall) killWhenClosed(l);
    return cQelMinigameCptUI2::update();
}

bool cQelMinigame2UI::isDiceChanceIdle() const {
    if (!cQelMinigameCptUI2::isDiceChanceIdle()) return false;
    for (const UnitLink& l : mDiceEffect) {
        auto* e = linked<uQelEffectGUIDiceChance>(l);
        if (e && !e->hasArrived()) return false;
    }
    return true;
}

void cQelMinigame2UI::showDiceChanceEffect() {
    sUnit* units = sUnit::getInstance();
    for (s32 i = 0; i < 3; ++i) {
        // Item cells are numbered from 1, so 0 or anything past 9 is skipped. Cell 6 is column 2,
        // row 1, and the second point passed to setFlight becomes x = 8.5 - 17 = -8.5, y = 200.
        const s32 c = mItemCells[i];
        if (c < 1 || c > 9 || !units) continue;
        killLink(mDiceEffect[i]);
        const s32 column = (c - 1) % 3, row = (c - 1) / 3;
        auto* e = new uQelEffectGUIDiceChance();
        e->setFlight(
            VxVector4{20.0f, 193.5f, -620.0f, 0.0f},
            VxVector4{8.5f - 8.5f * static_cast<f32>(column), 208.0f - 8.0f * static_cast<f32>(row), -620.0f, 0.0f}, 5,
            2);
        e->setDrawView(getViewMask());
        if (!units->addUnit(kMinigame2UIEffectLine, e, getGroupMask())) {
            delete e;
            continue;
        }
        e->start();
        mDiceEffect[i] = e;
    }
}

cQelMinigame2UI::uQelEffectGUIDiceChance* cQelMinigame2UI::getDiceEffect(s32 i) const {
    return i >= 0 && i < 3 ? linked<uQelEffectGUIDiceChance>(mDiceEffect[i]) : nullptr;
}

void cQelMinigame2UI::showFirstNavi(bool on) {
    if (!on) {
        minigame2UICloseIfOpen(mFirstNavi);
        return;
    }
    if (auto* d =
            addPart<uExtGUIInstantDisp>(mFirstNavi, mpOwnLayout[L_FIRST_NAVI], 2600, getViewMask(), getGroupMask())) {
        d->setParts("insanm");
        d->open();
    }
}

// Kinds are 0 to 3 and -1 marks no kind. With 0, 2, -1, -1 the first two slots show items 10020
// and 10022 at x 0 and 56, and slots 2 and 3 are closed. The -1 entries belong at the end, because
// closing goes by argument position and opening by the next unused slot.
void cQelMinigame2UI::showReach(s32 count, s32 k0, s32 k1, s32 k2, s32 k3) {
    (void)count;
    if (!mReachBase.get()) {
        if (auto* d = addPart<uExtGUIInstantDisp>(mReachBase, mpOwnLayout[L_REACH_BASE], 2200, getViewMask(),
                                                  getGroupMask())) {
            d->setParts("insanm");
            d->open();
        }
    }
    const s32 kinds[4] = {k0, k1, k2, k3};
    s32 slot = 0;
    for (s32 i = 0; i < 4; ++i) {
        const s32 k = kinds[i];
        if (k == -1) {
            minigame2UICloseIfOpen(mReachBall[i]);
            continue;
        }
        const s32 j = slot++;
        // A slot that still holds a display keeps it as it is; a new one comes only after the old
        // one has closed and update has cleared the link.
        if (mReachBall[j].get()) continue;
        auto* d = addPart<uExtGUIInstantDisp>(mReachBall[j], mpOwnLayout[L_REACH_BALL], 2201u + static_cast<u32>(i),
                                              getViewMask(), getGroupMask());
        if (!d) continue;
        d->setParts("insmlt");
        d->findItemInParts("setmlt", 10020 + k);
        d->setPosition(56.0f * static_cast<f32>(j), 0.0f);
        d->open();
    }
}

void cQelMinigame2UI::hideReach() {
    minigame2UICloseIfOpen(mReachBase);
    for (UnitLink& l : mReachBall) minigame2UICloseIfOpen(l);
}

// Shows either the sign or the navi, and kills both beforehand at once instead of closing them.
void cQelMinigame2UI::showAllLinesSign(bool on) {
    killLink(mAllLinesSign);
    killLink(mLinesNavi);
    if (on) {
        if (auto* d = addPart<uExtGUIInstantDisp>(mAllLinesSign, mpOwnLayout[L_ALL_LINES], 2100, getViewMask(),
                                                  getGroupMask())) {
            d->setParts("insmlt");
            d->open();
        }
    } else if (auto* n = addPart<uExtGUIMG2ForAllBingoNavi>(mLinesNavi, mpOwnLayout[L_LINES_NAVI], 2000, getViewMask(),
                                                            getGroupMask())) {
        n->setParts("insanm");
        n->open();
    }
    // Makes the next setLineCount outside a chance round build a fresh counter instead of updating
    // the navi.
    mLineCounterOn = 0;
}

void cQelMinigame2UI::setLineCount(s32 n, bool chance) {
    mLineCount = n;
    mLineCountChance = chance ? 1 : 0;
    minigame2UICloseIfOpen(mClearSign);
    if (chance) {
        // Up to 1 line gives 10020, 2 lines give 10021, and 3 or more give 10022.
        if (uExtGUIInstantDisp* d = minigame2UIDisp(mAllLinesSign))
            d->setItemValue(n <= 1 ? 10020 : n == 2 ? 10021 : 10022);
        if (uExtGUIInstantDisp* d = minigame2UIDisp(mAllLinesSign); d && !d->getItemA(0))
            d->findItemInParts("setmlt", d->getItemValueA());
        return;
    }
    if (mLineCounterOn) {
        // The navi changes from the second count on: 2 lines give 1, 1 line gives 2, anything else
        // 0. The first count after showAllLinesSign only makes the counter.
        if (uExtGUIMG2ForAllBingoNavi* nav = getLinesNavi()) nav->mValue = n == 2 ? 1 : n == 1 ? 2 : 0;
    } else {
        auto* c = addPart<uExtGUICounter>(mLinesCounter, mpOwnLayout[L_LINES], 2001, getViewMask(), getGroupMask());
        if (c) {
            c->setNumberParts("setnum", "insnum_1");
            c->setDigitStyle(1);
            c->open();
        }
        mLineCounterOn = 1;
    }
    if (auto* c = linked<uExtGUICounter>(mLinesCounter)) c->setValue(n < 0 ? 0u : static_cast<u32>(n));
}

void cQelMinigame2UI::showClearSign(bool on) {
    // The counter gives way whether the sign is turned on or off, and the old sign is killed so
    // that turning it on starts a new one.
    minigame2UICloseIfOpen(mLinesCounter);
    killLink(mClearSign);
    if (!on) return;
    if (auto* d = addPart<uExtGUIInstantDisp>(mClearSign, mpOwnLayout[L_CLEAR], 2002, getViewMask(), getGroupMask())) {
        d->setParts("insanm");
        d->open();
    }
}

bool cQelMinigame2UI::isClearSignOpen() const {
    uExtGUIInstantDisp* d = minigame2UIDisp(mClearSign);
    return d && d->isOpen();
}

void cQelMinigame2UI::closeClearSign() { minigame2UICloseIfOpen(mClearSign); }

void cQelMinigame2UI::setBallFrameSequence(bool on) {
    if (uExtGUIInstantDisp* d = minigame2UIDisp(mBallFrame)) d->setPartSequenceByName("insanm", on ? 10020 : 10022);
}

// The getters give null when nothing is linked. update may kill the mFirstNavi and reach displays,
// so their pointers should not be kept across it.
uExtGUI* cQelMinigame2UI::getFirstNavi() const { return linked<uExtGUI>(mFirstNavi); }
uExtGUI* cQelMinigame2UI::getReachBase() const { return linked<uExtGUI>(mReachBase); }
uExtGUI* cQelMinigame2UI::getReachBall(s32 slot) const {
    return slot >= 0 && slot < 4 ? linked<uExtGUI>(mReachBall[slot]) : nullptr;
}
uExtGUI* cQelMinigame2UI::getAllLinesSign() const { return linked<uExtGUI>(mAllLinesSign); }
uExtGUIMG2ForAllBingoNavi* cQelMinigame2UI::getLinesNavi() const {
    return linked<uExtGUIMG2ForAllBingoNavi>(mLinesNavi);
}
uExtGUI* cQelMinigame2UI::getClearSign() const { return linked<uExtGUI>(mClearSign); }
uExtGUI* cQelMinigame2UI::getLinesCounter() const { return linked<uExtGUI>(mLinesCounter); }
uExtGUI* cQelMinigame2UI::getBallFrame() const { return linked<uExtGUI>(mBallFrame); }
