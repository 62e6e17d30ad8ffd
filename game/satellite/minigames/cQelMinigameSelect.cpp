/*
 * Fills a waiting slot with three displays: a wait screen, a flame frame and a flame effect.
 * create() makes the object only if all three layouts are found, init() adds the displays under
 * one shared view and group mask, and release() takes them down through their links. This class
 * does no work per frame on them afterwards.
 */
#include "game/satellite/minigames/cQelMinigameSelect.h"

#include <cstdio>

#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/satellite/minigames/cQelMinigameObject.h"

VX_DTI_DEFINE(cQelMinigameSelect, cQelMinigameBase, 0);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_MINIGAME_SELECT, cQelMinigameSelect::create(args.mStation, args.mIndex));

namespace {

constexpr u32 kGuiLine = 13;

}  // namespace

cQelGameBaseSatellite* cQelMinigameSelect::create(s32 station, s32 unitIndex) {
    // The screens are content that may be missing from a set: the slot then
    // stays without a game instead of the program ending.
    sResource* resources = sResource::getInstance();
    for (const char* layout : {kWaitLayout, kFlameLayout, kFlameEffectLayout}) {
        cResource* gui = resources ? resources->getResource(&rGUI::DTI, layout, sResource::REQ_LOOKUP) : nullptr;
        if (!gui) {
            std::fprintf(stderr, "minigame selection: its layout [%s] is not loaded; the slot stays empty\n", layout);
            return nullptr;
        }
        // The lookup serves only as a test, so its reference goes back at once; init() passes the
        // paths to addDisplay() itself.
        gui->release();
    }
    return new cQelMinigameSelect(station, unitIndex);
}

cQelMinigameSelect::~cQelMinigameSelect() { release(); }

// An odd station gives 0x280000 | 0x20000 = 0x2A0000, an even one 0x140000 | 0x20000 = 0x160000;
// the default station -1 counts as odd.
u64 cQelMinigameSelect::groupMaskOf(s32 station) {
    return ((station & 1) != 0 ? 0x280000ull : 0x140000ull) | 0x20000ull;
}

bool cQelMinigameSelect::init() {
    // Takes down displays left by an earlier init(), so a repeated call does not add a second set.
    release();
    const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
    const u64 group = groupMaskOf(mStation);

    auto* wait = new uExtGUIInstantDisp();
    if (cQelMinigameObject::addDisplay(mWait, wait, kWaitLayout, 8000, 30, view, kGuiLine, group)) {
        wait->setParts("insmlt");
        wait->findItemInParts("setmlt", 10021);
        wait->open();
    }
    auto* flame = new uQelGUIMultiDisp();
    if (cQelMinigameObject::addDisplay(mFlame, flame, kFlameLayout, 2000, 50, view, kGuiLine, group)) {
        flame->setParts("insmlt");
        flame->setItemSequenceInParts("setmlt", 10027);
        flame->setPlay(1);
    }
    auto* effect = new uQelGUIMultiDisp();
    if (cQelMinigameObject::addDisplay(mFlameEffect, effect, kFlameEffectLayout, 2100, 50, view, kGuiLine, group))
        effect->setPlay(1);

    setBetShown();
    return true;
}

void cQelMinigameSelect::release() {
    cQelMinigameObject::killLink(mWait);
    cQelMinigameObject::killLink(mFlame);
    cQelMinigameObject::killLink(mFlameEffect);
}
