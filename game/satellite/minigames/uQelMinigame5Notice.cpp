/*
 * Shows two pairs of displays: a plate with a number that counts from one value to another, and a
 * win plate with a fixed number. showCount and showWin replace their pair, fill it in and open it
 * at once or after a delay. The counting number runs its own phases and raises mbFinished at the
 * end, which the notice's move reads to close plate and number together. The displays are held
 * through links, and the layouts taken in startup stay until the destructor.
 */
#include "game/satellite/minigames/uQelMinigame5Notice.h"

#include "engine/gui/rGUI.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(uQelEscapeNoticeWin, uQelMinigameGUINoticeCounter, 0);
VX_DTI_DEFINE(uQelMinigame5Notice, uQelMinigameNotice2, 0);

namespace {

// startup fills mLayout by position from this table, so the order must follow the L_ constants.
constexpr const char* kMinigame5NoticePath[uQelMinigame5Notice::L_COUNT] = {
    "st\\mini\\mini5\\gui\\cnt_stage", "st\\mini\\mini5\\gui\\result_win", "st\\mini\\mini5\\gui\\result_lose",
    "st\\mini\\mini5\\gui\\result_mdl", "st\\mini\\cmn\\gui\\achieve_03"};

}  // namespace

// ---- counting number ----

void uQelEscapeNoticeWin::showValue(s32 value) {
    mShown = value;
    // A negative value is drawn as 0 with the digit count of 0, while mShown keeps the signed
    // number.
    setDigitCount(cQelMinigameObject::digitsOf(static_cast<u32>(value < 0 ? 0 : value)));
    setValue(static_cast<u32>(value < 0 ? 0 : value));
}

// Waits, counts, then holds the result. Counting starts after 11 calls in the wait phase, and
// mbFinished is set on the 31st call after the count has ended.
void uQelEscapeNoticeWin::stepCount() {
    switch (mPhase) {
        case PHASE_WAIT:
            if (++mFrame > 10) {
                mFrame = 0;
                mPhase = PHASE_COUNT;
            }
            return;
        case PHASE_COUNT: {
            if (mTo == 0 && mFrom == 0) {
                mPhase = PHASE_COUNTED;
                return;
            }
            f32 x = static_cast<f32>(mTo - mFrom) / 30.0f;
            // The count takes about 30 frames but moves by at least 1 a frame: 100 to 400 goes by
            // 10 and ends on frame 30, while 0 to 5 would go by a sixth and is raised to 1, ending
            // on frame 5.
            if (x > 0.0f && x < 1.0f) x = 1.0f;
            if (x < 0.0f && x > -1.0f) x = -1.0f;
            mFrame += 1;
            const s32 value = mFrom + static_cast<s32>(static_cast<f32>(mFrame) * x);
            // Equal values other than 0 give x 0 and end here on the first frame, without a sound.
            if (x >= 0.0f && value >= mTo) {
                mPhase = PHASE_COUNTED;
                showValue(mTo);
            } else if (x < 0.0f && value < 0) {
                // Counting down runs on past the target to 0.
                mPhase = PHASE_COUNTED;
                showValue(0);
            } else {
                showValue(value);
            }
            if (mpSound && x > 0.0f) mpSound->play(kCountUp);
            if (mpSound && x < 0.0f) mpSound->play(kCountDown);
            return;
        }
        case PHASE_COUNTED:
            mFrame = 0;
            mPhase = PHASE_HOLD;
            [[fallthrough]];
        case PHASE_HOLD:
            if (++mFrame > 30) {
                mPhase = PHASE_DONE;
                mbFinished = 1;
            }
            return;
        default: return;
    }
}

void uQelEscapeNoticeWin::move() {
    // The phases stand still until the display is open, so an open delay also puts off the count.
    if (isOpen()) stepCount();
    uQelMinigameGUINoticeCounter::move();
}

void uQelEscapeNoticeWin::endShow() {
    // Cleared so that the notice's move does not end the same pair again.
    mbFinished = 0;
    setDuration(0);
    setDisplaySwitch(false);
    setDuration(-1);
    close();
}

// ---- notice ----

uQelMinigame5Notice::~uQelMinigame5Notice() {
    // The displays go before the layouts they were made with are released.
    for (UnitLink* l : {&mPlate, &mCount, &mWinPlate, &mWinCount}) cQelMinigameObject::killLink(*l);
    for (rGUI*& l : mLayout) {
        if (l) l->release();
        l = nullptr;
    }
}

void uQelMinigame5Notice::startup() {
    // Filled slots are skipped, so a second startup takes no further layout. A layout that is not
    // found stays null, and the show methods leave out its part.
    for (u32 i = 0; i < L_COUNT; ++i)
        if (!mLayout[i]) mLayout[i] = qelFindResidentLayout(kMinigame5NoticePath[i]);
    uQelMinigameNotice2::startup();
}

