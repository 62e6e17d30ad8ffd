#pragma once
// The wipe of a satellite seat's screen (and of its sub-screen views): its
// layout, parts, look and priority by wipe type, and the seat's sound on
// covering. Type 10 leaves its covering to onWipeInSpecial, which the dice
// game's goal wipe fills. Both programs register the class; the seat's sound
// goes through the hook the satellite program sets (sSeatSound), so in the
// center, which has no seats, a wipe covers without a sound.
//
// Frame thread only.

#include "game/common/uQelWipe.h"

class uQelWipeSatellite : public uQelWipeBase {
    VX_DTI_DECLARE(uQelWipeSatellite)

public:
    uQelWipeSatellite();
    void loadWipe() override;
    void setupWipe(u32 viewMask) override;
    void onWipeIn() override;
    // The covering of type 10 for the seat (nothing here).
    virtual void onWipeInSpecial(u32) {}

    // The layout path of a wipe type.
    static const char* layoutOf(s32 type);

    // Sounds effect `se` for a seat; set by the satellite program at start.
    using SeatSound = void (*)(u32 seat, s32 se);
    static SeatSound sSeatSound;

protected:
    // The seat's sound effect, through sSeatSound when it is set.
    virtual void playSe(u32 seat, s32 se);
};
