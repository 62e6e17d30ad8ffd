/*
 * Draws the battle's 2D layer: two life gauges facing opposite sides of the round display, the hit
 * numbers, the notices and the dimmer. init loads the layouts, setBoss builds the gauges, and
 * update then compares the life in the common block with the value each gauge last showed to
 * choose colours, flashes and digits. Each display is created through attachDisplay, which hands
 * it to the unit system, and is kept here as a link that may become empty. A display that could
 * not be created is skipped, and the rest carry on.
 */
#include "game/center/modes/cQelBossBattleCenterUI.h"

#include "engine/gui/cGUIInstNull.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/uQelBossBattleUnitBase.h"
#include "game/center/modes/uQelBossBattleUnitSorri.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uExtGUIInstantDisp.h"

VX_DTI_DEFINE(cQelBossBattleCenterUI, VxObject, 0);

namespace {
// The order matters, as layouts are picked by index: 0 to 2 build the gauges, 3 to 8 are the hit
// displays chosen by hitLayoutOf, 9 is used by showJpChance and 10 by showDim.
const char* const kBossBattleCenterUIPaths[cQelBossBattleCenterUI::kLayouts] = {
    "ct\\boss\\cpt\\gui\\gauge",          "ct\\boss\\cpt\\gui\\gauge_num",      "ct\\boss\\cpt\\gui\\gauge_sub",
    "ct\\boss\\ntc\\gui\\eff_boss_hit_a", "ct\\boss\\ntc\\gui\\eff_boss_hit_b", "ct\\boss\\ntc\\gui\\eff_boss_hit_c",
    "ct\\boss\\ntc\\gui\\eff_boss_hit_d", "ct\\boss\\ntc\\gui\\eff_boss_hit_e", "ct\\boss\\ntc\\gui\\eff_boss_hit_f",
    "ct\\boss\\ntc\\gui\\jpchance_ntc",   "ct\\cmn\\sceneeff\\gui\\dim_z"};
constexpr u32 kBossBattleCenterUIFull = uQelBossBattleUnitBase::kFullLife;
constexpr u32 kBossBattleCenterUIHalf = kBossBattleCenterUIFull / 2;

// A layout variable by name, when it is of the class; nothing otherwise.
void setIntVar(uGUI* display, const char* name, s32 value) {
    cGUIVariable* v = display ? display->findVariableByName(name) : nullptr;
    if (v && v->isKindOf(&cGUIVarInt::DTI)) static_cast<cGUIVarInt*>(v)->wrapValue(value, true);
}

void setFloatVar(uGUI* display, const char* name, f32 value) {
    cGUIVariable* v = display ? display->findVariableByName(name) : nullptr;
    if (v && v->isKindOf(&cGUIVarFloat::DTI)) static_cast<cGUIVarFloat*>(v)->wrapValue(value, true);
}

// A part's flash played from its start: the GUI leaves a part that is set
// to the sequence it already has where it is, so that a flash set again
// after it ended would not show.
void playBossGaugeFlash(uExtGUIInstantDisp* display, const char* part) {
    if (display) uExtGUI::playPart(display->findAnimationPart(part), uExtGUI::kSeqReplay, true);
}

// Gives null for an empty link as well as for a unit of another class, so callers test one pointer
// for both.
template <class T>
T* displayOf(const UnitLink& link) {
    cUnit* u = link.get();
    return u ? u->as<T>() : nullptr;
}
}  // namespace

cQelBossBattleCenterUI::cQelBossBattleCenterUI(cQelDataCenter* data) : mpData(data) {}

cQelBossBattleCenterUI::~cQelBossBattleCenterUI() {
    for (rGUI*& l : mLayout) {
        uQelBossBattleUnitBase::releaseResource(l);
        l = nullptr;
    }
    killGauge(0);
    killGauge(1);
    uQelBossBattleUnitBase::killLink(mHit);
    uQelBossBattleUnitBase::killLink(mStartNotice);
    uQelBossBattleUnitBase::killLink(mJpChance);
    uQelBossBattleUnitBase::killLink(mPerfectNotice);
    uQelBossBattleUnitBase::killLink(mDim);
}

