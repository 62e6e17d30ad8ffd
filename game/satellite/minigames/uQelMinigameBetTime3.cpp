/*
 * Runs the betting panel of one station unit: it builds the panel's displays, opens them, turns
 * touches into bets, plays queued awards, then closes. startup creates the parts hidden or
 * disabled, and move steps a state machine that opens the base, then the buttons and block,
 * accepts bets until stopBets is called, drains the awards and sets mFinished. addAward fills a
 * queue whose head playQueue hands to the block, or which playQueueVariant applies directly when
 * mVariant is set. Dice from awards wait in mDiceCount until the caller sees hasDiceToHand, reads
 * getDiceToHand and calls consumeDice. The enable flags set by updateEnabled gate takeBets, so the
 * two run in that order within a frame.
 */
#include "game/satellite/minigames/uQelMinigameBetTime3.h"

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/sQelGesture.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/minigames/uMinigameExtGUIInstantDisp.h"
#include "game/satellite/minigames/uQelMinigameButton.h"
#include "game/satellite/minigames/uQelMinigameDiceGetNotice2.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(uQelMinigameBetTime3::uQelMiniGameTobinBlock, uExtGUIInstantDisp, 0);
VX_DTI_DEFINE(uQelMinigameBetTime3, cUnit, VxDTI::ATTR_ABSTRACT);

namespace {

constexpr const char* kMinigameBetTime3Base = "st\\mini\\cmn\\gui\\minibet_base";
constexpr const char* kNomLayout = "st\\mini\\cmn\\gui\\minibet_btn_nom";
constexpr const char* kOneLayout = "st\\mini\\cmn\\gui\\minibet_btn_one";
constexpr const char* kReLayout = "st\\mini\\cmn\\gui\\minibet_btn_re";
constexpr const char* kWinLayout = "st\\mini\\cmn\\gui\\minibet_btn_win";
constexpr const char* kLockLayout = "st\\mini\\cmn\\gui\\minibet_btn_lock";
constexpr const char* kBlockLayout = "st\\mini\\cmn\\gui\\minibet_tobin";
constexpr const char* kBalloonLayout = "st\\beginner\\gui\\bln_bet";
constexpr const char* kMini6Layout = "st\\mini\\cmn\\gui\\minibet_mini6";
constexpr const char* kDiceLayout = "st\\mini\\cmn\\gui\\minibet_dice";

}  // namespace

// ---- Block ----

s32 uQelMinigameBetTime3::uQelMiniGameTobinBlock::lookOf(s32 count) {
    // Each bound belongs to the next look: 9 gives 10020, 10 gives 10021, and 120 passes the first
    // four tests and gives 10024. Zero and negative counts also take the first look.
    if (count < 10) return 10020;
    if (count < 20) return 10021;
    if (count < 50) return 10022;
    if (count < 100) return 10023;
    if (count < 500) return 10024;
    return 10025;
}

void uQelMinigameBetTime3::uQelMiniGameTobinBlock::show(s32 count) {
    // A show already in progress is kept, and the new count is dropped, so callers test isShowing
    // first.
    if (mShown) return;
    mShown = 1;
    mCurrent = lookOf(count);
    findItemInParts("setmlt", mCurrent);
    playSequence(10023, true);
    // move counts this down, so mFinished rises on the fifth move after this call, while the
    // sequence may still be playing.
    mCountdown = 5;
    mFinished = 0;
}

// Only stores the look. While an award is showing, move returns before it reads mBounce, so the
// change waits until the show has ended.
void uQelMinigameBetTime3::uQelMiniGameTobinBlock::setNextCount(s32 count) {
    mNext = lookOf(count);
    mBounce = 1;
}

void uQelMinigameBetTime3::uQelMiniGameTobinBlock::move() {
    uExtGUIInstantDisp::move();
    if (mShown) {
        // Cleared on each move, which makes mFinished a pulse of one move. playQueue relies on
        // this to play the finishing cues once per award.
        mFinished = 0;
        if (mCountdown > 0 && --mCountdown == 0) mFinished = 1;
        // The move that raises the pulse never ends the show, even if the animation is already
        // over. mShown therefore still reads true while the pulse is up, as playQueue requires.
        if (!mFinished && mCountdown == 0 && isAnimationEnd()) {
            mShown = 0;
            // Asks the next move to put back the look stored by setNextCount, replacing the
            // award's look.
            mBounce = 1;
        }
        return;
    }
    mFinished = 0;
    if (mBounce) {
        mBounce = 0;
        mCurrent = mNext;
        findItemInParts("setmlt", mCurrent);
        // Looks below 10024 stand for counts under 100 and share one sequence; counts of 100 or
        // more use the other.
        playSequence(mCurrent < 10024 ? 10020 : 10021, true);
    }
}

