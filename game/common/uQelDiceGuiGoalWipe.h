#pragma once
// The dice game's goal wipe: a seat wipe whose wipe type 10 plays the dice
// game's sound 12328 on the sound object it is given. Playing goes through
// the program's hook: the satellite sets it at start (its dice game's sound
// object), the center leaves it empty and its goal wipes are silent.
// Frame thread only.

#include "game/common/uQelWipeSatellite.h"

class cQelSound;

class uQelDiceGuiGoalWipe : public uQelWipeSatellite {
    VX_DTI_DECLARE(uQelDiceGuiGoalWipe)

public:
    static constexpr s32 kSound = 12328;
    // Plays sound `number` on `sound`.
    using PlaySound = void (*)(cQelSound* sound, s32 number);
    static PlaySound sPlaySound;

    void setSound(cQelSound* sound) { mpSound = sound; }
    void onWipeInSpecial(u32 seat) override;

private:
    cQelSound* mpSound = nullptr;
};
