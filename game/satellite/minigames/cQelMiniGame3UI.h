#pragma once
// Minigame 3's cockpit: the framework cockpit with the odds step of the
// station (10 with its byte setting, else 5), the highest table level paid
// so far in this game, and the four spot marks of the dice placed on the
// spots. Frame thread only.

#include "game/satellite/minigames/cQelMinigameCptUI2.h"
#include "game/satellite/minigames/uQelDiceChanceFlight.h"

class cQelMinigameOdds3;
class cQelPayoutMinigame3;

class cQelMiniGame3UI : public cQelMinigameCptUI2 {
    VX_DTI_DECLARE(cQelMiniGame3UI)

public:
    // A dice chance's flight from the dice display.
    class uQelEffectGUIDiceChance : public uQelDiceChanceFlight {
        VX_DTI_DECLARE(uQelEffectGUIDiceChance)
    };

    cQelMiniGame3UI() = default;
    ~cQelMiniGame3UI() override;

    // Idle once every line to a marked spot has arrived.
    bool isDiceChanceIdle() const override;
    // A line from the dice display to each marked spot.
    void showDiceChanceEffect() override;
    uQelEffectGUIDiceChance* getDiceLine(s32 spot) const;

    // The common cockpit, then the odds step of the station.
    void setup() override;
    cQelMinigameOdds3* getOdds3() const { return mpOdds3; }

    void setOddsStep(s32 step) { mOddsStep = step > 0 ? step : 1; }
    s32 getOddsStep() const { return mOddsStep; }
    // The fishing's payout object, also the common cockpit's.
    void setPayout3(cQelPayoutMinigame3* payout);
    cQelPayoutMinigame3* getPayout3() const { return mpPayout3; }
    // The table value of a Fint count: its entry at count / the odds step.
    s32 tableValue(u32 count) const;
    // What a table level pays beyond the highest level paid so far; the
    // level is kept when it is higher.
    s32 raisePaid(s32 level) {
        if (level <= mPaidLevel) return 0;
        const s32 gain = level - mPaidLevel;
        mPaidLevel = level;
        return gain;
    }
    s32 getPaidLevel() const { return mPaidLevel; }
    void markSpot(s32 spot, bool on) {
        if (spot >= 0 && spot < 4) mSpotMark[spot] = on ? 1 : 0;
    }
    bool hasSpotMark(s32 spot) const { return spot >= 0 && spot < 4 && mSpotMark[spot] != 0; }
    void clearSpotMarks() {
        for (u8& m : mSpotMark) m = 0;
    }

private:
    cQelMinigameOdds3* mpOdds3 = nullptr;
    cQelPayoutMinigame3* mpPayout3 = nullptr;
    s32 mOddsStep = 5;
    s32 mPaidLevel = 0;
    u8 mSpotMark[4] = {};
    UnitLink mDiceLine[4];
};