// ---- Panel ----

uQelMinigameBetTime3::uQelMinigameBetTime3(s32 station, s32 unitIndex, void* owner, bool variant)
    : mStation(station), mUnitIndex(unitIndex), mpOwner(owner), mVariant(variant ? 1 : 0) {}

// Ends the units still held through the links, including medal effects, dice icons and the notice,
// which can be alive if the panel is destroyed before its closing states have run.
uQelMinigameBetTime3::~uQelMinigameBetTime3() {
    for (UnitLink* l :
         {&mBase, &mNom, &mSecond, &mRe, &mWin, &mLock, &mBalloon, &mMini6, &mNotice, &mNoticeEffect, &mBlock, &mBonus})
        cQelMinigameObject::killLink(*l);
    for (UnitLink& l : mMedalEffect) cQelMinigameObject::killLink(l);
    for (UnitLink& l : mDiceIcon) cQelMinigameObject::killLink(l);
}

s32 uQelMinigameBetTime3::nomLookOf(s32 amount) {
    // The bet step shown on the button, by its look in the layout.
    static constexpr s32 kLooks[][2] = {{5, 10020},   {10, 10021},  {20, 10022},  {50, 10023}, {100, 10024},
                                        {200, 10025}, {300, 10026}, {400, 10027}, {500, 10028}};
    // Only exact steps match: 20 gives 10022, while 30 gives 0. Callers treat 0 as no look and
    // leave the button as it is.
    for (const auto& look : kLooks)
        if (look[0] == amount) return look[1];
    return 0;
}

uQelMinigameBetTime3::uQelMiniGameTobinBlock* uQelMinigameBetTime3::getBlock() const {
    return cQelMinigameObject::linked<uQelMiniGameTobinBlock>(mBlock);
}
uQelMinigameButton* uQelMinigameBetTime3::getNom() const {
    return cQelMinigameObject::linked<uQelMinigameButton>(mNom);
}
uQelMinigameButton* uQelMinigameBetTime3::getSecond() const {
    return cQelMinigameObject::linked<uQelMinigameButton>(mSecond);
}
uQelMinigameButton* uQelMinigameBetTime3::getRe() const { return cQelMinigameObject::linked<uQelMinigameButton>(mRe); }
uQelMinigameButton* uQelMinigameBetTime3::getWin() const {
    return cQelMinigameObject::linked<uQelMinigameButton>(mWin);
}

// Creates a display of type T and places it in the scene through the link. It returns null when
// the display could not be added, so callers test the result before setting up the part.
template <class T>
T* uQelMinigameBetTime3::addPart(UnitLink& link, const char* path, u32 priority, u32 layer) {
    auto* part = new T();
    if (!cQelMinigameObject::addDisplay(link, part, path, priority, layer, getDrawView(), kMoveLine, getUnitGroup()))
        return nullptr;
    return part;
}

// Fetches only the pointers that are still null, and succeeds once both are set. When it fails,
// startup builds nothing, and move does nothing while either pointer is null.
bool uQelMinigameBetTime3::resolveData() {
    if (!mpSeat || !mpCommon) {
        if (cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance()) {
            if (!mpSeat) mpSeat = flow->getDataSatellite(static_cast<u32>(mStation));
            if (!mpCommon) mpCommon = flow->getDataCommon();
        }
    }
    return mpSeat && mpCommon;
}

bool uQelMinigameBetTime3::isTouched(u32 area) const {
    const sQelGesture* touch = sQelGesture::getInstance();
    return touch && touch->isTouchInArea(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), area);
}

bool uQelMinigameBetTime3::isMainButton() const {
    const sQelGesture* touch = sQelGesture::getInstance();
    return touch && touch->isTouchInButton(static_cast<u32>(mStation), 70);
}

