#pragma once
// Minigame 2's cockpit: the framework cockpit with what the bingo reads
// and drives of it: the win of the line table paid step by step, the
// shuffle button's offer and press, the lines counter and the item cells
// the held dice fly to. Frame thread only.

#include "game/satellite/minigames/cQelMinigameCptUI2.h"
#include "game/satellite/minigames/uQelDiceChanceFlight.h"

class cQelMinigameOdds2;
class cQelPayoutMinigame2;
class uExtGUIMG2ForAllBingoNavi;
class uQelMinigameButton;

class cQelMinigame2UI : public cQelMinigameCptUI2 {
    VX_DTI_DECLARE(cQelMinigame2UI)

public:
    // A dice chance's flight from the dice display.
    class uQelEffectGUIDiceChance : public uQelDiceChanceFlight {
        VX_DTI_DECLARE(uQelEffectGUIDiceChance)
    };

    enum Layout {
        L_BALL_FRAME,
        L_SHUFFLE,
        L_FIRST_NAVI,
        L_REACH_BASE,
        L_REACH_BALL,
        L_ALL_LINES,
        L_LINES_NAVI,
        L_CLEAR,
        L_LINES,
        L_COUNT
    };

    cQelMinigame2UI() = default;
    ~cQelMinigame2UI() override;
    rGUI* getLayout(s32 index) const override { return index >= 0 && index < L_COUNT ? mpOwnLayout[index] : nullptr; }
    bool isDiceChanceIdle() const override;
    void showDiceChanceEffect() override;

    // The odds ladder (one line per bingo line), then the common cockpit.
    void setup() override;
    cQelMinigameOdds2* getOdds2() const { return mpOdds2; }

    void setPayout2(cQelPayoutMinigame2* payout);

    // The win of the line table between the last paid total and this one;
    // 0 when the total is not above the last paid one. Totals above the
    // table's last entry pay as its last entry.
    s32 getLineWin(s32 total);

    // The shuffle button's step, then the common cockpit's; true when a
    // game change was accepted.
    bool update() override;

    void setShuffleOffer(bool on) { mShuffleOffer = on ? 1 : 0; }
    bool isShuffleOffered() const { return mShuffleOffer != 0; }
    bool isShuffleShown() const { return mShuffleShown != 0; }
    bool isShuffleAffordable() const { return mShuffleAffordable != 0; }
    void setShuffleBlocked(bool on) { mShuffleBlocked = on ? 1 : 0; }
    // The shuffle bought in this frame.
    bool isShufflePressed() const { return mShufflePressed != 0; }
    // After a shuffle ends another may be bought.
    void clearShufflePressed() { mShuffleUsed = 0; }
    // The shuffle's price: the payout object's, 0 without one.
    u32 getShufflePrice() const;

    // The lines counter (or, in a chance stage, the all-lines sign's look)
    // showing n.
    void setLineCount(s32 n, bool chance);
    void showFirstNavi(bool on);
    // The reach navigation: the kinds (0-3, -1 none) packed into its balls.
    void showReach(s32 count, s32 k0, s32 k1, s32 k2, s32 k3);
    void hideReach();
    void showAllLinesSign(bool on);
    void showClearSign(bool on);
    bool hasClearSign() const { return mClearSign.get() != nullptr; }
    bool isClearSignOpen() const;
    void closeClearSign();
    void setBallFrameSequence(bool on);

    uExtGUI* getFirstNavi() const;
    uExtGUI* getReachBase() const;
    uExtGUI* getReachBall(s32 slot) const;
    uExtGUI* getAllLinesSign() const;
    uExtGUIMG2ForAllBingoNavi* getLinesNavi() const;
    uExtGUI* getClearSign() const;
    uExtGUI* getLinesCounter() const;
    uExtGUI* getBallFrame() const;
    uQelMinigameButton* getShuffleButton() const;
    uQelEffectGUIDiceChance* getDiceEffect(s32 i) const;
    s32 getLineCount() const { return mLineCount; }
    bool isLineCountChance() const { return mLineCountChance != 0; }
    // The item cells of the card, 1-based, 0 for none.
    void setItemCells(const s32 cells[3]) {
        for (int i = 0; i < 3; ++i) mItemCells[i] = cells[i];
    }
    s32 getItemCell(s32 i) const { return i >= 0 && i < 3 ? mItemCells[i] : 0; }

protected:
    // The seat's touch on the slot's shuffle button.
    virtual bool isShuffleTouched() const;
    // The slot's touch areas of a set (0 off, 3 the shuffle button).
    virtual void registerTouchSet(s32 set);

private:
    cQelPayoutMinigame2* mpPayout2 = nullptr;
    cQelMinigameOdds2* mpOdds2 = nullptr;
    u8 mShuffleShown = 0;
    u8 mShuffleAffordable = 0;
    u8 mShuffleUsed = 0;
    u8 mShuffleBlocked = 0;
    s32 mLastWinLines = 0;
    u8 mShuffleOffer = 0;
    u8 mShufflePressed = 0;
    s32 mLineCount = 0;
    u8 mLineCountChance = 0;
    s32 mItemCells[3] = {};
    s32 mLineCounterOn = 0;
    u8 mShuffleWaitPress = 0;
    rGUI* mpOwnLayout[L_COUNT] = {};
    UnitLink mBallFrame, mShuffleButton, mFirstNavi, mReachBase, mReachBall[4], mAllLinesSign, mLinesNavi, mClearSign,
        mLinesCounter;
    UnitLink mDiceEffect[3];
};
