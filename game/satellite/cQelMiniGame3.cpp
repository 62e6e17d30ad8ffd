/*
 * Plays rolls from request numbers: update() reads the current request, onRequest() does its entry
 * work when the number changes, and runRequest() then steps it frame by frame. setupSpots() copies
 * the payout object's draw into mCatch, enterPlay() turns the result into chosen spots, stepPlay()
 * lands their catch and settles the win, and stepNextRoll() lays dice for the following roll.
 * mFintTotal carries over from roll to roll until a bet time closes.
 */
#include "game/satellite/cQelMiniGame3.h"

#include "engine/core/VxRandom.h"
#include "game/common/cQelDataSatellite.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/QelMinigameSlot.h"
#include "game/satellite/cQelMiniGame3UI.h"
#include "game/satellite/cQelMiniGameSound.h"
#include "game/satellite/cQelMinigameObject.h"
#include "game/satellite/cQelPayoutMinigame3.h"
#include "game/satellite/sQelSystem.h"

VX_DTI_DEFINE(cQelMiniGame3, cQelMinigameBase, VxDTI::ATTR_ABSTRACT);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_MINIGAME_3, cQelMiniGame3::create(args.mStation, args.mIndex));

cQelGameBaseSatellite* cQelMiniGame3::create(s32 station, s32 unitIndex) {
    // Without its payout table no win could be settled, without the
    // cockpit's screens nothing could be shown: the slot gets no game
    // rather than the program ending.
    if (!qelMinigameSlot::hasContent("minigame 3", &rQelPayoutMinigame3::DTI, "st\\payout\\minigame3")) return nullptr;
    return new cQelMiniGame3(station, unitIndex);
}

cQelMiniGame3::~cQelMiniGame3() {
    delete mpPayout;
    mpPayout = nullptr;
    delete mpSound;
    mpSound = nullptr;
    delete mpUI;
    mpUI = nullptr;
    mLight = nullptr;
    mCamera = nullptr;
}

cQelPayoutMinigame3* cQelMiniGame3::createPayout() {
    auto* payout = new cQelPayoutMinigame3();
    payout->setup(mStation, mUnitIndex);
    return payout;
}

// Null without the running system; runRequest() then leaves the cockpit's bet count as it was.
cQelDataSatellite* cQelMiniGame3::getSeat() const {
    sQelSystem* flow = sQelSystem::getInstance();
    return flow ? flow->getDataSatellite(static_cast<u32>(mStation)) : nullptr;
}

void cQelMiniGame3::playCue(s32 cue) {
    if (mpSound) mpSound->play(cue);
}

// Without a cockpit the stock counts as 0, so stepNextRoll() lays no dice.
s32 cQelMiniGame3::getDiceStock() const { return mpUI ? mpUI->getDiceTotal() : 0; }

// Kinds below 2 or above 7 have no category: setupSpots() leaves their counts at 0 and landCatch()
// adds no Fints for them.
s32 cQelMiniGame3::categoryOf(s32 kind) {
    if (kind >= 2 && kind <= 5) return CATEGORY_FINT;
    if (kind == 6) return CATEGORY_BIG;
    if (kind == 7) return CATEGORY_GIANT;
    return CATEGORY_NONE;
}

bool cQelMiniGame3::init() {
    mLastRequest = 0;
    mSettleStep = 0;
    mPlayState = 3;

    qelMinigameSlot::addCameraAndLight(mCamera, mLight, mStation, mUnitIndex);

    // release() drops only the camera and the light, so a further init() finds the sound, payout
    // object and cockpit still there and keeps them.
    if (!mpSound) {
        mpSound = new cQelMiniGameSound();
        mpSound->setup(mStation, 2, mUnitIndex);
    }
    // Comes before the cockpit, which is handed the result. The call is made here because a
    // constructor would not reach an override of createPayout().
    if (!mpPayout) mpPayout = createPayout();
    if (!mpUI) {
        mpUI = new cQelMiniGame3UI();
        mpUI->mStation = mStation;
        mpUI->mUnitIndex = mUnitIndex;
        mpUI->setPayout(mpPayout);
        mpUI->setSound(mpSound);
        // Station, unit index and payout object must be set by now, because setup() passes them on
        // to the odds ladder.
        mpUI->setup();
    }
    return true;
}

