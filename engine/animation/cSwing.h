#pragma once
// The settings that choose which wind units sway an object in its vertex
// shaders and how strongly: the wind-type mask and group the winds must
// share with it, a frequency factor and a weight. Embedded in the objects
// that sway (the water unit, the swing models); read on the thread that
// draws them.

#include "engine/core/VxObject.h"
#include "engine/math/VxShape.h"

class cDraw;

class cSwing : public VxObject {
    VX_DTI_DECLARE(cSwing)

public:
    cSwing() = default;
    ~cSwing() override = default;

    void registerProperties(VxPropertyList* list) override;

    // The kind of swing object; 0 for these classes.
    virtual u32 getSwingKind() const { return 0; }
    virtual f32 getFrequencyFactor() const { return mFrequencyFactor; }
    virtual f32 getWeight() const { return mWeight; }

    // The scene's wind constants of the draw for the box (at most `count`
    // winds of this object's mask and group).
    void setWindConstants(cDraw* draw, const VxAABB& box, u32 count) const;

    u32 getWindMask() const { return mWindMask; }
    void setWindMask(u32 mask) { mWindMask = mask; }
    u32 getWindGroup() const { return mWindGroup; }
    void setWindGroup(u32 group) { mWindGroup = group; }

    u32 mWindMask = 0xFFFFFFFFu;
    u32 mWindGroup = 1;
    f32 mFrequencyFactor = 1.0f;
    f32 mWeight = 1.0f;
};
