#pragma once
// The cross-fade filter: on its "Capture" event the renderer keeps one
// frame of the screen, which the filter then fades over the live scene
// with mBlend, for scene transitions. The captured frame stays until the
// filter that asked for it is destroyed. Draw pass only.

#include "engine/scene/uFilter.h"

class uCrossFadeFilter : public uFilter {
    VX_DTI_DECLARE(uCrossFadeFilter)

public:
    static constexpr u32 OBJ_BLEND = 371, OBJ_BLEND_FACTOR = 383;

    uCrossFadeFilter() { mPriority = 100000; }
    ~uCrossFadeFilter() override;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* draw) override;
    // Asks the renderer for a capture of the next frame.
    void capture();
    // The blend factor of a blend value (all four bytes alike; the low
    // byte of trunc(blend x 255)), and whether it is the opaque 255.
    static u32 blendFactor(f32 blend, bool* opaque);

    f32 mBlend = 1.0f;
    bool mCaptured = false;
};
