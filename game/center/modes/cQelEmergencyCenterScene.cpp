/*
 * Turns the requests of the emergency mode into units on the display, model, effect, timeline and
 * wipe lines, and answers the mode's questions about how far those units have come. What the scene
 * makes for itself is held through a UnitLink and looked up again on each call, so a unit that is
 * gone reads as null. Creation either puts a finished unit on its line or leaves the slot empty.
 * Many of the waiting questions then answer "done" for an empty slot, which lets the mode go on
 * without a missing resource. Several methods also call the base Scene, whose own state answers
 * where no unit can.
 */
#include "game/center/modes/cQelEmergencyCenterScene.h"

#include <cmath>
#include <cstdio>

#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVector.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/cQelEmergencyCenterClear.h"
#include "game/center/modes/uQelEmergencyCenterBattleShip.h"
#include "game/center/modes/uQelEmergencyCenterEntry.h"
#include "game/center/modes/uQelEmergencyCenterHpGauge.h"
#include "game/center/modes/uQelEmergencyCenterLayout.h"
#include "game/center/modes/uQelEmergencyCenterMurk.h"
#include "game/center/modes/uQelLuckyChallengeCenterTitle.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/screens/uQelCenterNotice.h"
#include "game/center/stage/uQelCenterMainBetTime.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelCommonTimer.h"
#include "game/common/uQelSchedulerSound.h"
#include "game/common/uQelWipeCenter.h"

namespace {
using Mode = cQelEmergencyCenter;
// Turns in degrees for the two displays of a pair, by slot. They lie 180 degrees apart, so the two
// copies face opposite sides; openPair uses them for every pair but the timers.
constexpr f32 kSideTurn[2] = {90.0f, 270.0f};

// The unit behind a link as a T, or null when the link is empty or the unit is of another type.
// Callers test the result each time and keep no raw pointer between calls.
template <class T>
T* unitAs(const UnitLink& link) {
    cUnit* u = link.get();
    return u ? u->as<T>() : nullptr;
}

// A display of the layout at (x, y) with its views and groups, on the
// display line; null when the layout is missing.
template <class T>
T* newDisplay(const char* path, f32 x, f32 y, u32 priority, u64 groups) {
    rGUI* layout = qelCenterUnits::findLayout(path);
    sUnit* units = sUnit::getInstance();
    // Either half can be missing. A layout that was found still carries the reference of the
    // lookup, so it has to be released before giving up when there is no unit system.
    if (!layout || !units) {
        if (layout) layout->release();
        return nullptr;
    }
    auto* d = new T();
    d->setResource(layout);
    layout->release();
    d->setPriority(priority);
    d->setScreenLayer(10);
    d->setPosition(x, y);
    d->setDrawView(Mode::kLayer);
    // The display belongs to the unit system only once addUnit has succeeded. Until then it is
    // owned here, so a refusal has to delete it, and the caller gets null and leaves its link
    // empty.
    if (!units->addUnit(qelCenterUnits::kLineDisplay, d, groups)) {
        delete d;
        return nullptr;
    }
    return d;
}
}  // namespace

