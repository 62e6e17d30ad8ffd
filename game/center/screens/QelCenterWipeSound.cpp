/*
 * Routes the shared wipe's covering sound to the center's sound object through a function pointer
 * set by a static initialiser.
 */
#include "game/center/screens/QelCenterWipeSound.h"

#include "game/center/sound/cQelSoundCenter.h"
#include "game/common/uQelWipeCenter.h"

void qelCenterWipeSound(s32 se) {
    if (cQelSoundCenter* sound = cQelSoundCenter::getInstance()) sound->playSe(se);
}

namespace center_wipe_sound {
const bool kCenterWipeSoundSet = [] {
    uQelWipeCenter::sCenterSound = &qelCenterWipeSound;
    return true;
}();
}  // namespace center_wipe_sound
