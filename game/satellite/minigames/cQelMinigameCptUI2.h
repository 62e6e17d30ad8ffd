#pragma once
// A minigame's cockpit: the slot's heads-up parts around the game (the
// game-change button, the bet and stock counters, the flame frame, the
// payout counter, the dice-chance display and the win multiplier
// roulette), the bet panel of bet time, and the odds table. It follows the
// minigame's requests and runs its bet phase, its roulette, its award
// notice and its odds phase every frame. Each minigame derives its own.
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/uExtGUI.h"
#include "game/satellite/minigames/cQelMinigameObject.h"

class cQelDataCommonSatellite;
class cQelDataSatellite;
class cQelMiniGameSound;
class cQelMinigameOddsBase;
class cQelPayoutMinigame;
class uExtGUIButton;
class uExtGUICounterPlus;
class uExtGUISimpleCounter;
class uQelGUIMultiDisp;
class uQelMinigameBetTime3;

class cQelMinigameCptUI2 : public cQelMinigameObject {
    VX_DTI_DECLARE(cQelMinigameCptUI2)

public:
    static constexpr u32 kMoveLine = 13;

    // The count of dice the slot may use for a dice chance (0-9).
    class uQelDiceChanceGUI : public uExtGUI {
        VX_DTI_DECLARE(uQelDiceChanceGUI)

    public:
        static constexpr s32 kMaxDice = 9;
        uQelDiceChanceGUI() = default;
        void setResource(rGUI* layout) override;
        void move() override;
        void addDice(s32 n);
        void useDice(s32 n);
        s32 getCount() const { return mCount; }
        bool isDirty() const { return mDirty != 0; }
        bool isReady() const { return mReady != 0; }
        void setDirty() { mDirty = 1; }
        void setLook(s32 partSequence, s32 item);

    private:
        cGUIInstAnimation* mpPart = nullptr;
        u8 mDirty = 0;
        s32 mCount = 0;
        u8 mReady = 0;
    };

    cQelMinigameCptUI2() = default;
    ~cQelMinigameCptUI2() override;
    cQelMinigameCptUI2(const cQelMinigameCptUI2&) = delete;
    cQelMinigameCptUI2& operator=(const cQelMinigameCptUI2&) = delete;

    virtual void setup();
    // True when a game change was accepted this frame.
    virtual bool update();
    virtual bool isDiceChanceIdle() const;
    virtual rGUI* getLayout(s32 index) const {
        (void)index;
        return nullptr;
    }
    virtual void showDiceChanceEffect() {}

    void setPayout(cQelPayoutMinigame* payout) { mpPayout = payout; }
    void setSound(cQelMiniGameSound* sound) { mpSound = sound; }
    void setOdds(cQelMinigameOddsBase* odds);
    void loadCounterLayout(u32 index, const char* path);
    void removePayoutCounter();
    void swapPayoutCounter(bool alternative);

    void onRequest(s32 request);
    bool setBetCount(u32 stock);
    void openBetTime(bool variant);
    void closeBetTime() { mCloseRequest = 1; }
    bool isBetTimeDone() const { return mBetPhase == BET_DONE; }
    bool isBetShown() const;
    void killBetTime();
    void removeChangeButton();
    void setChangeKey(bool on) { mChangeKey = on ? 1 : 0; }
    void setFlameSequence(s32 n);
    void addStock(u32 n);
    void setBetCounterValue(u32 n);
    void setPayoutCounterValue(u32 n);
    u32 getPayoutCounterValue() const;
    u32 getStockCounterValue() const;
    u32 getBetCounterValue() const;
    void hideStockCounter();
    void openCounters();
    void playFlameEffect2();
    void stopFlameEffect2();
    s32 getCurrentOdds() const;
    // Moves the odds table's target to the line of the game's count (its
    // step divides it) and follows it.
    void setOddsTarget(u32 count);
    void holdOdds();
    bool isOddsBusy() const { return mOddsPhase != ODDS_IDLE; }
    void showGetNotice(s32 first, s32 second, bool flag);
    bool hasGetNotice() const { return mGetNotice.get() != nullptr; }
    void useDice(s32 n);