// Kills the unit if there is one and empties the link at once, so that later questions see a free
// slot without waiting for the unit to go. An empty link is fine, which lets callers clear a slot
// before filling it.
void cQelEmergencyCenterScene::kill(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

// Takes over the unit in every case: it ends up on the line and in the link, or it is deleted. The
// old unit goes first, so after a failure or a null unit the link is empty rather than still
// holding the old one. A caller must finish its setup before the call and not touch the pointer
// afterwards, as showLuckyResult and createGauge do.
void cQelEmergencyCenterScene::replace(UnitLink& link, cUnit* unit, u32 line) {
    kill(link);
    sUnit* units = sUnit::getInstance();
    if (!unit) return;
    unit->setDrawView(Mode::kLayer);
    if (!units || !units->addUnit(line, unit, mGroups)) {
        delete unit;
        return;
    }
    link = unit;
}

// The factories from here on only construct. The unit is on no line yet and has neither view nor
// groups, so it belongs to the caller until it is added.
cUnit* cQelEmergencyCenterScene::newEntry() { return new uQelEmergencyCenterEntry(); }
cUnit* cQelEmergencyCenterScene::newRule() { return new uQelEmergencyCenterRule(); }
cUnit* cQelEmergencyCenterScene::newClear() { return new uQelEmergencyCenterClear(); }

void cQelEmergencyCenterScene::showLostNotice() {
    replace(mClear, new uQelEmergencyCenterClear(uQelEmergencyCenterClear::kLostLayout), 12);
}

bool cQelEmergencyCenterScene::isLostNoticeSettled() const {
    // A notice that could not be shown has nothing to wait for.
    const auto* notice = unitAs<uQelEmergencyCenterClear>(mClear);
    return !notice || notice->isSettled();
}

// Fills a notice with one item for each station, one for the outcome and one for the whole. A won
// station gets 10021 and a lost one 10020. With only the third station won, setst3 and setwin get
// 10021 and the other five stations 10020; an outcome of 1 gives setmlt 10021 as well. The items
// are set before replace, since replace may delete the notice.
void cQelEmergencyCenterScene::showLuckyResult(s32 outcome, const bool (&won)[Mode::kStations]) {
    auto* notice = new uQelEmergencyCenterClear(uQelEmergencyCenterClear::kLuckyResultLayout);
    static constexpr const char* kStationItem[Mode::kStations] = {"setst1", "setst2", "setst3",
                                                                  "setst4", "setst5", "setst6"};
    bool any = false;
    notice->setItem("setmlt", 10020 + outcome);
    for (u32 s = 0; s < Mode::kStations; ++s) {
        notice->setItem(kStationItem[s], won[s] ? 10021 : 10020);
        any = any || won[s];
    }
    notice->setItem("setwin", any ? 10021 : 10020);
    replace(mClear, notice, 12);
}
cUnit* cQelEmergencyCenterScene::newStart() { return new uQelCenterNoticeStart(); }
cUnit* cQelEmergencyCenterScene::newPerfect() { return new uQelCenterNoticePerfect(); }
cUnit* cQelEmergencyCenterScene::newPocket() { return new uQelLuckyChallengeCenterPocket(); }

void cQelEmergencyCenterScene::killAll() {
    Scene::killAll();
    for (UnitLink& l : mShipUnit) kill(l);
    kill(mMurk);
    kill(mOpening);
    kill(mEnding);
    // The list holds pointers because kill has to empty the member links themselves; a list of
    // UnitLink values would only empty copies.
    for (UnitLink* l : {&mEntry, &mRule, &mClear, &mStart, &mPerfect, &mGauge, &mWipe, &mFinalCall, &mTitle, &mPocket})
        kill(*l);
    for (u32 s = 0; s < Mode::kStations; ++s) {
        kill(mButton[s]);
        kill(mScoreDisp[s]);
    }
    for (auto& pair : mPairDisp)
        for (UnitLink& l : pair) kill(l);
}

// ---- Timelines ----

uScheduler* cQelEmergencyCenterScene::newTimeline(const char* path, s32 layer, u64 groups, bool run, bool loop) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(&rScheduler::DTI, path, sResource::REQ_LOOKUP) : nullptr;
    // The cast to rScheduler further down is unchecked, so a resource of another type is given
    // back here and then treated as a missing one.
    if (r && !r->isKindOf(&rScheduler::DTI)) {
        r->release();
        r = nullptr;
    }
    sUnit* units = sUnit::getInstance();
    if (!r || !units) {
        if (!r) qelCenterUnits::reportMissing("center event", path, "it is not played");
        if (r) r->release();
        return nullptr;
    }
    auto* t = new uScheduler();
    t->setScheduler(static_cast<rScheduler*>(r));
    r->release();
    t->mLoop = loop;
    // A timeline made with run false stands paused on its line until someone lifts the pause, as
    // startOpening does for the opening.
    t->setPause(!run);
    if (!units->addUnit(qelCenterUnits::kLineTimeline, t, groups)) {
        delete t;
        return nullptr;
    }
    // The units driven by the tracks are units of their own, so they need the view and the groups
    // as well; setting them on the timeline alone would not reach them. A track may have no
    // object, hence the test.
    for (u32 i = 0; i < t->getUnitTrackNum(); ++i)
        if (cUnit* u = t->getTrackObject(i)) {
            u->setDrawView(static_cast<u32>(layer));
            units->setUnitGroups(u, groups);
        }
    return t;
}

uScheduler* cQelEmergencyCenterScene::opening() const { return unitAs<uScheduler>(mOpening); }

// Makes the opening ahead of time, paused and not looping. A second call while it stands changes
// nothing, so it neither rewinds nor restarts a running opening.
void cQelEmergencyCenterScene::createOpening(u64 groups) {
    if (!mOpening.get()) mOpening = newTimeline("ct\\kinkyu\\sch\\kinkyu_op", Mode::kLayer, groups, false, false);
}

void cQelEmergencyCenterScene::startOpening() {
    if (uScheduler* t = opening()) t->setPause(false);
}

s32 cQelEmergencyCenterScene::getOpeningFrame() const {
    const uScheduler* t = opening();
    // The timeline's frame is fractional and is rounded to the nearest whole one, so 12.6 reads as
    // 13. Without a timeline the frame is 0.
    return t ? static_cast<s32>(std::lround(t->mFrame)) : 0;
}

bool cQelEmergencyCenterScene::isOpeningDone() const {
    const uScheduler* t = opening();
    // Done on the last frame rather than after it: with an end frame of 300 this turns true once
    // the rounded frame is 299, that is from 298.5 on. A missing opening counts as done, so
    // nothing waits for it.
    return !t || static_cast<u32>(getOpeningFrame() + 1) >= t->getEndFrame();
}

// Reports a sound cue once, when it differs from the last one taken. Only the first track that
// holds a uQelSchedulerSound decides; later tracks are not looked at. If the last cue was sound 5
// with type 0, the same pair gives false on each further call, and a change of either number gives
// true once. On false, number and type are left unwritten.
bool cQelEmergencyCenterScene::takeOpeningCue(s32* number, s32* type) {
    const uScheduler* t = opening();
    for (u32 i = 0; t && i < t->getUnitTrackNum(); ++i) {
        cUnit* u = t->getTrackObject(i);
        auto* cue = u ? u->as<uQelSchedulerSound>() : nullptr;
        if (!cue) continue;
        if (cue->mSoundId == mLastCue[0] && cue->mPlayType == mLastCue[1]) return false;
        mLastCue[0] = *number = cue->mSoundId;
        mLastCue[1] = *type = cue->mPlayType;
        return true;
    }
    return false;
}

void cQelEmergencyCenterScene::startEndingTimeline(u64 groups) {
    // Unlike createOpening this starts over: an ending that still stands is killed and a new one
    // runs from the start, looping until it is killed.
    kill(mEnding);
    mEnding = newTimeline("ct\\kinkyu\\sch\\kinkyu_ed", Mode::kLayer, groups, true, true);
}

