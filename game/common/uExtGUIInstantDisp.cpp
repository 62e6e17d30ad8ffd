/*
 * Takes up to four layout parts through opening, shown, replay and closing, with mPhase deciding
 * which requests are accepted. open, close and replay start a sequence through the virtual play
 * calls, and move polls the parts each frame to step on once their animations end. Subclasses
 * bring in further parts by overriding the play calls and the started and ended tests. Set-up has
 * an order: setResource, then setParts, then the item searches, because the first two clear the
 * items.
 */
#include "game/common/uExtGUIInstantDisp.h"

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "game/common/cExtGUIVariable.h"

VX_DTI_DEFINE(uExtGUIInstantDisp, uExtGUI, 0);

uExtGUIInstantDisp::~uExtGUIInstantDisp() = default;

void uExtGUIInstantDisp::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_S32>(this, "PHASE", &mPhase);
    list->addMember<VX_TYPE_BOOL>(this, "自動死亡", &mAutoKill);
    list->addMember<VX_TYPE_VECTOR3>(this, "表示座標", &mPos);
    uExtGUI::registerProperties(list);
}

void uExtGUIInstantDisp::setResource(rGUI* layout) {
    bindLayout(layout);
    for (u32 i = 0; i < kParts; ++i) mpParts[i] = nullptr, mpItemsA[i] = nullptr, mpItemsB[i] = nullptr;
    mPhase = PHASE_HIDDEN;
    mpColorVar = static_cast<cGUIVarInt*>(findVariableByClass(&cExtGUIVarColor::DTI));
    mpMultipleVar = static_cast<cGUIVarInt*>(findVariableByClass(&cExtGUIVarMultiple::DTI));
}

// An index out of range is ignored. The items found in the previous part stay in place, so the
// item searches have to run again after a single part is replaced.
void uExtGUIInstantDisp::setPart(s32 index, const char* name) {
    if (index < 0 || index >= static_cast<s32>(kParts)) return;
    mpParts[index] = findAnimationPart(name);
}

void uExtGUIInstantDisp::setParts(const char* name0, const char* name1, const char* name2, const char* name3) {
    for (u32 i = 0; i < kParts; ++i) mpParts[i] = nullptr, mpItemsA[i] = nullptr, mpItemsB[i] = nullptr;
    const char* names[kParts] = {name0, name1, name2, name3};
    for (u32 i = 0; i < kParts; ++i) setPart(static_cast<s32>(i), names[i]);
}

void uExtGUIInstantDisp::applyItems(cGUIObjChildAnimationRoot* const (&items)[kParts], s32 value) {
    for (cGUIObjChildAnimationRoot* item : items) setItem(item, value);
}

void uExtGUIInstantDisp::findItemInParts(const char* name, s32 value) {
    for (u32 i = 0; i < kParts; ++i)
        if (mpParts[i]) mpItemsA[i] = findItem(mpParts[i], name);
    // Stored as well as applied, because playSequence writes it again with every sequence.
    mItemValueA = value;
    applyItems(mpItemsA, value);
}

void uExtGUIInstantDisp::setSubItemSequence(const char* name, s32 value) {
    for (u32 i = 0; i < kParts; ++i)
        if (mpParts[i]) mpItemsB[i] = findItem(mpParts[i], name);
    mItemValueB = value;
    applyItems(mpItemsB, value);
}

void uExtGUIInstantDisp::setItemValue(s32 value) {
    mItemValueA = value;
    applyItems(mpItemsA, value);
}

// The value is not kept here, so a call before a layout is bound has no effect, and a newly bound
// layout needs its colour set again.
void uExtGUIInstantDisp::setColor(s32 value) {
    if (mpColorVar) mpColorVar->wrapValue(value, false);
}

void uExtGUIInstantDisp::setMultiple(s32 value) {
    if (mpMultipleVar) mpMultipleVar->wrapValue(value, false);
}

void uExtGUIInstantDisp::playSequence(s32 sequence, bool restart) {
    for (u32 i = 0; i < kParts; ++i) {
        if (!mpParts[i]) continue;
        playPart(mpParts[i], sequence, restart);
        setItem(mpItemsA[i], mItemValueA);
        setItem(mpItemsB[i], mItemValueB);
    }
}

// Leaves mPhase untouched, so it starts no phase change in move.
void uExtGUIInstantDisp::showParts(s32 sequence) {
    for (cGUIInstAnimation* part : mpParts) {
        if (!part) continue;
        part->setVisible(true);
        part->setSequence(sequence);
    }
}

bool uExtGUIInstantDisp::partsStarted() const {
    for (cGUIInstAnimation* part : mpParts)
        if (part && !isPartRunning(part)) return false;
    return true;
}

// Unassigned parts are skipped, so a display without parts counts as ended at once.
bool uExtGUIInstantDisp::partsEnded() const {
    for (cGUIInstAnimation* part : mpParts)
        if (part && !isPartEnded(part)) return false;
    return true;
}

bool uExtGUIInstantDisp::isStarted() { return partsStarted(); }
bool uExtGUIInstantDisp::isAnimationEnd() { return partsEnded(); }

bool uExtGUIInstantDisp::isShownAnimationEnd() { return isOpen() && getResource() && isAnimationEnd(); }

void uExtGUIInstantDisp::open() {
    if (!getResource() || mPhase != PHASE_HIDDEN) return;
    startPlayback(true);
    playIn();
    mPhase = PHASE_OPENING;
}

// A request during the opening is dropped, not remembered; the caller has to repeat it once the
// display is shown.
void uExtGUIInstantDisp::close() {
    if (!getResource() || (mPhase != PHASE_SHOWN && mPhase != PHASE_REPLAY)) return;
    playOut();
    mPhase = PHASE_CLOSING;
}

void uExtGUIInstantDisp::replay() {
    if (!getResource() || (mPhase != PHASE_SHOWN && mPhase != PHASE_REPLAY)) return;
    playReplay();
    mPhase = PHASE_REPLAY;
}

void uExtGUIInstantDisp::move() {
    uExtGUI::move();
    switch (mPhase) {
        case PHASE_OPENING:
            // Both tests are virtual, so a counter stays in this phase until its digit parts have
            // started and ended too.
            if (isStarted() && isAnimationEnd()) {
                playShown();
                mPhase = PHASE_SHOWN;
            }
            break;
        case PHASE_REPLAY:
            if (isAnimationEnd()) {
                playShown();
                mPhase = PHASE_SHOWN;
            }
            break;
        case PHASE_CLOSING:
            if (isAnimationEnd()) {
                startPlayback(false);
                // The kill waits for the next move, so an owner can still see the closed phase
                // when auto kill is on.
                mPhase = PHASE_CLOSED;
            }
            break;
        case PHASE_CLOSED:
            if (mAutoKill) kill();
            break;
        default: break;
    }
}
