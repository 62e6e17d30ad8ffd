#pragma once
// The station that waits while another plays the jackpot challenge: it
// shows the challengers, offers a 25-medal side bet while the center keeps
// betting open, follows the outcome with its own cuts and settles the bet
// (won jackpot: the premium game; lost: one die). The control posts steps
// 106 (open the bet window), 107 (the challenge is over) and 108 (settle),
// and calls closeBetting and setJackpotWon. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/seat/cQelGameBaseSatellite.h"

class cQelDataSatellite;
class cQelPayoutPremium;
class cUnit;

class cQelJpWaitSatellite : public cQelGameBaseSatellite {
    VX_DTI_DECLARE(cQelJpWaitSatellite)

public:
    static constexpr u32 kBet = 25;
    static constexpr u32 kMoveLine = 13;
    enum eState : s32 {
        STATE_IDLE,
        STATE_BETTING,
        STATE_CLOSING,
        STATE_CLOSED,
        STATE_LOST,
        STATE_LOST_SHOWN,
        STATE_WON
    };

    explicit cQelJpWaitSatellite(s32 station = -1);
    ~cQelJpWaitSatellite() override;

    bool init() override;
    void update() override;
    void end() override;

    void closeBetting() override;
    void setJackpotWon() override { mJackpotWon = true; }
    bool isResultSent() const override { return mResultSent; }

    s32 getModeState() const { return mState; }
    bool isBetPlaced() const { return mBetPlaced; }
    cUnit* getButton() const { return mLink[L_BUTTON].get(); }
    cUnit* getBetCounter() const { return mLink[L_BET_COUNTER].get(); }
    cUnit* getClosedTelop() const { return mLink[L_CLOSED_TELOP].get(); }
    cUnit* getStationTelop() const { return mLink[L_STATION_TELOP].get(); }
    cUnit* getLostMessage() const { return mLink[L_LOST].get(); }
    cUnit* getWonDisplay() const { return mLink[L_WON].get(); }
    cUnit* getDiceNotice() const { return mLink[L_DICE_NOTICE].get(); }
    // The payout settled by the last step 108 (null before one).
    cQelPayoutPremium* getPayout() const { return mpPayout; }

protected:
    virtual cQelDataSatellite* seat() const;
    virtual cQelPayoutPremium* createPayout();
    virtual bool isBetTouched() const;
    virtual void setBetArea(bool on);
    virtual void playSatelliteSe(s32 n);
    virtual void playModeSe(s32 n);
    virtual void loadSounds();

    enum eLink : u32 {
        L_SCENE,
        L_LOST_CUT,
        L_WON_CUT,
        L_WINDOW_BASE,
        L_BALLOON,
        L_BUTTON,
        L_CLOSED_TELOP,
        L_BET_COUNTER,
        L_TELOP_BASE,
        L_STATION_TELOP,
        L_LOST,
        L_WON,
        L_DICE_NOTICE,
        L_FLYING_DICE,
        L_COUNT
    };
    // Starts a looping timeline into the link (its camera takes the seat's
    // viewport).
    virtual void startScene(const char* path, eLink link);

private:
    // The steps the jackpot wait's relay posts.
    enum class eStep : s32 {
        BetOpen = 106,
        Play = 107,
        Settle = 108,
    };
    u32 layerBits() const;
    u64 groupMask() const;
    void enterStep(s32 step);
    void runStep(s32 step);
    void openBetWindow();
    void settle();

    s32 mLastStep = 0;
    s32 mState = STATE_IDLE;
    s32 mFrameCount = 0;
    bool mBetPlaced = false;
    bool mJackpotWon = false;
    UnitLink mLink[L_COUNT];
    bool mResultSent = false;
    cQelPayoutPremium* mpPayout = nullptr;
};
