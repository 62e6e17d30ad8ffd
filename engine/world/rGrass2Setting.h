#pragma once
// A grass setting list ("gr2s"): eight blade settings of the form the
// first-generation grass field carries (rGrass::cSetting). A second-
// generation grass field refers to one list per grass channel and draws
// each channel's blades once per setting of its list.
//
// File (little-endian): u32 version 10, u32 setting count 8, then the
// eight setting records as rGrass writes them. Another version or count,
// or a file cut short, is refused and the settings stay as they were.
// Loading runs on one thread.

#include "engine/core/cResource.h"
#include "engine/world/rGrass.h"

class rGrass2Setting : public cResource {
    VX_DTI_DECLARE(rGrass2Setting)

public:
    static constexpr u32 kVersion = 10;
    static constexpr u32 kSettingNum = 8;

    rGrass2Setting();

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "gr2s"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    rGrass::cSetting mSettingList[kSettingNum];
};