void cQelBossBattleCenterUI::init() {
    for (u32 i = 0; i < kLayouts; ++i)
        if (!mLayout[i])
            mLayout[i] =
                static_cast<rGUI*>(uQelBossBattleUnitBase::loadResource(&rGUI::DTI, kBossBattleCenterUIPaths[i]));
}

// Without data or a common block the life reads as full, so the gauges still show a valid value.
u32 cQelBossBattleCenterUI::life() const {
    return mpData && mpData->getCommon() ? mpData->getCommon()[28] : kBossBattleCenterUIFull;
}

cGUIInstNull* cQelBossBattleCenterUI::asGuiNull(cGUIInstance* instance) {
    return instance && instance->isKindOf(&cGUIInstNull::DTI) ? static_cast<cGUIInstNull*>(instance) : nullptr;
}

// Turns the whole display about the wheel's centre through its Null_rot instance. The angle is
// stored in radians, and the dirty flag is needed for the matrix to be rebuilt from it.
void cQelBossBattleCenterUI::turnNullRot(uGUI* display, f32 degrees) {
    if (!display) return;
    if (cGUIInstNull* n = asGuiNull(display->findNamedInstance("Null_rot"))) {
        n->mRotation[2] = degrees * kVxDegToRad;
        n->mFlags |= cGUIInstance::FLAG_MATRIX_DIRTY;
    }
}

// Takes ownership of the display: on failure it is already deleted and the caller must not touch
// it again. With a part name the display is opened here; with null the caller sets its parts and
// opens it itself.
bool cQelBossBattleCenterUI::attachDisplay(uExtGUIInstantDisp* display, u32 layoutIndex, const char* partName,
                                           s32 order) {
    sUnit* units = sUnit::getInstance();
    rGUI* layout = getLayout(layoutIndex);
    if (!display) return false;
    if (!layout || !units) {
        delete display;
        return false;
    }
    display->setResource(layout);
    if (partName) display->setPart(0, partName);
    display->setScreenLayer(static_cast<u32>(order < 128 ? order : 127));
    display->setPosition(512.0f, 384.0f);
    if (!units->addUnit(kLine, display, kGroups)) {
        delete display;
        return false;
    }
    if (partName) display->open();
    return true;
}

// More than a query: a display that is open and has played out is told to close, and the answer
// stays false until it reports closed. It therefore has to be polled. A null unit or one of
// another class counts as gone.
bool cQelBossBattleCenterUI::isDisplayGone(cUnit* unit) {
    auto* d = unit ? unit->as<uExtGUIInstantDisp>() : nullptr;
    if (!d) return true;
    if (d->isClosed()) return true;
    if (d->isOpen() && d->isShownAnimationEnd()) d->close();
    return false;
}

void cQelBossBattleCenterUI::killGauge(u32 h) {
    Gauge& g = mGauge[h];
    uQelBossBattleUnitBase::killLink(g.mFrame);
    uQelBossBattleUnitBase::killLink(g.mSub);
    uQelBossBattleUnitBase::killLink(g.mLife);
    uQelBossBattleUnitBase::killLink(g.mFull);
}

void cQelBossBattleCenterUI::setBoss(uQelBossBattleUnitSorri* boss) {
    mpBoss = boss;
    buildGauge(0);
    buildGauge(1);
}

