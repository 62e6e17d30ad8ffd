/*
 * Builds the displays of a medal and dice notice once in startup, then walks them through opening,
 * holding and closing in move, one step machine advanced per frame. The owner's medals, dice,
 * looks and size must be set before startup, because nothing makes a display afterwards; move
 * reads the counts again only to choose its path. The displays are reached through links that read
 * as null once a display is gone, and every step treats a null link as ready. The virtual on...
 * calls mark the moments at which a subclass can add sounds. Nothing here kills the notice itself.
 */
#include "game/common/uQelNoticeGetMedalDice.h"

#include "engine/scene/sUnit.h"
#include "game/common/uQelGUISize.h"
#include "game/common/uQelNotice.h"

VX_DTI_DEFINE(uQelNoticeGetMedalDice, cUnit, 0);
VX_DTI_DEFINE(uQelNoticeGetMedalDiceCommon, uQelNoticeGetMedalDice, 0);

namespace {
// Hold times are counted in calls of move, so they run from the moment the displays report open,
// not from the request.
constexpr s32 kMedalFrames = 30;
constexpr s32 kDiceFrames = 45;

uExtGUIInstantDisp* disp(const UnitLink& link) { return static_cast<uExtGUIInstantDisp*>(link.get()); }

// Counts decimal digits, with 0 giving 1 and the result capped at 6, the number of figure parts
// the counter is given. For 12345 the limit passes 10, 100, 1000 and 10000, giving 5. The cap also
// ends the loop before limit can overflow.
s32 noticeGetMedalDiceDigitsOf(u32 medals) {
    s32 n = 1;
    for (u32 limit = 10; n < 6 && medals >= limit; limit *= 10) ++n;
    return n;
}
}  // namespace

// The displays live in the unit system, not in this object, so they would outlast the notice if
// they were not killed here. A link whose unit is already gone yields null and is skipped.
uQelNoticeGetMedalDice::~uQelNoticeGetMedalDice() {
    for (UnitLink* link : {&mCounter, &mBasePlate, &mDiceDisp, &mMultiplier, &mDim, &mTarget})
        if (cUnit* u = link->get()) u->kill();
}

uExtGUIInstantDisp* uQelNoticeGetMedalDice::getCounter() const { return disp(mCounter); }
uExtGUIInstantDisp* uQelNoticeGetMedalDice::getBase() const { return disp(mBasePlate); }
uExtGUIInstantDisp* uQelNoticeGetMedalDice::getDim() const { return disp(mDim); }
uExtGUIInstantDisp* uQelNoticeGetMedalDice::getDiceDisp() const { return disp(mDiceDisp); }
uExtGUIInstantDisp* uQelNoticeGetMedalDice::getMultiplier() const { return disp(mMultiplier); }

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
    // The link is cleared before the delete so that no step can reach a deleted display. Callers
    // get null and skip their setup, and the notice still runs through its steps.
    if (!units || !units->addUnit(kMoveLine, d, getUnitGroup())) {
        // Without a unit system nobody would step or delete it.
        link = nullptr;
        delete d;
        return nullptr;
    }
    return d;
}

// Chooses which displays exist: counter with medals, plate with medals and a nonzero mBase, dim
// layer unless mNoDim, dice from 1, multiplier from 2. What is not made here stays a null link for
// the rest of the notice's life.
void uQelNoticeGetMedalDice::startup() {
    if (mMedals != 0) {
        auto* counter = addDisplay<uQelGUICounterSize>(
            mCounter, mSpecial ? "st\\cmn\\gui\\get_mdl_sp" : "st\\cmn\\gui\\get_mdl_nm", 20, 1300);
        if (counter) {
            counter->setParts("fig_win");
            counter->setNumberParts("num", "fig_num1", "fig_num2", "fig_num3", "fig_num4", "fig_num5", "fig_num6");
            counter->setDigitStyle(noticeGetMedalDiceDigitsOf(mMedals));
            counter->setValue(mMedals);
            counter->setSize(mSize);
        }
        if (mBase != 0) {
            // An mBase of 1 to 3 names the plate directly; any other nonzero value picks it by
            // amount: 999 medals give plate 1, 1000 give plate 2, 10000 give plate 3. The result
            // stays within 1 to 3, so look - 1 is a valid index.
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
            const QelGUISizePlace place = qelGUISizePlace(mSize, false);
            dim->setParts("insanm");
            dim->setPosition(place.mX, place.mY);
        }
    }
    if (mDice != 0) {
        // On top, the dice and the multiplier both move to layer 50 and keep adjacent priorities
        // there; the two choices of mOnTop have to stay in step.
        if (auto* dice = addDisplay<uQelGUIInstantDispSize>(mDiceDisp, "st\\cmn\\gui\\get_dice", mOnTop ? 50 : 20,
                                                            mOnTop ? 1100 : 1300)) {
            dice->setParts("insanm");
            dice->setSize(mSize);
        }
    }
    if (mDice >= 2) {
        if (auto* x = addDisplay<uQelGUIInstantDispSize>(mMultiplier, "st\\cmn\\gui\\get_dice_x", mOnTop ? 50 : 20,
                                                         mOnTop ? 1101 : 1400)) {
            x->setParts("insmlt");
            // Two to five dice select items 10021 to 10024, so 3 gives 10022. From 6 on no item is
            // chosen and the part stays as its layout has it.
            if (mDice <= 5) x->findItemInParts("setmlt", 10019 + static_cast<s32>(mDice));
            x->setSize(mSize);
        }
    }
}

