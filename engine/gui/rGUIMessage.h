#pragma once
// The GUI message resource ("gmd"). This is the part the layouts need so
// far: the class and its file check; the message table comes with the
// message work.

#include "engine/core/cResource.h"

class rGUIMessage : public cResource {
    VX_DTI_DECLARE(rGUIMessage)

public:
    static constexpr u32 kMagic = 0x00444D47;  // "GMD\0"
    static constexpr u32 kVersion = 0x10302;

    const char* getExtension() const override { return "gmd"; }
    bool load(VxStream* stream) override;
};
