#pragma once
// The projection texture set up as a shadow projector: it follows a light
// (a directional or a spot light), draws into render-target set 6, keeps
// the maximum of what is there and what it projects, and writes only the
// colour channels of its shadow group. Threads as uProjectionTexture.

#include "engine/world/uProjectionTexture.h"

namespace nDraw {
class BlendState;
}

class uProjectionShadow : public uProjectionTexture {
    VX_DTI_DECLARE(uProjectionShadow)

public:
    static constexpr u32 kGroups = 4;
    static constexpr u32 kDrawSet = 6;
    // The write masks of target 0 by shadow group: none, red and blue,
    // green and alpha, all.
    static constexpr u8 kGroupMasks[kGroups] = {0, 5, 10, 15};

    // Makes the four blend states.
    uProjectionShadow();
    ~uProjectionShadow() override;

    void registerProperties(VxPropertyList* list) override;
    // Camera following, then the light's placement.
    void move() override;
    void setDrawTarget(cDraw* draw) override;
    // The blend state of the shadow group; a group above 3 takes group 3's.
    void setBlendState(cDraw* draw) override;
    // Parameter 2348 at the channel's preset (0-3); other values keep it.
    void setShaderOption(cDraw* draw) override;

    nDraw::BlendState* getGroupBlendState(u32 group) const { return mpBlendStates[group < kGroups ? group : 3]; }
    cUnit* getLight() const { return mpLight.get(); }
    void setLight(cUnit* unit) { mpLight = unit; }

    u32 mShadowGroup = 1;
    u32 mChannel = 3;
    f32 mIntensity = 1.0f;  // stored only

private:
    nDraw::BlendState* mpBlendStates[kGroups] = {};
    UnitLink mpLight;
};
