#pragma once
// The normal game's stage on the center screen (also the title between
// games): the mode object of the normal game's control, driven by the same
// numbered commands as the roulette. Round the roulette it puts up the
// stage's background and windmill timelines, two crowd timelines, a fade
// layout, a character who walks from pocket to pocket and reacts to each
// ball, the six stations' bet-time markers and the start and perfect
// notices. It keeps the kind and number of the current ball and the stage
// drawn for the game, and chooses the stage's music: the bet-time music, a
// stage music after the start, the last ball's music, and the boss music
// while the centre-pocket event runs.
//
// A timeline, layout or model the resource set lacks is reported and left
// out; the commands that wait on a unit complete as they do once it is
// gone. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelGameBase.h"

class cQelRoulette;
class uQelCenterMainChara;

class cQelCenterMain : public cQelGameBase {
    VX_DTI_DECLARE(cQelCenterMain)

public:
    // The game control's steps the stage plays; the others complete at
    // once.
    static constexpr s32 kNone = 0, kBetTime = 2, kGameStart = 6, kBall = 7, kBossGeneration = 12, kPerfect = 13;
    static constexpr u32 kCharas = 4, kStations = 6;
    static constexpr u32 kMoveLineTimeline = 5, kMoveLineModel = 12, kMoveLineDisplay = 13;
    static constexpr u64 kGroup = 0x80000;
    // The bet-time markers.
    enum class BetTime : s32 { Open = 0, Shown = 1, Closed = 2 };

    // The timelines of the stages (background, windmill; null for none),
    // the crowd and the fade layout.
    static const char* backgroundOf(s32 stage);
    static const char* windmillOf(s32 stage);
    static constexpr const char* kCrowd[2] = {"ct\\adv\\demo01\\adv_mob\\sch\\adv_mob_00",
                                              "ct\\adv\\demo01\\adv_mob\\sch\\adv_mob_01"};
    static constexpr const char* kFadeLayout = "ct\\cmn\\z\\gui\\pk_fade\\pk_fade";

    explicit cQelCenterMain(cQelRoulette* roulette = nullptr) : mpRoulette(roulette) {}
    ~cQelCenterMain() override;

    bool init() override;
    void update() override;
    // Kills every unit the stage made.
    void end() override;

    void setBallKind(s32 kind) { mBallKind = kind; }
    // The bet-time markers close.
    void closeBetTime();
    void setBossMusic(bool on);
    // A stage music by mStage and a uniform draw.
    void pickStageMusic();

    uQelCenterMainChara* getChara(u32 i) const;

    cQelRoulette* mpRoulette;
    s32 mLastState = 0;
    BetTime mStep = BetTime::Open;
    s32 mBallKind = -1;
    s32 mStreamNo = 1;
    s32 mStage = 0;
    bool mStreamChanged = false;
    bool mBossStream = false;
    s32 mBallCount = 0;
    UnitLink mChara[kCharas];
    UnitLink mBetTime[kStations];
    UnitLink mStartNotice;
    UnitLink mPerfectNotice;
    UnitLink mFade;
    UnitLink mStageTimeline;
    UnitLink mWindmill;
    UnitLink mCrowd[2];

private:
    void enter(s32 command);
    void complete();
    void startStream(s32 n);
    void startTimeline(UnitLink& link, const char* path);
    void openFade(bool report);
    static constexpr u32 kFadeTries = 600;
    u32 mFadeTries = 0;
    void dressTimelines();
    void walkCharas();
};