void uQelMinigameBetTime3::playSe(s32 id) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(mStation), id);
}

void uQelMinigameBetTime3::registerTouchArea(u32 set) {
    if (sQelGesture* touch = sQelGesture::getInstance())
        touch->registerTouchArea(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), set);
}

// These versions make no effect, so the links assigned from them stay null and hasActiveEffect
// does not delay the closing.
cUnit* uQelMinigameBetTime3::createMedalEffect(s32) { return nullptr; }
cUnit* uQelMinigameBetTime3::createBonusEffect(s32) { return nullptr; }

void uQelMinigameBetTime3::startup() {
    cUnit::startup();
    if (!resolveData()) return;
    const u32 unit = static_cast<u32>(mUnitIndex);
    mNormal = mpSeat->getBetStep();
    // Read once here: the rebet amount stays fixed while the panel lives, whereas move reads the
    // bet step and the win amount again in each frame of STATE_BETS.
    mRebet = mpSeat->getBetValue(unit);
    mWinAmount = mpSeat->getUnitLargeWin(unit);

    if (auto* base = addPart<uExtGUIInstantDisp>(mBase, kMinigameBetTime3Base, 7100)) {
        base->setParts("insmlt");
        base->findItemInParts("setmlt", mVariant ? 10021 : 10020);
    }
    if (auto* nom = addPart<uQelMinigameButton>(mNom, kNomLayout, 7400)) {
        nom->setParts("insanm", "insmlt");
        if (const s32 look = nomLookOf(mNormal)) nom->setItemSequenceInParts("setmlt", look);
        // Buttons start disabled; updateEnabled turns them on in STATE_BETS, after the opening
        // states have passed.
        nom->setEnable(false);
    }
    uQelMinigameButton* second = nullptr;
    // The second button adds either 5, drawn with the normal button's layout and its look for 5,
    // or 1, drawn with a layout of its own. mSecondAmount must agree with the look chosen here.
    if (mSecondSetting) {
        second = addPart<uQelMinigameButton>(mSecond, kNomLayout, 7500);
        if (second) {
            second->setParts("insanm", "insmlt");
            second->setItemSequenceInParts("setmlt", 10020);
            second->setPosition(136.0f, 0.0f);
        }
        mSecondAmount = 5;
    } else {
        second = addPart<uQelMinigameButton>(mSecond, kOneLayout, 7500);
        if (second) second->setParts("insanm");
        mSecondAmount = 1;
    }
    if (second) second->setEnable(false);
    if (auto* re = addPart<uQelMinigameButton>(mRe, kReLayout, 7500)) {
        re->setParts("insanm");
        re->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4");
        re->setNumber(static_cast<u32>(mRebet));
        re->setEnable(false);
    }
    // Either the win button or the lock is made, never both. STATE_WAIT_BASE makes the same test
    // on the same value to open the one that exists.
    if (mWinAmount != 0) {
        if (auto* win = addPart<uQelMinigameButton>(mWin, kWinLayout, 7600)) {
            win->setParts("insanm");
            win->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4");
            win->setNumber(static_cast<u32>(mWinAmount));
            win->setEnable(false);
        }
    } else if (auto* lock = addPart<uMinigameExtGUIInstantDisp>(mLock, kLockLayout, 7700)) {
        lock->setParts("insanm");
    }
    // The variant has no block, so getBlock returns null there and awards go through
    // playQueueVariant.
    if (!mVariant) {
        if (auto* block = addPart<uQelMiniGameTobinBlock>(mBlock, kBlockLayout, 7200)) {
            block->setParts("insmlt");
            block->setNextCount(mNormal);
        }
    }
    if (auto* balloon = addPart<uQelGUIMultiDisp>(mBalloon, kBalloonLayout, 9000)) {
        balloon->setParts("insanm");
        balloon->setPosition(-256.0f, -208.0f);
        balloon->setItemSequenceInParts("setmlt", 7);
        balloon->setDisplaySwitch(false);
    }
    if (auto* mini6 = addPart<uQelGUIMultiDisp>(mMini6, kMini6Layout, 7800)) {
        mini6->setParts("insanm");
        mini6->setDisplaySwitch(false);
    }
}

