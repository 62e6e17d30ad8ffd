#pragma once
// The center's lotteries: at boot it copies the roulette tables of
// "ct\payout\roulette" and the jackpot challenge's six values of
// "st\payout\MinigameCommon"; during play the game flow and the modes ask
// it for the next normal roulette pattern (the results of the 18 main
// pockets), the lucky roulette, the staging and boss effects, the boss
// roulettes, the number of in-game effects, the premium prizes, the initial
// attack values, the final attack and sea battle hits, the pocket change,
// the background and the permission for a special event (after its time of
// play, or at a station's trade-show request). Each lottery draws from its
// own generator and counts its results in a history shown on the property
// page.
//
// A singleton (the first object made); the main system creates it. Frame
// thread only.

#include "engine/core/VxRandom.h"
#include "engine/core/cSystem.h"

class cQelDataCenter;
class rQelPayoutCenterRoulette;

class sQelPayoutCenter : public cSystem {
    VX_DTI_DECLARE(sQelPayoutCenter)

public:
    static constexpr u32 kPockets = 18;
    static constexpr u32 kNormal = 72, kLucky = 5, kStaging = 6, kBossEffect = 8, kInGame = 7;
    static constexpr u32 kBoss4 = 6, kBoss5 = 12, kBoss6 = 4, kBoss7 = 38;
    static constexpr u32 kPremiumPrizes = 10, kSatellites = 6;
    static constexpr f32 kEventSeconds = 2700.0f;
    static constexpr const char* kRoulettePath = "ct\\payout\\roulette";
    static constexpr const char* kCommonPath = "st\\payout\\MinigameCommon";

    // The fifteen generators, one per lottery.
    enum Generator : u32 {
        GEN_NORMAL,
        GEN_LUCKY_ROULETTE,
        GEN_LUCKY_KIND,
        GEN_STAGING,
        GEN_BOSS_EFFECT,
        GEN_IN_GAME,
        GEN_BOSS4,
        GEN_BOSS5,
        GEN_BOSS6,
        GEN_BOSS7,
        GEN_PREMIUM,
        GEN_INITIAL_ATTACK,
        GEN_FINAL_ATTACK,
        GEN_EMERGENCY,
        GEN_SPARE,  // created with the others; no lottery draws from it
        GEN_COUNT
    };

    // One weighted table with its pockets (when it has any).
    struct Table {
        u32 mCount;
        f32* mpWeights;
        s32 (*mpPockets)[kPockets];
    };

    sQelPayoutCenter();
    ~sQelPayoutCenter() override;

    static sQelPayoutCenter* getInstance() { return sInstance; }

    void registerProperties(VxPropertyList* list) override;
    // The event timer, in seconds of frame time, and the stations'
    // trade-show requests (takeEventRequest) of the flow's center data.
    void update() override;
    // A station's trade-show request for the emergency, taken while no
    // permission waits, permits the event as the timer does; the timer goes
    // on as it was. One request, one permission: a request that finds one
    // waiting stays with the center data for the permission after.
    void takeEventRequest(cQelDataCenter& data);

    // Once: copies the tables and the common values. A resource that cannot
    // be loaded ends the program through the fatal handler.
    bool load();
    // The same from resources the caller holds (tests, tools).
    void loadFrom(const rQelPayoutCenterRoulette& roulette, const s32 common[5], f32 rate);
    bool isSetUp() const { return mSetUp != 0; }

    // The weighted lottery: x = random * 2^-32 * 100; the first index whose
    // running sum of weights reaches x, else the last index.
    static u32 weightedIndex(u32 random, const f32* weights, u32 count);

