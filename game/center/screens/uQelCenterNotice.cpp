/*
 * Shows each notice as two copies of one layout, turned to 90 and 270 degrees. startup builds the
 * copies through hooks that a notice may override: makeCopy, setupCopy for each copy, then
 * afterBuild, which normally opens them. After that move calls step once a frame while the notice
 * is active, and step decides when to close or end. The copies are units of their own held through
 * links, so they can vanish before the notice does, and code here asks for them anew each time.
 */
#include "game/center/screens/uQelCenterNotice.h"

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/common/uExtGUICounter.h"

// The family's shared bodies keep records of their own out of the class
// tree: every notice is registered as a unit of its own.
VX_DTI_DEFINE_UNLISTED(uQelCenterNotice, cUnit, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE_UNLISTED(uQelCenterNoticeTimed, uQelCenterNotice, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelCenterNoticeTitle, cUnit, 0);
VX_DTI_DEFINE(uQelCenterNoticeStart, cUnit, 0);
VX_DTI_DEFINE(uQelCenterNoticeEnd, cUnit, 0);
VX_DTI_DEFINE(uQelCenterNoticePerfect, cUnit, 0);
VX_DTI_DEFINE(uQelCenterNoticeCount, cUnit, 0);
VX_DTI_DEFINE(uQelCenterNoticeAddBall, cUnit, 0);
VX_DTI_DEFINE(uQelCenterNoticeBallShot, cUnit, 0);
VX_DTI_DEFINE(uQelCenterNoticeCenterPocket, cUnit, 0);

namespace {
// Indexed by copy, in degrees.
constexpr f32 kSideTurn[2] = {90.0f, 270.0f};
}

// ---- Family ----

uQelCenterNotice::~uQelCenterNotice() {
    // The copies are separate units and would stay on screen if the notice did not take them
    // along.
    for (UnitLink& d : mDisp)
        if (cUnit* u = d.get()) u->kill();
}

uExtGUIInstantDisp* uQelCenterNotice::getCopy(u32 i) const {
    cUnit* u = i < 2 ? mDisp[i].get() : nullptr;
    return u ? u->as<uExtGUIInstantDisp>() : nullptr;
}

// A missing copy makes this false, while bothClosed below counts it as closed. A notice that has
// lost its copies thus stops counting and can end.
bool uQelCenterNotice::bothOpen() const {
    const uExtGUIInstantDisp* a = getCopy(0);
    const uExtGUIInstantDisp* b = getCopy(1);
    return a && b && a->isOpen() && b->isOpen();
}

bool uQelCenterNotice::bothClosed() const {
    for (u32 i = 0; i < 2; ++i)
        if (const uExtGUIInstantDisp* d = getCopy(i); d && !d->isClosed()) return false;
    return true;
}

void uQelCenterNotice::closeBoth() {
    for (u32 i = 0; i < 2; ++i)
        if (uExtGUIInstantDisp* d = getCopy(i)) d->close();
}

void uQelCenterNotice::setupCopy(uExtGUI* copy, u32) {
    if (auto* d = copy->as<uExtGUIInstantDisp>()) d->setParts(partName());
}

void uQelCenterNotice::afterBuild() {
    for (u32 i = 0; i < 2; ++i)
        if (uExtGUIInstantDisp* d = getCopy(i)) d->open();
}

// Without the layout the notice kills itself before any copy exists, and neither setupCopy nor
// afterBuild runs.
void uQelCenterNotice::startup() {
    rGUI* layout = qelCenterUnits::findLayout(layoutPath());
    if (!layout) {
        kill();
        return;
    }
    for (u32 i = 0; i < 2; ++i) {
        uExtGUI* copy = makeCopy();
        copy->setResource(layout);
        copy->setPriority(priority());
        copy->setScreenLayer(screenLayer());
        copy->setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
        setupCopy(copy, i);
        qelCenterUnits::turnObject(copy, "Null_rot", kSideTurn[i]);
        // addChild deletes a copy it cannot add, so the link is set only on success and otherwise
        // stays empty.
        if (qelCenterUnits::addChild(this, copy, qelCenterUnits::kLineDisplay)) mDisp[i] = copy;
    }
    // The lookup's reference is held until both copies have been given the layout.
    layout->release();
    afterBuild();
}

void uQelCenterNotice::move() {
    if (isActive()) step();
}

// ---- Timed: title, START, END ----

void uQelCenterNoticeTimed::step() {
    // The count runs only while both copies are fully open, so the opening animation does not use
    // up the limit. The equality holds on one frame, so the closing is asked for once.
    if (bothOpen() && ++mShownFrames == limit()) closeBoth();
    if (bothClosed()) kill();
}

void uQelCenterNoticeStart::afterBuild() {
    uQelCenterNotice::afterBuild();
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playSe(12);
}

// ---- Perfect ----

void uQelCenterNoticePerfect::setupCopy(uExtGUI* copy, u32 index) {
    uQelCenterNotice::setupCopy(copy, index);
    mpRot[index] = copy->findObjectByName("Null_rot");
}

// Only raises the done flag when the limit is reached; the copies stay open and the notice does
// not end itself. The first comparison stops the counter at the limit.
void uQelCenterNoticePerfect::step() {
    if (bothOpen() && mShownFrames < mFrameLimit && ++mShownFrames >= mFrameLimit) mDone = 1;
}

// ---- Count ----

uExtGUI* uQelCenterNoticeCount::makeCopy() { return new uExtGUICounterPlus(); }

void uQelCenterNoticeCount::setupCopy(uExtGUI* copy, u32) {
    auto* c = copy->as<uExtGUICounterPlus>();
    if (!c) return;
    if (mColour == 0)
        c->setNumberParts("setnum_blue", "insnum_blue_1", "insnum_blue_2");
    else
        c->setNumberParts("setnum_red", "insnum_red_1", "insnum_red_2");
    // Colour 0 gives style 1 or 2 and another colour 11 or 12, the higher one for two digits: a
    // red 12 has style 11 + 1 = 12.
    c->setDigitStyle((mColour == 0 ? 1 : 11) + (mNumber >= 10 ? 1 : 0));
    c->setValue(static_cast<u32>(mNumber < 0 ? 0 : mNumber));
    c->setDisplaySwitch(true);
}

void uQelCenterNoticeCount::show(s32 n) {
    for (u32 i = 0; i < 2; ++i)
        if (auto* c = mDisp[i].get() ? mDisp[i]->as<uExtGUICounterPlus>() : nullptr) {
            c->setDigitStyle((mColour == 0 ? 1 : 11) + (n >= 10 ? 1 : 0));
            c->setValue(static_cast<u32>(n < 0 ? 0 : n));
        }
}

// A second is 60 frames, so 10 sets 600. Only a manual notice redraws at once; a running one
// redraws when step sees the second change.
void uQelCenterNoticeCount::setNumber(s32 n) {
    mNumber = n;
    mFrames = 60 * n;
    if (mManual) show(n);
}

void uQelCenterNoticeCount::step() {
    uExtGUIInstantDisp* first = getCopy(0);
    // The first copy's phase stands for both: once it is hidden, both are turned to their sides
    // again and opened.
    if (first && first->getPhase() == uExtGUIInstantDisp::PHASE_HIDDEN) {
        for (u32 i = 0; i < 2; ++i)
            if (uExtGUIInstantDisp* d = getCopy(i)) {
                qelCenterUnits::turnObject(d, "Null_rot", kSideTurn[i]);
                d->open();
            }
    }
    if (mManual || mFrames <= 0) return;
    --mFrames;
    // Rounds down after the decrement: from 3, or 180 frames, the first step leaves 179 and shows
    // 2, step 61 shows 1 and step 121 shows 0.
    const s32 seconds = mFrames / 60;
    if (seconds == mNumber) return;
    mNumber = seconds;
    show(seconds);
    if (seconds == 0) {
        // Drops the 59 frames still left, so the countdown stops here and later steps return
        // early.
        mFrames = 0;
        for (u32 i = 0; i < 2; ++i)
            if (cUnit* u = mDisp[i].get()) u->setDisplaySwitch(false);
    }
}

// ---- Jackpot calls ----

void uQelCenterNoticeAddBall::step() {
    // Only the first copy is watched: its 180 open frames close both, and its end or absence ends
    // the notice.
    uExtGUIInstantDisp* first = getCopy(0);
    if (first && first->isOpen() && ++mShownFrames == 180) closeBoth();
    if (!first || first->isClosed()) kill();
}

void uQelCenterNoticeBallShot::afterBuild() {
    // The item is picked before the base class opens the copies, so they open with the right one.
    // Exactly 10 balls select 10021, and any other count selects 10020.
    for (u32 i = 0; i < 2; ++i)
        if (uExtGUIInstantDisp* d = getCopy(i)) d->findItemInParts("setmlt", mBallCount == 10 ? 10021 : 10020);
    uQelCenterNotice::afterBuild();
}

void uQelCenterNoticeBallShot::step() {
    uExtGUIInstantDisp* a = getCopy(0);
    uExtGUIInstantDisp* b = getCopy(1);
    // Both animations must have ended, but one missing copy is enough to end the call.
    const bool over = !a || !b || (a->isShownAnimationEnd() && b->isShownAnimationEnd());
    if (!over) return;
    for (UnitLink& d : mDisp)
        if (cUnit* u = d.get()) u->kill();
    kill();
}

uExtGUI* uQelCenterNoticeCenterPocket::makeCopy() { return new uExtGUIInstantDisp(); }

// Only the first copy's animation is kept, as the timer for the whole call. The base setup is not
// called, so no part name is set.
void uQelCenterNoticeCenterPocket::setupCopy(uExtGUI* copy, u32 index) {
    if (index == 0) mpAnim = copy->findAnimationPart("insanm");
}

void uQelCenterNoticeCenterPocket::afterBuild() {
    // The qualified call runs uGUI's own setPlay even where a derived class overrides it. The base
    // afterBuild is left out, so open is not called on these copies.
    for (UnitLink& d : mDisp)
        if (cUnit* u = d.get()) static_cast<uGUI*>(u->as<uExtGUI>())->uGUI::setPlay(1);
}

void uQelCenterNoticeCenterPocket::step() {
    // Without its animation part the call has nothing to wait for.
    if (!mpAnim || !mDisp[0].get() || mpAnim->isAnimationEnd()) kill();
}
