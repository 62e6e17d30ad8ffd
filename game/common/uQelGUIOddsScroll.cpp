/*
 * Drives a panel of up to four parts through a phase machine: open() or reopen() starts the entry,
 * scroll() and leave() are accepted only while it is shown, and move() waits for the animations to
 * end before it changes phase. Requests made in the wrong phase, or without a layout, are dropped
 * and not queued. The counter variant adds six digit parts and widens the started and ended tests,
 * so the same phase machine waits for the digits too.
 */
#include "game/common/uQelGUIOddsScroll.h"

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uExtGUICounter.h"

VX_DTI_DEFINE(uQelGUIOddsScroll, uExtGUI, 0);
VX_DTI_DEFINE(uQelGUIOddsScrollCounter, uQelGUIOddsScroll, 0);

void uQelGUIOddsScroll::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_BOOL>(this, "事前起動", &mPrestart);
    list->addMember<VX_TYPE_S32>(this, "PHASE", &mPhase);
    list->addMember<VX_TYPE_S32>(this, "移動量", &mStep);
    list->addMember<VX_TYPE_VECTOR3>(this, "表示座標", &mPos);
    uExtGUI::registerProperties(list);
}

void uQelGUIOddsScroll::setResource(rGUI* layout) {
    bindLayout(layout);
    for (u32 i = 0; i < kParts; ++i) mpParts[i] = nullptr, mpItemsA[i] = nullptr;
    // A new layout puts the panel back to hidden, from where open() is accepted again. The part
    // pointers are cleared because they were found in the previous layout.
    mPhase = PHASE_HIDDEN;
}

void uQelGUIOddsScroll::setParts(const char* name0, const char* name1, const char* name2, const char* name3) {
    for (u32 i = 0; i < kParts; ++i) mpParts[i] = nullptr, mpItemsA[i] = nullptr;
    const char* names[kParts] = {name0, name1, name2, name3};
    for (u32 i = 0; i < kParts; ++i) mpParts[i] = findAnimationPart(names[i]);
}

void uQelGUIOddsScroll::playSequence(s32 sequence, bool restart) {
    for (u32 i = 0; i < kParts; ++i) {
        if (!mpParts[i]) continue;
        playPart(mpParts[i], sequence, restart);
        setItem(mpItemsA[i], mItemValueA);
    }
}

// Missing parts are skipped here and in partsEnded(). With no parts at all both tests pass, and an
// entry finishes on the next move().
bool uQelGUIOddsScroll::partsStarted() const {
    for (cGUIInstAnimation* part : mpParts)
        if (part && !isPartRunning(part)) return false;
    return true;
}

bool uQelGUIOddsScroll::partsEnded() const {
    for (cGUIInstAnimation* part : mpParts)
        if (part && !isPartEnded(part)) return false;
    return true;
}

bool uQelGUIOddsScroll::isStarted() { return partsStarted(); }
bool uQelGUIOddsScroll::isAnimationEnd() { return partsEnded(); }

// Once prestarted, the playback is already running, so start() and stop() only switch moving and
// display on or off.
void uQelGUIOddsScroll::start() {
    if (mPrestart) {
        setMove(true);
        setDisplaySwitch(true);
    } else {
        startPlayback(true);
    }
}

void uQelGUIOddsScroll::stop() {
    if (mPrestart) {
        setMove(false);
        setDisplaySwitch(false);
    } else {
        startPlayback(false);
    }
}

// Starts the playback ahead of time, then freezes and hides the unit until start(). The flag makes
// a second call do nothing.
void uQelGUIOddsScroll::startHidden() {
    if (!getResource() || mPrestart) return;
    mPrestart = true;
    startPlayback(true);
    setMove(false);
    setDisplaySwitch(false);
}

// Works only from hidden. After leave() has finished the phase is closed, and the panel comes back
// through reopen().
void uQelGUIOddsScroll::open() {
    if (!getResource() || mPhase != PHASE_HIDDEN) return;
    start();
    playIn();
    mPhase = PHASE_ENTERING;
}

void uQelGUIOddsScroll::reopen() {
    if (!getResource() || (mPhase != PHASE_HIDDEN && mPhase != PHASE_CLOSED)) return;
    start();
    playReenter();
    mPhase = PHASE_REENTERING;
}

void uQelGUIOddsScroll::scroll() {
    if (!getResource() || mPhase != PHASE_SHOWN) return;
    playScroll();
    mPhase = PHASE_SCROLLING;
}

void uQelGUIOddsScroll::leave() {
    if (!getResource() || mPhase != PHASE_SHOWN) return;
    playLeave();
    mPhase = PHASE_LEAVING;
}

