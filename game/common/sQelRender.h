#pragma once
// The game's render system: the render system with the display-mode choice
// by name and a per-frame watch that keeps the display in full screen while
// full screen is set.
//
// The display modes are read from the first display's output ("%dx%d"
// names, in the output's order, at most 256) when the system is made; the
// watch looks at the first display's swap chain.

#include <vector>

#include "engine/render/device/sRender.h"
#include "platform/gpu/Types.h"

namespace platform::gpu {
class Output;
}

class sQelRender : public sRender {
    VX_DTI_DECLARE(sQelRender)

public:
    static constexpr u32 kMaxDisplayModes = 256;

    // The creation values of the class record's own create operation.
    sQelRender();
    // The render system's eight creation values; then VSYNC interval 1 and
    // full screen asked for.
    sQelRender(u32 flags, u32 commandMemory, u32 size, u32 vertexMemory, u32 indexMemory, u32 hdr, u32 antiAlias,
               u32 sceneAttribute);
    ~sQelRender() override;

    // ---- Display modes ----
    // Reads the output's modes of the display format; false (list emptied)
    // when the output has none to give.
    bool loadDisplayModes(platform::gpu::Output* output);
    u32 getDisplayModeCount() const { return static_cast<u32>(mModes.size()); }
    // The name of entry i ("1280x720"), null past the end.
    const char* getDisplayModeName(u32 index) const;
    // Applies entry i: its size becomes the back-buffer size at the current
    // full-screen setting. False past the end.
    bool applyDisplayMode(u32 index);
    // Applies the entry whose name equals the text exactly; nothing happens
    // (false) when no entry has that name.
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
    struct Mode {
        char mName[24];
        platform::gpu::ModeDesc mDesc;
    };

    u8 mReserved = 0;
    u32 mCreationValues[8] = {};
    std::vector<Mode> mModes;
};
