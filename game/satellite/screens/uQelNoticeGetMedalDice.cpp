/*
 * Shows a win as a timed notice: first the medals, on a counter with an optional plate, then the
 * dice, with an optional dimmer open throughout. startup() builds just the displays this win calls
 * for and keeps them in links; move() is a step machine that opens them, waits on them, holds
 * them, closes them and calls the medal and dice hooks on the way. Step 0 idles, so nothing
 * appears until mStep is set to 1 from outside move().
 */
#include "game/satellite/screens/uQelNoticeGetMedalDice.h"

#include "engine/scene/sUnit.h"
#include "game/common/uQelGUISize.h"
#include "game/satellite/flow/cQelSoundSatellite.h"

VX_DTI_DEFINE(uQelNoticeGetMedalDice, cUnit, 0);
VX_DTI_DEFINE(uQelNoticeGetMedalDiceCommon, uQelNoticeGetMedalDice, 0);

namespace {
constexpr s32 kMedalFrames = 30;
constexpr s32 kDiceFrames = 45;

uExtGUIInstantDisp* disp(const UnitLink& link) { return static_cast<uExtGUIInstantDisp*>(link.get()); }

// Number of decimal digits, at least 1 and capped at 6, the number of figure parts the counter is
// given: 0 gives 1, 999 gives 3 and 1234567 gives 6. The cap also ends the loop long before limit
// could overflow.
s32 digitsOf(u32 medals) {
    s32 n = 1;
    for (u32 limit = 10; n < 6 && medals >= limit; limit *= 10) ++n;
    return n;
}
}  // namespace

uQelNoticeGetMedalDice::~uQelNoticeGetMedalDice() {
    // The displays are units of their own, so the notice has to kill them or they would outlive it
    // on the move line. The target goes with them if it is still alive.
    for (UnitLink* link : {&mCounter, &mBasePlate, &mDiceDisp, &mMultiplier, &mDim, &mTarget})
        if (cUnit* u = link->get()) u->kill();
}

uExtGUIInstantDisp* uQelNoticeGetMedalDice::getCounter() const { return disp(mCounter); }
uExtGUIInstantDisp* uQelNoticeGetMedalDice::getBase() const { return disp(mBasePlate); }
uExtGUIInstantDisp* uQelNoticeGetMedalDice::getDim() const { return disp(mDim); }
uExtGUIInstantDisp* uQelNoticeGetMedalDice::getDiceDisp() const { return disp(mDiceDisp); }
uExtGUIInstantDisp* uQelNoticeGetMedalDice::getMultiplier() const { return disp(mMultiplier); }

// Makes a display, sets it up in full and only then adds it to the move line, with the notice's
// own group and draw view. The link is filled before the add and emptied again if that fails, so
// it does not keep a deleted display; the caller gets null and skips the rest of its setup.
template <class T>
T* uQelNoticeGetMedalDice::addDisplay(UnitLink& link, const char* layout, u32 layer, u32 priority) {
    auto* d = new T();
    rGUI* resource = uExtGUI::loadGuiResource(layout);
    d->setResource(resource);
    resource->release();  // the display keeps its own reference
    d->setScreenLayer(layer);
    d->setPriority(priority);
    d->setDrawView(getDrawView());
    link = d;
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(kMoveLine, d, getUnitGroup())) {
        // Without a unit system nobody would step or delete it.
        link = nullptr;
        delete d;
        return nullptr;
    }
    return d;
}

void uQelNoticeGetMedalDice::startup() {
    // Without medals neither counter nor plate is made, and move() goes from step 3 straight to
    // the dice.
    if (mMedals != 0) {
        auto* counter = addDisplay<uQelGUICounterSize>(
            mCounter, mSpecial ? "st\\cmn\\gui\\get_mdl_sp" : "st\\cmn\\gui\\get_mdl_nm", 20, 1300);
        if (counter) {
            counter->setParts("fig_win");
            counter->setNumberParts("num", "fig_num1", "fig_num2", "fig_num3", "fig_num4", "fig_num5", "fig_num6");
            counter->setDigitStyle(digitsOf(mMedals));
            counter->setValue(mMedals);
            counter->setSize(mSize);
        }
        // A base of 0 leaves the plate out and 1 to 3 pick a plate directly. Any other value picks
        // by amount: 999 medals give look 1, 1000 give 2 and 10000 give 3. With base 7 and 2500
        // medals look is 2, so kPlates[1] is used.
        if (mBase != 0) {
            const s32 look = mBase >= 1 && mBase <= 3 ? mBase : (mMedals < 1000 ? 1 : mMedals < 10000 ? 2 : 3);
            static const char* const kPlates[3] = {"st\\cmn\\gui\\get_mdl_base1", "st\\cmn\\gui\\get_mdl_base2",
                                                   "st\\cmn\\gui\\get_mdl_base3"};
            if (auto* plate = addDisplay<uQelGUIInstantDispSize>(mBasePlate, kPlates[look - 1], 20, 1200)) {
                plate->setParts("insanm");
                plate->setSize(mSize);
            }
        }
    }
    if (!mNoDim) {
        if (auto* dim = addDisplay<uExtGUIInstantDisp>(mDim, "st\\cmn\\gui\\get_dim", 20, 1100)) {
            // The dimmer is not one of the Size displays, so its place for the notice's size is
            // worked out here.
            const QelGUISizePlace place = qelGUISizePlace(mSize, false);
            dim->setParts("insanm");
            dim->setPosition(place.mX, place.mY);
        }
    }
    if (mDice != 0) {
        // mOnTop moves the dice from layer 20 to 50. The multiplier makes the same move with a
        // priority one higher, so the pair stays on one layer in a fixed order.
        if (auto* dice = addDisplay<uQelGUIInstantDispSize>(mDiceDisp, "st\\cmn\\gui\\get_dice", mOnTop ? 50 : 20,
                                                            mOnTop ? 1100 : 1300)) {
            dice->setParts("insanm");
            dice->setSize(mSize);
        }
    }
    // A single die needs no multiplier. Two to five dice pick items 10021 to 10024; above five the
    // item stays as the layout has it.
    if (mDice >= 2) {
        if (auto* x = addDisplay<uQelGUIInstantDispSize>(mMultiplier, "st\\cmn\\gui\\get_dice_x", mOnTop ? 50 : 20,
                                                         mOnTop ? 1101 : 1400)) {
            x->setParts("insmlt");
            if (mDice <= 5) x->findItemInParts("setmlt", 10019 + static_cast<s32>(mDice));
            x->setSize(mSize);
        }
    }
}

