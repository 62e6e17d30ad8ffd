#pragma once
// The center program's wipe on its 1024x768 screen: its layout and look by
// wipe type, always the part "insmlt", standing in the middle of the
// screen. It plays no sound.
//
// Frame thread only.

#include "game/common/uQelWipe.h"

class uQelWipeCenter : public uQelWipeBase {
    VX_DTI_DECLARE(uQelWipeCenter)

public:
    uQelWipeCenter();
    void loadWipe() override;
    void setupWipe(u32 viewMask) override;

    static const char* layoutOf(s32 type);
};
