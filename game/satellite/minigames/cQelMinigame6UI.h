#pragma once
// Minigame 6's cockpit: the framework cockpit with its odds table of
// balloon counts (10 balloons a line with the station's byte setting, else
// 5), the running count of balloons popped, the five-slot fever gauge and
// the fever-time sign, the special-bonus counter with its good and bad
// marks, and the table win of a balloon count, paid only beyond the
// highest count already paid. Frame thread only.

#include "game/satellite/minigames/cQelMinigameCptUI2.h"
#include "game/satellite/minigames/uQelDiceChanceFlight.h"

class cQelMinigameOdds6;
class cQelPayoutMinigame6;

class cQelMinigame6UI : public cQelMinigameCptUI2 {
    VX_DTI_DECLARE(cQelMinigame6UI)

public:
    // A dice chance's flight from the dice display.
    class uQelEffectGUIDiceChance : public uQelDiceChanceFlight {
        VX_DTI_DECLARE(uQelEffectGUIDiceChance)
    };

    static constexpr s32 kStockSlots = 5;
    static constexpr u32 kShownMax = 999;
    enum Stock : s32 { STOCK_EMPTY, STOCK_FILLING, STOCK_FILLED, STOCK_SETTLED, STOCK_FULL };

    cQelMinigame6UI() = default;
    ~cQelMinigame6UI() override;

    void setup() override;
    bool update() override;
    bool isDiceChanceIdle() const override;
    void showDiceChanceEffect() override;
    // The flight of the dice chance, null when none was started.
    uQelEffectGUIDiceChance* getDiceEffect() const;

    void setPayout6(cQelPayoutMinigame6* payout);
    void setLineWidth(u32 width) { mLineWidth = width != 0 ? width : 5u; }
    u32 getLineWidth() const { return mLineWidth; }

    void openTotalCounter();
    void addBalloons(u32 n);
    u32 getBalloonTotal() const { return mBalloonTotal; }
    u32 getShownTotal() const { return mShownTotal; }
    void setBonusProgress(u32 n);
    u32 getShownBonus() const { return mShownBonus; }
    void showBadMark();
    bool hasBadMark() const { return mBadMark.get() != nullptr || mBadShown; }
    void showSpecialBonus();
    void resetFeverGauge();
    void fillStock(s32 slot);
    bool isStockFull() const;
    s32 getStockState(s32 slot) const { return slot >= 0 && slot < kStockSlots ? mStockState[slot] : 0; }
    void showFeverTime();
    bool isFeverTimeShown() const { return mFeverTime.get() != nullptr || mFeverShown; }
    // The win of a game's balloon count beyond the highest count paid.
    s32 getTableWin(u32 count);
    u32 getPaidPops() const { return mPaidPops; }

private:
    void stepGauge();
    void makeDisplay(UnitLink& link, u32 layout, u32 priority, const char* part);

    u32 mBalloonTotal = 0;
    u32 mShownTotal = 0;
    u32 mShownBonus = 0;
    rGUI* mpOwnLayout[5] = {};
    cQelPayoutMinigame6* mpPayout6 = nullptr;
    u32 mLineWidth = 5;
    cQelMinigameOdds6* mpOdds6 = nullptr;
    UnitLink mTotalCounter;
    UnitLink mStockBase;
    UnitLink mStockFilled[kStockSlots];
    UnitLink mStockSlots[kStockSlots];
    s32 mStockState[kStockSlots] = {};
    UnitLink mFeverTime;
    UnitLink mBonusFrame;
    UnitLink mBonusCounter;
    UnitLink mBadMark;
    UnitLink mGoodMark;
    bool mBadShown = false;
    bool mFeverShown = false;
    u32 mPaidPops = 0;
    // The dice-chance flight: from (-40, 30) to (140, 90) in 15 steps, then
    // a hold of 2 frames.
    UnitLink mDiceEffect;
};