// The scene keeps no link to this timeline. It loops, so whoever asked for it has to hold the
// result and kill it; the parade does so in its destructor.
cUnit* cQelEmergencyCenterScene::spawnFireworks(s32 layer, u64 groups) {
    return newTimeline("eff\\kinkyu\\sch\\kinkyu_hanaabi_eff00", layer, groups, true, true);
}

// ---- Murk ----

uQelEmergencyCenterMurk* cQelEmergencyCenterScene::murk() const { return unitAs<uQelEmergencyCenterMurk>(mMurk); }

// Keeps a unit that already stands, so calling again does not reset what it is doing. createShip,
// by contrast, replaces its unit.
void cQelEmergencyCenterScene::createMurk() {
    if (!mMurk.get()) replace(mMurk, new uQelEmergencyCenterMurk(), qelCenterUnits::kLineModel);
}
void cQelEmergencyCenterScene::murkAppear() {
    if (auto* m = murk()) m->appear();
}
// Without a unit this is true, and so is isMurkDefeatOver, so a step that waits for either goes
// on. isMurkInkMoment answers false instead, since no such moment can come.
bool cQelEmergencyCenterScene::isMurkReady() const {
    const auto* m = murk();
    return !m || m->isReady();
}
bool cQelEmergencyCenterScene::isMurkPinch() const {
    const auto* m = murk();
    return m ? m->isPinch() : Scene::isMurkPinch();
}
// Both the base and the unit are told, because isMurkPinch asks the base when there is no unit.
// Telling only the unit would lose the state together with it.
void cQelEmergencyCenterScene::murkEnterPinch() {
    Scene::murkEnterPinch();
    if (auto* m = murk()) m->enterPinch();
}
void cQelEmergencyCenterScene::murkHitReaction() {
    if (auto* m = murk()) m->hitReaction();
}
void cQelEmergencyCenterScene::murkStartInk() {
    if (auto* m = murk()) m->startInk();
}
bool cQelEmergencyCenterScene::isMurkInkMoment() const {
    auto* m = murk();
    return m && m->isInkMoment();
}
void cQelEmergencyCenterScene::murkStartDefeat() {
    if (auto* m = murk()) m->startDefeat();
}
bool cQelEmergencyCenterScene::isMurkDefeatOver() const {
    const auto* m = murk();
    return !m || m->isDefeatOver();
}
void cQelEmergencyCenterScene::murkRequestBattleMove() {
    if (auto* m = murk()) m->requestBattleMove();
}
void cQelEmergencyCenterScene::murkSetBattleStance(bool on) {
    if (auto* m = murk()) m->setBattleStance(on);
}

// ---- Ships ----

uQelEmergencyCenterBattleShip* cQelEmergencyCenterScene::ship(u32 i) const {
    // The index is checked here, so the ship methods below can pass theirs on unchecked. An index
    // past the last ship behaves like an empty slot.
    return i < Mode::kShips ? unitAs<uQelEmergencyCenterBattleShip>(mShipUnit[i]) : nullptr;
}

void cQelEmergencyCenterScene::createShip(u32 i) {
    if (i >= Mode::kShips) return;
    // Each ship's captain.
    using NewShip = cUnit* (*)();
    // Indexed by ship, so the order of the rows decides which class each slot gets. The casts are
    // needed: a lambda converts only to a function pointer with its own return type, so each one
    // has to return cUnit* itself.
    static constexpr NewShip kNewShip[Mode::kShips] = {
        [] { return static_cast<cUnit*>(new uQelEmergencyCenterBattleShipTobin()); },
        [] { return static_cast<cUnit*>(new uQelEmergencyCenterBattleShipGarvo()); },
        [] { return static_cast<cUnit*>(new uQelEmergencyCenterBattleShipSelka()); },
        [] { return static_cast<cUnit*>(new uQelEmergencyCenterBattleShipRumbo()); },
    };
    replace(mShipUnit[i], kNewShip[i](), qelCenterUnits::kLineModel);
}

void cQelEmergencyCenterScene::killShips() {
    Scene::killShips();
    for (UnitLink& l : mShipUnit) kill(l);
}

// A missing ship answers false here and in the next two questions, unlike isMurkReady: it has not
// arrived, is not idle and has not hit.
bool cQelEmergencyCenterScene::hasShipArrived(u32 i) const {
    const auto* s = ship(i);
    return s && s->hasArrived();
}
bool cQelEmergencyCenterScene::isShipIdle(u32 i) const {
    const auto* s = ship(i);
    return s && s->isIdle();
}
bool cQelEmergencyCenterScene::hasShipHit(u32 i) const {
    const auto* s = ship(i);
    return s && s->hasHit();
}
void cQelEmergencyCenterScene::shipAttack(u32 i) {
    if (auto* s = ship(i)) s->attack();
}
void cQelEmergencyCenterScene::shipSetIdle(u32 i) {
    if (auto* s = ship(i)) s->setIdle();
}

