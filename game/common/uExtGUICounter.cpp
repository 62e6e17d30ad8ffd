/*
 * Turns a number into decimal digits and shows each one as an item sequence on its own layout
 * part, in step with the main parts of the display. A changed value either rewrites the digit
 * items alone or replays the whole display with them. uExtGUICounter leaves this to movePassB, so
 * flow steps and the digit style go first, while uExtGUISimpleCounter does it inside setValue.
 * Digit parts must be assigned after setResource, which clears them.
 */
#include "game/common/uExtGUICounter.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "game/common/cExtGUIVariable.h"

VX_DTI_DEFINE(uExtGUICounter, uExtGUIInstantDisp, 0);
VX_DTI_DEFINE(uExtGUICounterPlus, uExtGUICounter, 0);
VX_DTI_DEFINE(uExtGUISimpleCounter, uExtGUIInstantDisp, 0);

// ---- Shared digit helpers ----

void extFindNumberParts(const uExtGUI& unit, const char* itemName, const char* const (&names)[6],
                        cGUIInstAnimation* (&parts)[6], cGUIObjChildAnimationRoot* (&items)[6]) {
    // All six slots are overwritten, so a later call with fewer names drops the parts it no longer
    // lists.
    for (u32 i = 0; i < 6; ++i) {
        parts[i] = unit.findAnimationPart(names[i]);
        items[i] = uExtGUI::findItem(parts[i], itemName);
    }
}

bool extDigitPartsEnded(const uExtGUI& unit, cGUIInstAnimation* const (&parts)[6]) {
    for (cGUIInstAnimation* part : parts)
        if (part && !unit.isPartEnded(part)) return false;
    return true;
}

bool extDigitPartsStarted(cGUIInstAnimation* const (&parts)[6], s32 count) {
    for (s32 i = 0; i < count && i < 6; ++i)
        if (parts[i] && !uExtGUI::isPartRunning(parts[i])) return false;
    return true;
}

void extPlayDigitParts(cGUIInstAnimation* const (&parts)[6], cGUIObjChildAnimationRoot* const (&items)[6],
                       const s32 (&itemSequences)[6], s32 sequence) {
    for (u32 i = 0; i < 6; ++i) {
        if (!parts[i]) continue;
        parts[i]->setSequence(sequence);
        parts[i]->resetFrame();
        uExtGUI::setItem(items[i], itemSequences[i]);
    }
}

namespace {
void counterItemSequences(const u32 (&digits)[6], s32 (&out)[6]) {
    for (u32 i = 0; i < 6; ++i) out[i] = uExtGUI::kSeqDigit + static_cast<s32>(digits[i]);
}
// Blanks leading zeros by comparing the value with each digit's place value. For 42 the units give
// 10002, the tens give 10004 because 42 is at least 10, and the hundreds and up are blank because
// 42 is below 100. The units digit is exempt, so 0 still shows one zero.
void simpleItemSequences(u32 value, const u32 (&digits)[6], s32 (&out)[6]) {
    u32 power = 1;
    for (u32 i = 0; i < 6; ++i) {
        out[i] = i > 0 && value < power ? uExtGUI::kSeqBlank : uExtGUI::kSeqDigit + static_cast<s32>(digits[i]);
        power *= 10;
    }
}
}  // namespace

// ---- uExtGUICounter ----

uExtGUICounter::~uExtGUICounter() = default;

void uExtGUICounter::setResource(rGUI* layout) {
    uExtGUIInstantDisp::setResource(layout);
    // The digit parts were instances of the layout just let go.
    for (u32 i = 0; i < kDigits; ++i) mpDigitParts[i] = nullptr, mpDigitItems[i] = nullptr;
    // Must follow the base call, which binds the layout this search runs on.
    mpFigureVar = static_cast<cGUIVarInt*>(findVariableByClass(&cExtGUIVarFigure::DTI));
}

void uExtGUICounter::onStepChange(const FlowStep* next, const FlowStep* previous) {
    uExtGUIInstantDisp::onStepChange(next, previous);
    // Holds back value and style changes until movePassB sees the new step entered.
    mFlowRefresh = true;
}

void uExtGUICounter::setNumberParts(const char* itemName, const char* part1, const char* part2, const char* part3,
                                    const char* part4, const char* part5, const char* part6) {
    const char* const names[kDigits] = {part1, part2, part3, part4, part5, part6};
    extFindNumberParts(*this, itemName, names, mpDigitParts, mpDigitItems);
}