void cQelMiniGame3::release() {
    cQelMinigameObject::killLink(mCamera);
    cQelMinigameObject::killLink(mLight);
}

void cQelMiniGame3::update() {
    if (mFinished) return;
    if (isReplaced()) {
        if (mpUI) mpUI->killBetTime();
        return;
    }
    // When the cockpit's step returns true the frame ends here: no request is handled and the
    // ticks stand still.
    if (qelMinigameSlot::stepCockpit(*this, mpUI, mpPayout)) return;
    const s32 request = getState();
    // Entry work comes first in the same frame, so on request 8 enterPlay() has chosen the spots
    // before stepPlay() looks at them.
    if (request != mLastRequest) onRequest(request);
    runRequest(request);
    // One frame's step of the announcement's ticks, 30 frames apart.
    if (mTickCount != 0) {
        // From a timer of 0, a count of 2 plays the first cue in this frame and the second 30
        // frames later.
        mTickTimer -= 1.0f;
        if (mTickTimer <= 0.0f) {
            mTickTimer = 30.0f;
            --mTickCount;
            playCue(304);
        }
    }
}

void cQelMiniGame3::onRequest(s32 request) {
    mStep = 0;
    switch (request) {
        case 2:
            if (mpSound) mpSound->setWithBet(true);
            if (mpUI) mpUI->openBetTime(false);
            break;
        case 4:
            if (mpSound) mpSound->setWithBet(true);
            break;
        case 5:
            if (mpSound) mpSound->setWithBet(false);
            if (mpPayout) mpPayout->end();
            break;
        case 8: enterPlay(); break;
        case 16:
        case 20:
            if (mpPayout) mpPayout->end();
            break;
        default: break;
    }
    if (mpUI) mpUI->onRequest(request);
    mLastRequest = request;
}

void cQelMiniGame3::runRequest(s32 request) {
    switch (request) {
        case 1:
        case 14:
        case 16:
        case 17:
        case 18:
        case 19: resetStep(); break;
        case 2: {
            if (!mpUI) {
                resetStep();
                break;
            }
            if (const cQelDataSatellite* seat = getSeat())
                mpUI->setBetCount(seat->getStockRowA(static_cast<u32>(mUnitIndex)));
            // Holds the request until the bet is closed and the cockpit has finished its bet time.
            // Only then do the Fints restart from 0, so the rolls between two bet times add up.
            if (!isBetClosed()) break;
            mpUI->closeBetTime();
            if (!mpUI->isBetTimeDone()) break;
            mFintAtPlayStart = mFintTotal = 0;
            resetStep();
            break;
        }
        case 4:
        case 5:
            setupSpots();
            mPlayState = 0;
            resetStep();
            break;
        case 8: stepPlay(); break;
        case 11: stepNextRoll(); break;
        default: break;
    }
}

void cQelMiniGame3::setupSpots() {
    if (!mpPayout) return;
    for (s32 i = 0; i < kSpots; ++i) {
        const cQelPayoutMinigame3::Spot& s = mpPayout->mSpot[i];
        Catch& c = mCatch[i];
        // Starting from an empty catch keeps a count of the last roll from surviving under a new
        // kind.
        c = Catch{};
        c.mKind = s.mKind;
        // Kind 4 with size 3 gives mCount 3 and kind 6 with size 2 gives mBig 2, but kind 7 is one
        // giant whatever its size.
        switch (categoryOf(s.mKind)) {
            case CATEGORY_FINT: c.mCount = s.mSize; break;
            case CATEGORY_BIG: c.mBig = s.mSize; break;
            case CATEGORY_GIANT: c.mGiant = 1; break;
            default: break;
        }
    }
    bool giantAtSpot = false;
    for (const Catch& c : mCatch) giantAtSpot = giantAtSpot || c.mKind == 7;
    // A giant announced but not yet at a spot passes by, ticking twice.
    if (mpPayout->mNoticeFlag && !giantAtSpot) mTickCount = 2;
}

// ---- the play of a roll ----

