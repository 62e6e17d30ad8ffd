/*
 * Keeps the Murk's life as a plain count and shows it on two mirrored sets of displays. startup
 * builds the sets from the life and full life already stored; after that damage changes the count,
 * pushes it to numbers, bar and frame, and starts the hit state. move returns the frame to its
 * idle sequence, and runs the bar's colour delay apart from that state. hide begins the closing,
 * and move kills the unit once numbers and frames are done. Displays are fetched through their
 * links each time and skipped when null, so the count works without them.
 */
#include "game/center/modes/uQelEmergencyCenterHpGauge.h"

#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUI.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUIMultiDisp.h"

VX_DTI_DEFINE(uQelEmergencyCenterHpGauge, cUnit, 0);

namespace {
constexpr f32 kEmergencyCenterHpGaugeTurn[2] = {90.0f, 270.0f};
// Both numbers show the one number layout: the life's stands a little
// further round than the full life's, beside it rather than over it.
constexpr f32 kEmergencyCenterLifeTurn = 12.0f;
constexpr s32 kBarHigh = 10020, kBarLow = 10021, kBarHit = 10022;

// Does nothing on a null display, an unknown name or a variable of another type, which is why
// damage and hide can pass on bar() unchecked.
void setFloat(uGUI* gui, const char* name, f32 v) {
    cGUIVariable* var = gui ? gui->findVariableByName(name) : nullptr;
    if (auto* f = var ? var->as<cGUIVarFloat>() : nullptr) f->wrapValue(v, false);
}
void setInt(uGUI* gui, const char* name, s32 v) {
    cGUIVariable* var = gui ? gui->findVariableByName(name) : nullptr;
    if (auto* i = var ? var->as<cGUIVarInt>() : nullptr) i->wrapValue(v, false);
}
template <class T>
T* emergencyCenterHpGaugeUnitAs(const UnitLink& link) {
    cUnit* u = link.get();
    return u ? u->as<T>() : nullptr;
}
}  // namespace

uQelEmergencyCenterHpGauge::~uQelEmergencyCenterHpGauge() {
    for (Half& h : mHalf)
        for (UnitLink* l : {&h.mBar, &h.mLife, &h.mFull, &h.mFrame})
            if (cUnit* u = l->get()) u->kill();
}

uExtGUIInstantDisp* uQelEmergencyCenterHpGauge::bar(u32 h) const {
    return emergencyCenterHpGaugeUnitAs<uExtGUIInstantDisp>(mHalf[h].mBar);
}
uExtGUICounterPlus* uQelEmergencyCenterHpGauge::number(u32 h, bool full) const {
    return emergencyCenterHpGaugeUnitAs<uExtGUICounterPlus>(full ? mHalf[h].mFull : mHalf[h].mLife);
}
uQelGUIMultiDisp* uQelEmergencyCenterHpGauge::frameOf(u32 h) const {
    return emergencyCenterHpGaugeUnitAs<uQelGUIMultiDisp>(mHalf[h].mFrame);
}

// The bar's fill from 0 to 100: a life of 5 out of 20 gives 25.
f32 uQelEmergencyCenterHpGauge::percent(s32 life) const {
    // A gauge without a full life shows an empty bar.
    return mFull > 0 ? static_cast<f32>(life) / static_cast<f32>(mFull) * 100.0f : 0.0f;
}

// The colour follows the current life, not the value shown, so the full life's number turns red
// together with the life's. The style joins digit count and colour: with a full life of 20, a
// white 20 gets style 2, a red 10 gets 12 and a red 9 gets 11.
void uQelEmergencyCenterHpGauge::setNumberLook(uExtGUICounterPlus* c, s32 value) const {
    if (!c) return;
    const bool red = mLife <= half();
    if (red)
        c->setNumberParts("setnum_RED", "insnum_RED_1", "insnum_RED_2");
    else
        c->setNumberParts("setnum_WHT", "insnum_WHT_1", "insnum_WHT_2");
    c->setDigitStyle((value >= 10 ? 2 : 1) + (red ? 10 : 0));
}

void uQelEmergencyCenterHpGauge::setBarLook(u32 h, s32 sequence) const {
    if (uExtGUIInstantDisp* b = bar(h)) b->findItemInParts("setbar", sequence);
}

