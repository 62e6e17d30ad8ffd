#pragma once
// The light scattering filter: a parameter unit that carries the sky's
// scattering settings (Mie and Rayleigh terms, sun colour and direction,
// blend factor). It draws nothing of its own. Frame thread.

#include "engine/math/VxVector.h"
#include "engine/scene/uFilter.h"

class uLightScatteringFilter : public uFilter {
    VX_DTI_DECLARE(uLightScatteringFilter)

public:
    uLightScatteringFilter();

    void registerProperties(VxPropertyList* list) override;

    VxVector4 mMeiScattering = {100.0f, 100.0f, 100.0f, 0.0f};
    VxVector4 mRaylieghScattering = {100.0f, 100.0f, 100.0f, 0.0f};
    VxVector4 mSunColor = {1.0f, 1.0f, 1.0f, 0.0f};
    VxVector4 mSunDir = {1.0f, 0.0f, 0.0f, 0.0f};
    f32 mMeiDirective = 0.0f;
    f32 mBlendFactor = 0.5f;
};