void cQelMiniGame3::enterPlay() {
    setResultAccepted();
    // Kept so that stepPlay() can tell whether this roll added any Fints.
    mFintAtPlayStart = mFintTotal;
    mSettleStep = 1;
    const s32 r = getResult();
    mDiceCaught = 0;
    // Both marks are set together, but landCatch() clears only mCatchPending. That lets a spot
    // land once while mSpotChosen stays as the roll's record.
    for (s32 i = 0; i < kSpots; ++i) mCatchPending[i] = mSpotChosen[i] = 0;
    mNoSpotChosen = 1;
    auto choose = [this](s32 spot) {
        mCatchPending[spot] = 1;
        mSpotChosen[spot] = 1;
        mNoSpotChosen = 0;
    };
    // Result 1 chooses spot 3 through the table, 5 chooses all four spots, and 4 chooses none and
    // leaves mNoSpotChosen at 1. Outside 0 to 3, mChosen holds the result itself and is not a spot
    // index.
    if (r >= 0 && r <= 3) {
        mChosen = kSpotOfCharacter[r];
        choose(mChosen);
    } else {
        if (r == 5)
            for (s32 i = 0; i < kSpots; ++i) choose(i);
        mChosen = r;
    }
    if (mpPayout) {
        ++mpPayout->mPlays;
        if (r >= 0 && r <= 5) ++mpPayout->mResultCount[r];
        mpPayout->mLastResult = r;
        mpPayout->mChosen = mChosen;
    }
    setResultApplied();
    mPlayState = 0;
}

void cQelMiniGame3::landCatch(s32 spot) {
    mCatchPending[spot] = 0;
    const s32 dice = mDiceAtSpot[spot];
    // Emptying the spot lets stepNextRoll() lay a die there again; dice on spots that were not
    // chosen stay where they are.
    mDiceAtSpot[spot] = 0;
    mDiceCaught += dice;
    if (mpUI) mpUI->setSpotMark(spot, false);
    playCue(309);
    const Catch& c = mCatch[spot];
    auto land = [this](s32 n, s32 kind, u32 size) {
        // Small fish all take the value of kind 3, whichever of kinds 2 to 5 was drawn. At a value
        // of 2, a count of 3 adds 6 Fints. Without a payout object each fish is worth 1.
        const s32 value = mpPayout ? mpPayout->getFishValue(kind) : 1;
        for (s32 k = 0; k < n; ++k) {
            // mCounterAdd is what stepPlay() still has to move into mShownTotal; mFintTotal is
            // what the settlement pays on.
            mCounterAdd += static_cast<u32>(value);
            mFintTotal += static_cast<u32>(value);
            if (mpPayout) ++mpPayout->mLanded[size];
            playCue(314);
        }
    };
    land(c.mCount, 3, 0);
    land(c.mBig, 6, 1);
    land(c.mGiant, 7, 2);
    for (s32 d = 0; d < dice; ++d) playCue(331);
    if (categoryOf(c.mKind) == CATEGORY_GIANT)
        playCue(312);
    else if (c.mCount > 0)
        playCue(311);
}

void cQelMiniGame3::stepPlay() {
    switch (mPlayState) {
        case 0:
            // Small and big catches land together in one frame; giants wait for step 100.
            for (s32 i = 0; i < kSpots; ++i)
                if (mSpotChosen[i] && mCatchPending[i] && categoryOf(mCatch[i].mKind) != CATEGORY_GIANT) landCatch(i);
            mShownTotal += mCounterAdd;
            mCounterAdd = 0;
            mPlayState = 1;
            break;
        case 1: mPlayState = 100; break;
        case 100:
            // Giant spots bite one after another, spot 3 first.
            for (s32 i = kSpots - 1; i >= 0; --i) {
                if (mNoSpotChosen || !mSpotChosen[i] || !mCatchPending[i] ||
                    categoryOf(mCatch[i].mKind) != CATEGORY_GIANT)
                    continue;
                landCatch(i);
                // Leaving without changing the step brings the next giant in the next frame. With
                // giants at chosen spots 3 and 1, spot 3 lands first, spot 1 a frame later, and
                // the frame after that moves on to step 2.
                return;
            }
            mShownTotal += mCounterAdd;
            mCounterAdd = 0;
            mPlayState = 2;
            break;
        case 2: mPlayState = 3; break;
        case 3:
            if (mpUI) mpUI->setOddsTarget(mFintTotal);
            mPlayState = mFintAtPlayStart < mFintTotal ? 3000 : 3003;
            break;
        case 3000:
            // The catch's number and fisher rank are shown here.
            mPlayState = 3003;
            break;
        case 3003:
            // The settlement waits until the odds display has come to rest.
            if (mpUI && mpUI->isOddsBusy()) break;
            mPlayState = 3004;
            [[fallthrough]];
        case 3004:
            // settle() returns true even on the call that finishes its work, so leaving this step
            // takes one more call. A roll without a chosen spot then skips step 301 and so makes
            // no new draw.
            if (settle()) break;
            mPlayState = mNoSpotChosen ? 310 : 301;
            break;
        case 301:
            if (mpPayout) {
                mpPayout->mFintCount = static_cast<s32>(mFintTotal);
                // The new draw does not touch mCatch, which keeps the landed roll's copy until
                // setupSpots() runs again.
                mpPayout->drawSpots();
            }
            mPlayState = 310;
            break;
        case 310: mPlayState = 4; break;
        case 4: resetStep(); break;
        default: mPlayState = 4; break;
    }
}

