#pragma once
// A minigame's sound: the request object of its own bank (a minigame's or
// the premiere games'), set up once, and the with-bet state that picks the
// mixing group of its cues (0 with a bet, 1 for a game played without).
// Frame thread only.

#include "engine/core/VxObject.h"

class cQelSoundMinigame;
class cQelSoundPremiergame;

class cQelMiniGameSound : public VxObject {
    VX_DTI_DECLARE(cQelMiniGameSound)

public:
    cQelMiniGameSound() = default;
    ~cQelMiniGameSound() override;
    cQelMiniGameSound(const cQelMiniGameSound&) = delete;
    cQelMiniGameSound& operator=(const cQelMiniGameSound&) = delete;

    // The minigame bank of the index (the minigame's number minus 1) for
    // the station; its volume drops to 1/8 while the seat's view control
    // holds a view of the unit slot. Nothing once a request object exists.
    void setup(s32 station, s32 bankIndex, s32 unitIndex);
    // The premiere bank of the index, the same way.
    void setupPremiere(s32 station, s32 bankIndex, s32 unitIndex);

    // A cue of the minigame bank by its number (100-156 ... 600-624);
    // numbers outside the ranges and a premiere object do nothing.
    void play(s32 cue);
    void stop(s32 cue);
    // An effect of the seat's common bank.
    void playCommon(s32 id);
    // A cue of the premiere bank (4096-4122, 8192-8220); nothing on a
    // minigame's object.
    void playPremiere(s32 cue);
    void stopPremiere(s32 cue);

    void setWithBet(bool on) { mWithBet = on ? 1 : 0; }
    bool isWithoutBet() const { return mWithBet == 0; }
    cQelSoundMinigame* getMinigameRequest() const { return mpMinigame; }
    cQelSoundPremiergame* getPremiereRequest() const { return mpPremiere; }

private:
    cQelSoundMinigame* mpMinigame = nullptr;
    cQelSoundPremiergame* mpPremiere = nullptr;
    s32 mWithBet = 1;
};
