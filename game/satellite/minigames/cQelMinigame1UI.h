#pragma once
// Minigame 1's cockpit: the framework cockpit with its seven-line odds
// table, the bonus-win payout counter, the total-chain counter, and the
// columns that wait for a dice-chance flight, and those flights. Frame
// thread only.

#include "game/satellite/minigames/cQelMinigameCptUI2.h"
#include "game/satellite/minigames/uQelDiceChanceFlight.h"

class cQelMinigameOdds1;
class cQelPayoutMinigame1;
class uExtGUICounterPlus;

class cQelMinigame1UI : public cQelMinigameCptUI2 {
    VX_DTI_DECLARE(cQelMinigame1UI)

public:
    // A dice chance's flight from the dice display.
    class uQelEffectGUIDiceChance : public uQelDiceChanceFlight {
        VX_DTI_DECLARE(uQelEffectGUIDiceChance)
    };

    cQelMinigame1UI() = default;
    ~cQelMinigame1UI() override;

    void setup() override;
    void setPayout1(cQelPayoutMinigame1* payout);
    void showTotalChain(s32 n);
    void setDiceColumns(u32 mask) { mDiceColumns = static_cast<u8>(mask); }
    u32 getDiceColumns() const { return mDiceColumns; }
    cQelMinigameOdds1* getOdds1() const { return mpOdds1; }
    uExtGUICounterPlus* getTotalChain() const;
    // A flight from the dice display to each column waiting for one.
    void showDiceChanceEffect() override;
    // Idle once every flight to a column has arrived.
    bool isDiceChanceIdle() const override;
    uQelEffectGUIDiceChance* getDiceLine(s32 column) const;
    static constexpr s32 kColumns = 8;

private:
    cQelMinigameOdds1* mpOdds1 = nullptr;
    cQelPayoutMinigame1* mpPayout1 = nullptr;
    UnitLink mTotalChain;
    rGUI* mpTotalChainLayout = nullptr;
    u8 mDiceColumns = 0;
    UnitLink mDiceLine[kColumns];
};