// Reads mpSeat and mpCommon without a test, so it may run only after move has checked them.
// Sequence 7 plays when the credit room is below the station's setting, and sequence 1 otherwise.
void uQelMinigameBetTime3::showBalloon() {
    auto* balloon = cQelMinigameObject::linked<uQelGUIMultiDisp>(mBalloon);
    if (!balloon) return;
    if (!mpSeat->testLinkFlag(128)) {
        balloon->setDisplaySwitch(false);
        return;
    }
    const bool low = mpSeat->getCreditRoom() < mpCommon->getSettingValue(static_cast<u32>(mStation));
    balloon->setPlay(1);
    balloon->playSequence(low ? 7 : 1, false);
    balloon->setDisplaySwitch(true);
}

// Takes effect once and may be called in any state. If the panel is still opening, mStopped keeps
// STATE_WAIT_BLOCK from registering the touch areas; during betting, STATE_BETS sees it on its
// next pass and moves on.
void uQelMinigameBetTime3::stopBets() {
    if (mStopped) return;
    registerTouchArea(0);
    for (uQelMinigameButton* b : {getNom(), getRe(), getSecond(), getWin()})
        if (b) b->setEnable(false);
    mNomEnabled = mReEnabled = mSecondEnabled = mWinEnabled = 0;
    if (mpSeat) mpSeat->clearUnitLargeWin(static_cast<u32>(mUnitIndex));
    mStopped = 1;
}

// Adds to the first entry whose stock is below 11, so small awards gather in one entry. With
// stocks 12 and 4, an award of 8 makes the second 12, and the next award goes to the third. When
// all entries are at 11 or more, the last one takes the rest, so nothing is lost.
void uQelMinigameBetTime3::addAward(s32 stock, s32 dice, s32 extra) {
    Award* entry = &mAward[kAwards - 1];
    for (Award& a : mAward)
        if (a.mStock < 11) {
            entry = &a;
            break;
        }
    entry->mStock += stock;
    entry->mDice += dice;
    entry->mExtra += extra;
}

// Shifts the queue down by one and empties the last entry. A reference to mAward[0] then reads the
// following award, so values still needed from the old head must be copied first.
void uQelMinigameBetTime3::popAward() {
    for (u32 i = 0; i + 1 < kAwards; ++i) mAward[i] = mAward[i + 1];
    mAward[kAwards - 1] = Award{};
}

bool uQelMinigameBetTime3::hasActiveEffect() const {
    for (const UnitLink& l : mMedalEffect)
        if (l.get()) return true;
    return false;
}

bool uQelMinigameBetTime3::hasDiceIcons() const {
    for (const UnitLink& l : mDiceIcon)
        if (l.get()) return true;
    return false;
}

// Without the variant, dice can be handed over only when the first icon's animation has ended. The
// variant has no icons, so a nonzero count is enough.
bool uQelMinigameBetTime3::hasDiceToHand() const {
    if (mVariant) return mDiceCount[0] != 0;
    auto* icon = cQelMinigameObject::linked<uQelGUIMultiDisp>(mDiceIcon[0]);
    return icon && icon->isAnimationEnd();
}

s32 uQelMinigameBetTime3::getDiceToHand() const { return mDiceCount[0]; }

void uQelMinigameBetTime3::consumeDice() {
    if (mVariant) {
        mDiceCount[0] = 0;
        return;
    }
    // With no icon in the first slot the call changes nothing, so the counts and icons stay
    // paired.
    if (!mDiceIcon[0].get()) return;
    cQelMinigameObject::killLink(mDiceIcon[0]);
    // Icons and counts move down together. With counts 3, 5 the first slot becomes 5, and its link
    // now holds the icon that was second.
    for (u32 i = 0; i + 1 < kDiceIcons; ++i) {
        mDiceIcon[i] = mDiceIcon[i + 1].get();
        mDiceCount[i] = mDiceCount[i + 1];
    }
    // Only the link is cleared, without a kill, because the slot before it now holds the same
    // unit.
    mDiceIcon[kDiceIcons - 1] = nullptr;
    mDiceCount[kDiceIcons - 1] = 0;
}

// While either unit is alive, takeBets and playQueue return at once and STATE_STOPPED does not go
// on to STATE_HIDE.
bool uQelMinigameBetTime3::hasWinNotice() const { return mNotice.get() || mNoticeEffect.get(); }

