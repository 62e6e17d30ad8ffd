#pragma once
// The equaliser presets that the sound system's EQs move towards.
// The sound system holds one by a counted reference; its file form is not
// read yet, so a load of one fails.

#include "engine/core/cResource.h"

class rSoundEQ : public cResource {
    VX_DTI_DECLARE(rSoundEQ)

public:
    rSoundEQ() { mAttr = 0x16; }
    const char* getExtension() const override { return "equr"; }
};
