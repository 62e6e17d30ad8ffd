/*
 * Keeps one reference per filled layout slot and gives it back, along with the linked units, on
 * destruction.
 */
#include "game/satellite/station/cQelCashEntry.h"

#include "engine/gui/rGUI.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(cQelCashEntry, VxObject, 0);

cQelCashEntry::~cQelCashEntry() {
    for (UnitLink& l : mUnits) qelKillUnit(l);
    for (rGUI*& l : mpLayouts) {
        if (l) l->release();
        l = nullptr;
    }
}

void cQelCashEntry::setLayout(u32 i, rGUI* layout) {
    if (i >= kLayouts || layout == mpLayouts[i]) return;
    // The new reference is taken before the old one goes, and storing the same layout again
    // returns early.
    if (layout) layout->addRef();
    if (mpLayouts[i]) mpLayouts[i]->release();
    mpLayouts[i] = layout;
}