    s32 drawNormalRoulette(s32 out[kPockets]);
    s32 drawLuckyRoulette(s32 out[kPockets]);
    s32 drawLuckyKind();
    s32 drawStagingEffect();
    s32 drawBossEffect();
    s32 getBossRouletteNumber() const { return mBossRouletteNumber; }
    s32 drawBossRoulette(s32 out[kPockets]);
    s32 drawInGameEffectCount();
    s32 drawPremiumPrize(u32 satellite);
    void drawInitialAttack(s32 out[4]);
    // The hit lotteries by the level byte of the center data (the sea
    // battle boss's life): up to 6 tier 0, up to 12 tier 1, else tier 2.
    bool drawFinalAttack(u32 level);
    bool drawEmergencyHit(u32 level);
    // The pockets of kind 4 (kinds as the center data gives them) moved
    // into a run of consecutive pockets from a random one of them.
    void changePockets(const s32 kinds[kPockets], s32 out[kPockets]);
    s32 nextBackground();
    bool takeEventPermission(const bool flags[6]);
    s32 computePayout(s32 index, s32 amount, s32 multiplier) const;

    // Premium prize thresholds (cumulative 32-bit values).
    static u32 premiumPrizeOf(u32 random);
    static const u32 kHitThresholds[2][3];

    // Reseeds every generator (tests and tools).
    void seed(u32 seed);
    VxRandom& getGenerator(Generator g) { return mRandom[g]; }

    // Tables
    f32 mNormalWeights[kNormal];
    s32 mNormalPockets[kNormal][kPockets];
    f32 mLuckyWeights[kLucky];
    s32 mLuckyPockets[kLucky][kPockets];
    f32 mBoss4Weights[kBoss4];
    s32 mBoss4Pockets[kBoss4][kPockets];
    f32 mBoss5Weights[kBoss5];
    s32 mBoss5Pockets[kBoss5][kPockets];
    f32 mBoss6Weights[kBoss6];
    s32 mBoss6Pockets[kBoss6][kPockets];
    f32 mBoss7Weights[kBoss7];
    s32 mBoss7Pockets[kBoss7][kPockets];
    f32 mStagingWeights[kStaging];
    f32 mBossEffectWeights[kBossEffect];
    f32 mInGameWeights[kInGame];
    // Common values: five unit values and the rate.
    s32 mCommon[5];
    f32 mCommonRate;
    // Current draws
    s32 mNormalNumber, mNormalCurrent[kPockets];
    s32 mLuckyNumber, mLuckyCurrent[kPockets];
    s32 mStagingNumber, mBossEffectNumber;
    s32 mBossCurrent[kPockets];
    s32 mBossRouletteNumber;
    s32 mInGameCount;
    s32 mTurns;
    s32 mPremium[kSatellites];
    u8 mEventPermission;
    f32 mEventTimer;
    s32 mBefore[kPockets], mAfter[kPockets];
    s32 mBackground, mBackgroundCounter;
    s32 mInitialAttack[4];
    // History
    u32 mNormalDraws, mNormalResults[kNormal];
    u32 mLuckyKindDraws, mLuckyKindResults[2];
    u32 mLuckyDraws, mLuckyResults[kLucky];
    u32 mPremiumDraws, mPremiumResults[kPremiumPrizes];
    u32 mStagingDraws, mStagingResults[kStaging];
    u32 mBossEffectDraws, mBossEffectResults[kBossEffect];
    u32 mInGameDraws, mInGameResults[kInGame];
    u32 mBoss4Draws, mBoss4Results[kBoss4];
    u32 mBoss5Draws, mBoss5Results[kBoss5];
    u32 mBoss6Draws, mBoss6Results[kBoss6];
    u32 mBoss7Draws, mBoss7Results[kBoss7];
    u32 mFinalDraws, mFinalResults[2];  // misses, hits
    u32 mEmergencyDraws, mEmergencyResults[2];
    u8 mSetUp;

private:
    Table table(u32 kind);
    s32 drawTable(Generator g, u32 kind, u32* draws, u32* results, s32* current, s32* out);
    bool drawHit(Generator g, u32 tierSet, u32 level, u32* draws, u32* results);

    f64 mEventClock = 0.0;
    VxRandom mRandom[GEN_COUNT];
    static sQelPayoutCenter* sInstance;
};
