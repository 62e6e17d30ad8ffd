/*
 * Startup hands one layout to two separate display units and keeps links to them; move watches
 * both, counts the frames while they are open, closes them and ends the notice. Since the displays
 * are units of their own in the scene, both kill and the destructor take them down.
 */
#include "game/center/modes/uQelBossBattleNoticePair.h"

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/cQelBossBattleCenterUI.h"
#include "game/center/modes/uQelBossBattleUnitBase.h"
#include "game/common/uExtGUIInstantDisp.h"

// The shared body of the clear and miss notices, out of the class tree.
VX_DTI_DEFINE_UNLISTED(uQelBossBattleNoticePair, cUnit, 0);

uQelBossBattleNoticePair::~uQelBossBattleNoticePair() { killDisplays(); }

void uQelBossBattleNoticePair::killDisplays() {
    for (UnitLink& d : mDisplay) {
        if (cUnit* u = d.get()) u->kill();
        d = nullptr;
    }
}

void uQelBossBattleNoticePair::kill() {
    killDisplays();
    cUnit::kill();
}

void uQelBossBattleNoticePair::startup() {
    cUnit::startup();
    sUnit* units = sUnit::getInstance();
    auto* layout = mpLayout ? static_cast<rGUI*>(uQelBossBattleUnitBase::loadResource(&rGUI::DTI, mpLayout)) : nullptr;
    if (!layout || !units) {
        if (layout) layout->release();
        return;
    }
    mHasLayout = true;
    static constexpr f32 kTurn[2] = {90.0f, 270.0f};
    // A notice without a unit group of its own puts its displays in the battle's group.
    const u64 groups = getUnitGroup() ? getUnitGroup() : cQelBossBattleCenterUI::kGroups;
    for (u32 i = 0; i < 2; ++i) {
        auto* d = new uExtGUIInstantDisp();
        d->setResource(layout);
        d->setPriority(mPriority);
        d->setScreenLayer(10);
        d->setPosition(512.0f, 384.0f);
        d->setPart(0, "insanm");
        cQelBossBattleCenterUI::turnNullRot(d, kTurn[i]);
        // A refused display is deleted here and its link stays empty; move goes on with the other
        // one.
        if (!units->addUnit(cQelBossBattleCenterUI::kLine, d, groups)) {
            delete d;
            continue;
        }
        d->open();
        mDisplay[i] = d;
    }
    layout->release();
}

void uQelBossBattleNoticePair::move() {
    auto* a = mDisplay[0].get() ? mDisplay[0]->as<uExtGUIInstantDisp>() : nullptr;
    auto* b = mDisplay[1].get() ? mDisplay[1]->as<uExtGUIInstantDisp>() : nullptr;
    // Two empty links are treated like a missing layout.
    if (!mHasLayout || (!a && !b)) {
        if (++mFrames >= kShownFrames) kill();
        return;
    }
    // A missing display counts as open here and as closed below. The test before the increment
    // lets close run only once, when the count goes from 119 to 120.
    if ((!a || a->isOpen()) && (!b || b->isOpen()) && mFrames < kShownFrames && ++mFrames >= kShownFrames) {
        if (a) a->close();
        if (b) b->close();
    }
    if ((!a || a->isClosed()) && (!b || b->isClosed())) kill();
}
