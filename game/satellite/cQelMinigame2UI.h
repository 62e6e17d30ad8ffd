#pragma once
// Minigame 2's cockpit: the framework cockpit with what the bingo reads
// and drives of it: the win of the line table paid step by step, the
// shuffle button's offer and press, the lines counter and the item cells
// the held dice fly to. Frame thread only.

#include "game/satellite/cQelMinigameCptUI2.h"

class cQelMinigameOdds2;
class cQelPayoutMinigame2;

class cQelMinigame2UI : public cQelMinigameCptUI2 {
    VX_DTI_DECLARE(cQelMinigame2UI)

public:
    cQelMinigame2UI() = default;
    ~cQelMinigame2UI() override;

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

    void setLineCount(s32 n, bool chance) {
        mLineCount = n;
        mLineCountChance = chance ? 1 : 0;
    }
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
};
