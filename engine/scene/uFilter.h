#pragma once
// The base of the post-process filter units. The filters themselves come
// with the post-process system; the tone-map control is the one the scene
// system asks for. Frame thread.

#include "engine/scene/cUnit.h"

class uFilter : public cUnit {
    VX_DTI_DECLARE(uFilter)
};