// Rebuilds gauge 0 or 1 from nothing. The second is turned 180 degrees from the first: the frames
// stand at 100 and 280 degrees, the life counters at 154 and 334.
void cQelBossBattleCenterUI::buildGauge(u32 h) {
    killGauge(h);
    Gauge& g = mGauge[h];
    const f32 turn = 100.0f + 180.0f * static_cast<f32>(h);
    const u32 l = life();
    auto* frame = new uExtGUIInstantDisp();
    if (attachDisplay(frame, 0, nullptr, 0)) {
        frame->setPart(0, "base");
        frame->setPart(1, "bar");
        frame->setPart(2, "plus");
        frame->setPart(3, "gauge");
        frame->open();
        turnNullRot(frame, turn);
        g.mFrame = frame;
    }
    auto* sub = new uExtGUIInstantDisp();
    if (attachDisplay(sub, 2, "insmlt", 10)) {
        sub->setPartSequenceByName("setmlt", 10020);
        turnNullRot(sub, turn);
        g.mSub = sub;
    }
    g.mLifeStyle = 2;
    auto* counter = new uExtGUICounterPlus();
    if (attachDisplay(counter, 1, nullptr, 0)) {
        counter->setNumberParts("setnum_white", "insnum_white_1", "insnum_white_2");
        counter->open();
        counter->setDigitStyle(2);
        counter->setValue(l);
        turnNullRot(counter, 154.0f + 180.0f * static_cast<f32>(h));
        g.mLife = counter;
    }
    g.mFullStyle = 2;
    g.mFullValue = kBossBattleCenterUIFull;
    auto* full = new uExtGUICounterPlus();
    if (attachDisplay(full, 1, nullptr, 0)) {
        full->setNumberParts("setnum_white", "insnum_white_1", "insnum_white_2");
        full->open();
        full->setDigitStyle(2);
        full->setValue(kBossBattleCenterUIFull);
        turnNullRot(full, turn);
        g.mFull = full;
    }
    // The low byte of mStatus holds the life last shown, the bits above it are flags. Starting
    // with no flags means that a gauge built at low life turns red on its first update, while the
    // matching life byte keeps it from flashing.
    g.mStatus = l & 0xFF;
    g.mBuilt = true;
}

