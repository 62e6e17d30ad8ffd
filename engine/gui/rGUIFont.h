#pragma once
// The GUI font resource ("gfd"). This is the part the layouts and the GUI
// system need so far: the class, its file check and the streaming-queue
// link; glyph tables and page textures come with the font work.

#include "engine/core/cResource.h"

class rGUIFont : public cResource {
    VX_DTI_DECLARE(rGUIFont)

public:
    static constexpr u32 kMagic = 0x00444647;  // "GFD\0"
    static constexpr u32 kVersion = 0x10C06;

    const char* getExtension() const override { return "gfd"; }
    bool load(VxStream* stream) override;
    // One step of page-texture loading; true once every page is resident.
    bool updatePageLoading() { return true; }

    rGUIFont* mpNextStreaming = nullptr;
};