bool cQelMiniGame3::settle() {
    switch (mSettleStep) {
        case 1: mSettleStep = mNoSpotChosen ? 0 : 2; return true;
        case 2: {
            const s32 step = mpUI ? mpUI->getOddsStep() : 5;
            // The division drops the remainder: 23 Fints read entry 4 with an odds step of 5 and
            // entry 2 with a step of 10.
            const s32 level = mpPayout ? mpPayout->getTableValue(mFintTotal / static_cast<u32>(step)) : 0;
            const s32 gain = mpUI ? mpUI->payLevel(level) : 0;
            // Returned dice alone are enough for a notice; only a roll with neither gain nor dice
            // skips it.
            if (gain == 0 && mDiceCaught == 0) {
                mSettleStep = 0;
                return true;
            }
            if (mpUI) mpUI->showGetNotice(gain, mDiceCaught, false);
            if (mpPayout) {
                mpPayout->mBaseWin += static_cast<u32>(gain);
                mpPayout->mFinalWin = mpPayout->mBaseWin;
                mpPayout->mDiceAcquired += mDiceCaught;
            }
            mSettleStep = 3;
            return true;
        }
        case 3: mSettleStep = 4; return true;
        case 4:
            // Keeps the roll in settlement for as long as the notice is up.
            if (mpUI && mpUI->hasGetNotice()) return true;
            mSettleStep = 0;
            return true;
        default: return false;
    }
}

// ---- the next roll ----

void cQelMiniGame3::stepNextRoll() {
    mPlayState = 0;
    switch (mStep) {
        case 0:
            setupSpots();
            mDiceToHand = mDiceHanded = getDiceStock();
            mStep = 1;
            return;
        case 1: mStep = 2; return;
        case 2: {
            if (mpUI) mpUI->clearSpotMarks();
            // The mask gives 0 to 3 and so relies on kSpots being 4. Starting at 2 with three dice
            // and all spots free, the loop fills spots 2, 3 and 0.
            s32 r = static_cast<s32>(gRandom.next() & 3u);
            // At most one die per spot: dice that find no free spot stay in
            // the stock.
            for (s32 tried = 0; mDiceToHand > 0 && tried < kSpots; ++tried, r = (r + 1) % kSpots) {
                if (mDiceAtSpot[r]) continue;
                mDiceAtSpot[r] = 1;
                if (mpUI) {
                    mpUI->useDice(1);
                    mpUI->setSpotMark(r, true);
                }
                --mDiceToHand;
                if (mpPayout) ++mpPayout->mDicePlaced;
            }
            bool any = false;
            // Dice still lying from earlier rolls count too, so step 3 can follow even when no new
            // die was laid.
            for (s32 d : mDiceAtSpot) any = any || d != 0;
            mStep = any ? 3 : 5;
            return;
        }
        case 3:
            if (mpUI && !mpUI->isDiceChanceIdle()) return;
            mStep = 4;
            return;
        case 4: mStep = 5; return;
        default:
            setNextReady();
            mStep = 0;
            resetStep();
            return;
    }
}
