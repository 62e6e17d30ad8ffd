#pragma once
// The sound objects of the satellite's games: each loads its own bank into
// a slot of its seat when it starts, plays its request numbers from it and
// gives the slot back when it is deleted. The dice game's bank goes into
// the game slot (3); minigame and premiere banks into the first free extra
// slot (6 to 8), so a seat runs at most three of them at once. Frame
// thread only.

#include "game/satellite/sound/cQelSoundSatellite.h"

class cQelSoundDicegame : public cQelSoundSatelliteBase {
    VX_DTI_DECLARE(cQelSoundDicegame)

public:
    static constexpr s32 kBase = 0x3000;
    static constexpr s32 kCount = 90;

    cQelSoundDicegame() = default;
    explicit cQelSoundDicegame(s32 station) : cQelSoundSatelliteBase(station) {}

    void init(u32 station);
    // Numbers 0x3000 to 0x3000 + 89; others are ignored.
    void play(s32 number);
    void stop(s32 number);
};

class cQelSoundMinigame : public cQelSoundSatelliteBase {
    VX_DTI_DECLARE(cQelSoundMinigame)

public:
    static constexpr u32 kMinigames = 6;

    cQelSoundMinigame() = default;

    // minigame 0-5; view kind: the sub-screen view the game shows in.
    void init(u32 station, s32 minigame, s32 viewKind);
    // Numbers 100-156, 200-230, 300-332, 400-425, 500-534 and 600-624 play
    // the number less its hundred from the own bank: group 0 with the flag,
    // else group 1, at 1/8 while the seat shows this view.
    void play(s32 number, bool flag);
    void stop(s32 number);
    // A number of the common bank the same way; 73 and 81 always group 0
    // at full scale.
    void playCommon(s32 number, bool flag);

    s32 getMinigame() const { return mMinigame; }
    s32 getViewKind() const { return mViewKind; }

private:
    f32 scale() const;
    s32 mMinigame = -1;
    s32 mViewKind = 3;
};

class cQelSoundPremiergame : public cQelSoundSatelliteBase {
    VX_DTI_DECLARE(cQelSoundPremiergame)

public:
    cQelSoundPremiergame() = default;

    // premiere game 0 or 1.
    void init(u32 station, s32 game, s32 value);
    // Numbers 4096-4122 and 8192-8220 play less 4096 or 8192, group 0.
    void play(s32 number);
    void stop(s32 number);
    // A common-bank effect, as the seat sound's requestSatelliteSe.
    void playCommon(s32 number);

private:
    s32 mGame = -1;
    s32 mValue = 0;
};