void uExtGUICounter::setDigitItems() {
    s32 seq[kDigits];
    counterItemSequences(mDigits, seq);
    for (u32 i = 0; i < kDigits; ++i)
        if (mpDigitParts[i]) setItem(mpDigitItems[i], seq[i]);
}

void uExtGUICounter::playCounter(s32 sequence, bool restart) {
    playSequence(sequence, restart);
    s32 seq[kDigits];
    counterItemSequences(mDigits, seq);
    // The digit parts are rewound on every call, whatever restart says for the main parts.
    extPlayDigitParts(mpDigitParts, mpDigitItems, seq, sequence);
}

bool uExtGUICounter::isStarted() {
    if (!partsStarted()) return false;
    // Style 99 skips the digit test. Otherwise the last decimal digit of the style is the number
    // of digit parts to wait for, so style 12 waits for the first two.
    if (!mpFigureVar || mpFigureVar->mValue == 99) return true;
    return extDigitPartsStarted(mpDigitParts, mpFigureVar->mValue % 10);
}

bool uExtGUICounter::isAnimationEnd() { return partsEnded() && extDigitPartsEnded(*this, mpDigitParts); }

void uExtGUICounter::updateDigits() {
    if (mValue == mShownValue) return;
    mShownValue = mValue;
    // Must come before replay, which reads mDigits through playCounter.
    extSplitDigits(mShownValue, mDigits);
    if (mReplayOnChange && isOpen())
        replay();
    else
        setDigitItems();
}

// Handles one thing per pass: a pending flow step, a changed style, or the digits. Outside a flow
// step, the digits therefore wait while the layout's style differs from mFigure.
void uExtGUICounter::movePassB() {
    if (mFlowRefresh) {
        if (mFlags & FLAG_ENTERED) {
            mFlowRefresh = false;
            updateDigits();
        }
    } else if (mpFigureVar && mpFigureVar->mValue != mFigure) {
        mpFigureVar->wrapValue(mFigure, false);
    } else {
        updateDigits();
    }
    uExtGUIInstantDisp::movePassB();
}

// ---- uExtGUISimpleCounter ----

uExtGUISimpleCounter::~uExtGUISimpleCounter() = default;

void uExtGUISimpleCounter::setResource(rGUI* layout) {
    uExtGUIInstantDisp::setResource(layout);
    // The digit parts were instances of the layout just let go.
    for (u32 i = 0; i < kDigits; ++i) mpDigitParts[i] = nullptr, mpDigitItems[i] = nullptr;
}

void uExtGUISimpleCounter::setNumberParts(const char* itemName, const char* part1, const char* part2, const char* part3,
                                          const char* part4, const char* part5, const char* part6) {
    const char* const names[kDigits] = {part1, part2, part3, part4, part5, part6};
    extFindNumberParts(*this, itemName, names, mpDigitParts, mpDigitItems);
}

void uExtGUISimpleCounter::setDigitItems() {
    s32 seq[kDigits];
    simpleItemSequences(mShownValue, mDigits, seq);
    for (u32 i = 0; i < kDigits; ++i)
        if (mpDigitParts[i]) setItem(mpDigitItems[i], seq[i]);
}

void uExtGUISimpleCounter::playCounter(s32 sequence) {
    playSequence(sequence, false);
    s32 seq[kDigits];
    simpleItemSequences(mShownValue, mDigits, seq);
    extPlayDigitParts(mpDigitParts, mpDigitItems, seq, sequence);
}

// The count starts at 0, so until setDigitCount is called just the main parts are tested.
bool uExtGUISimpleCounter::isStarted() { return partsStarted() && extDigitPartsStarted(mpDigitParts, mDigitCount); }

bool uExtGUISimpleCounter::isAnimationEnd() { return partsEnded() && extDigitPartsEnded(*this, mpDigitParts); }

void uExtGUISimpleCounter::setValue(u32 value) {
    // An unchanged value writes nothing, even to newly assigned digit parts; those get their
    // digits from the next play call.
    if (value == mShownValue) return;
    mShownValue = value;
    extSplitDigits(value, mDigits);
    if (mReplayOnChange && isOpen())
        replay();
    else
        setDigitItems();
}
