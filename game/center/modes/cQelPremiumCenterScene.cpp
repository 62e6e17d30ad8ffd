/*
 * Shows the premium game with units: start() makes those that stay for the whole game, and the
 * show functions add notices, coins and chests as the mode asks for them. New units go through
 * replace(), which kills the link's previous unit, sets the draw layer and hands the new one to
 * the unit system. The class keeps only links, and a link that yields no unit is an ordinary case:
 * the queries then answer false or null and the actions do nothing.
 */
#include "game/center/modes/cQelPremiumCenterScene.h"

#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/math/VxConstants.h"
#include "engine/model/uModel.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/uQelCenterPocketChest.h"
#include "game/center/modes/uQelPremiumCenterButton.h"
#include "game/center/modes/uQelPremiumCenterChara.h"
#include "game/center/modes/uQelPremiumCenterPocket.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/screens/uQelCenterNotice.h"
#include "game/common/uQelSchedulerSound.h"

cQelPremiumCenterScene::cQelPremiumCenterScene() = default;

// mSoundCue is not killed here: it refers to a track object of the timeline, not to a unit added
// through replace().
cQelPremiumCenterScene::~cQelPremiumCenterScene() {
    for (UnitLink* l : {&mTitle, &mStart, &mEnd, &mCount, &mStar, &mCongratulations, &mTimeline}) kill(*l);
    for (u32 s = 0; s < kStations; ++s)
        for (UnitLink* l : {&mButton[s], &mCoin[s], &mChest[s], &mChara[s], &mBase[s]}) kill(*l);
    for (UnitLink& l : mPocket) kill(l);
}

void cQelPremiumCenterScene::kill(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

// Takes over the unit. If it can't be added it is deleted here and the link stays empty, so a
// caller must not touch its pointer after false. The previous unit is gone in either case.
bool cQelPremiumCenterScene::replace(UnitLink& link, cUnit* unit, u32 line) {
    kill(link);
    // Drawn in the premium view's viewport only; the units' children take
    // the layer from them.
    unit->setDrawView(1u << kLayer);
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(line, unit, kGroups)) {
        delete unit;
        return false;
    }
    link = unit;
    return true;
}

// These three return a plain cUnit, so the header's inline show functions need not know the notice
// classes.
cUnit* cQelPremiumCenterScene::newTitle() { return new uQelCenterNoticeTitle(); }
cUnit* cQelPremiumCenterScene::newStart() { return new uQelCenterNoticeStart(); }
cUnit* cQelPremiumCenterScene::newEnd() { return new uQelCenterNoticeEnd(); }

void cQelPremiumCenterScene::start() {
    for (u32 s = 0; s < kStations; ++s) {
        // Each station's character.
        using NewChara = uQelPremiumCenterChara* (*)();
        // Entry s belongs to station s, in the order of kStationAngle. The casts give the lambdas
        // one return type, which their conversion to NewChara needs.
        static constexpr NewChara kNewChara[kStations] = {
            [] { return static_cast<uQelPremiumCenterChara*>(new uQelPremiumCenterTobin()); },
            [] { return static_cast<uQelPremiumCenterChara*>(new uQelPremiumCenterSelka()); },
            [] { return static_cast<uQelPremiumCenterChara*>(new uQelPremiumCenterRumbo()); },
            [] { return static_cast<uQelPremiumCenterChara*>(new uQelPremiumCenterGarvo()); },
            [] { return static_cast<uQelPremiumCenterChara*>(new uQelPremiumCenterFenna()); },
            [] { return static_cast<uQelPremiumCenterChara*>(new uQelPremiumCenterPollo()); },
        };
        // The character stands on a base of its own, turned to its station
        // round the wheel.
        auto* base = new uModel();
        base->setAngle(
            VxVector4{0.0f, 0.0f, static_cast<f32>(cQelPremiumCenter::kStationAngle[s]) * kVxDegToRad, 0.0f});
        // On failure the base is already deleted and can't be a parent. The station is left
        // without a character, hasCharacter() is false for it and the mode passes it over.
        if (!replace(mBase[s], base, qelCenterUnits::kLineModel)) continue;
        uQelPremiumCenterChara* chara = kNewChara[s]();
        chara->setParent(base, -1);
        replace(mChara[s], chara, qelCenterUnits::kLineModel);
    }
    for (u32 i = 0; i < kPockets; ++i) {
        auto* p = new uQelPremiumCenterPocket();
        // The same 20-degree spacing as in facingPocket(), so a pocket index found there names the
        // matching unit here; pocket 11 sits at 220 degrees.
        p->mBaseAngle = static_cast<f32>(i) * 20.0f * kVxDegToRad;
        replace(mPocket[i], p, qelCenterUnits::kLineModel);
    }
    startTimeline();
    replace(mStar, new uQelPremiumCenterStar(), qelCenterUnits::kLineDisplay);
    replace(mCongratulations, new uQelPremiumCenterCongratulations(), qelCenterUnits::kLineDisplay);
}

