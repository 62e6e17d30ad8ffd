#pragma once
// The award notice a minigame's cockpit and bet panel show for medals and
// dice won: the seat's award notice with its sounds played through the
// minigame's sound, killing itself once it has finished. Frame thread only.

#include "game/common/uQelNoticeGetMedalDice.h"

class cQelMiniGameSound;

class uQelMinigameDiceGetNotice2 : public uQelNoticeGetMedalDice {
    VX_DTI_DECLARE(uQelMinigameDiceGetNotice2)

public:
    uQelMinigameDiceGetNotice2() { mWaitTarget = 1; }
    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void move() override;

protected:
    void onMedal() override { play(21); }
    void onDice() override { play(81); }
    void onDiceShown() override { play(73); }

private:
    void play(s32 id);
    cQelMiniGameSound* mpSound = nullptr;
};
