#pragma once
// The sky's fog unit: hands the owning sky's fog constants and the sky-fog
// shader switches to the fog drawing of the scene. Created and killed by
// its sky (UseFog); tells the sky when it is deleted.

#include "engine/render/draw/FogSlots.h"
#include "engine/world/uFog.h"

class uSky;

class uSkyFog : public uFog {
    VX_DTI_DECLARE(uSkyFog)

public:
    uSkyFog() = default;
    ~uSkyFog() override;

    void registerProperties(VxPropertyList* list) override;
    // The sky-fog switches and the sky's fog block, while the owner is set,
    // new or active and has its settings; nothing otherwise.
    uintptr_t writeFogParameters(cDraw* draw) override;
    void setFogParameters(cDraw* draw) { writeFogParameters(draw); }

    uSky* getOwner() const { return mpOwner; }
    void setOwner(uSky* sky) { mpOwner = sky; }

    // Shader objects of the sky-fog switches.
    static constexpr u32 kSwitchColor = 1222, kSwitchColor2 = 1229, kSwitchHeight = 1202;
    static constexpr u32 kSkyFogObject = nFogSlots::kSkyFogObject, kHeightObject = 0x4B2;
    static constexpr u32 kSkyFogKey = 0x394D3A2Bu, kSkyFogKey2 = 0x04952A2Bu;

private:
    uSky* mpOwner = nullptr;
};
