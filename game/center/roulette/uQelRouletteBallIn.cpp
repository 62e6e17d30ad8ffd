/*
 * Runs a notice of two linked displays: an icon that steps through kinds on a frame count, and a
 * window that shows one kind turned to a pocket's angle. startCycle and show both set mKind, which
 * move advances and movePassB writes into the window. While a window is linked, move only sees to
 * its closing, so cycling waits until that link is cleared. loadLayouts has to come first, since
 * without it no layout is looked up and neither display is made.
 */
#include "game/center/roulette/uQelRouletteBallIn.h"

#include <cstdio>

#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/sUnit.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/common/uExtGUIInstantDisp.h"

VX_DTI_DEFINE(uQelRouletteBallIn, cUnit, 0);

namespace roulette_ball_in {
constexpr u32 kIcon = 0, kGlow = 1, kBossGlow = 2;
constexpr u32 kItems = 18;

void playSe(s32 n) {
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playSe(n);
}

// A layout looked up again without a word: its archive may have come in
// since the first look (which reported it).
rGUI* lookUpQuietly(const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(&rGUI::DTI, path, sResource::REQ_LOOKUP) : nullptr;
    // The cast below needs a real rGUI, so a resource of another type gives its reference back and
    // counts as missing.
    if (r && !r->isKindOf(&rGUI::DTI)) {
        r->release();
        r = nullptr;
    }
    return static_cast<rGUI*>(r);
}
constexpr const char* kPaths[3] = {uQelRouletteBallIn::kIconLayout, uQelRouletteBallIn::kGlowLayout,
                                   uQelRouletteBallIn::kBossGlowLayout};
}  // namespace roulette_ball_in

using namespace roulette_ball_in;

uQelRouletteBallIn::~uQelRouletteBallIn() { releaseLayouts(); }

void uQelRouletteBallIn::releaseLayouts() {
    for (rGUI*& r : mpLayout) {
        if (r) r->release();
        r = nullptr;
    }
}

void uQelRouletteBallIn::loadLayouts() {
    if (mLoaded) return;
    mLoaded = true;
    for (u32 i = 0; i < 3; ++i) mpLayout[i] = qelCenterUnits::findLayout(kPaths[i]);
}

rGUI* uQelRouletteBallIn::layout(u32 i) {
    // The retry waits for mLoaded, which leaves the first look to loadLayouts. A layout found here
    // is kept, and its reference goes back only in the destructor.
    if (i < 3 && !mpLayout[i] && mLoaded) mpLayout[i] = lookUpQuietly(kPaths[i]);
    return i < 3 ? mpLayout[i] : nullptr;
}

void uQelRouletteBallIn::kill() {
    for (UnitLink* l : {&mIcon, &mWindow})
        if (cUnit* u = l->get()) u->kill();
    cUnit::kill();
}

s32 uQelRouletteBallIn::sequenceOf(s32 kind) {
    // Kinds 4 to 6 break the run of numbers (4 gives 10026, 5 gives 10024), so the table can't
    // become 10020 + kind.
    static constexpr s32 kSeq[8] = {10020, 10021, 10022, 10023, 10026, 10024, 10025, 10027};
    return kind >= 0 && kind < 8 ? kSeq[kind] : 10020;
}

// The kinds run 0, 3, 1, 2 twice, and the second pass ends in the mode's extra kinds: mode 1 adds
// 4, mode 2 adds 5, mode 3 adds 4 and 6, mode 4 adds 4 and 5. Then the run starts over at 0 with
// the toggle cleared.
s32 uQelRouletteBallIn::nextCycleKind(s32 kind, s32 mode, bool& toggle) {
    switch (kind) {
        case 0: return 3;
        case 3: return 1;
        case 1: return 2;
        case 2:
            if (!toggle) {
                toggle = true;
                return 0;
            }
            toggle = false;
            return mode == 2 ? 5 : 4;
        case 4: return mode == 1 ? 0 : mode == 3 ? 6 : mode == 4 ? 5 : 4;
        default: return 0;
    }
}

uExtGUIInstantDisp* uQelRouletteBallIn::getIcon() const { return qelCenterUnits::displayOf(mIcon); }
uExtGUIInstantDisp* uQelRouletteBallIn::getWindow() const { return qelCenterUnits::displayOf(mWindow); }

void uQelRouletteBallIn::showOnIcon(s32 kind) {
    uExtGUIInstantDisp* icon = getIcon();
    // Made at the first need and reused after that. Without its layout mKind still advances in
    // move, so an icon made late joins at the current kind.
    if (!icon && layout(kIcon)) {
        auto* d = new uExtGUIInstantDisp();
        d->setResource(layout(kIcon));
        d->setPriority(kIconPriority);
        d->setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
        d->setParts("insmlt");
        if (qelCenterUnits::addChild(this, d, kLine)) {
            mIcon = d;
            icon = d;
            icon->open();
        }
    }
    if (icon) icon->findItemInParts("setmlt", sequenceOf(kind));
}

