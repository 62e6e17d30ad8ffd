/*
 * Shows the on-screen parts of the minigame: the lane selection with its prices, the roll count,
 * banners, score popups and the markers that follow balloons. Each show method builds a display
 * from a layout loaded at startup and keeps it in a link; move later closes it and kills it once
 * it has closed. The selection runs from openSelection through a touched lane to
 * mSelectionChanged, and startRoll has to clear that flag before the selection can open again.
 * After the first game, changing lane costs credit, which is booked on the seat before anything on
 * screen changes.
 */
#include "game/satellite/minigames/uQelMinigame6Notice.h"

#include "engine/gui/rGUI.h"
#include "game/common/sQelGesture.h"
#include "game/common/uExtGUI.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/minigames/QelMinigameSlot.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/minigames/uQelMinigame6Balloon.h"
#include "game/satellite/records/cQelPayoutMinigame6.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(uQelMinigame6Notice, uQelMinigameNotice2, 0);

namespace {

// Indexed by the Layout enum, so the paths have to stay in its order.
constexpr const char* kMinigame6NoticePath[uQelMinigame6Notice::L_LAYOUTS] = {
    "st\\mini\\mini6\\gui\\cnt_ex",       "st\\mini\\mini6\\gui\\ntc_point",  "st\\mini\\mini6\\gui\\bln",
    "st\\mini\\mini6\\gui\\chance_start", "st\\mini\\mini6\\gui\\chance_end", "st\\mini\\mini6\\gui\\cnt",
    "st\\mini\\mini6\\gui\\icon_btn",     "st\\mini\\mini6\\gui\\icon_bet",   "st\\mini\\mini6\\gui\\icon_touch",
    "st\\mini\\mini6\\gui\\icon_bln",     "st\\mini\\mini6\\gui\\icon_ntc"};
constexpr f32 kLaneX[4] = {0.0f, 118.0f, 236.0f, 354.0f};

uExtGUIInstantDisp* minigame6NoticeDisp(const UnitLink& link) {
    return cQelMinigameObject::linked<uExtGUIInstantDisp>(link);
}

void closeOpen(const UnitLink& link) {
    // Only an open display is closed, so the calls that move repeats every frame do nothing to one
    // that is already closing.
    if (uExtGUIInstantDisp* d = minigame6NoticeDisp(link))
        if (d->isOpen()) d->close();
}

}  // namespace

uQelMinigame6Notice::~uQelMinigame6Notice() {
    for (UnitLink* l : {&mBonusBanner, &mFeverBanner, &mRollCount, &mPrompt, &mSelectionMarker})
        cQelMinigameObject::killLink(*l);
    for (UnitLink& l : mScorePopups) cQelMinigameObject::killLink(l);
    clearMarkers();
    for (s32 i = 0; i < 4; ++i) {
        cQelMinigameObject::killLink(mLaneButtons[i]);
        cQelMinigameObject::killLink(mFreeSigns[i]);
        cQelMinigameObject::killLink(mPriceCounters[i]);
    }
    // The layouts are released last, after the displays built from them have been killed.
    for (rGUI*& l : mpOwnLayout) {
        if (l) l->release();
        l = nullptr;
    }
}

void uQelMinigame6Notice::startup() {
    // Filled slots are skipped, so a second startup does not take another reference that the
    // destructor would not release.
    for (u32 i = 0; i < L_LAYOUTS; ++i)
        if (!mpOwnLayout[i]) mpOwnLayout[i] = uExtGUI::loadGuiResource(kMinigame6NoticePath[i]);
    uQelMinigameNotice2::startup();
}

cQelDataSatellite* uQelMinigame6Notice::getSeat() const { return qelMinigameSlot::seatOf(mStation); }

void uQelMinigame6Notice::playCue(s32 cue) {
    if (mpSound) mpSound->play(cue);
}

bool uQelMinigame6Notice::isLaneTouched(s32 lane) const {
    const sQelGesture* touch = sQelGesture::getInstance();
    return touch &&
        touch->isTouchInArea(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), static_cast<u32>(10 + lane));
}