// A missing display counts as opened here and as closed below, so no step waits for something
// startup() left out or could not add.
bool uQelNoticeGetMedalDice::opened(const UnitLink& link) { return !disp(link) || disp(link)->isOpen(); }
bool uQelNoticeGetMedalDice::closed(const UnitLink& link) { return !disp(link) || disp(link)->isClosed(); }
void uQelNoticeGetMedalDice::openLink(const UnitLink& link) {
    if (disp(link)) disp(link)->open();
}
void uQelNoticeGetMedalDice::closeLink(const UnitLink& link) {
    if (disp(link)) disp(link)->close();
}

void uQelNoticeGetMedalDice::move() {
    // Steps 1 and 2 bring in the dimmer, 3 chooses, 10 to 12 are the medals, 20 to 23 the dice, 30
    // and 31 take the dimmer out and 32 finishes. Waiting steps are polled once per call.
    switch (mStep) {
        case 0: break;
        case 1:
            if (mNoDim) {
                mStep = 3;
            } else {
                openLink(mDim);
                mStep = 2;
            }
            break;
        case 2:
            if (opened(mDim)) mStep = 3;
            break;
        case 3:
            if (mMedals != 0) {
                openLink(mCounter);
                openLink(mBasePlate);
                onMedal();
                mStep = 10;
                break;
            }
            if (mDice == 0) break;  // nothing to show: stays
            // Set although no medals were shown, as step 12 does after showing them: the flag
            // means that the medal part is over.
            mMedalsDone = 1;
            mStep = 20;
            // The dice open in this same call, so case 20 has to stay directly below, ahead of
            // case 10.
            [[fallthrough]];
        case 20:
            openLink(mDiceDisp);
            openLink(mMultiplier);
            onDice();
            mStep = 21;
            break;
        case 10:
            if (!opened(mCounter) || !opened(mBasePlate)) break;
            mFrames = kMedalFrames;
            onMedalShown();
            mStep = 11;
            break;
        case 11:
            // Step 10 set the count to 30, so the first 29 calls leave here and the 30th closes
            // the displays.
            if (--mFrames > 0) break;
            closeLink(mCounter);
            closeLink(mBasePlate);
            onMedalClose();
            mStep = 12;
            break;
        case 12:
            if (!closed(mCounter) || !closed(mBasePlate)) break;
            mMedalsDone = 1;
            // The dimmer stays open between medals and dice; step 30 closes it once the last of
            // them is done.
            mStep = mDice != 0 ? 20 : 30;
            break;
        case 21:
            if (!opened(mDiceDisp) || !opened(mMultiplier)) break;
            mFrames = kDiceFrames;
            onDiceShown();
            mStep = 22;
            break;
        case 22:
            if (--mFrames > 0) break;
            closeLink(mDiceDisp);
            closeLink(mMultiplier);
            onDiceClose();
            // The target is launched as the dice close. It may already be gone, in which case the
            // link is null and nothing is launched.
            if (cUnit* target = mTarget.get()) launchTarget(target);
            mStep = 23;
            break;
        case 23:
            if (closed(mDiceDisp) && closed(mMultiplier)) mStep = 30;
            break;
        case 30:
            if (mNoDim) {
                mStep = 32;
            } else {
                closeLink(mDim);
                mStep = 31;
            }
            break;
        case 31:
            if (closed(mDim)) mStep = 32;
            break;
        case 32:
            // With mWaitTarget the notice does not count as finished until the target unit is gone
            // and its link is empty.
            if (mWaitTarget && mTarget.get()) break;
            mFinished = 1;
            mStep = 99;
            break;
        case 99:
        case kStuck: break;
        // An unknown step is parked in kStuck, where the notice stays without setting mFinished.
        default: mStep = kStuck; break;
    }
}

void uQelNoticeGetMedalDiceCommon::playSe(s32 se) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestSatelliteSe(static_cast<u32>(mSeat), se);
}
