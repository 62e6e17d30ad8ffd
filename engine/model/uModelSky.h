#pragma once
// A model drawn as the sky: its draw selects the sky's fog switch and hands
// the sky program its two fog factors (the rate the fog colour is multiplied
// by and the rate it is added with), then draws as every model does and
// puts the fog switch back as it found it. It also keeps two base maps and
// a blend value for the renderer.
//
// Threads: as uBaseModel (the draw only reads the factors).

#include "engine/model/uBaseModel.h"

class uModelSky : public uBaseModel {
    VX_DTI_DECLARE(uModelSky)

public:
    // The fog switch the sky draw takes over, the sky's variant of it with
    // its key word, and the block of the two fog factors.
    static constexpr u32 OBJ_FOG_SWITCH = 1202;
    static constexpr u32 OBJ_SKY_FOG = 1204;
    static constexpr u32 kSkyFogKey = 0xFDD264B4u;
    static constexpr u32 OBJ_SKY_FOG_BLOCK = 3300;
    static constexpr u32 kBaseMaps = 2;

    uModelSky() = default;
    ~uModelSky() override;

    void registerProperties(VxPropertyList* list) override;
    void draw(cDraw* context) override;

    // Base map n (one reference held; a resource that refuses a reference
    // is not taken); n past the two is ignored.
    void setBaseMap(u32 n, cResource* map);
    cResource* getBaseMap(u32 n) const { return n < kBaseMaps ? mpBaseMap[n] : nullptr; }

    f32 mLerp = 0.0f;
    f32 mFogMulRate = 1.0f;
    f32 mFogAddRate = 1.0f;

private:
    cResource* mpBaseMap[kBaseMaps] = {nullptr, nullptr};

    cResource* getBaseMapProperty(u32 n) const { return getBaseMap(n); }
    void setBaseMapProperty(cResource* const* map, u32 n) { setBaseMap(n, map ? *map : nullptr); }
    u32 getBaseMapCount() const { return kBaseMaps; }
};