// A display that was never made or has gone counts as open here and as closed below. Otherwise a
// notice without a base plate would wait forever in its medal steps.
bool uQelNoticeGetMedalDice::opened(const UnitLink& link) { return !disp(link) || disp(link)->isOpen(); }
bool uQelNoticeGetMedalDice::closed(const UnitLink& link) { return !disp(link) || disp(link)->isClosed(); }
void uQelNoticeGetMedalDice::openLink(const UnitLink& link) {
    if (disp(link)) disp(link)->open();
}
void uQelNoticeGetMedalDice::closeLink(const UnitLink& link) {
    if (disp(link)) disp(link)->close();
}

// Handles one step per call, except that a notice without medals goes from the choice straight
// into opening the dice. Each wait step polls the displays that the step before it opened or
// closed.
void uQelNoticeGetMedalDice::move() {
    switch (mStep) {
        case STEP_IDLE: break;
        case STEP_OPEN_DIM:
            if (mNoDim) {
                mStep = STEP_CHOOSE;
            } else {
                openLink(mDim);
                mStep = STEP_WAIT_DIM;
            }
            break;
        case STEP_WAIT_DIM:
            if (opened(mDim)) mStep = STEP_CHOOSE;
            break;
        case STEP_CHOOSE:
            if (mMedals != 0) {
                openLink(mCounter);
                openLink(mBasePlate);
                onMedal();
                mStep = STEP_WAIT_MEDALS_OPEN;
                break;
            }
            if (mDice == 0) break;  // nothing to show: stays
            // Without medals the medal part counts as done at once, so an owner polling
            // isMedalsDone is not left waiting.
            mMedalsDone = 1;
            mStep = STEP_OPEN_DICE;
            [[fallthrough]];
        case STEP_OPEN_DICE:
            openLink(mDiceDisp);
            openLink(mMultiplier);
            onDice();
            mStep = STEP_WAIT_DICE_OPEN;
            break;
        case STEP_WAIT_MEDALS_OPEN:
            if (!opened(mCounter) || !opened(mBasePlate)) break;
            mFrames = kMedalFrames;
            onMedalShown();
            mStep = STEP_SHOW_MEDALS;
            break;
        case STEP_SHOW_MEDALS:
            // The count was set to 30 in the step before, so the 30th call here reaches 0 and
            // closes the medals.
            if (--mFrames > 0) break;
            closeLink(mCounter);
            closeLink(mBasePlate);
            onMedalClose();
            mStep = STEP_WAIT_MEDALS_CLOSED;
            break;
        case STEP_WAIT_MEDALS_CLOSED:
            if (!closed(mCounter) || !closed(mBasePlate)) break;
            mMedalsDone = 1;
            mStep = mDice != 0 ? STEP_OPEN_DICE : STEP_CLOSE_DIM;
            break;
        case STEP_WAIT_DICE_OPEN:
            if (!opened(mDiceDisp) || !opened(mMultiplier)) break;
            mFrames = kDiceFrames;
            onDiceShown();
            mStep = STEP_SHOW_DICE;
            break;
        case STEP_SHOW_DICE:
            if (--mFrames > 0) break;
            closeLink(mDiceDisp);
            closeLink(mMultiplier);
            onDiceClose();
            // The target starts as the dice begin to close, not after they have closed. The link
            // can be empty, so launchTarget is called only with a unit.
            if (cUnit* target = mTarget.get()) launchTarget(target);
            mStep = STEP_WAIT_DICE_CLOSED;
            break;
        case STEP_WAIT_DICE_CLOSED:
            if (closed(mDiceDisp) && closed(mMultiplier)) mStep = STEP_CLOSE_DIM;
            break;
        case STEP_CLOSE_DIM:
            if (mNoDim) {
                mStep = STEP_FINISH;
            } else {
                closeLink(mDim);
                mStep = STEP_WAIT_DIM_CLOSED;
            }
            break;
        case STEP_WAIT_DIM_CLOSED:
            if (closed(mDim)) mStep = STEP_FINISH;
            break;
        case STEP_FINISH:
            // With mWaitTarget set, the finish is held back until the target unit is gone and its
            // link reads null. Without it the effect may outlast the finish.
            if (mWaitTarget && mTarget.get()) break;
            mFinished = 1;
            mStep = STEP_DONE;
            break;
        case STEP_DONE:
        // Done and stuck are both resting steps. As requestOpen acts only on an idle notice, one
        // object shows itself once.
        case kStuck: break;
        default: mStep = kStuck; break;
    }
}

void uQelNoticeGetMedalDiceCommon::playSe(s32 se) {
    // The hook is optional; while none is installed the notice runs silently.
    if (QelNoticeHooks::sSeatSound) QelNoticeHooks::sSeatSound(mSeat, se);
}

void uQelNoticeGetMedalDice::launchTarget(cUnit* target) { qelLaunchNoticeTarget(target); }
