/*
 * Runs a button through hidden, enabled, disabled and pressed phases, each change of look going
 * through playSequence, which drives the parts, their items and the digit parts together. A layout
 * must be bound first, then parts named, then items, because each step looks things up in the
 * result of the one before. move() ends a press once its animation has finished.
 */
#include "game/common/uExtGUIButton.h"

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uExtGUICounter.h"

VX_DTI_DEFINE(uExtGUIButton, uExtGUI, 0);

uExtGUIButton::~uExtGUIButton() = default;

void uExtGUIButton::registerProperties(VxPropertyList* list) {
    list->addAccessor<VX_TYPE_U32, &uExtGUIButton::getNumber, &uExtGUIButton::setNumber>(this, "数値");
    list->addMember<VX_TYPE_S32>(this, "PHASE", &mPhase);
    list->addMember<VX_TYPE_VECTOR3>(this, "表示座標", &mPos);
    uExtGUI::registerProperties(list);
}

void uExtGUIButton::setResource(rGUI* layout) {
    bindLayout(layout);
    for (u32 i = 0; i < kParts; ++i) mpParts[i] = nullptr, mpItemsA[i] = nullptr;
    // The digit parts were instances of the layout just let go: the number
    // stays, its parts are named again for the new layout.
    for (u32 i = 0; i < kDigits; ++i) mpDigitParts[i] = nullptr, mpDigitItems[i] = nullptr;
    mPhase = PHASE_HIDDEN;
    // Looked up after bindLayout so that it belongs to the new layout; it is null when the layout
    // has no such variable, which setFigure checks.
    mpFigureVar = static_cast<cGUIVarInt*>(findVariableByClass(&cExtGUIVarFigure::DTI));
}

// An index out of range is ignored, and a name that is not found clears the slot. The slot's item
// entry stays until setParts, setItemSequenceInParts or a rebind changes it.
void uExtGUIButton::setPart(s32 index, const char* name) {
    if (index < 0 || index >= static_cast<s32>(kParts)) return;
    mpParts[index] = findAnimationPart(name);
}

void uExtGUIButton::setParts(const char* name0, const char* name1, const char* name2, const char* name3) {
    // The items go with the parts, so setItemSequenceInParts has to be called again after this;
    // mItemValueA itself is kept.
    for (u32 i = 0; i < kParts; ++i) mpParts[i] = nullptr, mpItemsA[i] = nullptr;
    const char* names[kParts] = {name0, name1, name2, name3};
    for (u32 i = 0; i < kParts; ++i) setPart(static_cast<s32>(i), names[i]);
}

void uExtGUIButton::setItemSequenceInParts(const char* name, s32 value) {
    for (u32 i = 0; i < kParts; ++i)
        if (mpParts[i]) mpItemsA[i] = findItem(mpParts[i], name);
    // Kept so that playSequence can write it again at every later switch.
    mItemValueA = value;
    for (cGUIObjChildAnimationRoot* item : mpItemsA) setItem(item, value);
}

void uExtGUIButton::setNumberParts(const char* itemName, const char* part1, const char* part2, const char* part3,
                                   const char* part4, const char* part5, const char* part6) {
    const char* const names[kDigits] = {part1, part2, part3, part4, part5, part6};
    extFindNumberParts(*this, itemName, names, mpDigitParts, mpDigitItems);
}

void uExtGUIButton::setDigitItems() {
    // With 48 the units item gets 10008 and the tens item 10004; higher places get 10000, a shown
    // zero rather than a blank.
    for (u32 i = 0; i < kDigits; ++i)
        if (mpDigitParts[i]) setItem(mpDigitItems[i], kSeqDigit + static_cast<s32>(mDigits[i]));
}

void uExtGUIButton::setNumber(u32 value) {
    // An equal value returns before any item is written; setFigure and playSequence write the
    // digits regardless.
    if (value == mNumber) return;
    mNumber = value;
    extSplitDigits(value, mDigits);
    setDigitItems();
}

void uExtGUIButton::setFigure(s32 value) {
    if (mpFigureVar) mpFigureVar->wrapValue(value, false);
    setDigitItems();
}

void uExtGUIButton::playSequence(s32 sequence, bool restart) {
    for (u32 i = 0; i < kParts; ++i) {
        if (!mpParts[i]) continue;
        // The restart flag reaches these parts only; extPlayDigitParts below is not given it.
        playPart(mpParts[i], sequence, restart);
        setItem(mpItemsA[i], mItemValueA);
    }
    s32 seq[kDigits];
    for (u32 i = 0; i < kDigits; ++i) seq[i] = kSeqDigit + static_cast<s32>(mDigits[i]);
    extPlayDigitParts(mpDigitParts, mpDigitItems, seq, sequence);
}

bool uExtGUIButton::isAnimationEnd() {
    // Unassigned slots do not hold up the end; the digit parts must have ended as well.
    for (cGUIInstAnimation* part : mpParts)
        if (part && !isPartEnded(part)) return false;
    return extDigitPartsEnded(*this, mpDigitParts);
}

void uExtGUIButton::open() {
    // Acts from the hidden phase only, so a disabled or pressed button keeps its state.
    if (!getResource() || mPhase != PHASE_HIDDEN) return;
    startPlayback(true);
    playSequence(kSeqShown, false);
    mPhase = PHASE_ENABLED;
}

void uExtGUIButton::hide() {
    if (!getResource() || mPhase < PHASE_ENABLED || mPhase > PHASE_PRESSED) return;
    // Only playback stops: the parts keep their last sequence, such as 10012 after a press, until
    // open() sets the shown one.
    startPlayback(false);
    mPhase = PHASE_HIDDEN;
}

void uExtGUIButton::setEnable(bool on) {
    if (!getResource()) return;
    // A pressed button matches neither branch, so it can be disabled only after move() has
    // returned it to enabled.
    if (!on && mPhase == PHASE_ENABLED) {
        playSequence(kSeqDisabled, false);
        mPhase = PHASE_DISABLED;
    } else if (on && mPhase == PHASE_DISABLED) {
        playSequence(kSeqShown, false);
        mPhase = PHASE_ENABLED;
    }
}

void uExtGUIButton::press() {
    if (!getResource() || (mPhase != PHASE_ENABLED && mPhase != PHASE_PRESSED)) return;
    // Restart is true so that pressing again during a press plays the parts from the start.
    playSequence(kSeqPressed, true);
    mPhase = PHASE_PRESSED;
}

void uExtGUIButton::move() {
    uExtGUI::move();
    // Tested after the base move, so the parts are judged by their state following this frame's
    // update.
    if (mPhase == PHASE_PRESSED && isAnimationEnd()) {
        playSequence(kSeqShown, false);
        mPhase = PHASE_ENABLED;
    }
}