// Makes a unit for the parade and hands it to the caller, who keeps the only link to it. Kinds
// outside the cases give null, among them KIND_FIREWORKS, which is a timeline and goes through
// spawnFireworks.
cUnit* cQelEmergencyCenterScene::spawnParadeUnit(s32 kind, f32 radius, s32 layer, u64 groups) {
    using K = cQelEmergencyCenterClear;
    cUnit* u = nullptr;
    switch (kind) {
        case K::KIND_SALVAGE_SHIP: u = new uQelEmergencyCenterSalvageShip(); break;
        case K::KIND_MURK_SHIP: u = new uQelEmergencyCenterMurkShip(); break;
        case K::KIND_WHITE_SHIP: u = new uQelEmergencyCenterWhiteShip(); break;
        case K::KIND_SUBMARINE_SHIP: u = new uQelEmergencyCenterSubmarineShip(); break;
        case K::KIND_VARN:
        case K::KIND_PELVO:
        case K::KIND_FINT: {
            uQelEmergencyCenterCreature* c = nullptr;
            if (kind == K::KIND_VARN)
                c = new uQelEmergencyCenterVarn();
            else if (kind == K::KIND_PELVO)
                c = new uQelEmergencyCenterPelvo();
            else
                c = new uQelEmergencyCenterFint();
            // A radius of 0 keeps the one the creature set for itself. The schedule's first
            // KIND_PELVO passes 65, which replaces it; for the ships the value is not read.
            if (radius > 0.0f) c->mRadius = radius;
            u = c;
            break;
        }
        default: return nullptr;
    }
    sUnit* units = sUnit::getInstance();
    // The layer and groups come from the parade's placement and not from the scene's own mGroups,
    // so the parade can be shown elsewhere than the battle.
    u->setDrawView(static_cast<u32>(layer));
    if (!units || !units->addUnit(qelCenterUnits::kLineModel, u, groups)) {
        delete u;
        return nullptr;
    }
    return u;
}

// ---- Gauge ----

void cQelEmergencyCenterScene::createGauge(s32 life, s32 full) {
    Scene::createGauge(life, full);
    auto* g = new uQelEmergencyCenterHpGauge();
    // The gauge gets its numbers before replace, since replace deletes it when it cannot be added.
    // The base is given the same life first and gaugeDamage passes each hit to both, which keeps
    // the two counts in step.
    g->setLife(life, full);
    replace(mGauge, g, qelCenterUnits::kLineModel);
}

void cQelEmergencyCenterScene::gaugeDamage(s32 n) {
    Scene::gaugeDamage(n);
    if (auto* g = unitAs<uQelEmergencyCenterHpGauge>(mGauge)) g->damage(n);
}

void cQelEmergencyCenterScene::hideGauge() {
    if (auto* g = unitAs<uQelEmergencyCenterHpGauge>(mGauge)) g->hide();
}

// ---- Wipe ----

void cQelEmergencyCenterScene::startWipe(s32 type) {
    // The order of a wipe is startWipe, wait for isWipeCovering, uncoverWipe, wait for isWipeDone.
    // The old wipe goes first, and the link is filled only at the very end, so every early return
    // leaves it empty.
    kill(mWipe);
    // The wipe binds its layout itself and may not go without it.
    rGUI* layout = qelCenterUnits::findLayout(uQelWipeCenter::layoutOf(type));
    if (!layout) return;
    layout->release();
    auto* w = new uQelWipeCenter();
    w->setWipeType(type);
    w->loadWipe();
    w->setupWipe(Mode::kLayer);
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(qelCenterUnits::kLineWipe, w, mGroups)) {
        delete w;
        return;
    }
    w->wipeIn();
    // Linked only now that it is on its line and moving. With an empty link both isWipeCovering
    // and isWipeDone are true, so a wipe that could not be made holds nothing up.
    mWipe = w;
}

bool cQelEmergencyCenterScene::isWipeCovering() const {
    auto* w = unitAs<uQelWipeCenter>(mWipe);
    return !w || w->isWipeInEnd();
}

void cQelEmergencyCenterScene::uncoverWipe() {
    if (auto* w = unitAs<uQelWipeCenter>(mWipe)) w->wipeOut();
}

bool cQelEmergencyCenterScene::isWipeDone() const {
    auto* w = unitAs<uQelWipeCenter>(mWipe);
    return !w || w->isWipeOutEnd();
}

// ---- Final call and attack buttons ----

void cQelEmergencyCenterScene::showFinalCall() {
    // Clears the last call before trying the new one. If the layout is missing the link stays
    // empty and isFinalCallPlaying is false at once, so the call is simply skipped.
    kill(mFinalCall);
    if (auto* d = newDisplay<uQelEmergencyCenterLayout>("ct\\rlt\\kinkyu\\ntc\\gui\\call_final", 512.0f, 384.0f, 1400,
                                                        mGroups)) {
        d->play(true);
        mFinalCall = d;
    }
}

// The call plays for as long as its layout's flow runs.
bool cQelEmergencyCenterScene::isFinalCallPlaying() const {
    auto* d = unitAs<uQelEmergencyCenterLayout>(mFinalCall);
    return d && d->isPlaying();
}

// Only makes the buttons, all at the centre and not yet playing. startAttackButtons turns and
// starts them once they are active.
void cQelEmergencyCenterScene::createAttackButtons() {
    for (u32 s = 0; s < Mode::kStations; ++s) {
        kill(mButton[s]);
        mButton[s] =
            newDisplay<uQelEmergencyCenterLayout>("ct\\rlt\\kinkyu\\cpt\\gui\\btn_atk", 512.0f, 384.0f, 1000, mGroups);
    }
}