void uQelMinigameBetTime3::updateEnabled() {
    const u32 unit = static_cast<u32>(mUnitIndex);
    const u32 stock = mpSeat->getUnitBet(unit);
    const u32 room = mpSeat->getCreditRoom();
    const u32 cap = mpCommon->getMaximumBet();
    bool nom = false, win = false, re = false, second = false;
    // At the cap all four flags stay false. Below it, only the stock already placed is compared
    // with the cap, not stock plus amount, so bet still depends on the result of addUnitBet.
    if (stock < cap) {
        // With a credit room of 30, a normal step of 20 is enabled while a win amount of 50 is
        // not.
        nom = room >= static_cast<u32>(mNormal);
        win = mWinAmount != 0 && room >= static_cast<u32>(mWinAmount);
        // The second and rebet buttons exclude each other: the flag of the one not in use stays
        // false. The second button also needs the stock to have reached the station's setting.
        if (mSecondMode)
            second = !(stock < mpCommon->getSettingValue(static_cast<u32>(mStation)) ||
                       room < static_cast<u32>(mSecondAmount));
        else
            re = room >= static_cast<u32>(mRebet);
    }
    mNomEnabled = nom;
    mWinEnabled = win;
    mReEnabled = re;
    mSecondEnabled = second;
    if (uQelMinigameButton* b = getNom()) b->setEnable(nom);
    if (uQelMinigameButton* b = getWin()) b->setEnable(win);
    if (uQelMinigameButton* b = getRe()) b->setEnable(re);
    if (uQelMinigameButton* b = getSecond()) b->setEnable(second);
}

// Nothing changes on the panel unless addUnitBet accepts the amount, so a refused bet gives no
// press, no sound and no effect. A zero or negative amount is rejected before the cast to
// unsigned, which would turn -1 into a huge bet.
bool uQelMinigameBetTime3::bet(s32 amount, s32 kind, uQelMinigameButton* button) {
    const u32 unit = static_cast<u32>(mUnitIndex);
    if (amount <= 0 || !mpSeat->addUnitBet(unit, static_cast<u32>(amount))) return false;
    if (button) button->press();
    mpSeat->clearUnitLargeWin(unit);
    mpSeat->takeFirstCount();
    playSe(6);
    // This flag latches: the bet that brings the stock to mThreshold and the later ones each
    // request a medal effect.
    if (mpSeat->getUnitBet(unit) >= mThreshold) mThresholdReached = 1;
    if (mThresholdReached) {
        // Slot 0 is the fallback when all slots are in use; its running effect is then killed to
        // make way for the new one.
        u32 slot = 0;
        for (u32 i = 0; i < kMedalEffects; ++i)
            if (!mMedalEffect[i].get()) {
                slot = i;
                break;
            }
        if (cUnit* old = mMedalEffect[slot].get()) old->kill();
        mMedalEffect[slot] = createMedalEffect(kind);
        ++mNewEffects;
    }
    return true;
}

void uQelMinigameBetTime3::showWinNotice() {
    // The notice's dice reach the seat at once, as its shoot effect would
    // add them when it is set up.
    mpSeat->addDice();
    auto* notice = new uQelMinigameDiceGetNotice2();
    notice->setDrawView(getDrawView());
    notice->setValue(1);
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(9, notice, getUnitGroup())) {
        // The scene did not take the notice, so it must be deleted here. The dice were added
        // before this point and remain with the seat.
        delete notice;
        return;
    }
    notice->requestOpen();
    mNotice = notice;
}

