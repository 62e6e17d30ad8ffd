#pragma once
// Texture resources ("tex") and render-target texture resources ("rtex"),
// so that layouts, materials and units can name a texture by resource path.
// This is the part the GUI layouts need so far: the classes, their file
// checks and the texture they hold; the image decoding and the creation of
// the device texture come with the texture work.

#include "engine/core/cResource.h"

namespace nDraw {
class Texture;
}

class rTexture : public cResource {
    VX_DTI_DECLARE(rTexture)

public:
    static constexpr u32 kMagic = 0x00584554;  // "TEX\0"

    rTexture();
    ~rTexture() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "tex"; }
    bool load(VxStream* stream) override;
    bool save(VxStream*) override { return false; }
    void unload() override;

    nDraw::Texture* getTexture() const { return mpTexture; }

protected:
    // Reads the 16-byte header; false on a short read or another magic.
    static bool readHeader(VxStream* stream, u32 magic, u32 (&words)[3]);

    nDraw::Texture* mpTexture = nullptr;
};

class rRenderTargetTexture : public rTexture {
    VX_DTI_DECLARE(rRenderTargetTexture)

public:
    static constexpr u32 kMagic = 0x00585452;  // "RTX\0"
    static constexpr u32 kVersion = 158;
    static constexpr u32 kRenderTargetBit = 1u << 30;

    rRenderTargetTexture();
    const char* getExtension() const override { return "rtex"; }
    bool load(VxStream* stream) override;
};