// Each button turned to its station once it is up; all six start playing
// in the same frame.
bool cQelEmergencyCenterScene::startAttackButtons() {
    // Meant to be called again until it returns true. With five buttons active and one not, the
    // five are turned, nothing plays and the answer is false; once the sixth is active too, all
    // are turned and started together. If no button could be made it is true at once. A call after
    // that would start them playing again.
    bool all = true;
    for (u32 s = 0; s < Mode::kStations; ++s) {
        auto* d = unitAs<uQelEmergencyCenterLayout>(mButton[s]);
        if (!d) continue;  // a missing button is not waited for
        if (d->getState() != cUnit::STATE_ACTIVE) {
            all = false;
            continue;
        }
        qelCenterUnits::turnObject(d, "Null_rot", static_cast<f32>(Mode::kDisplayTurn[s]));
    }
    if (all)
        for (UnitLink& l : mButton)
            if (auto* d = unitAs<uQelEmergencyCenterLayout>(l)) d->play(true);
    return all;
}

void cQelEmergencyCenterScene::killAttackButtons() {
    for (UnitLink& l : mButton) kill(l);
}

// ---- Pairs ----

void cQelEmergencyCenterScene::createPair(Pair p) {
    // Each pair has two slots, one display for each side. A slot is emptied before it is filled
    // and linked only when its display was made, so one copy may stand without the other and the
    // methods below must test each slot.
    Scene::createPair(p);
    for (u32 i = 0; i < 2; ++i) {
        kill(mPairDisp[p][i]);
        switch (p) {
            case Mode::PAIR_COUNTERS:
                // The counters stand 150 to either side of the centre at 512, so at 362 and 662.
                // The start and end displays share the centre instead and differ only by the turn
                // they get in openPair.
                if (auto* c = newDisplay<uExtGUICounter>("ct\\cmn\\ntc\\gui\\startend_cnt", i == 0 ? 362.0f : 662.0f,
                                                         384.0f, 1500, mGroups)) {
                    c->setNumberParts("setnum_blue", "insnum_blue_1", "insnum_blue_2");
                    c->setDigitStyle(1);
                    c->setValue(3);
                    mPairDisp[p][i] = c;
                }
                break;
            case Mode::PAIR_START:
                if (auto* d = newDisplay<uExtGUIInstantDisp>("ct\\cmn\\ntc\\gui\\startend_start", 512.0f, 384.0f, 1500,
                                                             mGroups)) {
                    d->setParts("insmlt");
                    mPairDisp[p][i] = d;
                }
                break;
            case Mode::PAIR_END:
                if (auto* d = newDisplay<uExtGUIInstantDisp>("ct\\cmn\\ntc\\gui\\startend_end", 512.0f, 384.0f, 1500,
                                                             mGroups)) {
                    d->setParts("insanm");
                    mPairDisp[p][i] = d;
                }
                break;
            case Mode::PAIR_TIMERS:
                // Top and bottom of the screen, the bottom one turned over
                // and showing what the top one counts.
                if (auto* t =
                        newDisplay<uQelCommonGameTimer>(kTimerLayout, 512.0f, i == 0 ? 64.0f : 704.0f, 6000, mGroups)) {
                    // Overrides the screen layer 10 that newDisplay gave it. The two timers sit
                    // 320 above and below the centre at 384, so at 64 and 704.
                    t->setScreenLayer(30);
                    t->setup(i == 0, Mode::kBattleSeconds, true, kTimerRedLimit);
                    mPairDisp[p][i] = t;
                    // Works only because slot 0 is filled on the pass before: the top timer must
                    // exist to take the bottom one as its child. From then on only the top one is
                    // started and asked for the time.
                    if (i == 1)
                        if (auto* top = unitAs<uQelCommonTimerBase>(mPairDisp[p][0])) top->setChildTimer(t);
                }
                break;
            default: break;
        }
    }
}

// False while a display of the pair is not yet active. Empty slots are passed over, and the base
// has the last word. openPair does not check the state itself, so this should be true before it is
// called.
bool cQelEmergencyCenterScene::isPairReady(Pair p) const {
    for (const UnitLink& l : mPairDisp[p])
        if (cUnit* u = l.get(); u && u->getState() != cUnit::STATE_ACTIVE) return false;
    return Scene::isPairReady(p);
}

void cQelEmergencyCenterScene::openPair(Pair p) {
    Scene::openPair(p);
    static constexpr f32 kTimerTurn[2] = {0.0f, 180.0f};
    for (u32 i = 0; i < 2; ++i)
        if (auto* d = unitAs<uExtGUIInstantDisp>(mPairDisp[p][i])) {
            // The turn comes before open, so that the display already faces its side when it
            // opens. The timers take 0 and 180 degrees, the other pairs 90 and 270.
            qelCenterUnits::turnObject(d, "Null_rot", p == Mode::PAIR_TIMERS ? kTimerTurn[i] : kSideTurn[i]);
            d->open();
        }
}

// One display that is not open yet is enough for false. Slots without a uExtGUIInstantDisp are
// passed over, so a pair with nothing in it is answered by the base alone; isPairClosed works the
// same way.
bool cQelEmergencyCenterScene::isPairOpen(Pair p) const {
    for (const UnitLink& l : mPairDisp[p])
        if (auto* d = unitAs<uExtGUIInstantDisp>(l); d && !d->isOpen()) return false;
    return Scene::isPairOpen(p);
}

// Starts the closing but leaves the links filled, because isPairClosed has to ask the displays.
// killPair empties them afterwards.
void cQelEmergencyCenterScene::closePair(Pair p) {
    Scene::closePair(p);
    for (const UnitLink& l : mPairDisp[p])
        if (auto* d = unitAs<uExtGUIInstantDisp>(l)) d->close();
}