// The game's timeline loops through the whole game, its tracks (the stage
// behind the wheel) in the game's layer and groups; its last sound track
// gives the game's cues. Without it the game runs on without a stage
// (reported once).
void cQelPremiumCenterScene::startTimeline() {
    kill(mTimeline);
    // The old cue belonged to the timeline just killed.
    mSoundCue = nullptr;
    sUnit* units = sUnit::getInstance();
    auto* timeline = static_cast<rScheduler*>(qelCenterUnits::loadResource(&rScheduler::DTI, kTimeline, kWho));
    if (!timeline || !units) {
        if (timeline) timeline->release();
        return;
    }
    auto* scheduler = new uScheduler();
    scheduler->setScheduler(timeline);
    // The reference from the load is given back once the scheduler has the resource; the early
    // return above gives it back as well.
    timeline->release();
    // After a failed replace() the scheduler is deleted, so nothing below may run.
    if (!replace(mTimeline, scheduler, qelCenterUnits::kLineTimeline)) return;
    // Frame 0 at once, so that the tracks exist.
    scheduler->move();
    // replace() set the layer and groups for the scheduler alone, so each track object gets them
    // here.
    for (u32 i = 0; i < scheduler->getUnitTrackNum(); ++i) {
        cUnit* object = scheduler->getTrackObject(i);
        if (!object) continue;
        object->setDrawView(1u << kLayer);
        units->setUnitGroups(object, kGroups);
        if (object->as<uQelSchedulerSound>()) mSoundCue = object;
    }
    scheduler->setPause(false);
    scheduler->mLoop = true;
}

uQelSchedulerSound* cQelPremiumCenterScene::getSoundCue() const {
    cUnit* u = mSoundCue.get();
    return u ? u->as<uQelSchedulerSound>() : nullptr;
}

// ---- Count-down ----

void cQelPremiumCenterScene::showCount(s32 n) {
    // isCountAlive() and getCountNumber() are not overridden and read the base's fields. Without
    // this call countNotice() would find no count and put up a new notice, with its sound, every
    // frame.
    Scene::showCount(n);
    auto* c = new uQelCenterNoticeCount();
    c->setColour(1);
    c->mManual = 1;
    c->setNumber(n);
    replace(mCount, c, qelCenterUnits::kLineModel);
}

void cQelPremiumCenterScene::setCountNumber(s32 n) {
    Scene::setCountNumber(n);
    cUnit* u = mCount.get();
    if (auto* c = u ? u->as<uQelCenterNoticeCount>() : nullptr) c->setNumber(n);
}

void cQelPremiumCenterScene::killCount() {
    Scene::killCount();
    kill(mCount);
}

// ---- Buttons ----

void cQelPremiumCenterScene::openButtons() {
    for (u32 s = 0; s < kStations; ++s) {
        auto* b = new uQelPremiumCenterButton();
        b->setStation(static_cast<s32>(s));
        replace(mButton[s], b, qelCenterUnits::kLineDisplay);
    }
}

// Buttons are told to close rather than killed, and their links are kept, so one that is still
// there goes with the next openButtons() or the destructor.
void cQelPremiumCenterScene::closeButtons() {
    for (UnitLink& l : mButton)
        if (cUnit* u = l.get())
            if (auto* b = u->as<uQelPremiumCenterButton>()) b->close();
}

// ---- Characters ----

uQelPremiumCenterChara* cQelPremiumCenterScene::chara(u32 s) const {
    cUnit* u = s < kStations ? mChara[s].get() : nullptr;
    return u ? u->as<uQelPremiumCenterChara>() : nullptr;
}

bool cQelPremiumCenterScene::hasCharacter(u32 s) const { return chara(s) != nullptr; }
// The base's mAction is not used here: the state of an action lives in the character unit.
void cQelPremiumCenterScene::startAction(u32 s) {
    if (auto* c = chara(s)) c->startAction();
}
bool cQelPremiumCenterScene::isActive(u32 s) const {
    auto* c = chara(s);
    return c && c->isActive();
}
bool cQelPremiumCenterScene::isActionDone(u32 s) const {
    auto* c = chara(s);
    return c && c->isActionDone();
}
bool cQelPremiumCenterScene::isHitFrame(u32 s) const {
    auto* c = chara(s);
    return c && c->isHitFrame();
}
void cQelPremiumCenterScene::resetAction(u32 s) {
    if (auto* c = chara(s)) c->resetAction();
}

// ---- Pockets and prizes ----

void cQelPremiumCenterScene::playPocketHit(s32 pocket) {
    // hitPocket() gives -1 for no pocket, so the sign is tested before the cast; getPocket() turns
    // away indices of 18 and up.
    cUnit* u = pocket >= 0 ? getPocket(static_cast<u32>(pocket)) : nullptr;
    if (auto* p = u ? u->as<uQelPremiumCenterPocket>() : nullptr) p->playHit();
}

void cQelPremiumCenterScene::setWheelAngle(f32 angle) {
    for (UnitLink& l : mPocket)
        if (cUnit* u = l.get())
            if (auto* p = u->as<uQelPremiumCenterPocket>()) p->mWheelAngle = angle;
}

// There is one coin link a station, so a new coin replaces one still in flight. The prize itself
// is counted in awardCoin().
void cQelPremiumCenterScene::showCoin(u32 s, s32 tier) {
    if (s >= kStations) return;
    auto* c = new uQelCenterPocketCoin();
    c->setup(static_cast<s32>(s), tier, 0);
    replace(mCoin[s], c, qelCenterUnits::kLineModel);
}

void cQelPremiumCenterScene::showChest(u32 s) {
    if (s >= kStations) return;
    auto* c = new uQelCenterPocketChest();
    c->setup(static_cast<s32>(s), 0);
    replace(mChest[s], c, qelCenterUnits::kLineModel);
}
