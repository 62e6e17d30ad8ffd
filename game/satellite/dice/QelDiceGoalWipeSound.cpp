/*
 * Gives the goal wipe its sound callback through a static function pointer; the kind check keeps
 * the downcast valid and skips null or foreign sound objects.
 */
#include "game/satellite/dice/QelDiceGoalWipeSound.h"

#include "game/common/uQelDiceGuiGoalWipe.h"
#include "game/satellite/sound/cQelSoundGames.h"

void qelDiceGoalWipeSound(cQelSound* sound, s32 number) {
    if (sound && sound->isKindOf(&cQelSoundDicegame::DTI)) static_cast<cQelSoundDicegame*>(sound)->play(number);
}

namespace dice_goal_wipe_sound {
const bool kDiceGoalWipeSoundSet = [] {
    uQelDiceGuiGoalWipe::sPlaySound = &qelDiceGoalWipeSound;
    return true;
}();
}  // namespace dice_goal_wipe_sound
