#pragma once
// The game's render system: the render system with the display-mode choice
// by name and a per-frame watch that keeps the display in full screen while
// full screen is set.
//
// The watch looks at the first display's swap chain.

#include "engine/render/device/sRender.h"

class sQelRender : public sRender {
    VX_DTI_DECLARE(sQelRender)

public:
    // The creation values of the class record's own create operation.
    sQelRender();
    // The render system's eight creation values; then VSYNC interval 1 and
    // full screen asked for.
    sQelRender(u32 flags, u32 commandMemory, u32 size, u32 vertexMemory, u32 indexMemory, u32 hdr, u32 antiAlias,
               u32 sceneAttribute);
    ~sQelRender() override;

    // Applies the entry of the render system's Resolution list whose name
    // equals the text exactly (its size becomes the back-buffer size at the
    // current full-screen setting); nothing happens (false) when no entry
    // has that name.
    bool selectDisplayMode(const char* name);

    // ---- Screen and full screen ----
    // Stores the back-buffer and screen size; when the full-screen state
    // changes, or with force, stores it and switches the first display's
    // swap chain. Full screen only while the display options are on.
    void setScreenSize(bool fullScreen, u32 width, u32 height, bool force);
    // Every frame after the frame has begun: with full screen set and the
    // swap chain no longer in full screen, switches back to full screen at
    // the current size.
    void checkFullScreen();

    // The creation values as given.
    const u32* getCreationValues() const { return mCreationValues; }

private:
    u8 mReserved = 0;
    u32 mCreationValues[8] = {};
};