void uQelGUIOddsScroll::move() {
    uExtGUI::move();
    switch (mPhase) {
        case PHASE_ENTERING:
        case PHASE_REENTERING:
            // Both tests are needed: a part that has not begun to run must not count as having
            // finished its entry.
            if (isStarted() && isAnimationEnd()) {
                playShown();
                mPhase = PHASE_SHOWN;
            }
            break;
        case PHASE_SCROLLING:
            if (isAnimationEnd()) {
                // The position moves only when the scroll animation is over: with a step of 40, a
                // y of 100 stays until then and becomes 140 in the same frame that returns to the
                // shown sequence.
                mPos.y += static_cast<f32>(mStep);
                playShown();
                mPhase = PHASE_SHOWN;
            }
            break;
        case PHASE_LEAVING:
        case PHASE_LEAVING_B:
        case PHASE_LEAVING_C:
            if (isAnimationEnd()) {
                // Stopped only after the leaving animation has ended, so it is seen to its end.
                stop();
                mPhase = PHASE_CLOSED;
            }
            break;
        default: break;
    }
}

// ---- uQelGUIOddsScrollCounter ----

void uQelGUIOddsScrollCounter::registerProperties(VxPropertyList* list) {
    // Lists the shared members again and calls uExtGUI directly. Going through the parent class
    // would add phase, step and position twice, and the prestart switch as well.
    list->addMember<VX_TYPE_S32>(this, "PHASE", &mPhase);
    list->addMember<VX_TYPE_S32>(this, "移動量", &mStep);
    // Bound through the accessors, so a value edited as a property also updates the digits.
    list->addAccessor<VX_TYPE_U32, &uQelGUIOddsScrollCounter::getValue, &uQelGUIOddsScrollCounter::setValue>(this,
                                                                                                             "数値");
    list->addMember<VX_TYPE_VECTOR3>(this, "表示座標", &mPos);
    uExtGUI::registerProperties(list);
}

void uQelGUIOddsScrollCounter::setResource(rGUI* layout) {
    uQelGUIOddsScroll::setResource(layout);
    // The digit parts were instances of the layout just let go.
    for (u32 i = 0; i < kDigits; ++i) mpDigitParts[i] = nullptr, mpDigitItems[i] = nullptr;
    mpFigureVar = static_cast<cGUIVarInt*>(findVariableByClass(&cExtGUIVarFigure::DTI));
}

void uQelGUIOddsScrollCounter::setNumberParts(const char* itemName, const char* part1, const char* part2,
                                              const char* part3, const char* part4, const char* part5,
                                              const char* part6) {
    const char* const names[kDigits] = {part1, part2, part3, part4, part5, part6};
    extFindNumberParts(*this, itemName, names, mpDigitParts, mpDigitItems);
}

void uQelGUIOddsScrollCounter::setDigitItems() {
    // Each digit picks its own sequence: a 7 selects kSeqDigit + 7. Digit parts that were not
    // found are skipped.
    for (u32 i = 0; i < kDigits; ++i)
        if (mpDigitParts[i]) setItem(mpDigitItems[i], kSeqDigit + static_cast<s32>(mDigits[i]));
}

void uQelGUIOddsScrollCounter::setValue(u32 value) {
    // An unchanged value returns early, so digit parts found after the value was set get their
    // items from setFigure() or playCounter().
    if (value == mShownValue) return;
    mShownValue = value;
    extSplitDigits(value, mDigits);
    setDigitItems();
}

void uQelGUIOddsScrollCounter::setFigure(s32 value) {
    if (mpFigureVar) mpFigureVar->wrapValue(value, false);
    // The digits are applied again even when the layout has no figure variable.
    setDigitItems();
}

void uQelGUIOddsScrollCounter::playCounter(s32 sequence) {
    playSequence(sequence, false);
    s32 seq[kDigits];
    // Built from the stored digits at each play, so the number shown carries over from one
    // sequence to the next.
    for (u32 i = 0; i < kDigits; ++i) seq[i] = kSeqDigit + static_cast<s32>(mDigits[i]);
    extPlayDigitParts(mpDigitParts, mpDigitItems, seq, sequence);
}

bool uQelGUIOddsScrollCounter::isStarted() {
    if (!partsStarted()) return false;
    // Only the last decimal digit of the figure goes into the test: 14 gives 4. Without a figure
    // variable the digit parts are not waited for here.
    return !mpFigureVar || extDigitPartsStarted(mpDigitParts, mpFigureVar->mValue % 10);
}

bool uQelGUIOddsScrollCounter::isAnimationEnd() { return partsEnded() && extDigitPartsEnded(*this, mpDigitParts); }