    // The bet panel's phases, the odds table's, the get notice's and the
    // multiplier roulette's.
    enum eBetPhase : s32 {
        BET_NONE = 0,
        BET_OPENING = 1,
        BET_OPEN = 2,
        BET_CLOSING = 3,
        BET_WAIT_ROULETTE = 4,
        BET_ODDS = 5,
        BET_DONE = 6,
    };
    enum eOddsPhase : s32 {
        ODDS_IDLE = 0,
        ODDS_RUN = 1,
        ODDS_SCROLL = 2,
        ODDS_WAIT_DICE = 3,
        ODDS_SCROLLED = 4,
        ODDS_HELD = 5,
    };
    enum eNoticeState : s32 {
        NOTICE_NONE = 0,
        NOTICE_OPEN = 1,
        NOTICE_WAIT_MEDALS = 2,
        NOTICE_SECOND = 4,
        NOTICE_WAIT_END = 6,
    };
    enum eRouletteState : s32 {
        ROULETTE_WAIT_BLOCK = 0,
        ROULETTE_NOTICE = 10,
        ROULETTE_BALLOON = 20,
        ROULETTE_SPIN = 30,
        ROULETTE_SPIN_EFFECT = 31,
        ROULETTE_STOP = 40,
        ROULETTE_RESULT = 41,
        ROULETTE_RESULT_SHOWN = 42,
        ROULETTE_DONE = 50,
    };
    s32 getBetPhase() const { return mBetPhase; }
    s32 getOddsPhase() const { return mOddsPhase; }
    s32 getRouletteState() const { return mRouletteState; }
    s32 getRouletteIndex() const { return mRouletteIndex; }
    s32 getDiceTotal() const { return mDiceTotal; }
    uExtGUIButton* getChangeButton() const;
    uQelMinigameBetTime3* getBetTime() const;
    uQelDiceChanceGUI* getDiceChance() const;
    uQelGUIMultiDisp* getWinNotice() const;
    uQelGUIMultiDisp* getWinBalloon() const;
    uQelGUIMultiDisp* getWinDim() const;
    cQelMinigameOddsBase* getOddsTable() const { return mpOdds; }

    // The seat's data; when not given, the game flow's data of the station.
    void setSeatData(cQelDataSatellite* seat, cQelDataCommonSatellite* common) {
        mpSeat = seat;
        mpCommon = common;
    }
    // The station's values read from the common block: the second nom
    // button of the bet panel and the stock threshold of its flying medals
    // and of the win multiplier.
    void setStationValues(bool secondButton, u32 threshold) {
        mSecondButton = secondButton ? 1 : 0;
        mThreshold = threshold;
    }

protected:
    // The bet panel of bet time (the panel of the game's own kind).
    virtual uQelMinigameBetTime3* createBetTime(bool variant);
    virtual void setTouchRow(bool on);
    virtual void playSe(s32 id);
    void addButtonPart(UnitLink& link, uExtGUIButton* button, s32 layoutIndex, const char* part, u32 layer);
    void addDisplayPart(UnitLink& link, uExtGUI* display, s32 layoutIndex, const char* part, u32 layer);
    bool resolveData();
    cQelDataSatellite* getSeatData() const { return mpSeat; }
    cQelDataCommonSatellite* getCommonData() const { return mpCommon; }

    UnitLink mOwnUnit;
    cQelPayoutMinigame* mpPayout = nullptr;
    cQelMiniGameSound* mpSound = nullptr;

private:
    void stepGetNotice();
    void stepBetPhase();
    void stepRoulette();
    void stepOddsPhase();
    void handOverOddsDice();
    void buildPayoutCounter(u32 layoutIndex, u32 priority, u32 value);

    UnitLink mChangeButton, mPayoutCounter, mBetCounter, mStockCounter;
    rGUI* mpCounterLayout[2] = {};
    u8 mPayoutSuppressed = 0;
    s32 mLastDice = 0;
    s32 mDiceTotal = 0;
    u8 mDiceChanceShot = 0;
    UnitLink mFlame, mFlameEffect, mFlameEffect2, mBetTime;
    cQelMinigameOddsBase* mpOdds = nullptr;
    u8 mOpened = 0;
    u8 mCloseRequest = 0;
    s32 mBetPhase = BET_NONE;
    s32 mOddsPhase = ODDS_IDLE;
    s32 mGetNoticeState = NOTICE_NONE;
    s32 mNoticeFirst = 0;
    s32 mNoticeSecond = 0;
    UnitLink mGetNotice;
    u8 mChangeKey = 0;
    UnitLink mDiceChance, mWinNotice, mWinBalloon, mWinDim;
    s32 mRouletteState = ROULETTE_WAIT_BLOCK;
    s32 mRouletteFrame = 0;
    s32 mRouletteIndex = 0;
    s32 mSeenEffect = 0;
    u8 mSecondButton = 0;
    u32 mThreshold = 0;
    cQelDataSatellite* mpSeat = nullptr;
    cQelDataCommonSatellite* mpCommon = nullptr;
};
