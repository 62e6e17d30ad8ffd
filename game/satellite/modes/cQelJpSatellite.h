#pragma once
// The jackpot challenge at the station that holds a jackpot: the control
// turns the center's step flags into steps 89 to 105 and posts them one at
// a time; the mode shows the title, level board, intro cut, rules and
// start, follows the center's pocket, ball and added-ball counts, shows
// the result and pays the pocket award (steps 100-101) or the held
// jackpot (steps 102-105), and sends message type 4. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/station/cQelGameBaseSatellite.h"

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
    s32 getSubStep() const { return mSubStep; }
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
    s32 mSubStep = 0;
    f32 mFrameCount = 0.0f;
    s32 mLastStep = 0;
    u32 mWinAmount = 0;
    bool mStarted = false;
    bool mResultSent = false;
};
