#pragma once
// Scene-texture resources ("stex"): a whole render-target scene described by
// a binary object file, so that materials and units can name its picture by
// resource path. The resource's texture is the scene's post target (the
// resolve texture of set 24).
//
// The file is outside input: a size of 0, above the device's largest target
// or, for a screen-relative scene, rates that are not finite and positive
// refuse the file and make nothing.
//
// Loaded on the loader threads, used on any thread once loaded.

#include "engine/render/texture/rTexture.h"

namespace nDraw {
class Scene;
}

class rSceneTexture : public rTexture {
    VX_DTI_DECLARE(rSceneTexture)

public:
    static constexpr u16 kFormatId = 1;
    static constexpr u32 kObjectCapacity = 65536;
    static constexpr u32 kMaxSize = 16384;

    rSceneTexture();
    ~rSceneTexture() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "stex"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    // Releases the texture, then the scene.
    void unload() override;

    // Replaces the scene (and the texture) by a new one.
    void createScene(u32 width, u32 height, s32 hdrMode, s32 antiAliasMode, u32 attributes, u32 clearColor);
    nDraw::Scene* getScene() const { return mpScene; }

    s32 mHDR = 0;
    s32 mAntiAlias = 0;
    u32 mAttributes = 0;
    u32 mWidth = 1280;
    u32 mHeight = 720;
    f32 mWidthRate = 1.0f;
    f32 mHeightRate = 1.0f;
    u32 mClearColor = 0xFF000000u;

private:
    void releaseScene();

    nDraw::Scene* mpScene = nullptr;
};
