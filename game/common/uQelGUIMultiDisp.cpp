/*
 * Fans each operation out over up to four named parts, skipping those not found. The order is
 * setResource(), setParts(), then setItemSequenceInParts(), because each of the first two clears
 * the parts and items found earlier.
 */
#include "game/common/uQelGUIMultiDisp.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"

VX_DTI_DEFINE(uQelGUIMultiDisp, uExtGUI, 0);

void uQelGUIMultiDisp::clearParts() {
    for (u32 i = 0; i < kParts; ++i) mpParts[i] = nullptr, mpItemsA[i] = nullptr, mpItemsB[i] = nullptr;
}

void uQelGUIMultiDisp::setResource(rGUI* layout) {
    bindLayout(layout);
    clearParts();
}

void uQelGUIMultiDisp::setParts(const char* name0, const char* name1, const char* name2, const char* name3) {
    clearParts();
    const char* names[kParts] = {name0, name1, name2, name3};
    for (u32 i = 0; i < kParts; ++i) mpParts[i] = findAnimationPart(names[i]);
}

void uQelGUIMultiDisp::playSequence(s32 sequence, bool restart) {
    for (u32 i = 0; i < kParts; ++i) {
        if (!mpParts[i]) continue;
        playPart(mpParts[i], sequence, restart);
        // The stored item value is applied again after each play, so the item keeps its setting
        // when the part changes sequence.
        setItem(mpItemsA[i], mItemValueA);
    }
}

void uQelGUIMultiDisp::setItemSequenceInParts(const char* name, s32 value) {
    for (u32 i = 0; i < kParts; ++i)
        if (mpParts[i]) mpItemsA[i] = findItem(mpParts[i], name);
    setSubSequence(value);
}

void uQelGUIMultiDisp::setSubSequence(s32 value) {
    mItemValueA = value;
    for (cGUIObjChildAnimationRoot* item : mpItemsA) setItem(item, value);
}

// Parts that are null do not count, so with none assigned the answer is true at once.
bool uQelGUIMultiDisp::isAnimationEnd() {
    for (cGUIInstAnimation* part : mpParts)
        if (part && (!isPartRunning(part) || !isPartEnded(part))) return false;
    return true;
}
