/*
 * Counts seconds down, or shows seconds handed in, on a replaying digit counter that swaps between
 * blue and red parts at a limit. setup stores the values, startup binds the layout and picks the
 * first parts, and after that move or setTime feeds showTime. movePassB then passes the new time
 * on to the counter. The concrete timers supply the layout path, the digit parts, the priority and
 * the screen layer.
 */
#include "game/common/uQelCommonTimer.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"

VX_DTI_DEFINE(uQelCommonTimerBase, uExtGUICounterPlus, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelCommonBetTimer, uQelCommonTimerBase, 0);
VX_DTI_DEFINE(uQelCommonGameTimer, uQelCommonTimerBase, 0);
VX_DTI_DEFINE(uQelCommonContinueTimer, uQelCommonTimerBase, 0);
VX_DTI_DEFINE(uQelCommonContinueSubTimer, uQelCommonTimerBase, 0);

// Until a program sets its own: 30 frames a second, no tick, no layouts.
uQelCommonTimerBase::ProgramSettings uQelCommonTimerBase::sProgram = {30, nullptr, {}, true};

namespace {
s32 digitsOf(u32 seconds) { return seconds > 99 ? 3 : seconds > 9 ? 2 : 1; }
// Zero falls back to 30, which also keeps the division in move valid.
u32 framesPerSecond() {
    return uQelCommonTimerBase::sProgram.mFramesPerSecond ? uQelCommonTimerBase::sProgram.mFramesPerSecond : 30;
}
// A layout of that path is in the resource table.
bool timerLayoutLoaded(const char* path) {
    sResource* resources = sResource::getInstance();
    if (!resources || !path) return false;
    cResource* r = resources->getResource(&rGUI::DTI, path, sResource::REQ_LOOKUP);
    if (!r) return false;
    const bool ok = r->isKindOf(&rGUI::DTI);
    // The lookup hands back a reference, so it is released whether or not the kind matches.
    r->release();
    return ok;
}
}  // namespace

void uQelCommonTimerBase::registerProperties(VxPropertyList* list) {
    uExtGUICounterPlus::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "m_bAutoCount", &mAutoCount);
    list->addMember<VX_TYPE_U32>(this, "m_uiFirstTime", &mFirstTime);
    list->addMember<VX_TYPE_U32>(this, "m_bChangeRed", &mChangeRed);
    list->addMember<VX_TYPE_U32>(this, "m_uiLimit", &mLimit);
    list->addMember<VX_TYPE_U32>(this, "m_uiCurrentTime", &mCurrentTime);
    list->addMember<VX_TYPE_U32>(this, "m_uiTimeFrame", &mTimeFrame);
    list->addMember<VX_TYPE_BOOL>(this, "m_bTimeOut", &mTimeOut);
    list->addMember<VX_TYPE_BOOL>(this, "m_bCount", &mCount);
    list->addMember<VX_TYPE_BOOL>(this, "m_bChangingCurrentTime", &mChangingCurrentTime);
    list->addMember<VX_TYPE_BOOL>(this, "m_bChangeCurrentTime", &mChangeCurrentTime);
    list->addAccessor<VX_TYPE_CLASSREF, &uQelCommonTimerBase::getChildTimer, &uQelCommonTimerBase::setChildTimer>(
        this, "m_pChildTimer");
    if (!sProgram.mStationTick) return;
    list->addMember<VX_TYPE_BOOL>(this, "m_bSoundUse", &mSoundUse);
    list->addMember<VX_TYPE_S32>(this, "m_iSatelliteNo", &mSatelliteNo);
}

uQelCommonTimerBase* uQelCommonTimerBase::getChildTimer() const {
    cUnit* child = mChildTimer.get();
    return child ? child->as<uQelCommonTimerBase>() : nullptr;
}

// Belongs before startup, which picks the parts and the style from these values. Ten seconds at 30
// frames a second give 300 frames. A timer that does not count by itself is timed out from the
// start; one that does still waits for setCount.
void uQelCommonTimerBase::setup(bool autoCount, u32 firstTime, bool changeRed, u32 limit) {
    mAutoCount = autoCount;
    mFirstTime = firstTime;
    mChangeRed = changeRed ? 1 : 0;
    mLimit = limit;
    mCurrentTime = firstTime;
    mTimeFrame = autoCount ? firstTime * framesPerSecond() : 0;
    mTimeOut = !autoCount;
    mCount = false;
}

void uQelCommonTimerBase::setTime(u32 seconds) {
    if (mAutoCount || seconds == mCurrentTime) return;
    showTime(seconds);
}

