#pragma once
// The center program's wipe on its 1024x768 screen: its layout and look by
// wipe type, always the part "insmlt", standing in the middle of the
// screen. The covering wipe plays its type's sound through the program's
// hook: the center sets it at start (its sound object), the satellite
// leaves it empty.
//
// Frame thread only.

#include "game/common/uQelWipe.h"

class uQelWipeCenter : public uQelWipeBase {
    VX_DTI_DECLARE(uQelWipeCenter)

public:
    // Plays center sound effect `se`.
    using CenterSound = void (*)(s32 se);
    static CenterSound sCenterSound;

    uQelWipeCenter();
    void loadWipe() override;
    void setupWipe(u32 viewMask) override;

    void onWipeIn() override;
    // For wipe types 0-3 the item "setmlt" first takes sequence 10020 + n
    // (n 0-3); then the uncovering wipe starts.
    void wipeOutWith(s32 n);

    static const char* layoutOf(s32 type);
    // The covering sound of a wipe type, -1 for none.
    static s32 coverSoundOf(s32 type);
};
