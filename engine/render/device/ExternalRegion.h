#pragma once
// An additional output: a borderless window over a screen rectangle with a
// swap chain of its own on the renderer's device and a render-target view
// of its back buffer that passes can draw into. The region stands on the
// render system's resume list: a device reset drops and re-makes its swap
// chain (of the same rectangle), and the render system presents it at the
// end of every frame. Regions exist only in windowed operation: a region
// without a window, of an empty rectangle or made while the renderer runs
// full screen has no swap chain, and its presents do nothing.
//
// The region windows share externalRegionWindowProc, which keeps the main
// window's caption active and stops keyboard polling while an input-method
// composition runs in a region window.
//
// Made and destroyed on the frame thread; present may run on another
// thread: the destructor waits for a running present, and none starts
// afterwards. The window procedure runs on the message thread.

#include <atomic>
#include <mutex>

#include "engine/render/device/Buffer.h"
#include "platform/window/Window.h"

namespace platform::gpu {
class SwapChain;
class TargetView;
}  // namespace platform::gpu

namespace nDraw {

class RenderTargetView;

class ExternalRegion : public Buffer {
    VX_DTI_DECLARE(ExternalRegion)

public:
    // Where region windows are made when there is no shell (tools and
    // tests): a back end and the window that owns them. The source must
    // outlive its use; null restores the shell.
    struct WindowSource {
        platform::window::Backend* windows = nullptr;
        platform::window::WindowId owner = 0;
    };
    static void setWindowSource(const WindowSource* source);

    // Input-method state, 0 at start-up: bit 0 the keyboard is held by a
    // composition, bit 1 the keyboard's mActive before it. Written only by
    // the window procedure.
    static std::atomic<u32> KeyboardHold;
    static u32 getImeState();

    // The class-registry region: the empty rectangle, activated.
    ExternalRegion();
    // rect: left, top, right, bottom in screen pixels. The window is shown
    // activated when activate is set.
    ExternalRegion(const s32 rect[4], bool activate);
    ~ExternalRegion() override;

    void releaseDeviceObjects() override;
    void resume() override;
    // Shows the back buffer (sync interval 0).
    void present();

    platform::window::WindowId getWindow() const { return mWindow; }
    platform::gpu::SwapChain* getSwapChain() const { return mpSwapChain; }
    RenderTargetView* getRenderTargetView() const { return mpView; }
    s32 getWidth() const { return mRect[2] - mRect[0]; }
    s32 getHeight() const { return mRect[3] - mRect[1]; }

private:
    void releaseSwapChain();

    platform::window::WindowId mWindow = 0;
    platform::gpu::SwapChain* mpSwapChain = nullptr;
    platform::gpu::TargetView* mpBackBuffer = nullptr;
    s32 mRect[4] = {};
    RenderTargetView* mpView = nullptr;
    std::mutex mPresentLock;  // held by a present and by the destructor
    bool mClosing = false;
};

// The procedure of every region window.
int64_t externalRegionWindowProc(void* user, const platform::window::Event& event);

}  // namespace nDraw
