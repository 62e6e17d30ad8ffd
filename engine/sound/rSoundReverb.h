#pragma once
// The reverb presets that the sound system's reverb slots move towards.
// The sound system holds one by a counted reference; its file form is not
// read yet, so a load of one fails.

#include "engine/core/cResource.h"

class rSoundReverb : public cResource {
    VX_DTI_DECLARE(rSoundReverb)

public:
    rSoundReverb() { mAttr = 0x16; }
    const char* getExtension() const override { return "revr"; }
};
