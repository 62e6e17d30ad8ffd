#pragma once
// Fog units as the scene system sees them: the class-mask word a draw's
// class mask is tested against, and the operation that writes the fog's
// parameters into a draw. The fog kinds come with the environment units.
// Fields on the frame thread; the operation runs on the recording threads.

#include "engine/scene/cUnit.h"

class cDraw;

class uFog : public cUnit {
    VX_DTI_DECLARE(uFog)

public:
    // Registers with the scene system; leaves it when gone.
    uFog();
    ~uFog() override;

    // Kind 5, value 0.
    void getSortKey(u32* sortClass, u32* sortValue) override;
    // Writes the fog's parameters; the value handed back to the caller.
    virtual uintptr_t writeFogParameters(cDraw* draw);

    u32 mClassMask = 0xFFFFFFFFu;
};
