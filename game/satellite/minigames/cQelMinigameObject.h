#pragma once
// The base of the companion objects a minigame owns (its cockpit, its odds
// table, its playing field): the station and unit slot the minigame writes
// right after construction, and the screen masks every unit it creates
// carries. Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class rGUI;
class uGUI;

class cQelMinigameObject : public VxObject {
    VX_DTI_DECLARE(cQelMinigameObject)

public:
    cQelMinigameObject() = default;
    ~cQelMinigameObject() override = default;

    // The view bits of the slot's part of the station screen: 0x4, 0x8,
    // 0x10 for slots 0-2 of an even station, 0x100, 0x200, 0x400 of an odd.
    static u32 viewMaskOf(s32 station, s32 unitIndex);
    // The unit-group mask of the slot's units.
    static u64 groupMaskOf(s32 station, s32 unitIndex);
    u32 getViewMask() const { return viewMaskOf(mStation, mUnitIndex); }
    u64 getGroupMask() const { return groupMaskOf(mStation, mUnitIndex); }

    // Binds the layout of the path (a miss ends the program) to the display,
    // gives it the draw priority, screen layer and view bits and adds it to
    // the move line with the group mask. The link holds it; without a unit
    // system the display is deleted and false returned.
    static bool addDisplay(UnitLink& link, uGUI* display, const char* path, u32 priority, u32 layer, u32 view, u32 line,
                           u64 group);
    // The same with a layout already held (the display takes its own
    // reference).
    static bool addDisplay(UnitLink& link, uGUI* display, rGUI* layout, u32 priority, u32 layer, u32 view, u32 line,
                           u64 group);
    // The linked unit when it is of the class, else null.
    template <class T>
    static T* linked(const UnitLink& link) {
        cUnit* u = link.get();
        return u && u->isKindOf(&T::DTI) ? static_cast<T*>(u) : nullptr;
    }
    // Kills the linked unit, if any, and empties the link.
    static void killLink(UnitLink& link);
    // The digit count of a number display: 1 below 10 ... 6 from 100000.
    static s32 digitsOf(u32 value);

    s32 mStation = 0;
    s32 mUnitIndex = 0;
};
