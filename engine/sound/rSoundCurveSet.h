#pragma once
// The sound curve set: the distance curves of the positional mix.
// The sound system holds one by a counted reference; its file form is not
// read yet, so a load of one fails.

#include "engine/core/cResource.h"

class rSoundCurveSet : public cResource {
    VX_DTI_DECLARE(rSoundCurveSet)

public:
    rSoundCurveSet() { mAttr = 0x12; }
    const char* getExtension() const override { return "scsr"; }
};