bool cQelEmergencyCenterScene::isPairClosed(Pair p) const {
    for (const UnitLink& l : mPairDisp[p])
        if (auto* d = unitAs<uExtGUIInstantDisp>(l); d && !d->isClosed()) return false;
    return Scene::isPairClosed(p);
}

void cQelEmergencyCenterScene::killPair(Pair p) {
    Scene::killPair(p);
    for (UnitLink& l : mPairDisp[p]) kill(l);
}

void cQelEmergencyCenterScene::setCounterValue(s32 v) {
    // The value is raised to 0 before the cast, since a count of -1 would otherwise turn into
    // 4294967295 as a u32.
    for (const UnitLink& l : mPairDisp[Mode::PAIR_COUNTERS])
        if (auto* c = unitAs<uExtGUICounter>(l)) c->setValue(static_cast<u32>(v < 0 ? 0 : v));
}

void cQelEmergencyCenterScene::startTimer() {
    // Starts the top timer only; the bottom one was made its child in createPair and needs no
    // start of its own.
    if (auto* top = unitAs<uQelCommonTimerBase>(mPairDisp[Mode::PAIR_TIMERS][0])) top->setCount(true);
}

u32 cQelEmergencyCenterScene::getTimerSeconds() const {
    auto* top = unitAs<uQelCommonTimerBase>(mPairDisp[Mode::PAIR_TIMERS][0]);
    // A result of 0 can also mean that there is no timer. isTimerOut is true in that case too, so
    // the two agree.
    return top ? top->getCurrentTime() : 0;
}

// Without its timer (a missing layout) the battle has no time to wait for.
bool cQelEmergencyCenterScene::isTimerOut() const {
    auto* top = unitAs<uQelCommonTimerBase>(mPairDisp[Mode::PAIR_TIMERS][0]);
    return !top || top->isTimeOut();
}

// ---- Lucky bet times ----

void cQelEmergencyCenterScene::createBetTime(u32 s) {
    // The station is checked before it indexes mBetMarker. The base is told before the unit is
    // tried, so isBetTimeAlive still has its flag to go by when the marker cannot be made.
    if (s >= Mode::kStations) return;
    Scene::createBetTime(s);
    kill(mBetMarker[s]);
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* marker = new uQelCenterMainBetTime(static_cast<s32>(s));
    marker->setDrawView(Mode::kLayer);
    if (units->addUnit(qelCenterUnits::kLineDisplay, marker, mGroups))
        mBetMarker[s] = marker;
    else
        delete marker;
}

// Asks the markers to close but does not empty their links: isBetTimeAlive reads a filled link as
// a marker that is still there.
void cQelEmergencyCenterScene::closeBetTimes() {
    Scene::closeBetTimes();
    for (UnitLink& l : mBetMarker)
        if (cUnit* u = l.get())
            if (auto* marker = u->as<uQelCenterMainBetTime>()) marker->closeWhenShown();
}

// A marker stands until it has closed (and removed itself); without one
// the scene's own flag answers.
bool cQelEmergencyCenterScene::isBetTimeAlive(u32 s) const {
    if (s >= Mode::kStations) return false;
    return mBetMarker[s].get() != nullptr || Scene::isBetTimeAlive(s);
}

// ---- Cannons and shells ----

namespace emergency_cannons {
uModel* modelAt(const UnitLink& link) { return unitAs<uModel>(link); }

// Finds a resource of the given type and hands its reference to the caller, who has to release it.
// The type check is what makes the callers' static_cast valid. A resource of the wrong type is
// given back and reported like a missing one; with no resource system null is returned without a
// report.
cResource* lookUp(const VxDTI* type, const char* path) {
    sResource* resources = sResource::getInstance();
    cResource* r = resources ? resources->getResource(type, path, sResource::REQ_LOOKUP) : nullptr;
    if (r && !r->isKindOf(type)) {
        r->release();
        r = nullptr;
    }
    if (!r && resources) qelCenterUnits::reportMissing("sea battle", path);
    return r;
}

// An effect on the effect line, attached to a joint of the unit when one
// is given; null without its list.
cUnit* effectAt(const char* path, uModel* attach, s32 joint, u64 groups) {
    sUnit* units = sUnit::getInstance();
    auto* list = static_cast<rEffectList*>(lookUp(&rEffectList::DTI, path));
    // Both are needed, and a list that was found has to be released when the unit system is the
    // one missing.
    if (!list || !units) {
        if (list) list->release();
        return nullptr;
    }
    auto* effect = new uEffect();
    effect->setEffectList(list);
    list->release();
    // Without a model the effect stays free and the joint is not used. This happens for a hit,
    // which is placed by position, and for a launch whose cannon could not be made.
    if (attach) effect->setParent(attach, joint);
    effect->setDrawView(Mode::kLayer);
    if (!units->addUnit(qelCenterUnits::kLineEffect, effect, groups)) {
        delete effect;
        return nullptr;
    }
    return effect;
}
}  // namespace emergency_cannons

