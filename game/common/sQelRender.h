#pragma once
// The game's render system: the render system with the display-mode choice
// by name, the VSYNC setting and a per-frame watch that keeps the display
// in full screen while full screen is set.
//
// Display modes are read from the device's first output ("%dx%d" names, in
// the output's order, at most 256); a swap chain handed in is the one whose
// full-screen state the watch looks at and switches.

#include <string>
#include <vector>

#include "engine/render/device/sRender.h"
#include "platform/gpu/Types.h"

namespace platform::gpu {
class Output;
class SwapChain;
}  // namespace platform::gpu

class sQelRender : public sRender {
    VX_DTI_DECLARE(sQelRender)

public:
    static constexpr u32 kMaxDisplayModes = 256;

    // The creation values of the class record's own create operation.
    sQelRender();
    // flags, command memory (split into two halves), a size, dynamic vertex
    // and index memory per ring slot, three further values. Sets the VSYNC
    // interval to 1 and asks for full screen.
    sQelRender(u32 flags, u32 commandMemory, u32 size, u32 vertexMemory, u32 indexMemory, u32 valueA, u32 valueB,
               u32 valueC);
    ~sQelRender() override;

    // ---- Display modes ----
    // Reads the output's modes of the display format; false (list emptied)
    // when the output has none to give.
    bool loadDisplayModes(platform::gpu::Output* output);
    u32 getDisplayModeCount() const { return static_cast<u32>(mModes.size()); }
    // The name of entry i ("1280x720"), null past the end.
    const char* getDisplayModeName(u32 index) const;
    // Applies entry i: its size becomes the window size (setScreenSize with
    // the current full-screen setting). False past the end.
    bool applyDisplayMode(u32 index);
    // Applies the entry whose name equals the text exactly; nothing happens
    // (false) when no entry has that name.
    bool selectDisplayMode(const char* name);

    // ---- Screen and full screen ----
    // Stores the window size; when the full-screen setting changes, or with
    // force, stores it and switches the swap chain.
    void setScreenSize(bool fullScreen, u32 width, u32 height, bool force);
    // Full screen on or off at the stored window size.
    void requestFullScreen(bool on);
    bool isFullScreen() const { return mFullScreen; }
    u32 getWindowWidth() const { return mWindowWidth; }
    u32 getWindowHeight() const { return mWindowHeight; }
    // Keeps the render system windowed: full-screen requests are ignored.
    void setWindowedOnly(bool on) { mWindowedOnly = on; }
    // The swap chain the watch looks after (one reference taken; null
    // gives it back).
    void setSwapChain(platform::gpu::SwapChain* chain);
    // Every frame after the frame has begun: with full screen set and the
    // swap chain no longer in full screen, switches back to full screen at
    // the current window size.
    void checkFullScreen();

    // ---- VSYNC ----
    // 0 to 3; any other value gives 0.
    void setVsyncInterval(s32 interval);
    s32 getVsyncInterval() const { return mVsyncInterval; }
    // The shell's "VSYNC" option: on is interval 1, off interval 0.
    void setVsync(bool on) { setVsyncInterval(on ? 1 : 0); }
    bool getVsync() const { return mVsyncInterval != 0; }

    // The creation values as given.
    const u32* getCreationValues() const { return mCreationValues; }

private:
    struct Mode {
        char mName[24];
        platform::gpu::ModeDesc mDesc;
    };

    void switchFullScreen();

    u32 mCreationValues[8] = {};
    u8 mReserved = 0;
    std::vector<Mode> mModes;
    platform::gpu::SwapChain* mpSwapChain = nullptr;
    bool mFullScreen = false;
    bool mWindowedOnly = false;
    u32 mWindowWidth = 1280;
    u32 mWindowHeight = 720;
    s32 mVsyncInterval = 0;
};