void cQelBossBattleCenterUI::updateGauge(u32 h) {
    Gauge& g = mGauge[h];
    if (!g.mBuilt) return;
    const u32 l = life();
    // Must be read before the flags are cleared below, since the old G_LOW bit is the only record
    // of the previous colour.
    const bool wasLow = (g.mStatus & G_LOW) != 0;
    const bool low = l <= kBossBattleCenterUIHalf;
    g.mStatus &= ~(G_LOW | G_WAS_LOW | G_CRITICAL);
    if (low) g.mStatus |= G_LOW;
    if (l < 4) g.mStatus |= G_CRITICAL;
    if (wasLow) g.mStatus |= G_WAS_LOW;
    auto* frame = displayOf<uExtGUIInstantDisp>(g.mFrame);
    auto* sub = displayOf<uExtGUIInstantDisp>(g.mSub);
    auto* counter = displayOf<uExtGUICounterPlus>(g.mLife);
    auto* full = displayOf<uExtGUICounterPlus>(g.mFull);
    // Colours are switched only when the life crosses the half mark in either direction; exactly
    // half already counts as low.
    if (low != wasLow) {
        const char* const set = low ? "setnum_red" : "setnum_white";
        const char* const one = low ? "insnum_red_1" : "insnum_white_1";
        const char* const two = low ? "insnum_red_2" : "insnum_white_2";
        if (frame) frame->setPartSequenceByName("base", low ? 10021 : 10020);
        if (counter) counter->setNumberParts(set, one, two);
        if (full) full->setNumberParts(set, one, two);
        g.mFullStyle = low ? 12 : 2;
        if (full) full->setDigitStyle(g.mFullStyle);
        if (sub) sub->setPartSequenceByName("setmlt", low ? 10021 : 10020);
    }
    // A changed life starts the flash and flips G_TOGGLE, which alternates the second counter's
    // value below. The digit style depends on colour and on having one digit or two: 9 takes style
    // 11 when low and 1 otherwise, 10 takes 12 or 2.
    if (l != (g.mStatus & 0xFF)) {
        g.mStatus = (g.mStatus & ~0xFFu) | (l & 0xFF);
        g.mStatus ^= G_TOGGLE;
        playBossGaugeFlash(frame, "plus");
        setIntVar(frame, "flow", 2);
        g.mStatus |= G_ANIMATING;
        playBossGaugeFlash(sub, "insmlt");
        g.mLifeStyle = low ? (l < 10 ? 11 : 12) : (l < 10 ? 1 : 2);
        if (counter) counter->setDigitStyle(g.mLifeStyle);
    }
    if ((g.mStatus & G_ANIMATING) != 0) {
        // A frame without the plus part would never report the end of its flash, so this case is
        // settled separately.
        if (!frame || !frame->findAnimationPart("plus")) {
            // Nothing to animate: the bar settles at once, unless critical.
            if (l == 0 || l >= 4) g.mStatus &= ~G_ANIMATING;
        } else if (!frame->isPartAnimationEnd("plus")) {
            // While the flash runs the bar keeps this sequence; the branches below act once it has
            // ended.
            frame->setPartSequenceByName("setbar", 10022);
        } else if (l == 0 || l >= 4) {
            // The flash is over and the bar returns to its resting colour. A life of 1 to 3 does
            // not get here: its flash restarts and G_ANIMATING stays set until the life changes to
            // 0 or to 4 and more.
            frame->setPartSequenceByName("setbar", low ? 10021 : 10020);
            g.mStatus &= ~G_ANIMATING;
        } else {
            // Critical: the edge flashes again and again.
            playBossGaugeFlash(frame, "plus");
            setIntVar(frame, "flow", 2);
        }
    }
    if (frame) {
        // The bar takes a percentage, so half life gives 50. The clamp holds it at 100 if the
        // common block has more than the full life.
        const f32 gauge = static_cast<f32>(l) / static_cast<f32>(kBossBattleCenterUIFull) * 100.0f;
        setFloatVar(frame, "gauge", gauge < 0.0f ? 0.0f : gauge > 100.0f ? 100.0f : gauge);
    }
    if (counter) counter->setValue(l);
    g.mFullValue = (g.mStatus & G_TOGGLE) ? 124 : kBossBattleCenterUIFull;
    if (full) full->setValue(g.mFullValue);
}

// Looks at the frames alone. A missing frame counts as ready, so that a caller waiting on this is
// not held up by absent content.
bool cQelBossBattleCenterUI::isGaugeReady() const {
    for (const Gauge& g : mGauge) {
        auto* frame = displayOf<uExtGUIInstantDisp>(g.mFrame);
        if (frame && !frame->isOpen()) return false;
    }
    return true;
}

void cQelBossBattleCenterUI::setGaugeVisible(bool on) {
    for (Gauge& g : mGauge)
        for (UnitLink* l : {&g.mFrame, &g.mSub, &g.mLife, &g.mFull})
            if (cUnit* u = l->get()) u->setDraw(on);
}

void cQelBossBattleCenterUI::showStartNotice() {
    uQelBossBattleUnitBase::killLink(mStartNotice);
    mStartNotice = createStartNotice();
}

void cQelBossBattleCenterUI::showPerfectNotice() {
    uQelBossBattleUnitBase::killLink(mPerfectNotice);
    mPerfectNotice = createPerfectNotice();
}

void cQelBossBattleCenterUI::showDim() {
    uQelBossBattleUnitBase::killLink(mDim);
    auto* dim = new uExtGUIInstantDisp();
    if (!attachDisplay(dim, 10, nullptr, 0)) return;
    dim->setPart(0, "insanm");
    // The depth is set before opening, which is why the display is attached without a part name.
    setIntVar(dim, "depth", 0);
    dim->open();
    mDim = dim;
}

void cQelBossBattleCenterUI::hideDim() { uQelBossBattleUnitBase::killLink(mDim); }

