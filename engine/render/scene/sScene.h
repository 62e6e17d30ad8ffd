#pragma once
// The scene system: what the renderer asks of the scene for every frame.
// So far only the frame marks and the joint-matrix palette's frame brackets
// that the render system's frame cycle calls, and the texture options the
// texture loaders read; lights, shadows, fog, tone maps and winds come with
// the scene work. Frame thread only; the option getters on any thread.

#include <atomic>

#include "engine/core/cSystem.h"

class cDraw;

class sScene : public cSystem {
    VX_DTI_DECLARE(sScene)

public:
    static constexpr u32 kFrameMarkWords = 64;

    sScene();
    ~sScene() override;

    // The scene system, or null while none exists.
    static sScene* getInstance() { return sInstance.load(std::memory_order_acquire); }

    // Clears the 64 frame-mark words (when a frame opens).
    void clearFrameMarks();
    // Open and close the palette's frame.
    void beginPaletteFrame();
    void endPaletteFrame();
    // Binds the scene's per-frame parameters into the recorder (when a
    // frame's recording starts).
    void setupSceneParams(cDraw* draw);

    // The "TextureDetail" option (0 HIGHEST ... 4 LOWEST) and the
    // "TextureMipLimite" option (index k: the smallest level kept has 2^k
    // texels), both asked for a resource path, which they do not depend on.
    u32 getTextureDetail(const char* path) const;
    u32 getTextureMipLimite(const char* path) const;
    void setTextureDetail(u32 value) { mTextureDetail.store(value, std::memory_order_relaxed); }
    void setTextureMipLimite(u32 value) { mTextureMipLimite.store(value, std::memory_order_relaxed); }
    u32 getTextureDetailValue() const { return getTextureDetail(nullptr); }
    u32 getTextureMipLimiteValue() const { return getTextureMipLimite(nullptr); }
    void registerProperties(VxPropertyList* list) override;

    bool isPaletteFrameOpen() const { return mPaletteFrameOpen; }
    u32 getPaletteFrames() const { return mPaletteFrames; }
    u32 mFrameMarks[kFrameMarkWords] = {};

private:
    static std::atomic<sScene*> sInstance;

    void registerOptions();

    bool mPaletteFrameOpen = false;
    u32 mPaletteFrames = 0;
    std::atomic<u32> mTextureDetail{0};
    std::atomic<u32> mTextureMipLimite{1};
};