void uQelMinigameBetTime3::takeBets() {
    if (hasWinNotice()) return;
    // Taken before any bet, and true while the rebet button is still the one on offer.
    const bool afterFirst = !mSecondMode;
    s32 kind = 0;
    // At most one bet is tried per frame, with the win button first. A touched area whose flag is
    // off falls through to the later tests.
    if (isTouched(4) && mWinEnabled) {
        if (bet(mWinAmount, BET_WIN, getWin())) {
            kind = BET_WIN;
            showWinNotice();
        }
    } else if ((isTouched(3) || isMainButton()) && mReEnabled) {
        if (bet(mRebet, BET_SECOND, getRe())) kind = BET_SECOND;
    } else if (isTouched(1) && mNomEnabled) {
        if (bet(mNormal, BET_NOM, getNom())) kind = BET_NOM;
    } else if (isTouched(2) && mSecondEnabled) {
        // kind stays 0 here because this button is enabled only in second mode, where no switch is
        // left to make.
        bet(mSecondAmount, BET_SECOND, getSecond());
    }
    // The first accepted bet swaps the rebet button for the second one. Touch set 2 must be
    // registered along with it, so that the areas match the buttons shown; a refused bet leaves
    // kind at 0 and changes nothing.
    if (kind != 0 && afterFirst) {
        mSecondMode = 1;
        if (uQelMinigameButton* re = getRe()) re->hide();
        if (uQelMinigameButton* second = getSecond()) second->open();
        registerTouchArea(2);
    }
}

void uQelMinigameBetTime3::playQueue() {
    uQelMiniGameTobinBlock* block = getBlock();
    if (!block || hasWinNotice()) return;
    // Keeps the block's resting look on the current bet step, ready for when an award's show ends.
    block->setNextCount(mNormal);
    if (!block->isShowing() && !mDiceShown) {
        Award& head = mAward[0];
        // While bets are open, a plain stock below 10 waits to grow: 4 and then 3 stays queued as
        // 7, and 5 more makes 12, which is shown. Once bets have stopped it can no longer matter,
        // so it is dropped. head then refers to the next award, which the following test examines
        // in the same frame.
        if (mStopped && head.mStock >= 1 && head.mStock <= 9 && head.mDice == 0 && head.mExtra == 0) popAward();
        if (head.mStock >= 10 || head.mDice != 0 || head.mExtra != 0) {
            block->show(head.mStock);
            playSe(83);
            if (head.mDice != 0) {
                // Holds back the next award until the block's pulse, where the dice cue is played
                // and the flag cleared.
                mDiceShown = 1;
                bool placed = false;
                for (u32 i = 0; i < kDiceIcons && !placed; ++i) {
                    if (mDiceIcon[i].get()) continue;
                    if (auto* icon = addPart<uQelGUIMultiDisp>(mDiceIcon[i], kDiceLayout, 7300)) {
                        icon->setPlay(1);
                        icon->setParts("insanm");
                        icon->playSequence(uExtGUI::kSeqShown, true);
                        mDiceCount[i] = head.mDice;
                        placed = true;
                    }
                }
                // When no icon could be placed, the dice join the last slot's count, so they are
                // still handed over with that slot. Clearing mDiceShown leaves out the dice cue
                // for this award.
                if (!placed) {
                    mDiceCount[kDiceIcons - 1] += head.mDice;
                    mDiceShown = 0;
                }
            }
            // Must be copied before popAward, which overwrites the head. The bonus effect itself
            // starts later, at the block's pulse.
            mBonusPending = head.mExtra;
            popAward();
        }
        return;
    }
    if (block->isShowing() && block->isFinishedPulse()) {
        playSe(84);
        if (mDiceShown) {
            playSe(85);
            mDiceShown = 0;
        }
        if (mBonusPending != 0) {
            mBonus = createBonusEffect(mBonusPending);
            playSe(87);
            mBonusPending = 0;
        }
    }
}

// Applies one award per frame with no block and no icon: the bonus effect starts at once and all
// dice gather in slot 0, which consumeDice clears as a whole.
void uQelMinigameBetTime3::playQueueVariant() {
    Award& head = mAward[0];
    if (head.mStock == 0) return;
    if (head.mExtra != 0) {
        mBonus = createBonusEffect(head.mExtra);
        playSe(87);
    }
    mDiceCount[0] += head.mDice;
    popAward();
}

