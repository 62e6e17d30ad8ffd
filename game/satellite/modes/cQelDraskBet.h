#pragma once
// The boss bet of a station: side bets, during the bet time of a main-game
// round, that the boss pocket (pocket 4) comes early. A mode stepped by the
// main-game control: 2 bet time, 4 or 5 after it, 8 a pocket arrived, 11
// next ball, 16 end of play, 19 settlement closing. Pocket 4 on the first
// three balls pays rate A times the bet total, on the fourth ball rate B.
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/records/QelSeatSources.h"
#include "game/satellite/seat/cQelGameBaseSatellite.h"

class cQelPayoutGrummNiBet;

class cQelDraskBet : public cQelGameBaseSatellite, public QelSeatSources {
    VX_DTI_DECLARE(cQelDraskBet)

public:
    static constexpr u32 kMissFrames = 60;
    // The steps the main game posts.
    static constexpr s32 kStepBetTime = 2;
    static constexpr s32 kStepRoundWithBet = 4;
    static constexpr s32 kStepRoundWithoutBet = 5;
    static constexpr s32 kStepPocket = 8;
    static constexpr s32 kStepNextBall = 11;
    static constexpr s32 kStepEndOfPlay = 16;
    static constexpr s32 kStepSettle = 19;

    cQelDraskBet() : cQelDraskBet(0) {}
    explicit cQelDraskBet(s32 station);
    ~cQelDraskBet() override;

    bool init() override;
    void update() override;
    void end() override;
    void suspend() override;
    void resume() override;
    void restart() override;

    // Called directly by the main game.
    void closeBets() { mFlags |= 1u; }
    void setPocket(s32 pocket) { mPocket = pocket; }
    void nextBall() { mPocket = -1; }

    s32 getSubState() const { return static_cast<s32>(mSubState); }
    u32 getBallsCounted() const { return mBalls; }
    u32 getWin() const { return mWin; }
    u32 getBetUnit() const { return mBetUnit; }
    bool isBetPossible() const { return mBetPossible; }
    bool isTouchOn() const { return mTouchOn; }
    s32 getPlateSequence() const { return mPlateSequence; }
    cQelPayoutGrummNiBet* getPayout() const { return mpPayout; }
    // The "setmlt" picture of the bet button for a bet unit.
    static s32 getButtonPicture(u32 betUnit);

protected:
    // Gives the new payout object its station and rates; false when the
    // payout table is not there.
    virtual bool preparePayout(cQelPayoutGrummNiBet* payout);
    virtual bool isButtonTouched() const;
    virtual void setTouchArea(bool on);
    virtual void playSe(s32 number);

private:
    // What the bet does, in order; getSubState reports the number.
    enum class eSub : s32 {
        OpenCounter = 0,
        WaitBetTime = 1,
        OpenButton = 2,
        Betting = 3,
        CloseBets = 4,
        WaitFirstBalls = 5,
        ShowFirstMiss = 6,
        WaitFourthBall = 7,
        ShowFourthMiss = 8,
        Lost = 9,
        EarlyWin = 10,
        ShowEarlyWin = 11,
        EarlyWinEndOfPlay = 12,
        EarlyWinSettle = 13,
        LateWin = 14,
        ShowLateWin = 15,
        LateWinEndOfPlay = 16,
        LateWinSettle = 17,
        WinClosing = 18,
        NoBet = 19,
        WaitEndOfPlay = 20,
        LoseSettle = 21,
        LoseClosing = 22,
        Done = 23,
        Finished = 24,
    };
    void updateBetting();
    void updateMisses();
    void updateWin();
    void updateEnd();
    void countPocket();
    // Answers any step other than the awaited one; true when it is the step.
    bool awaits(s32 step);
    void refreshUnit();
    void showCounter(u32 value);
    void setPlate(s32 sequence);
    void showWin(u32 win);
    void hideAll();
    bool allClosed() const;
    u32 betTotal() const;
    void clearFields();

    eSub mSubState = eSub::OpenCounter;
    bool mPaused = false;
    bool mTouchOn = false;
    u32 mFrame = 0;
    bool mBetPossible = false;
    u32 mBetUnit = 0;
    u32 mBalls = 0;
    u32 mWin = 0;
    s32 mLastStep = 0;
    cQelPayoutGrummNiBet* mpPayout = nullptr;
    u8 mFlags = 0;
    s32 mPocket = -1;
    UnitLink mCounter;
    UnitLink mButton;
    UnitLink mPlate;
    UnitLink mWinDisplay;
    UnitLink mMiss;
    UnitLink mLose;
    UnitLink mNotice;
    s32 mPlateSequence = 0;
};
