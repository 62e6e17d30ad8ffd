/*
 * Runs two display units as one banner: open creates them and adds them to the unit system, step
 * counts frames and closes them, and kill takes them down. No state is held here; the links, the
 * frame count and the layout flag live with the caller, which passes them in again each frame.
 */
#include "game/center/uQelBossBattleNoticePair.h"

#include "engine/gui/rGUI.h"
#include "engine/scene/sUnit.h"
#include "game/center/cQelBossBattleCenterUI.h"
#include "game/center/uQelBossBattleUnitBase.h"
#include "game/common/uExtGUIInstantDisp.h"

namespace qelBossNoticePair {

bool open(UnitLink (&display)[2], const char* path, u32 priority, u64 groups) {
    sUnit* units = sUnit::getInstance();
    auto* layout = static_cast<rGUI*>(uQelBossBattleUnitBase::loadResource(&rGUI::DTI, path));
    if (!layout || !units) {
        // The load left a reference here, which has to go back even when there is no unit system
        // to show the layout.
        if (layout) layout->release();
        return false;
    }
    static constexpr f32 kTurn[2] = {90.0f, 270.0f};
    for (u32 i = 0; i < 2; ++i) {
        auto* d = new uExtGUIInstantDisp();
        d->setResource(layout);
        d->setPriority(priority);
        d->setScreenLayer(10);
        d->setPosition(512.0f, 384.0f);
        d->setPart(0, "insanm");
        cQelBossBattleCenterUI::turnNullRot(d, kTurn[i]);
        // Groups of 0 fall back to the default set. A refused copy still belongs to this function,
        // so it is deleted, and the other copy is still tried.
        if (!units->addUnit(cQelBossBattleCenterUI::kLine, d, groups ? groups : cQelBossBattleCenterUI::kGroups)) {
            delete d;
            continue;
        }
        d->open();
        display[i] = d;
    }
    layout->release();
    return true;
}

bool step(UnitLink (&display)[2], bool hasLayout, s32& frames, s32 shownFrames) {
    auto* a = display[0].get() ? display[0]->as<uExtGUIInstantDisp>() : nullptr;
    auto* b = display[1].get() ? display[1]->as<uExtGUIInstantDisp>() : nullptr;
    // With no copy to watch, the count alone decides: for 120 frames the 120th call returns true.
    if (!hasLayout || (!a && !b)) return ++frames >= shownFrames;
    const bool shownA = !a || a->isOpen();
    const bool shownB = !b || b->isOpen();
    // The count runs only while both copies are open, a missing one counting as open. Testing
    // frames before raising it makes the close happen once.
    if (shownA && shownB && frames < shownFrames && ++frames >= shownFrames) {
        if (a) a->close();
        if (b) b->close();
    }
    return (!a || a->isClosed()) && (!b || b->isClosed());
}

void kill(UnitLink (&display)[2]) {
    for (UnitLink& d : display) {
        if (cUnit* u = d.get()) u->kill();
        d = nullptr;
    }
}

}  // namespace qelBossNoticePair
