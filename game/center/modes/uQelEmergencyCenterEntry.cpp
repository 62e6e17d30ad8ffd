/*
 * Builds the event notices from paired displays and ends each notice on its own condition. The
 * entry call and the closing notice create their copies through qelCenterTwoCopies in startup, and
 * kill themselves when it returns false. From then on move only polls: the entry waits for its
 * animations, the closing notice for its copies to be closed. The rule is a display itself, so it
 * binds its layout directly.
 */
#include "game/center/modes/uQelEmergencyCenterEntry.h"

#include <cstring>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "game/center/screens/QelCenterUnits.h"

VX_DTI_DEFINE(uQelEmergencyCenterEntry, cUnit, 0);
VX_DTI_DEFINE(uQelEmergencyCenterClear, cUnit, 0);
VX_DTI_DEFINE(uQelEmergencyCenterRule, uExtGUIInstantDisp, 0);

namespace {
constexpr f32 kTurn[2] = {90.0f, 270.0f};

}  // namespace

// Setup runs on each copy before it is turned and attached, with its index and the caller's
// context. True means only that the layout was found: when addChild fails, that copy's link is
// left unset, so callers test each link.
bool qelCenterTwoCopies(cUnit* parent, const char* path, u32 priority, UnitLink (&out)[2],
                        void (*setup)(uExtGUIInstantDisp*, u32, void*), void* context) {
    rGUI* layout = qelCenterUnits::findLayout(path);
    if (!layout) return false;
    for (u32 i = 0; i < 2; ++i) {
        auto* d = new uExtGUIInstantDisp();
        d->setResource(layout);
        d->setPriority(priority);
        d->setScreenLayer(10);
        d->setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
        setup(d, i, context);
        qelCenterUnits::turnObject(d, "Null_rot", kTurn[i]);
        if (qelCenterUnits::addChild(parent, d, qelCenterUnits::kLineDisplay)) out[i] = d;
    }
    layout->release();
    return true;
}

// ---- Entry ----

uQelEmergencyCenterEntry::~uQelEmergencyCenterEntry() { qelCenterUnits::killAll(mDisp, 2); }

void uQelEmergencyCenterEntry::startup() {
    // The lambda captures nothing, so that it converts to the plain function pointer; the unit
    // comes in as the context.
    auto setup = [](uExtGUIInstantDisp* d, u32 i, void* self) {
        d->setPartSequenceByName("insanm", 1);
        d->uGUI::setPlay(1);
        static_cast<uQelEmergencyCenterEntry*>(self)->mpAnim[i] = d->findAnimationPart("insanm");
    };
    if (!qelCenterTwoCopies(this, "ct\\rlt\\kinkyu\\ntc\\gui\\call_appear", 1300, mDisp, setup, this)) kill();
}

void uQelEmergencyCenterEntry::move() {
    // Without its animation the call has nothing to wait for.
    for (u32 i = 0; i < 2; ++i)
        if (mDisp[i].get() && mpAnim[i] && !mpAnim[i]->isAnimationEnd()) return;
    kill();
}

// ---- Clear ----

uQelEmergencyCenterClear::~uQelEmergencyCenterClear() { qelCenterUnits::killAll(mDisp, 2); }

// Only the pointer is kept, so the name must outlive the notice. A known name gets its look
// replaced even when the table is full; a ninth new name is ignored. Calls before startup are
// stored and shown once the copies exist.
void uQelEmergencyCenterClear::setItem(const char* name, s32 sequence) {
    for (u32 i = 0; i < mItemCount; ++i)
        if (std::strcmp(mItemName[i], name) == 0) {
            mItemLook[i] = sequence;
            applyItems();
            return;
        }
    if (mItemCount == kItems) return;
    mItemName[mItemCount] = name;
    mItemLook[mItemCount++] = sequence;
    applyItems();
}

void uQelEmergencyCenterClear::applyItems() {
    for (UnitLink& l : mDisp)
        if (uExtGUIInstantDisp* d = qelCenterUnits::displayOf(l))
            for (u32 i = 0; i < mItemCount; ++i) uExtGUI::setItemSequence(d->getPart(0), mItemName[i], mItemLook[i]);
}

void uQelEmergencyCenterClear::startup() {
    auto setup = [](uExtGUIInstantDisp* d, u32, void*) { d->setParts("insanm"); };
    if (!qelCenterTwoCopies(this, mpLayout, 1200, mDisp, setup, nullptr)) {
        kill();
        return;
    }
    for (UnitLink& l : mDisp)
        if (uExtGUIInstantDisp* d = qelCenterUnits::displayOf(l)) d->open();
    applyItems();
}

void uQelEmergencyCenterClear::move() {
    if (qelCenterUnits::allClosed(mDisp, 2)) {
        kill();
        return;
    }
    applyItems();
    // Only frames with the first copy open count towards isSettled.
    if (uExtGUIInstantDisp* d = qelCenterUnits::displayOf(mDisp[0]); d && d->isOpen()) ++mShownFrames;
}

// ---- Rule ----

void uQelEmergencyCenterRule::startup() {
    if (!qelCenterUnits::bindOrGo(this, "ct\\rlt\\kinkyu\\ntc\\gui\\navi_rule", 1100)) return;
    setPartSequenceByName("insanm", 1);
    uGUI::setPlay(1);
    mpAnim = findAnimationPart("insanm");
}

void uQelEmergencyCenterRule::move() {
    uExtGUI::move();
    if (!mpAnim || mpAnim->isAnimationEnd()) kill();
}
