#pragma once
// The seat's betting and progress screen of the first lucky challenge. The
// seat may bet on all four characters (0 Tobin, 1 Garvo, 2 Selka, 3 Rumbo),
// each up to 1000. A bet updates the character's treasure (its stock
// window) and the two coins on its way on the map; each hit moves the
// character's map icon one step: steps 1 and 2 collect its coins into the
// coin total, step 3 is the goal. A chance multiplies the treasures, shown
// one character after the other.
//
// Frame thread only.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "game/satellite/modes/cQelLuckyChallengeCockpitBase.h"

class cQelPayoutLuckyChallenge;
class rGUI;
class uExtGUIButton;
class uExtGUICounter;
class uQelGUIMultiDisp;

class cQelLuckyChallengeSatelliteCockpit : public cQelLuckyChallengeCockpitBase {
    VX_DTI_DECLARE(cQelLuckyChallengeSatelliteCockpit)

public:
    static constexpr u32 kLayouts = 13;
    // The layouts it takes at setup, in that order.
    static const char* const kLayoutPaths[kLayouts];
    static constexpr u32 kRows = 2;
    static constexpr u32 kSlideFrames = 30;

    cQelLuckyChallengeSatelliteCockpit() = default;
    ~cQelLuckyChallengeSatelliteCockpit() override;

    void setup(s32 station, cQelPayoutLuckyChallenge* payout);
    void openTitle();
    void openMap();
    void startBetting();
    void update();
    void closeBetWindow();
    void openPocketRule();
    bool isSliding() const { return mSliding != 0; }
    void hideMap();
    void advanceMapIcon(u32 character);
    bool hasCoinIcon(u32 character, u32 row) const;
    s32 takeGrownTreasure() {
        const s32 c = mGrown;
        mGrown = -1;
        return c;
    }
    void applyChance();
    void releaseUnits();

    // Totals the mode reads.
    u32 getTreasure(u32 character) const;
    u32 getCoinTotal() const;
    u32 getTotalBet() const;
    u32 getBet(u32 character) const { return character < kCharacters ? mBet[character] : 0; }
    u32 getMapStep(u32 character) const { return character < kCharacters ? mIcons[character].mStep : 0; }
    u32 getTarget(u32 character) const { return character < kCharacters ? mStocks[character].mTarget : 0; }
    s32 getCounting() const { return mCounting; }
    bool isBettingOpen() const { return mBettingOpen != 0; }
    uQelGUIMultiDisp* getCoinIcon(u32 character, u32 row) const;
    cUnit* getGetMark(u32 character, u32 row) const;
    uQelGUIMultiDisp* getStockBase(u32 character) const;
    uExtGUICounter* getTreasureCounter(u32 character) const;
    VxVector4 getStockPosition(u32 character) const {
        return character < kCharacters ? mStocks[character].mPos : VxVector4{};
    }

    // Coin labels: 5 10020, 10 10021, 30 10022, 50 10023, 100 10024.
    static s32 coinLabel(u32 value);
    static u32 coinValue(s32 label);
    // The frame of the map icon's move item at a step (1 40, 2 80, 3 100).
    static f32 mapTarget(u32 step);

protected:
    struct Icon {
        UnitLink mUnit;
        u32 mStep = 0;
        u8 mMoving = 0;
        f32 mFrame = 0.0f;
    };
    struct Stock {
        UnitLink mBase;
        UnitLink mCounter;
        u32 mTarget = 0;
        u32 mPending = 0;
        VxVector4 mPos{};
        VxVector4 mStep{};
    };

    bool canBet(u32 character, u32 step, u32 credit) const override {
        return character < kCharacters && mBet[character] < kBetLimit && credit >= step;
    }
    void takeBet();
    void placeCoin(u32 character, u32 row, u32 value);
    void collectCoin(u32 character, u32 row);
    void stepIcons();
    void stepStocks();
    void stepSlide();
    void showStock(u32 character, u32 value);
    void moveStock(u32 character);

    s32 mGrown = -1;
    s32 mCounting = -1;
    u8 mSliding = 0;
    u8 mBettingOpen = 0;
    UnitLink mTitle;
    UnitLink mMapBase;
    Icon mIcons[kCharacters];
    UnitLink mGetMarks[kCharacters][kRows];
    UnitLink mCoins[kCharacters][kRows];
    UnitLink mPocketRule;
    UnitLink mTotalBet;
    UnitLink mBetBase;
    u32 mBet[kCharacters] = {};
    Stock mStocks[kCharacters];
    UnitLink mCoinTotal;
    cQelPayoutLuckyChallenge* mpPayout = nullptr;
    rGUI* mpLayouts[kLayouts] = {};
};