// Makes a station's cannon hidden. It is placed by placeCannon and seen only after showCannon, so
// it can be set up without appearing in the wrong spot.
void cQelEmergencyCenterScene::createCannon(u32 s, s32 colourPart) {
    if (s >= Mode::kStations) return;
    kill(mCannon[s]);
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    auto* cannon = new uModel();
    qelCenterUnits::bindModel(cannon, kCannonModel, kCannonMotions);
    // All parts go off first, so that just part 0 and the given colour part are left on. In
    // another order the chosen parts would be switched off again.
    cannon->setAllParts(false);
    cannon->setPartDisp(0, true);
    cannon->setPartDisp(static_cast<u32>(colourPart), true);
    cannon->mOrder = 2;
    cannon->setDraw(false);
    cannon->setDrawView(Mode::kLayer);
    if (!units->addUnit(qelCenterUnits::kLineModel, cannon, 0x400000)) {
        delete cannon;
        return;
    }
    mCannon[s] = cannon;
}

// Takes the shell and the launch effect along with the cannon. The effect may be attached to one
// of the cannon's joints, so it should not be left standing without it.
void cQelEmergencyCenterScene::killCannon(u32 s) {
    if (s >= Mode::kStations) return;
    for (UnitLink* l : {&mCannon[s], &mShell[s], &mLaunchFx[s]}) kill(*l);
}

void cQelEmergencyCenterScene::showCannon(u32 s) {
    if (uModel* c = s < Mode::kStations ? emergency_cannons::modelAt(mCannon[s]) : nullptr) c->setDraw(true);
}

void cQelEmergencyCenterScene::placeCannon(u32 s, f32 radius) {
    uModel* c = s < Mode::kStations ? emergency_cannons::modelAt(mCannon[s]) : nullptr;
    if (!c) return;
    const f32 a = static_cast<f32>(Mode::kCannonAngle[s]);
    // The angle is in degrees and is converted for the sine and cosine. The cannon stands on a
    // circle around the origin: an angle of 90 with a radius of 1000 gives x 0 and y 1000, always
    // at a depth of -6000.
    c->mPos = VxVector4{std::cos(a * kVxDegToRad) * radius, std::sin(a * kVxDegToRad) * radius, -6000.0f, 0.0f};
    // The second turn follows the angle less 90 degrees, so a cannon at 90 gets none and one at
    // 180 gets 90 degrees. Each cannon so keeps the same stance towards the centre.
    c->setAngle(VxVector4{90.0f * kVxDegToRad, (a - 90.0f) * kVxDegToRad, 0.0f, 0.0f});
}

void cQelEmergencyCenterScene::playCannonMotion(u32 s, s32 motion) {
    if (uModel* c = s < Mode::kStations ? emergency_cannons::modelAt(mCannon[s]) : nullptr)
        qelCenterUnits::playMotion(c, static_cast<u32>(motion), 10.0f);
}

// Without its model or motions a cannon's fire motion counts as at its
// firing frame and played out, so the shots still fly.
f32 cQelEmergencyCenterScene::getCannonMotionFrame(u32 s) const {
    uModel* c = s < Mode::kStations ? emergency_cannons::modelAt(mCannon[s]) : nullptr;
    if (!c || qelCenterUnits::isMotionOver(c)) return 7.0f;
    // Capped at 7, so a motion that steps from 6.4 to 7.9 gives 6.4 and then exactly 7.0, and a
    // caller waiting for frame 7 cannot miss it. Below that the fractional frame is returned as it
    // is.
    return std::floor(qelCenterUnits::motionFrame(c)) >= 7.0f ? 7.0f : qelCenterUnits::motionFrame(c);
}

bool cQelEmergencyCenterScene::isCannonMotionEnd(u32 s) const {
    uModel* c = s < Mode::kStations ? emergency_cannons::modelAt(mCannon[s]) : nullptr;
    return !c || qelCenterUnits::isMotionOver(c);
}

bool cQelEmergencyCenterScene::getCannonJoint(u32 s, u32 joint, f32* x, f32* y) const {
    uModel* c = s < Mode::kStations ? emergency_cannons::modelAt(mCannon[s]) : nullptr;
    // With no cannon the answer is false and x and y are not written, so the caller must test it
    // before using them.
    return c && qelCenterUnits::jointXY(c, joint, x, y);
}

void cQelEmergencyCenterScene::onShellLaunched(u32 s) {
    if (s >= Mode::kStations) return;
    // A station has one shell at a time. A shell still in flight and its launch effect are removed
    // before the new ones are made.
    kill(mShell[s]);
    kill(mLaunchFx[s]);
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    // A missing shell model does not stop the launch: the effect below is still made, onShellMoved
    // then does nothing, and onShellLanded falls back to a fixed depth for the hit.
    if (auto* model = static_cast<rModel*>(emergency_cannons::lookUp(&rModel::DTI, kShellModel))) {
        auto* shell = new uModel();
        shell->setModel(model);
        model->release();
        shell->mScale = VxVector4{3.0f, 3.0f, 3.0f, 0.0f};
        shell->setDrawView(Mode::kLayer);
        if (units->addUnit(qelCenterUnits::kLineModel, shell, 0x400000))
            mShell[s] = shell;
        else
            delete shell;
    }
    mLaunchFx[s] = emergency_cannons::effectAt(kLaunchList, emergency_cannons::modelAt(mCannon[s]), 2, mGroups);
}

void cQelEmergencyCenterScene::onShellMoved(u32 s, f32 x, f32 y, f32 z) {
    uModel* shell = s < Mode::kStations ? emergency_cannons::modelAt(mShell[s]) : nullptr;
    if (!shell) return;
    shell->mPos = VxVector4{x, y, z, 0.0f};
    // The scale shrinks a little with each call, so the size depends on how often the shell is
    // moved and not on how far. Starting from 3.0 it is about 2.85 after 100 calls.
    shell->mScale = vxScale(shell->mScale, 0.9995f);
}

