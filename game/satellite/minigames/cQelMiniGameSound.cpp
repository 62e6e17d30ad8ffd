/*
 * Passes cue requests to the one sound bank that was set up and ignores those meant for the other.
 * Until a setup has run, every request does nothing.
 */
#include "game/satellite/minigames/cQelMiniGameSound.h"

#include "game/satellite/sound/cQelSoundGames.h"

VX_DTI_DEFINE(cQelMiniGameSound, VxObject, 0);

cQelMiniGameSound::~cQelMiniGameSound() {
    delete mpMinigame;
    delete mpPremiere;
}

void cQelMiniGameSound::setup(s32 station, s32 bankIndex, s32 unitIndex) {
    // The first setup of either sort wins, so at most one of the two pointers is ever set and no
    // request object is replaced or leaked.
    if (mpMinigame || mpPremiere) return;
    mpMinigame = new cQelSoundMinigame();
    mpMinigame->init(static_cast<u32>(station), bankIndex, unitIndex);
}

void cQelMiniGameSound::setupPremiere(s32 station, s32 bankIndex, s32 unitIndex) {
    if (mpMinigame || mpPremiere) return;
    mpPremiere = new cQelSoundPremiergame();
    mpPremiere->init(static_cast<u32>(station), bankIndex, unitIndex);
}

void cQelMiniGameSound::play(s32 cue) {
    if (mpMinigame) mpMinigame->play(cue, mWithBet != 0);
}

void cQelMiniGameSound::stop(s32 cue) {
    if (mpMinigame) mpMinigame->stop(cue);
}

// Works with either bank; only the minigame's request object is told about the bet.
void cQelMiniGameSound::playCommon(s32 id) {
    if (mpMinigame)
        mpMinigame->playCommon(id, mWithBet != 0);
    else if (mpPremiere)
        mpPremiere->playCommon(id);
}

void cQelMiniGameSound::playPremiere(s32 cue) {
    if (mpPremiere) mpPremiere->play(cue);
}

void cQelMiniGameSound::stopPremiere(s32 cue) {
    if (mpPremiere) mpPremiere->stop(cue);
}