// Compares with the old mCurrentTime, so the new one is stored afterwards. With a limit of 5,
// going from 6 to 5 picks the red parts and style 11, 5 to 4 keeps them, and a jump from 4 to 20
// picks the blue parts and style 2.
void uQelCommonTimerBase::showTime(u32 seconds) {
    const s32 digits = digitsOf(seconds);
    s32 style = digits;
    if (mChangeRed) {
        if (seconds <= mLimit) {
            style = digits + 10;
            if (mCurrentTime > mLimit) selectRedParts();
        } else if (mCurrentTime <= mLimit) {
            selectBlueParts();
        }
    }
    setDigitStyle(style);
    mCurrentTime = seconds;
    if (seconds <= 5 && sProgram.mpTick) sProgram.mpTick(*this, seconds);
    mChangeCurrentTime = true;
}

void uQelCommonTimerBase::startup() {
    uExtGUICounterPlus::startup();
    if (timerLayoutLoaded(layoutPath())) {
        rGUI* layout = loadGuiResource(layoutPath());
        setResource(layout);
        layout->release();  // the timer keeps its own reference
        setParts("insanm");
        mLoaded = true;
    }
    if (hasOwnPosition()) setPosition(984.0f, 256.0f);
    // Has to follow setResource, which clears the digit parts.
    if (mChangeRed && mLimit >= mCurrentTime)
        selectRedParts();
    else
        selectBlueParts();
    const s32 digits = digitsOf(mFirstTime);
    setDigitStyle(mChangeRed && mFirstTime <= mLimit ? digits + 10 : digits);
    mCurrentTime = mFirstTime;
    mChangeCurrentTime = true;
}

void uQelCommonTimerBase::move() {
    uExtGUICounterPlus::move();
    // No time passes while the display opens or closes. A replaying display counts as open, so the
    // replay on each new second does not stop the clock.
    if (!mAutoCount || !mLoaded || !isOpen() || !mCount || mTimeOut) return;
    if (mTimeFrame > 0) {
        --mTimeFrame;
        // Rounds down: the first step from 300 leaves 299 frames and shows 9, and 0 shows from 29
        // frames left until the time-out.
        const u32 seconds = mTimeFrame / framesPerSecond();
        if (seconds != mCurrentTime) {
            showTime(seconds);
            if (cUnit* child = mChildTimer.get())
                if (auto* timer = child->as<uQelCommonTimerBase>()) timer->setTime(seconds);
        }
    }
    if (mTimeFrame == 0) mTimeOut = true;
}

void uQelCommonTimerBase::movePassB() {
    // A new time takes two passes. In the first the base pass can write the new digit style; in
    // the second the value is set before the base pass, which can then move the digits.
    if (mChangingCurrentTime) {
        setValue(mCurrentTime);
        mChangingCurrentTime = false;
        mChangeCurrentTime = false;
    } else if (mChangeCurrentTime) {
        mChangingCurrentTime = true;
    }
    uExtGUICounterPlus::movePassB();
}

// ---- The members ----

uQelCommonBetTimer::uQelCommonBetTimer() {
    setPriority(8100);
    setScreenLayer(30);
}

// The red set has the units part alone, enough for values up to 9; setNumberParts empties the
// other slots.
void uQelCommonTimerBase::selectTwoDigitParts(bool red) {
    if (red)
        setNumberParts("setnum_RED", "insnum_RED_1");
    else
        setNumberParts("setnum_BLU", "insnum_BLU_1", "insnum_BLU_2");
}

void uQelCommonBetTimer::selectBlueParts() { selectTwoDigitParts(false); }
void uQelCommonBetTimer::selectRedParts() { selectTwoDigitParts(true); }

uQelCommonGameTimer::uQelCommonGameTimer() {
    setPriority(6000);
    setScreenLayer(30);
}

// Has a hundreds part, unlike the two-digit timers, so times of 100 to 999 show in full.
void uQelCommonGameTimer::selectBlueParts() {
    setNumberParts("setnum_BLU", "insnum_BLU_1", "insnum_BLU_2", "insnum_BLU_3");
}
void uQelCommonGameTimer::selectRedParts() {
    setNumberParts("setnum_RED", "insnum_RED_1", "insnum_RED_2", "insnum_RED_3");
}

uQelCommonContinueTimer::uQelCommonContinueTimer() {
    setPriority(6300);
    setScreenLayer(10);
}

// Picks its digit parts as the continue timer does, but from its own layout.
uQelCommonContinueSubTimer::uQelCommonContinueSubTimer() {
    setPriority(9000);
    setScreenLayer(30);
}
