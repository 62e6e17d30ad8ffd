#pragma once
// The jackpot challenge at the station that holds a jackpot: the control
// turns the center's step flags into steps 89 to 105 and posts them one at
// a time; the mode shows the title, level board, intro cut, rules and
// start, follows the center's pocket, ball and added-ball counts, shows
// the result and pays the pocket award (steps 100-101) or the held
// jackpot (steps 102-105), and sends message type 4. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/seat/cQelGameBaseSatellite.h"

class cQelDataSatellite;
class cQelPayoutJpChallenge;
class uQelJpSatelliteNotice;
class uQelJpSatelliteStage;
class uQelJpSatelliteUI;
class cUnit;

class cQelJpSatellite : public cQelGameBaseSatellite {
    VX_DTI_DECLARE(cQelJpSatellite)

public:
    static constexpr u32 kPockets = 18;

    explicit cQelJpSatellite(s32 station = -1);
    ~cQelJpSatellite() override;

    bool init() override;
    void update() override;
    void end() override;

    bool isResultSent() const override { return mResultSent; }
    u32 getWinAmount() const override { return mWinAmount; }
    cQelPayoutJpChallenge* getPayout() const { return mpPayout; }
    s32 getSubStep() const { return static_cast<s32>(mSubStep); }
    cUnit* getJackPotDisplay() const { return mpJackPot.get(); }
    cUnit* getPremiumGameDisplay() const { return mpPremiumGame.get(); }
    cUnit* getTitleRuleDisplay() const { return mpTitleRule.get(); }

protected:
    virtual cQelDataSatellite* seat() const;
    virtual cQelPayoutJpChallenge* createPayout();
    virtual uQelJpSatelliteNotice* createNotice();
    virtual uQelJpSatelliteUI* createUI();
    virtual uQelJpSatelliteStage* createStage();
    // The three self-contained displays (title rule at step 92, jackpot
    // won at 102, premium game won at 105).
    virtual cUnit* createTitleRule();
    virtual cUnit* createJackPot();
    virtual cUnit* createPremiumGame();
    virtual void playSe(s32 n);
    virtual void stopSe(s32 n);
    virtual void loadSounds();

    uQelJpSatelliteNotice* notice() const;
    uQelJpSatelliteUI* ui() const;
    uQelJpSatelliteStage* stage() const;

private:
    // Where a step that waits in parts stands (each step starts at Start;
    // the steps share the numbers). getSubStep reports the number.
    enum class eSub : s32 {
        Start = 0,
        SpeechCountdown = 0,
        NaviShown = 0,
        BallNoticeOpening = 0,
        TallyShowing = 0,
        JackpotShowing = 0,
        SpeechShown = 1,
        NaviDone = 1,
        BallNoticeShown = 1,
        TallyShown = 1,
        JackpotGone = 1,
        SpeechCut = 2,
    };
    // The steps the jackpot challenge's relay posts (None: no step).
    enum class eStep : s32 {
        None = 0,
        Title = 89,
        LevelBoard = 90,
        Speech = 91,
        Rule = 92,
        RuleShown = 93,
        GameStart = 94,
        Navi = 95,
        Play = 96,
        PlayOn = 97,
        FinalBall = 98,
        LastPlay = 99,
        Finish = 100,
        Result = 101,
        JackpotWon = 102,
        JackpotShown = 103,
        JackpotPay = 104,
        PremiumGame = 105,
    };
    u32 layerBits() const;
    u64 groupMask() const;
    bool addUnit(cUnit* unit, u32 line, UnitLink& link);
    void enterStep(s32 step);
    void followCounts();
    void runStep(s32 step);
    void sendResult();

    UnitLink mpCamera;
    UnitLink mpStage;
    UnitLink mpUI;
    UnitLink mpNotice;
    UnitLink mpJackPot;
    UnitLink mpPremiumGame;
    UnitLink mpTitleRule;
    cQelPayoutJpChallenge* mpPayout = nullptr;
    eSub mSubStep = eSub::Start;
    f32 mFrameCount = 0.0f;
    s32 mLastStep = 0;
    u32 mWinAmount = 0;
    bool mStarted = false;
    bool mResultSent = false;
};