void cQelEmergencyCenterScene::onShellLanded(u32 s, f32 x, f32 y, bool effective) {
    if (s >= Mode::kStations) return;
    const uModel* shell = emergency_cannons::modelAt(mShell[s]);
    // Read before the shell is killed, since the hit takes its depth from it. Without a shell the
    // hit is placed at -1450.
    const f32 z = shell ? shell->mPos.z : -1450.0f;
    kill(mShell[s]);
    kill(mHitFx[s]);
    if (cUnit* hit = emergency_cannons::effectAt(kHitList, nullptr, 0, mGroups)) {
        // The cast needs no check, because effectAt makes nothing but uEffect units. The scale is
        // 0.7 for an effective hit and 0.4 for one without effect.
        auto* e = static_cast<uEffect*>(hit);
        const f32 scale = effective ? 0.7f : 0.4f;
        e->mPos = VxVector4{x, y, z, 0.0f};
        e->mScale = VxVector4{scale, scale, scale, 0.0f};
        mHitFx[s] = hit;
    }
}

// ---- Scores ----

void cQelEmergencyCenterScene::createScores() {
    // Makes a counter for each station at the centre, set to 0 and not yet opened. turnScores
    // turns each one to its station before openScore shows it.
    Scene::createScores();
    for (u32 s = 0; s < Mode::kStations; ++s) {
        kill(mScoreDisp[s]);
        if (auto* c =
                newDisplay<uExtGUICounterPlus>("ct\\rlt\\kinkyu\\ntc\\gui\\stock_mdl", 512.0f, 384.0f, 1000, mGroups)) {
            c->setParts("insanm");
            c->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
            c->setDigitStyle(1);
            c->setValue(0);
            mScoreDisp[s] = c;
        }
    }
}

// Meant to be repeated until it returns true, like startAttackButtons, but it only turns the
// counters and starts nothing. A counter that could not be made is not waited for.
bool cQelEmergencyCenterScene::turnScores() {
    bool all = true;
    for (u32 s = 0; s < Mode::kStations; ++s) {
        cUnit* u = mScoreDisp[s].get();
        if (!u) continue;
        if (u->getState() != cUnit::STATE_ACTIVE) {
            all = false;
            continue;
        }
        qelCenterUnits::turnObject(u->as<uGUI>(), "Null_rot", static_cast<f32>(Mode::kDisplayTurn[s]));
    }
    return all;
}

bool cQelEmergencyCenterScene::isScoreOpen(u32 s) const {
    auto* c = s < Mode::kStations ? unitAs<uExtGUICounterPlus>(mScoreDisp[s]) : nullptr;
    // The base answers when there is no counter, and also for a station out of range, as the index
    // test gives null as well. openScore and closeScore tell the base too, so that its answer can
    // follow.
    return c ? c->isOpen() : Scene::isScoreOpen(s);
}

void cQelEmergencyCenterScene::openScore(u32 s) {
    Scene::openScore(s);
    if (auto* c = s < Mode::kStations ? unitAs<uExtGUICounterPlus>(mScoreDisp[s]) : nullptr) c->open();
}

void cQelEmergencyCenterScene::showScore(u32 s, u32 value, u32 style) {
    auto* c = s < Mode::kStations ? unitAs<uExtGUICounterPlus>(mScoreDisp[s]) : nullptr;
    if (!c) return;
    // Style 0 means keep the current one, so a caller can change the number alone. The style is
    // set before the value.
    if (style != 0) c->setDigitStyle(static_cast<s32>(style));
    c->setValue(value);
}

void cQelEmergencyCenterScene::closeScore(u32 s) {
    Scene::closeScore(s);
    if (auto* c = s < Mode::kStations ? unitAs<uExtGUICounterPlus>(mScoreDisp[s]) : nullptr) c->close();
}

void cQelEmergencyCenterScene::killScore(u32 s) {
    Scene::killScore(s);
    if (s < Mode::kStations) kill(mScoreDisp[s]);
}

bool cQelEmergencyCenterScene::isScoreShown(u32 s) const {
    auto* c = s < Mode::kStations ? unitAs<uExtGUICounterPlus>(mScoreDisp[s]) : nullptr;
    // Asks for "not closed", where isScoreOpen asks for "open". A counter that is neither yet
    // fully open nor closed counts as shown here but not as open there.
    return c ? !c->isClosed() : Scene::isScoreShown(s);
}

// ---- Lucky challenge ----

void cQelEmergencyCenterScene::createTitle() { replace(mTitle, new uQelLuckyChallengeCenterTitle(), 12); }

void cQelEmergencyCenterScene::closeTitle() {
    if (auto* t = unitAs<uQelLuckyChallengeCenterTitle>(mTitle)) t->close();
}

bool cQelEmergencyCenterScene::isTitleSettled() const {
    auto* t = unitAs<uQelLuckyChallengeCenterTitle>(mTitle);
    // True without a title, so a missing one is not waited for.
    return !t || t->isSettled();
}

// The pocket is told to close, not killed, and its link is dropped at once. From here on the scene
// cannot reach the unit, so a second call does nothing and killAll leaves it alone.
void cQelEmergencyCenterScene::closeLuckyPocket() {
    if (auto* p = unitAs<uQelLuckyChallengeCenterPocket>(mPocket)) p->close();
    // The mode asks only whether one is there to close.
    mPocket = nullptr;
}