// setLife only stores its numbers, so it has to come before this for them to be on the first
// display. Each layout is optional, and a link is set only for a display that was attached.
void uQelEmergencyCenterHpGauge::startup() {
    rGUI* layouts[3] = {qelCenterUnits::findLayout("ct\\rlt\\kinkyu\\cpt\\gui\\gauge"),
                        qelCenterUnits::findLayout("ct\\rlt\\kinkyu\\cpt\\gui\\gauge_num"),
                        qelCenterUnits::findLayout("ct\\rlt\\kinkyu\\cpt\\gui\\gauge_sub")};
    auto place = [&](uGUI* d, u32 priority, f32 turn) {
        d->setPriority(priority);
        d->setScreenLayer(10);
        static_cast<uExtGUI*>(d)->setPosition(qelCenterUnits::kScreenX, qelCenterUnits::kScreenY);
        qelCenterUnits::turnObject(d, "Null_rot", turn);
    };
    for (u32 h = 0; h < 2; ++h) {
        if (layouts[0]) {
            auto* b = new uExtGUIInstantDisp();
            b->setResource(layouts[0]);
            b->setParts("base", "bar", "plus");
            setFloat(b, "gauge", percent(mLife));
            // Exactly half already counts as low: of 20, a life of 11 is high and 10 is low.
            // half() rounds down, so of 15 the change comes at 7.
            b->findItemInParts("setbar", mLife > half() ? kBarHigh : kBarLow);
            place(b, 1000, kEmergencyCenterHpGaugeTurn[h]);
            if (qelCenterUnits::addChild(this, b, qelCenterUnits::kLineDisplay)) {
                b->open();
                mHalf[h].mBar = b;
            }
        }
        if (layouts[1]) {
            for (bool full : {false, true}) {
                auto* c = new uExtGUICounterPlus();
                c->setResource(layouts[1]);
                setNumberLook(c, full ? mFull : mLife);
                c->setValue(static_cast<u32>(full ? mFull : mLife));
                // The full life's numbers stand at 90 and 270 degrees, the life's at 102 and 282.
                place(c, 1002, kEmergencyCenterHpGaugeTurn[h] + (full ? 0.0f : kEmergencyCenterLifeTurn));
                if (qelCenterUnits::addChild(this, c, qelCenterUnits::kLineDisplay)) {
                    c->open();
                    (full ? mHalf[h].mFull : mHalf[h].mLife) = c;
                }
            }
        }
        if (layouts[2]) {
            auto* f = new uQelGUIMultiDisp();
            f->setResource(layouts[2]);
            f->setParts("insmlt");
            f->playSequence(2, true);
            f->setPlay(1);
            place(f, 1001, kEmergencyCenterHpGaugeTurn[h]);
            if (qelCenterUnits::addChild(this, f, qelCenterUnits::kLineDisplay)) mHalf[h].mFrame = f;
        }
    }
    // The layouts are released only after both halves have been built from them.
    for (rGUI* l : layouts)
        if (l) l->release();
    mState = STATE_OPENING;
}

// Takes the new life before mLife is written, as the comparison needs the old one. An unchanged
// life leaves numbers, frame and state alone.
void uQelEmergencyCenterHpGauge::setLifeDisplay(s32 life) {
    if (life == mLife) return;
    mLife = life;
    for (u32 h = 0; h < 2; ++h) {
        if (uExtGUICounterPlus* c = number(h, false)) {
            setNumberLook(c, mLife);
            c->setValue(static_cast<u32>(mLife));
        }
        if (uExtGUICounterPlus* c = number(h, true)) {
            setNumberLook(c, mFull);
            // Only the last two digits show: the value moves on every hit
            // while they stay those of the full life.
            const u32 v = c->getValue();
            // With a full life of 20 the value runs 20, 120, 220 and so on to 520, then starts
            // again at 20.
            c->setValue(v <= 500 ? v + 100 : static_cast<u32>(mFull));
        }
        if (uQelGUIMultiDisp* f = frameOf(h)) f->playSequence(10013, true);
    }
    mState = STATE_HIT;
}

// A hit larger than the life left ends at 0: 3 less 5 gives 0, not -2. Further hits then return at
// once, without touching the bar.
void uQelEmergencyCenterHpGauge::damage(s32 n) {
    if (mLife <= 0) return;
    const s32 life = mLife - n < 0 ? 0 : mLife - n;
    setLifeDisplay(life);
    for (u32 h = 0; h < 2; ++h) {
        uExtGUIInstantDisp* b = bar(h);
        setInt(b, "flow", 2);
        setBarLook(h, kBarHit);
        setFloat(b, "gauge", percent(life));
    }
    // Each hit starts the 60 frames anew, so the bar keeps its hit look through hits that follow
    // closely.
    mColourDelay = 60;
}

// Only starts the closing; the unit lives on until move finds it finished.
void uQelEmergencyCenterHpGauge::hide() {
    for (u32 h = 0; h < 2; ++h) {
        for (bool full : {false, true})
            if (uExtGUICounterPlus* c = number(h, full)) c->close();
        if (uQelGUIMultiDisp* f = frameOf(h)) f->playSequence(3, true);
        setInt(bar(h), "flow", 1);
    }
    mState = STATE_HIDING;
}

void uQelEmergencyCenterHpGauge::move() {
    // Missing frame displays count as ended, so that the state still moves on without their
    // layout.
    auto framesEnded = [&] {
        for (u32 h = 0; h < 2; ++h)
            if (uQelGUIMultiDisp* f = frameOf(h); f && !f->isAnimationEnd()) return false;
        return true;
    };
    // Closing is asked for again every frame until all the numbers report closed. The return keeps
    // the idle sequence and the colour change below from running meanwhile.
    if (mState == STATE_HIDING) {
        bool closed = true;
        for (u32 h = 0; h < 2; ++h)
            for (bool full : {false, true})
                if (uExtGUICounterPlus* c = number(h, full)) {
                    c->close();
                    closed = closed && c->isClosed();
                }
        if (closed && framesEnded()) kill();
        return;
    }
    if ((mState == STATE_OPENING || mState == STATE_HIT) && framesEnded()) {
        for (u32 h = 0; h < 2; ++h)
            if (uQelGUIMultiDisp* f = frameOf(h)) f->playSequence(1, true);
        mState = STATE_IDLE;
    }
    // The look is chosen from the life at the moment the delay runs out. At 0 the first test
    // fails, so the counter rests there and the look is set once.
    if (mColourDelay > 0 && --mColourDelay == 0)
        for (u32 h = 0; h < 2; ++h) setBarLook(h, mLife > half() ? kBarHigh : kBarLow);
}
