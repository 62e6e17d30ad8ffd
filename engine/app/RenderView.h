#pragma once
// What the shell and the input systems read of the renderer and ask of it:
// where the picture lies in the main window, the render size, full screen
// and the switch between window and full screen. The render system puts
// itself here once it exists (setCurrent) and takes itself away before it
// goes; until then the shell and the input systems see no renderer (sizes
// and rectangles of 0, no full-screen switch).
//
// Frame thread only: the mouse, the gestures' mouse simulation and the
// shell's Alt+Enter switch all run there.

#include "engine/base/VxTypes.h"

class RenderView {
public:
    virtual ~RenderView() = default;

    // Where the picture lies in the main window's client area, in window
    // pixels: left, top, right, bottom.
    virtual void getDisplayRect(s32 rect[4]) const = 0;
    // The size the game draws at (its screen coordinates).
    virtual void getRenderSize(u32* width, u32* height) const = 0;
    virtual bool isFullScreen() const = 0;
    // The current window size.
    virtual void getScreenSize(u32* width, u32* height) const = 0;
    // Switches size and full screen; force also applies an unchanged size.
    virtual void setScreenSize(u32 width, u32 height, bool fullScreen, bool force) = 0;
    // The device reset the shell runs before every frame.
    virtual void resetDevice() = 0;

    static RenderView* getCurrent();
    static void setCurrent(RenderView* view);
};
