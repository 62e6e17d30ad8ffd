/*
 * Stays silent unless both a sound object and the program's hook have been set.
 */
#include "game/common/uQelDiceGuiGoalWipe.h"

VX_DTI_DEFINE(uQelDiceGuiGoalWipe, uQelWipeSatellite, 0);

uQelDiceGuiGoalWipe::PlaySound uQelDiceGuiGoalWipe::sPlaySound = nullptr;

void uQelDiceGuiGoalWipe::onWipeInSpecial(u32 seat) {
    (void)seat;
    if (mpSound && sPlaySound) sPlaySound(mpSound, kSound);
}
