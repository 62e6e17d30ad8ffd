#pragma once
// One line of the cash entry panel's list: its four displays, killed with
// the line. Made only by name.
//
// Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"

class cQelCashEntryOddsLine : public VxObject {
    VX_DTI_DECLARE(cQelCashEntryOddsLine)

public:
    static constexpr u32 kUnits = 4;

    cQelCashEntryOddsLine() = default;
    ~cQelCashEntryOddsLine() override;
    cQelCashEntryOddsLine(const cQelCashEntryOddsLine&) = delete;
    cQelCashEntryOddsLine& operator=(const cQelCashEntryOddsLine&) = delete;

    UnitLink& unit(u32 i) { return mUnits[i < kUnits ? i : 0]; }

private:
    UnitLink mUnits[kUnits];
};
