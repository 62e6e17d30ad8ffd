/*
 * Adds an odds ladder, line wins and a shuffle button to the common cockpit. setPayout2() has to
 * come before setup(), which gives the payout object to the ladder. Each update() works out the
 * price and whether the seat can afford it, handles a press, and then runs the common step.
 */
#include "game/satellite/cQelMinigame2UI.h"

#include "game/common/cQelDataSatellite.h"
#include "game/common/sQelGesture.h"
#include "game/satellite/cQelMiniGameSound.h"
#include "game/satellite/cQelMinigameOdds2.h"
#include "game/satellite/cQelPayoutMinigames.h"

VX_DTI_DEFINE(cQelMinigame2UI, cQelMinigameCptUI2, 0);

cQelMinigame2UI::~cQelMinigame2UI() {
    delete mpOdds2;
    mpOdds2 = nullptr;
}

void cQelMinigame2UI::setup() {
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
    removePayoutCounter();
    cQelMinigameCptUI2::setup();
    setFlameSequence(10021);
}

void cQelMinigame2UI::setPayout2(cQelPayoutMinigame2* payout) {
    mpPayout2 = payout;
    setPayout(payout);
}

// Pays the difference between two table entries and moves the paid mark: after 2 lines, a total of
// 4 pays entry 4 less entry 2, and asking again with 4 pays 0.
s32 cQelMinigame2UI::getLineWin(s32 total) {
    if (total <= mLastWinLines) return 0;
    constexpr s32 kLast = static_cast<s32>(cQelPayoutMinigame2::kPoints) - 1;
    auto at = [this](s32 lines) {
        return mpPayout2 ? mpPayout2->getPointValue(static_cast<u32>(lines < kLast ? lines : kLast)) : 0;
    };
    const s32 win = at(total) - at(mLastWinLines);
    mLastWinLines = total;
    return win;
}

u32 cQelMinigame2UI::getShufflePrice() const {
    return mpPayout2 && mpPayout2->mAchievementWin > 0 ? static_cast<u32>(mpPayout2->mAchievementWin) : 0u;
}

bool cQelMinigame2UI::isShuffleTouched() const {
    const sQelGesture* touch = sQelGesture::getInstance();
    return touch && touch->isTouchInArea(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), 8);
}

bool cQelMinigame2UI::update() {
    // A press is reported for one frame only.
    mShufflePressed = 0;
    cQelDataSatellite* seat = getSeatData();
    const u32 price = getShufflePrice();
    // A round without stock never offers an affordable shuffle.
    mShuffleAffordable = (mpSound && mpSound->isWithoutBet()) ? 0 : (seat && seat->getCreditRoom() >= price) ? 1 : 0;
    if (!mShuffleShown && mShuffleOffer) mShuffleShown = 1;
    if (mShuffleShown) {
        // The stake is placed last, so no credit is taken unless every other condition holds.
        // mShuffleUsed then bars a second purchase until clearShufflePressed().
        if (!mShuffleUsed && mShuffleAffordable && !mShuffleBlocked && isShuffleTouched() && seat &&
            seat->placeUnitExtraBet(static_cast<u32>(mUnitIndex), price)) {
            mShufflePressed = 1;
            mShuffleUsed = 1;
            if (mpPayout2) mpPayout2->extraBet(price);
            if (mpSound) mpSound->play(204);
        }
        // A withdrawn offer hides the button, but not in the frame of a press.
        if (!mShuffleOffer && !mShufflePressed) mShuffleShown = 0;
    }
    return cQelMinigameCptUI2::update();
}
