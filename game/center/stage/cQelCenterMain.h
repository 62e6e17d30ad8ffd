#pragma once
// The normal game's stage on the center screen (also the title between
// games): the mode object of the normal game's control, driven by the same
// numbered commands as the roulette. It keeps the kind and number of the
// current ball and the stage drawn for the game, and chooses the stage's
// music: the bet-time music, a stage music after the start, the last
// ball's music, and the boss music while the centre-pocket event runs.
//
// The stage's timelines, character, bet-time markers and notices are not
// in the resource set: the commands that wait on them complete as they do
// when those units are gone. Frame thread only.

#include "game/common/cQelGameBase.h"

class cQelRoulette;

class cQelCenterMain : public cQelGameBase {
    VX_DTI_DECLARE(cQelCenterMain)

public:
    // The game control's steps the stage plays; the others complete at
    // once.
    static constexpr s32 kNone = 0, kBetTime = 2, kGameStart = 6, kBall = 7, kBossGeneration = 12;
    // The bet-time markers.
    enum class BetTime : s32 { Open = 0, Shown = 1, Closed = 2 };

    explicit cQelCenterMain(cQelRoulette* roulette = nullptr) : mpRoulette(roulette) {}
    ~cQelCenterMain() override = default;

    bool init() override;
    void update() override;

    void setBallKind(s32 kind) { mBallKind = kind; }
    // The bet-time markers close.
    void closeBetTime() { mStep = BetTime::Closed; }
    void setBossMusic(bool on);
    // A stage music by mStage and a uniform draw.
    void pickStageMusic();

    cQelRoulette* mpRoulette;
    s32 mLastState = 0;
    BetTime mStep = BetTime::Open;
    s32 mBallKind = -1;
    s32 mStreamNo = 1;
    s32 mStage = 0;
    bool mStreamChanged = false;
    bool mBossStream = false;
    s32 mBallCount = 0;

private:
    void enter(s32 command);
    void complete();
    void startStream(s32 n);
};