void uQelRouletteBallIn::setWindowItems(s32 kind) {
    uExtGUIInstantDisp* w = getWindow();
    if (!w || kind == 4) return;
    // Kind 7 shares kind 4's picture in the window, 10026, while the icon shows 10027 for it.
    const s32 seq = kind == 7 ? 10026 : sequenceOf(kind);
    char name[16];
    for (u32 i = 0; i < kItems; ++i) {
        std::snprintf(name, sizeof name, "setmlt%u", i);
        for (u32 p = 0; p < uExtGUIInstantDisp::kParts; ++p) uExtGUI::setItemSequence(w->getPart(p), name, seq);
    }
}

void uQelRouletteBallIn::startCycle(s32 mode) {
    mCycleMode = mode;
    // One of 0 to 3, so a cycle starts inside the common run and not on a mode's extra kind. A
    // window still up would take this kind over in movePassB, so a cycle belongs after
    // isWindowGone.
    mKind = static_cast<s32>(gRandom.next() % 4);
    showOnIcon(mKind);
    mCycleFrames = 0;
    mCycleToggle = false;
}

void uQelRouletteBallIn::show(s32 kind, f32 pocketAngle) {
    mKind = kind;
    showOnIcon(kind);
    mCycleMode = 0;
    // Half a turn less the pocket's place on the turned wheel, in degrees: a wheel at 0 and a
    // pocket at pi/2 give 90. It is worked out once, so the window does not follow the wheel
    // afterwards.
    mNoticeAngle = 180.0f - (mWheelAngle + pocketAngle) * kVxRadToDeg;
    if (cUnit* u = mWindow.get()) u->kill();
    mWindow = nullptr;
    // A close asked of the previous window must not shut the new one.
    mClosePending = false;
    const bool boss = kind == 4;
    playSe(boss ? 18 : 14);
    playSe(boss ? 19 : 15);
    rGUI* windowLayout = layout(boss ? kBossGlow : kGlow);
    // The link is already empty here, so isWindowGone holds at once and a caller waiting for it is
    // not held up.
    if (!windowLayout) return;
    auto* w = new uExtGUIInstantDisp();
    w->setResource(windowLayout);
    w->setPriority(kWindowPriority);
    w->setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
    w->setParts(boss ? "insanm" : "insmlt");
    auto* sys = sUnit::getInstance();
    w->setDrawView(getDrawView());
    if (!sys || !sys->addUnit(kLine, w, kWindowGroup)) {
        delete w;
        return;
    }
    mWindow = w;
    w->open();
    setWindowItems(kind);
    qelCenterUnits::turnObject(w, "Null_rot", mNoticeAngle);
}

// A window still opening closes as soon as it is shown: the roulette asks
// once and then waits for the window to go.
void uQelRouletteBallIn::closeWindow() {
    uExtGUIInstantDisp* w = getWindow();
    if (!w || !w->getResource()) return;
    if (w->isOpen())
        w->close();
    else if (w->isOpening() || w->getPhase() == uExtGUIInstantDisp::PHASE_HIDDEN)
        mClosePending = true;
}

// The layouts and mLoaded stay, so the next ball needs no new load. The frame count and the toggle
// are left to startCycle.
void uQelRouletteBallIn::reset() {
    mWheelAngle = 0.0f;
    mNoticeAngle = 0.0f;
    mKind = -1;
    mCycleMode = 0;
    mClosePending = false;
    for (UnitLink* l : {&mIcon, &mWindow}) {
        if (cUnit* u = l->get()) u->kill();
        *l = nullptr;
    }
}

void uQelRouletteBallIn::move() {
    if (uExtGUIInstantDisp* w = getWindow()) {
        if (mClosePending && w->isOpen()) {
            mClosePending = false;
            w->close();
        }
        if (w->isClosed()) {
            w->kill();
            mWindow = nullptr;
        }
        return;
    }
    if (mCycleMode < 1 || mCycleMode > 4) return;
    if (uExtGUIInstantDisp* icon = getIcon()) qelCenterUnits::turnObject(icon, "Null_rot", -mWheelAngle * kVxRadToDeg);
    // With kCycleFrames at 20, the kind changes on the twentieth counted move.
    if (++mCycleFrames < kCycleFrames) return;
    mCycleFrames = 0;
    mKind = nextCycleKind(mKind, mCycleMode, mCycleToggle);
    showOnIcon(mKind);
}

void uQelRouletteBallIn::movePassB() {
    if (getWindow()) setWindowItems(mKind);
}
