#pragma once
// The base of the effects' instant displays: an instant display that only
// its members are made as, never by its class name. Frame thread only.

#include "game/common/uExtGUIInstantDisp.h"

class uQelEffectGUIBase : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelEffectGUIBase)

protected:
    uQelEffectGUIBase() = default;
};
