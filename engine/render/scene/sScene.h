#pragma once
// The scene system: what the renderer asks of the scene for every frame.
// So far only the frame marks and the joint-matrix palette's frame brackets
// that the render system's frame cycle calls; lights, shadows, fog, tone
// maps and winds come with the scene work. Frame thread only.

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

    bool isPaletteFrameOpen() const { return mPaletteFrameOpen; }
    u32 getPaletteFrames() const { return mPaletteFrames; }
    u32 mFrameMarks[kFrameMarkWords] = {};

private:
    static std::atomic<sScene*> sInstance;

    bool mPaletteFrameOpen = false;
    u32 mPaletteFrames = 0;
};
