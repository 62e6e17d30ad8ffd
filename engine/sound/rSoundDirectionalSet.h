#pragma once
// The sound directional set: the angle-to-gain curves of the positional mix.
// The sound system holds one by a counted reference; its file form is not
// read yet, so a load of one fails.

#include "engine/core/cResource.h"

class rSoundDirectionalSet : public cResource {
    VX_DTI_DECLARE(rSoundDirectionalSet)

public:
    rSoundDirectionalSet() { mAttr = 0; }
    const char* getExtension() const override { return "sdsr"; }
};