void uQelMinigame6Notice::registerTouchSet(u32 set) {
    if (sQelGesture* touch = sQelGesture::getInstance())
        touch->registerTouchArea(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), set);
}

// Without payout data the game counts as the first one, which makes the lane choice free.
bool uQelMinigame6Notice::isFirstGame() const { return !mpPayout || mpPayout->mGames == 0; }

void uQelMinigame6Notice::setLaneCharacters(const s32 (&ids)[4]) {
    for (s32 i = 0; i < 4; ++i) mLaneCharacter[i] = ids[i];
}

VxVector4 uQelMinigame6Notice::screenPoint(const VxVector4& p) const {
    const auto& m = mViewMatrix.m;
    f32 out[4];
    // The point is a row vector with w = 1, multiplied by the view matrix and then divided by the
    // resulting w. A w of 0 would divide by zero, so the point goes to the origin instead.
    for (int c = 0; c < 4; ++c) out[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + m[3][c];
    const f32 k = out[3] == 0.0f ? 0.0f : 1.0f / out[3];
    return {out[0] * k, out[1] * k, out[2] * k, 0.0f};
}

uExtGUIInstantDisp* uQelMinigame6Notice::makeDisplay(UnitLink& link, Layout layout, u32 priority, const char* part,
                                                     u32 layer) {
    // The old display goes first, so a link never holds more than one. With no layout, or when the
    // add fails, the result is null, and callers then skip opening it.
    cQelMinigameObject::killLink(link);
    if (!mpOwnLayout[layout]) return nullptr;
    auto* d = new uExtGUIInstantDisp();
    if (!cQelMinigameObject::addDisplay(link, d, mpOwnLayout[layout], priority, layer, getDrawView(), kMoveLine,
                                        getUnitGroup()))
        return nullptr;
    if (part) d->setParts(part);
    return d;
}

// ---- Selection ----

void uQelMinigame6Notice::openSelection() {
    // A choice that startRoll has not yet taken up blocks a new opening just as an open selection
    // does.
    if (mSelectionOpen || mSelectionChanged) return;
    playCue(622);
    const bool first = isFirstGame();
    if (uExtGUIInstantDisp* d = makeDisplay(mPrompt, L_PROMPT, 2200, "insanm")) d->open();
    for (s32 lane = 0; lane < 4; ++lane) {
        cQelMinigameObject::killLink(mLaneButtons[lane]);
        if (mpOwnLayout[L_BUTTON]) {
            auto* b = new uExtGUIButton();
            if (cQelMinigameObject::addDisplay(mLaneButtons[lane], b, mpOwnLayout[L_BUTTON],
                                               2400 + static_cast<u32>(lane), 10, getDrawView(), kMoveLine,
                                               getUnitGroup())) {
                b->setParts("insmlt");
                // The button's picture follows the character in the lane, so setLaneCharacters has
                // to run before this: character 2 plays sequence 10022.
                b->setItemSequenceInParts("setmlt", 10020 + mLaneCharacter[lane]);
                b->setPosition(kLaneX[lane], 0.0f, 0.0f);
                b->open();
                // The lane already selected gets its button and sign too, but undrawn; the
                // selection marker stands there instead.
                if (lane == mSelected) b->setDraw(false);
            }
        }
        // Free signs and price counters have separate links, and closeSelection closes both sets,
        // whichever was opened.
        UnitLink& sign = first ? mFreeSigns[lane] : mPriceCounters[lane];
        cQelMinigameObject::killLink(sign);
        if (first) {
            if (uExtGUIInstantDisp* d = makeDisplay(sign, L_FREE, 2600 + static_cast<u32>(lane), "insanm")) {
                d->setPosition(kLaneX[lane], 0.0f, 0.0f);
                d->open();
                if (lane == mSelected) d->setDraw(false);
            }
        } else if (mpOwnLayout[L_PRICE]) {
            auto* c = new uExtGUICounterPlus();
            if (cQelMinigameObject::addDisplay(sign, c, mpOwnLayout[L_PRICE], 2500 + static_cast<u32>(lane), 10,
                                               getDrawView(), kMoveLine, getUnitGroup())) {
                const u32 price = mpPayout ? mpPayout->mChangePrice : 0u;
                c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
                c->setDigitStyle(cQelMinigameObject::digitsOf(price));
                c->setValue(price);
                c->setPosition(kLaneX[lane], 0.0f, 0.0f);
                c->open();
                if (lane == mSelected) c->setDraw(false);
            }
        }
    }
    if (uExtGUIInstantDisp* d = makeDisplay(mSelectionMarker, L_MARK, 2300, "insanm")) {
        d->setPosition(kLaneX[mSelected], 0.0f, 0.0f);
        d->open();
    }
    mSelectionOpen = true;
    // Touch set 5 goes with an open selection and set 0 with a closed one; mSelectionOpen makes
    // sure the return to 0 is registered once per opening.
    registerTouchSet(5);
}

void uQelMinigame6Notice::closeSelection() {
    // Runs on every frame without an open selection, so each step here must bear repeating. The
    // selection marker is left alone: it stays on the chosen lane until startRoll.
    closeOpen(mPrompt);
    for (s32 lane = 0; lane < 4; ++lane) {
        if (auto* b = cQelMinigameObject::linked<uExtGUIButton>(mLaneButtons[lane])) b->hide();
        closeOpen(mFreeSigns[lane]);
        closeOpen(mPriceCounters[lane]);
    }
    if (mSelectionOpen) {
        mSelectionOpen = false;
        registerTouchSet(0);
    }
}

void uQelMinigame6Notice::startRoll() {
    mSelectionChanged = false;
    closeOpen(mSelectionMarker);
}

void uQelMinigame6Notice::updateSelection() {
    s32 chosen = -1;
    // The lowest touched lane wins when several are touched at once, and the lane already selected
    // is ignored.
    for (s32 lane = 0; lane < 4 && chosen < 0; ++lane)
        if (lane != mSelected && isLaneTouched(lane)) chosen = lane;
    if (chosen < 0) return;
    if (!isFirstGame()) {
        cQelDataSatellite* seat = getSeat();
        const u32 price = mpPayout ? mpPayout->mChangePrice : 0u;
        // The slot's bet is a 16-bit count: a price past it is never taken.
        if (!seat || price > 0xFFFFu || seat->getCreditRoom() < price) return;
        // The bet has to be accepted before anything changes. If it is refused, the selection
        // stays open with the old lane, and the next frame tries again while a lane is touched.
        if (!seat->placeUnitExtraBet(static_cast<u32>(mUnitIndex), price)) return;
        if (mpPayout) {
            // The payout record has to grow by the same price the seat has just been charged.
            mpPayout->mBet += price;
            mpPayout->mCounterA += static_cast<s32>(price);
        }
    }
    playCue(623);
    // The old lane is saved before it is overwritten; from here on mSelected is the new one, and
    // the marker moves to it.
    mPrevSelected = mSelected;
    mSelected = chosen;
    if (uExtGUIInstantDisp* d = minigame6NoticeDisp(mSelectionMarker)) d->setPosition(kLaneX[chosen], 0.0f, 0.0f);
    if (auto* b = cQelMinigameObject::linked<uExtGUIButton>(mLaneButtons[chosen])) b->press();
    // Closing clears mSelectionOpen, so move takes no second choice and no second payment for this
    // opening.
    closeSelection();
    mSelectionChanged = true;
    // Free changes in the first game are counted too when there is a payout record.
    if (mpPayout) ++mpPayout->mChanges;
}

// ---- Counts, popups and markers ----

void uQelMinigame6Notice::showRollCount(u32 n) {
    cQelMinigameObject::killLink(mRollCount);
    // The age restarts with each new count, so a count that replaces another gets its full time.
    mRollCountAge = 0;
    if (!mpOwnLayout[L_COUNT]) return;
    auto* c = new uExtGUICounterPlus();
    if (!cQelMinigameObject::addDisplay(mRollCount, c, mpOwnLayout[L_COUNT], 2800, 10, getDrawView(), kMoveLine,
                                        getUnitGroup()))
        return;
    c->setParts("insanm_get", "insanm_cnt");
    c->setNumberParts("setnum", "insnum_1", "insnum_2");
    // Only two digit parts are named above, so the style is 1 up to 9 and 2 from 10 on.
    c->setDigitStyle(n < 10 ? 1 : 2);
    c->setValue(n);
    c->open();
}

void uQelMinigame6Notice::showBonusBanner() {
    if (uExtGUIInstantDisp* d = makeDisplay(mBonusBanner, L_BONUS, 1000, "insanm", 30)) d->open();
}

void uQelMinigame6Notice::showFeverBanner(bool start) {
    if (uExtGUIInstantDisp* d = makeDisplay(mFeverBanner, start ? L_FEVER_START : L_FEVER_END, 3200, "insanm"))
        d->open();
}

void uQelMinigame6Notice::showScorePopup(const VxVector4& position, s32 n) {
    // Slots are handed out in order and not reused one by one: if popup 0 has gone while popup 1
    // still shows, the next takes slot 2. move resets the counter once all are gone, and popups
    // past the limit are dropped.
    if (mScorePopupCount >= kPopups) return;
    const s32 i = mScorePopupCount++;
    mScorePopupAge[i] = 0;
    if (uExtGUIInstantDisp* d = makeDisplay(mScorePopups[i], L_POINT, 2700 + static_cast<u32>(n), nullptr)) {
        const VxVector4 at = screenPoint(position);
        d->setPosition(at.x, at.y, 0.0f);
        d->open();
    }
}

void uQelMinigame6Notice::showGoodPopup(const VxVector4& position, s32 n) {
    // The link is local, so nothing tracks this popup after the call; auto-kill has to remove it.
    // The bad popup works the same way.
    UnitLink link;
    if (uExtGUIInstantDisp* d = makeDisplay(link, L_BALLOON, 2950 + static_cast<u32>(n), "insanm_1")) {
        d->findItemInParts("bln", 1);
        const VxVector4 at = screenPoint(position);
        d->setPosition(at.x, at.y, 0.0f);
        d->setAutoKill(true);
        d->open();
    }
}

void uQelMinigame6Notice::showBadPopup(const VxVector4& position, s32 n) {
    UnitLink link;
    if (uExtGUIInstantDisp* d = makeDisplay(link, L_BALLOON, 2900 + static_cast<u32>(n), "insanm_2")) {
        d->findItemInParts("bln", 11);
        const VxVector4 at = screenPoint(position);
        d->setPosition(at.x, at.y, 0.0f);
        d->setAutoKill(true);
        d->open();
    }
}

void uQelMinigame6Notice::addMarker(UnitLink (&markers)[kMarkers], UnitLink (&balloons)[kMarkers],
                                    uQelMinigame6Balloon* balloon, bool good) {
    if (!balloon) return;
    for (s32 i = 0; i < kMarkers; ++i) {
        // The first slot without a live marker is used, and a stale balloon link in it is
        // overwritten below. When all slots are taken, the balloon gets no marker.
        if (markers[i].get()) continue;
        uExtGUIInstantDisp* d = makeDisplay(markers[i], L_BALLOON, good ? 950u : 900u, good ? "insanm_1" : "insanm_2");
        if (!d) return;
        d->findItemInParts("bln", good ? 1 : 11);
        d->open();
        // The balloon is linked only once its display exists, so a failed display leaves the slot
        // free.
        balloons[i] = balloon;
        return;
    }
}

void uQelMinigame6Notice::addGoodMarker(uQelMinigame6Balloon* balloon) {
    addMarker(mGoodMarkers, mGoodBalloons, balloon, true);
}
void uQelMinigame6Notice::addBadMarker(uQelMinigame6Balloon* balloon) {
    addMarker(mBadMarkers, mBadBalloons, balloon, false);
}

void uQelMinigame6Notice::clearMarkers() {
    for (s32 i = 0; i < kMarkers; ++i) {
        cQelMinigameObject::killLink(mGoodMarkers[i]);
        cQelMinigameObject::killLink(mBadMarkers[i]);
        mGoodBalloons[i] = nullptr;
        mBadBalloons[i] = nullptr;
    }
}

s32 uQelMinigame6Notice::countMarkers() const {
    s32 n = 0;
    for (s32 i = 0; i < kMarkers; ++i) n += (mGoodMarkers[i].get() != nullptr) + (mBadMarkers[i].get() != nullptr);
    return n;
}

void uQelMinigame6Notice::move() {
    for (UnitLink* banner : {&mBonusBanner, &mFeverBanner}) {
        uExtGUIInstantDisp* d = minigame6NoticeDisp(*banner);
        if (!d) continue;
        // Closing and killing happen on different frames: a banner closes when its animation has
        // ended and is killed only after it reports closed.
        if (d->isOpen() && d->isShownAnimationEnd())
            d->close();
        else if (d->isClosed())
            cQelMinigameObject::killLink(*banner);
    }
    bool anyPopup = false;
    for (s32 i = 0; i < kPopups; ++i) {
        uExtGUIInstantDisp* d = minigame6NoticeDisp(mScorePopups[i]);
        if (!d) continue;
        anyPopup = true;
        // The age grows only while the popup is open, because the test for open comes first; the
        // popup closes on the frame that brings it to kPopupFrames.
        if (d->isOpen() && ++mScorePopupAge[i] >= kPopupFrames)
            d->close();
        else if (d->isClosed())
            cQelMinigameObject::killLink(mScorePopups[i]);
    }
    if (!anyPopup) mScorePopupCount = 0;
    for (s32 i = 0; i < kMarkers; ++i) {
        for (auto* pair : {&mGoodMarkers, &mBadMarkers}) {
            UnitLink& marker = (*pair)[i];
            // Good and bad markers share one loop; comparing the array's address picks the balloon
            // links that belong to it.
            UnitLink& balloonLink = pair == &mGoodMarkers ? mGoodBalloons[i] : mBadBalloons[i];
            if (!marker.get()) continue;
            auto* balloon = cQelMinigameObject::linked<uQelMinigame6Balloon>(balloonLink);
            // A balloon killed by a pop or after shrinking empties its link, and the marker goes
            // with it.
            if (!balloon) {
                cQelMinigameObject::killLink(marker);
                continue;
            }
            VxVector4 at = balloon->mPos;
            // The shift is made in world units before the projection, so its size on screen
            // depends on the view.
            at.x -= 1.5f;
            at = screenPoint(at);
            if (uExtGUIInstantDisp* d = minigame6NoticeDisp(marker)) {
                d->setPosition(at.x, at.y, 0.0f);
                // A kept balloon only hides its marker when popped; the wrap clears the popped
                // flag, and the marker shows again with it.
                d->setDraw(!(balloon->isPopped() && balloon->mKeep));
            }
        }
    }
    if (uExtGUIInstantDisp* d = minigame6NoticeDisp(mRollCount)) {
        if (d->isClosed()) {
            cQelMinigameObject::killLink(mRollCount);
        } else if (d->isOpen() && d->isShownAnimationEnd()) {
            // The age is compared before it grows, so ages 0 to kRollCountFrames all pass and the
            // next frame closes. It starts counting only after the opening animation.
            if (mRollCountAge++ > kRollCountFrames) d->close();
        }
    }
    if (mSelectionOpen && !isFirstGame()) {
        const cQelDataSatellite* seat = getSeat();
        // This only sets how the buttons respond; touches are read from areas, so updateSelection
        // checks the credit again itself.
        const bool affordable = seat && mpPayout && seat->getCreditRoom() >= mpPayout->mChangePrice;
        for (s32 lane = 0; lane < 4; ++lane)
            if (lane != mSelected)
                if (auto* b = cQelMinigameObject::linked<uExtGUIButton>(mLaneButtons[lane])) b->setEnable(affordable);
    }
    if (mSelectionOpen)
        updateSelection();
    else
        closeSelection();
    if (mSelectionChanged)
        if (auto* b = cQelMinigameObject::linked<uExtGUIButton>(mLaneButtons[mSelected]); b && b->isEnabled())
            b->hide();
}
