/*
 * Works out the view and group bits that tie a display to one slot of a station screen, and hands
 * displays over to the unit system. addDisplay takes charge of the display it is given: after a
 * true return the link tracks it, after a false one it is gone, so callers touch their pointer
 * only on true.
 */
#include "game/satellite/minigames/cQelMinigameObject.h"

#include "engine/gui/rGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUI.h"

VX_DTI_DEFINE(cQelMinigameObject, VxObject, 0);

u32 cQelMinigameObject::viewMaskOf(s32 station, s32 unitIndex) {
    const u32 slot = unitIndex >= 0 && unitIndex < 3 ? static_cast<u32>(unitIndex) : 0u;
    return ((station & 1) != 0 ? 0x100u : 0x4u) << slot;
}

u64 cQelMinigameObject::groupMaskOf(s32 station, s32 unitIndex) {
    const u32 slot = unitIndex >= 0 && unitIndex < 3 ? static_cast<u32>(unitIndex) : 0u;
    // Station 1, slot 1 gives 0x1000000 | 0x280000 = 0x1280000; a slot outside 0-2 counts as slot
    // 0.
    return (0x800000ull << slot) | ((station & 1) != 0 ? 0x280000ull : 0x140000ull);
}

bool cQelMinigameObject::addDisplay(UnitLink& link, uGUI* display, const char* path, u32 priority, u32 layer, u32 view,
                                    u32 line, u64 group) {
    rGUI* layout = uExtGUI::loadGuiResource(path);
    const bool added = addDisplay(link, display, layout, priority, layer, view, line, group);
    // The display holds its own reference by now, so the one from loading is given back.
    if (layout) layout->release();
    return added;
}

bool cQelMinigameObject::addDisplay(UnitLink& link, uGUI* display, rGUI* layout, u32 priority, u32 layer, u32 view,
                                    u32 line, u64 group) {
    link = nullptr;
    if (!display) return false;
    display->setResource(layout);
    display->setPriority(priority);
    display->setScreenLayer(layer);
    display->setDrawView(view);
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(line, display, group)) {
        // Nobody would step or delete it.
        delete display;
        return false;
    }
    link = display;
    return true;
}

void cQelMinigameObject::killLink(UnitLink& link) {
    if (cUnit* u = link.get()) u->kill();
    link = nullptr;
}

s32 cQelMinigameObject::digitsOf(u32 value) {
    if (value < 10) return 1;
    if (value < 100) return 2;
    if (value < 1000) return 3;
    if (value < 10000) return 4;
    if (value < 100000) return 5;
    // Six is the ceiling, also for values of a million and more.
    return 6;
}
