/*
 * Steps the base notice first and kills the unit in the frame it finishes; with no sound set it
 * plays silently.
 */
#include "game/satellite/minigames/uQelMinigameDiceGetNotice2.h"

#include "game/satellite/minigames/cQelMiniGameSound.h"

VX_DTI_DEFINE(uQelMinigameDiceGetNotice2, uQelNoticeGetMedalDice, 0);

void uQelMinigameDiceGetNotice2::play(s32 id) {
    if (mpSound) mpSound->playCommon(id);
}

void uQelMinigameDiceGetNotice2::move() {
    uQelNoticeGetMedalDice::move();
    if (isFinished()) kill();
}
