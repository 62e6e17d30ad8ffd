#pragma once
// The tone-map control as the scene system sees it: a unit of kind 6 that
// writes its tone-map block into a draw. The filter itself comes with the
// post-process filters. The operation runs on the recording threads.

#include "engine/scene/uFilter.h"

class cDraw;

class uToneMapControl : public uFilter {
    VX_DTI_DECLARE(uToneMapControl)

public:
    // Registers with the scene system; leaves it when gone.
    uToneMapControl();
    ~uToneMapControl() override;

    // Kind 6, value 0.
    void getSortKey(u32* sortClass, u32* sortValue) override;
    virtual void writeToneMapParameters(cDraw* draw);
};