void uQelMinigame5Notice::kill() {
    for (UnitLink* l : {&mPlate, &mCount, &mWinPlate, &mWinCount}) cQelMinigameObject::killLink(*l);
    uQelMinigameNotice2::kill();
}

uQelMinigameGUINotice* uQelMinigame5Notice::getPlate() const {
    return cQelMinigameObject::linked<uQelMinigameGUINotice>(mPlate);
}
uQelEscapeNoticeWin* uQelMinigame5Notice::getCount() const {
    return cQelMinigameObject::linked<uQelEscapeNoticeWin>(mCount);
}
uQelMinigameGUINotice* uQelMinigame5Notice::getWinPlate() const {
    return cQelMinigameObject::linked<uQelMinigameGUINotice>(mWinPlate);
}
uQelMinigameGUINoticeCounter* uQelMinigame5Notice::getWinCount() const {
    return cQelMinigameObject::linked<uQelMinigameGUINoticeCounter>(mWinCount);
}

// Plate and number are made independently, so one can appear without the other.
void uQelMinigame5Notice::showCount(bool isLose, s32 from, s32 to) {
    cQelMinigameObject::killLink(mPlate);
    cQelMinigameObject::killLink(mCount);
    const u32 view = getDrawView();
    const u64 group = getUnitGroup();
    if (rGUI* layout = mLayout[isLose ? L_LOSE : L_WIN]) {
        auto* plate = new uQelMinigameGUINotice();
        if (cQelMinigameObject::addDisplay(mPlate, plate, layout, 1210, 10, view, kMoveLine, group)) {
            plate->setParts("insanm");
            if (isLose)
                plate->setOpenDelay(80);
            else
                plate->open();
        }
    }
    if (rGUI* layout = mLayout[L_NUMBER]) {
        auto* count = new uQelEscapeNoticeWin();
        if (cQelMinigameObject::addDisplay(mCount, count, layout, 1230, 10, view, kMoveLine, group)) {
            count->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6");
            count->setParts("insanm");
            count->mStation = mStation;
            count->mFrom = from;
            count->mTo = to;
            // Puts the start value on the display before it opens, as the wait phase does not draw
            // one.
            count->showValue(from);
            count->mpSound = mpSound;
            if (isLose) {
                // A held number stays up after its count: move neither ends nor removes it, and
                // isCountClosed reports true from the start, so a caller waiting on that is not
                // kept.
                count->mbHold = 1;
                count->setOpenDelay(80);
            } else {
                count->open();
            }
        }
    }
}

// This number does not count. With frames 0 both parts open at once, otherwise both get the same
// delay. move leaves them alone; the next showWin, kill or the destructor removes them.
void uQelMinigame5Notice::showWin(s32 value, s32 frames) {
    const u32 view = getDrawView();
    const u64 group = getUnitGroup();
    cQelMinigameObject::killLink(mWinPlate);
    if (rGUI* layout = mLayout[L_ACHIEVE]) {
        auto* plate = new uQelMinigameGUINotice();
        if (cQelMinigameObject::addDisplay(mWinPlate, plate, layout, 8100, 10, view, kMoveLine, group)) {
            plate->setParts("insanm");
            if (frames != 0)
                plate->setOpenDelay(frames);
            else
                plate->open();
        }
    }
    cQelMinigameObject::killLink(mWinCount);
    if (rGUI* layout = mLayout[L_NUMBER]) {
        auto* count = new uQelMinigameGUINoticeCounter();
        if (cQelMinigameObject::addDisplay(mWinCount, count, layout, 8100, 10, view, kMoveLine, group)) {
            count->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6");
            count->setParts("insanm");
            const u32 v = static_cast<u32>(value < 0 ? 0 : value);
            count->setDigitCount(cQelMinigameObject::digitsOf(v));
            count->setValue(v);
            if (frames != 0)
                count->setOpenDelay(frames);
            else
                count->open();
        }
    }
}

bool uQelMinigame5Notice::isCountClosed() const {
    const uQelEscapeNoticeWin* count = getCount();
    return !count || count->mbHold;
}

void uQelMinigame5Notice::move() {
    uQelMinigameGUINotice* plate = getPlate();
    uQelEscapeNoticeWin* count = getCount();
    // Needs both displays, since they are to vanish in the same frame.
    if (plate && count && count->mbFinished && !count->mbHold) {
        plate->setDisplaySwitch(false);
        plate->endShow();
        count->endShow();
    }
    // A plate or number that has closed is done with.
    if (plate && plate->isClosed() && plate->getPhase() != uExtGUIInstantDisp::PHASE_HIDDEN)
        cQelMinigameObject::killLink(mPlate);
    // Neither pointer is used again once its link has been killed, as both were fetched at the
    // top.
    if (count && count->isClosed() && !count->mbHold && count->getPhase() != uExtGUIInstantDisp::PHASE_HIDDEN)
        cQelMinigameObject::killLink(mCount);
    uQelMinigameNotice2::move();
}