void cQelBossBattleCenterUI::showJpChance() {
    uQelBossBattleUnitBase::killLink(mJpChance);
    // This raw pointer leads into the notice just killed, so it is cleared with it and stays null
    // if the new notice can't be attached.
    mpJpChanceRot = nullptr;
    mJpChanceShown = true;
    auto* notice = new uExtGUIInstantDisp();
    if (!attachDisplay(notice, 9, "insanm", 20)) return;
    notice->setPriority(1300);
    mJpChance = notice;
    mpJpChanceRot = asGuiNull(notice->findNamedInstance("Null_rot"));
}

// Numbers 1 to 3 have a layout each (3, 4 and 5); 4 to 6 share layout 6, 7 to 9 layout 7 and 10 to
// 16 layout 8. Anything else gives -1, and showHit then leaves the current hit in place.
s32 cQelBossBattleCenterUI::hitLayoutOf(s32 number) {
    if (number < 1 || number > 16) return -1;
    if (number <= 3) return 2 + number;
    if (number <= 6) return 6;
    if (number <= 9) return 7;
    return 8;
}

void cQelBossBattleCenterUI::showHit(s32 number, f32 angle) {
    const s32 layout = hitLayoutOf(number);
    if (layout < 0) return;
    uQelBossBattleUnitBase::killLink(mHit);
    mHitNumber = number;
    mHitAngle = angle;
    // Marks a hit as running. If the display can't be attached the link stays empty, and the next
    // update clears the bit.
    mFlags |= 1u;
    auto* hit = new uExtGUIInstantDisp();
    if (!attachDisplay(hit, static_cast<u32>(layout), "insmlt", 10)) return;
    if (number >= 4) {
        // Picks the number within a shared layout, counting from 10020 in each group: 4, 7 and 10
        // all give 10020, 6 and 9 give 10022, and 16 gives 10026.
        const s32 look = number <= 6 ? number + 10016 : number <= 9 ? number + 10013 : number + 10010;
        hit->setPartSequenceByName("setmlt", look);
        hit->setPartSequenceByName("setmlt0", look);
    }
    hit->setPriority(1300);
    turnNullRot(hit, -90.0f - angle);
    mHit = hit;
}

// Asking also moves things on, as isDisplayGone closes a hit that has played out.
bool cQelBossBattleCenterUI::isHitDone() const {
    cUnit* hit = mHit.get();
    return !hit || isDisplayGone(hit);
}

void cQelBossBattleCenterUI::clear() {
    uQelBossBattleUnitBase::killLink(mJpChance);
    mpJpChanceRot = nullptr;
    uQelBossBattleUnitBase::killLink(mPerfectNotice);
    mpBoss = nullptr;
    for (Gauge& g : mGauge) {
        // The gauges are closed, not killed, so their links stay until the next buildGauge or the
        // destructor. Clearing mBuilt stops updateGauge from driving them meanwhile.
        for (UnitLink* l : {&g.mFrame, &g.mSub, &g.mLife, &g.mFull})
            if (auto* d = displayOf<uExtGUIInstantDisp>(*l)) d->close();
        g.mBuilt = false;
    }
}

void cQelBossBattleCenterUI::update() {
    updateGauge(0);
    updateGauge(1);
    // The link is tested along with the pointer because the instance belongs to the notice and
    // goes with it. The angle falls by one degree per update and wraps, so 0 is followed by 359.
    if (mpJpChanceRot && mJpChance.get()) {
        mJpChanceAngle -= 1.0f;
        if (mJpChanceAngle < 0.0f) mJpChanceAngle += 360.0f;
        mpJpChanceRot->mRotation[2] = mJpChanceAngle * kVxDegToRad;
        mpJpChanceRot->mFlags |= cGUIInstance::FLAG_MATRIX_DIRTY;
    }
    // Polling here is what closes a finished hit even when nobody asks isHitDone.
    if ((mFlags & 1u) != 0 && isDisplayGone(mHit.get())) mFlags &= ~1u;
}
