#include "game/center/modes/cQelPremiumCenterScene.h"

#include "engine/math/VxConstants.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/uQelCenterPocketChest.h"
#include "game/center/modes/uQelPremiumCenterButton.h"
#include "game/center/modes/uQelPremiumCenterChara.h"
#include "game/center/modes/uQelPremiumCenterPocket.h"
#include "game/center/screens/uQelCenterNotice.h"
#include "game/center/stage/QelCenterUnits.h"

namespace {}

cQelPremiumCenterScene::cQelPremiumCenterScene() = default;

cQelPremiumCenterScene::~cQelPremiumCenterScene() {
    for (UnitLink* l : {&mTitle, &mStart, &mEnd, &mCount, &mStar, &mCongratulations}) kill(*l);
    for (u32 s = 0; s < kStations; ++s)
        for (UnitLink* l : {&mChara[s], &mButton[s], &mCoin[s], &mChest[s]}) kill(*l);
    for (UnitLink& l : mPocket) kill(l);
}

void cQelPremiumCenterScene::kill(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

bool cQelPremiumCenterScene::replace(UnitLink& link, cUnit* unit, u32 line) {
    kill(link);
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(line, unit, kGroups)) {
        delete unit;
        return false;
    }
    link = unit;
    return true;
}

cUnit* cQelPremiumCenterScene::newTitle() { return new uQelCenterNoticeTitle(); }
cUnit* cQelPremiumCenterScene::newStart() { return new uQelCenterNoticeStart(); }
cUnit* cQelPremiumCenterScene::newEnd() { return new uQelCenterNoticeEnd(); }

void cQelPremiumCenterScene::start() {
    for (u32 s = 0; s < kStations; ++s) {
        // Each station's character.
        using NewChara = uQelPremiumCenterChara* (*)();
        static constexpr NewChara kNewChara[kStations] = {
            [] { return static_cast<uQelPremiumCenterChara*>(new uQelPremiumCenterTobin()); },
            [] { return static_cast<uQelPremiumCenterChara*>(new uQelPremiumCenterSelka()); },
            [] { return static_cast<uQelPremiumCenterChara*>(new uQelPremiumCenterRumbo()); },
            [] { return static_cast<uQelPremiumCenterChara*>(new uQelPremiumCenterGarvo()); },
            [] { return static_cast<uQelPremiumCenterChara*>(new uQelPremiumCenterFenna()); },
            [] { return static_cast<uQelPremiumCenterChara*>(new uQelPremiumCenterPollo()); },
        };
        replace(mChara[s], kNewChara[s](), qelCenterUnits::kLineModel);
    }
    for (u32 i = 0; i < kPockets; ++i) {
        auto* p = new uQelPremiumCenterPocket();
        p->mBaseAngle = static_cast<f32>(i) * 20.0f * kVxDegToRad;
        replace(mPocket[i], p, qelCenterUnits::kLineModel);
    }
    replace(mStar, new uQelPremiumCenterStar(), qelCenterUnits::kLineDisplay);
    replace(mCongratulations, new uQelPremiumCenterCongratulations(), qelCenterUnits::kLineDisplay);
}

// ---- Count-down ----

void cQelPremiumCenterScene::showCount(s32 n) {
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
    cUnit* u = pocket >= 0 ? getPocket(static_cast<u32>(pocket)) : nullptr;
    if (auto* p = u ? u->as<uQelPremiumCenterPocket>() : nullptr) p->playHit();
}

void cQelPremiumCenterScene::setWheelAngle(f32 angle) {
    for (UnitLink& l : mPocket)
        if (cUnit* u = l.get())
            if (auto* p = u->as<uQelPremiumCenterPocket>()) p->mWheelAngle = angle;
}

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
