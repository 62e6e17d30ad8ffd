#pragma once
// The cash entry list as a whole: the layouts its lines are built from
// (one reference each, released with it), the units it shows and its
// counters. The panel of the station (cQelCashEntryControl) builds its own
// parts; this object is made only by name.
//
// Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"

class rGUI;

class cQelCashEntry : public VxObject {
    VX_DTI_DECLARE(cQelCashEntry)

public:
    static constexpr u32 kLayouts = 23;
    static constexpr u32 kUnits = 8;

    cQelCashEntry() = default;
    ~cQelCashEntry() override;
    cQelCashEntry(const cQelCashEntry&) = delete;
    cQelCashEntry& operator=(const cQelCashEntry&) = delete;

    // Takes a reference on the layout (null clears the slot).
    void setLayout(u32 i, rGUI* layout);
    rGUI* getLayout(u32 i) const { return i < kLayouts ? mpLayouts[i] : nullptr; }
    UnitLink& unit(u32 i) { return mUnits[i < kUnits ? i : 0]; }

    s32 mStation = 0;
    s32 mEntries = 0;
    s32 mCursor = 0;
    s32 mFrame = 0;

private:
    rGUI* mpLayouts[kLayouts] = {};
    UnitLink mUnits[kUnits];
};