void uQelMinigameBetTime3::move() {
    cUnit::move();
    // The states below, and updateEnabled, takeBets and showBalloon, use both pointers without
    // testing them again.
    if (!mpSeat || !mpCommon) return;
    switch (mState) {
        case STATE_OPEN:
            if (auto* base = cQelMinigameObject::linked<uExtGUIInstantDisp>(mBase)) base->open();
            mState = STATE_WAIT_BASE;
            break;
        case STATE_WAIT_BASE: {
            auto* base = cQelMinigameObject::linked<uExtGUIInstantDisp>(mBase);
            // A base that is missing counts as open, so a display that could not be added does not
            // stall the panel.
            if (base && !base->isOpen()) break;
            if (uQelMinigameButton* nom = getNom()) nom->open();
            // With no earlier bet to repeat, the panel starts directly in second mode. Otherwise
            // the rebet button is offered until the first accepted bet.
            if (mRebet != 0) {
                if (uQelMinigameButton* re = getRe()) re->open();
                mSecondMode = 0;
            } else {
                if (uQelMinigameButton* second = getSecond()) second->open();
                mSecondMode = 1;
            }
            if (mWinAmount != 0) {
                if (uQelMinigameButton* win = getWin()) win->open();
            } else if (auto* lock = cQelMinigameObject::linked<uExtGUIInstantDisp>(mLock)) {
                lock->open();
            }
            if (uQelMiniGameTobinBlock* block = getBlock()) block->open();
            showBalloon();
            if (mpSeat->getUnitKind(static_cast<u32>(mUnitIndex)) == 7)
                if (auto* mini6 = cQelMinigameObject::linked<uQelGUIMultiDisp>(mMini6)) mini6->setDisplaySwitch(true);
            mBlockShown = 1;
            mShown = 1;
            mState = STATE_WAIT_BLOCK;
            break;
        }
        case STATE_WAIT_BLOCK: {
            uQelMiniGameTobinBlock* block = getBlock();
            if (!mVariant && block && !block->isOpen()) break;
            // Bets closed while the panel was opening: the slot's touch area
            // stays off, and the next state closes the panel.
            if (!mStopped) registerTouchArea(mSecondMode ? 2 : 1);
            mState = STATE_BETS;
            break;
        }
        case STATE_BETS: {
            mNormal = mpSeat->getBetStep();
            mWinAmount = mpSeat->getUnitLargeWin(static_cast<u32>(mUnitIndex));
            // Tested before updateEnabled, which would otherwise enable again the buttons that
            // stopBets has just disabled.
            if (mStopped) {
                mState = STATE_STOPPED;
                break;
            }
            if (uQelMinigameButton* nom = getNom())
                if (const s32 look = nomLookOf(mNormal)) nom->setItemSequenceInParts("setmlt", look);
            updateEnabled();
            takeBets();
            if (mVariant)
                playQueueVariant();
            else
                playQueue();
            showBalloon();
            break;
        }
        case STATE_STOPPED: {
            if (mVariant)
                playQueueVariant();
            else
                playQueue();
            uQelMiniGameTobinBlock* block = getBlock();
            // An award leaves the queue when its show starts, so an empty queue alone does not
            // mean it is over. Closing earlier would cut off the show and the bonus that waits for
            // its pulse.
            const bool blockBusy = !mVariant && block && block->isShowing();
            // Dice icons also hold the panel here, so without the variant the caller must go on
            // calling consumeDice until none is left.
            if (mAward[0].mStock == 0 && !hasDiceIcons() && !hasActiveEffect() && !hasWinNotice() && !blockBusy)
                mState = STATE_HIDE;
            break;
        }
        case STATE_HIDE:
            for (uQelMinigameButton* b : {getNom(), getWin(), getRe(), getSecond()})
                if (b) b->hide();
            if (auto* block = getBlock()) block->close();
            if (auto* lock = cQelMinigameObject::linked<uExtGUIInstantDisp>(mLock)) lock->close();
            if (auto* mini6 = cQelMinigameObject::linked<uQelGUIMultiDisp>(mMini6)) mini6->setDisplaySwitch(false);
            mState = STATE_CLOSE;
            break;
        case STATE_CLOSE:
            // The base closes one frame after its contents were told to hide, and mFinished is set
            // only when it reports closed or no longer exists.
            if (auto* base = cQelMinigameObject::linked<uExtGUIInstantDisp>(mBase)) base->close();
            cQelMinigameObject::killLink(mBalloon);
            mState = STATE_WAIT_CLOSED;
            break;
        case STATE_WAIT_CLOSED: {
            auto* base = cQelMinigameObject::linked<uExtGUIInstantDisp>(mBase);
            if (base && !base->isClosed()) break;
            mFinished = 1;
            mState = STATE_FINISHED;
            break;
        }
        default: break;
    }
}
