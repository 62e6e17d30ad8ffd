#pragma once
// The subsurface-scattering material for skin-like surfaces. Besides its
// ordinary passes it renders, into textures of its own, a light mask, a
// distance image and an irradiance image of the surface, blurs the
// irradiance into up to six wider levels (a separable two-half blur each)
// and binds the levels and a normalised weight kernel when the surface is
// drawn. Level count and texture size come from its settings block (words 3
// and 4 of the constant data of object 0x97D31275) and are checked at every
// update: a change rebuilds the textures.
//
// Frame thread (and the recording threads, which only read it).

#include "engine/render/material/Material.h"

namespace nDraw {

class MaterialSSS : public Material {
    VX_DTI_DECLARE(MaterialSSS)

public:
    static constexpr u32 kKindId = 0xA48A5A9Bu;
    static constexpr u32 kMaxLevels = 6;
    static constexpr u32 kSettingsId = 0x97D31275u;
    static constexpr u32 kKernelIndex = 630;
    // Largest texture side the device takes.
    static constexpr s32 kMaxTextureSize = 16384;

    MaterialSSS();
    ~MaterialSSS() override;

    void registerProperties(VxPropertyList* list) override;
    void update(f32 dt) override;
    u32 setupDraw(cDraw* draw, u32 passKind) override;
    // Without view-mask bit 0 the light-mask pass; else pass 0 the distance
    // image, pass 1 the irradiance image.
    bool beginPass(cDraw* draw, u32 pass) override;
    // Closes the pass's section; after pass 1 the levels are blurred.
    void endPass(cDraw* draw, u32 pass) override;

    s32 getTextureSize() const { return mTextureSize; }
    s32 getLevelCount() const { return mLevelNum; }
    Texture* getLevel(u32 i) const { return i < kMaxLevels ? mpDiffuseTexture[i] : nullptr; }
    Texture* getLightMask() const { return mpLightMaskTexture; }
    Texture* getDistortion() const { return mpDistortionTexture; }
    Texture* getTemp() const { return mpTempTexture; }

private:
    void createTextures();
    void releaseTextures();
    // Draws into `texture` alone over the whole of it.
    static void target(cDraw* draw, Texture* texture);
    void blur(cDraw* draw, Texture* source, Texture* dest, bool first);

    Texture* mpDistortionTexture = nullptr;
    Texture* mpTempTexture = nullptr;
    Texture* mpDiffuseTexture[kMaxLevels] = {};
    Texture* mpLightMaskTexture = nullptr;
    s32 mTextureSize = 0;
    s32 mLevelNum = 0;
    f32 mVectors[6][4] = {};
};

}  // namespace nDraw
