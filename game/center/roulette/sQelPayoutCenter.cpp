/*
 * Draws the center's random results from weight tables copied out of two resources and keeps the
 * last result and a tally of each lottery. load fills the tables through loadFrom and must come
 * before the table draws; table() maps a kind to its arrays and is shared by loading, drawing and
 * the property page. Most draws go through drawTable or drawHit, which take a number from the
 * lottery's generator and update its counters. A boss roulette depends on the boss effect drawn
 * before it. Apart from the draws, update runs the clock that grants the event permission, which
 * takeEventPermission uses up.
 */
#include "game/center/roulette/sQelPayoutCenter.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/app/sMain.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "game/center/state/cQelCenterFlowServices.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/rQelPayoutCenterRoulette.h"
#include "game/common/rQelPayoutMinigameCommon.h"

VX_DTI_DEFINE(sQelPayoutCenter, cSystem, 0);

sQelPayoutCenter* sQelPayoutCenter::sInstance = nullptr;

using Rpd = rQelPayoutCenterRoulette;

// Tier thresholds of the final attack and of the sea battle hit.
const u32 sQelPayoutCenter::kHitThresholds[2][3] = {
    {0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu},
    {0x3FFFFFFFu, 0x59999999u, 0x7FFFFFFFu},
};

namespace {

// The ten widths add up to exactly 0xFFFFFFFF, which premiumPrizeOf relies on: about 22.6% for
// prize 0, 8.7% each for prizes 1 to 8 and 8.0% for prize 9. Widening one means narrowing another
// by the same amount.
constexpr u32 kPremiumThresholds[sQelPayoutCenter::kPremiumPrizes] = {
    0x39CA5BD9u, 0x16388659u, 0x16388659u, 0x16388659u, 0x16388659u,
    0x16388659u, 0x16388659u, 0x16388659u, 0x16388659u, 0x1471715Eu,
};

}  // namespace

// The memset clears the members declared from mNormalWeights through mSetUp as one block, so a new
// counter belongs between those two, and nothing with a constructor of its own may go there.
// mEventClock and mRandom lie after the block and are initialised separately. Values other than
// zero have to be set after the memset.
sQelPayoutCenter::sQelPayoutCenter() {
    // Every table, draw and counter starts at zero.
    memset(static_cast<void*>(&mNormalWeights), 0,
           size_t(reinterpret_cast<u8*>(&mSetUp + 1) - reinterpret_cast<u8*>(&mNormalWeights)));
    mTurns = 2;
    for (s32& a : mInitialAttack) a = 1;
    // Each lottery's own generator, seeded afresh on every start: a cabinet
    // does not draw the same lotteries after every boot.
    for (VxRandom& r : mRandom) r.seed(VxRandom::freshSeed());
    if (!sInstance) sInstance = this;
}

// Only the registered object clears the pointer; destroying a second one leaves the singleton in
// place.
sQelPayoutCenter::~sQelPayoutCenter() {
    if (sInstance == this) sInstance = nullptr;
}

// The odd stride gives every generator a different seed, wrapping at 32 bits: seed(0) gives
// generator 0 the seed 0 and generator 1 the seed 0x9E3779B9. changePockets and nextBackground
// draw from gRandom, which this does not reseed.
void sQelPayoutCenter::seed(u32 s) {
    for (u32 i = 0; i < GEN_COUNT; ++i) mRandom[i].seed(s + i * 0x9E3779B9u);
}

// ---- Loading ----

bool sQelPayoutCenter::load() {
    // A second call returns at once, so the tables and the counters stay as they are.
    if (mSetUp) return true;
    sResource* resources = sResource::getInstance();
    auto* roulette = resources
        ? static_cast<Rpd*>(resources->getResource(&Rpd::DTI, kRoulettePath, sResource::REQ_LOAD_NOW))
        : nullptr;
    // A missing resource manager also ends here, since it leaves roulette null; the unconditional
    // use of resources below depends on fatal not returning.
    if (!roulette) VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", kRoulettePath);
    auto* common = static_cast<rQelPayoutMinigameCommon*>(
        resources->getResource(&rQelPayoutMinigameCommon::DTI, kCommonPath, sResource::REQ_LOAD_NOW));
    if (!common) {
        roulette->release();
        VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", kCommonPath);
    }
    // The five unit values are read as consecutive 4-byte integers from kJpUnitOffset; the rate
    // has its own offset. loadFrom copies everything into members, which is why both resources can
    // be released right after it.
    s32 values[5];
    for (u32 i = 0; i < 5; ++i) values[i] = common->getS32(rQelPayoutMinigameCommon::kJpUnitOffset + 4 * i);
    loadFrom(*roulette, values, common->getF32(rQelPayoutMinigameCommon::kJpRatioOffset));
    roulette->release();
    common->release();
    printf("sQelPayoutCenter: payout tables loaded\n");
    fflush(stdout);
    return true;
}

void sQelPayoutCenter::loadFrom(const rQelPayoutCenterRoulette& rpd, const s32 common[5], f32 rate) {
    // table() returns pointers into this object, so writing through t fills the member arrays
    // themselves. Kinds without pockets have a null mpPockets and receive weights only.
    for (u32 kind = 0; kind < Rpd::TABLE_COUNT; ++kind) {
        const Table t = table(kind);
        for (u32 e = 0; e < t.mCount; ++e) {
            t.mpWeights[e] = rpd.getRate(Rpd::Table(kind), e);
            if (t.mpPockets)
                for (u32 p = 0; p < kPockets; ++p) t.mpPockets[e][p] = rpd.getPocket(Rpd::Table(kind), e, p);
        }
    }
    memcpy(mCommon, common, sizeof mCommon);
    mCommonRate = rate;
    // Set last, because update does nothing until this flag is up and load takes it to mean that
    // the tables are complete.
    mSetUp = 1;
}

// The counts returned here bound every loop over a table and must match the array sizes in the
// class. Any kind not listed, IN_GAME included, gets the in-game table.
sQelPayoutCenter::Table sQelPayoutCenter::table(u32 kind) {
    switch (kind) {
        case Rpd::NORMAL: return {kNormal, mNormalWeights, mNormalPockets};
        case Rpd::LUCKY2: return {kLucky, mLuckyWeights, mLuckyPockets};
        case Rpd::BOSS4: return {kBoss4, mBoss4Weights, mBoss4Pockets};
        case Rpd::BOSS5: return {kBoss5, mBoss5Weights, mBoss5Pockets};
        case Rpd::BOSS6: return {kBoss6, mBoss6Weights, mBoss6Pockets};
        case Rpd::BOSS7: return {kBoss7, mBoss7Weights, mBoss7Pockets};
        case Rpd::STAGING: return {kStaging, mStagingWeights, nullptr};
        case Rpd::BOSS_EFFECT: return {kBossEffect, mBossEffectWeights, nullptr};
        default: return {kInGame, mInGameWeights, nullptr};
    }
}

// ---- Draws ----

u32 sQelPayoutCenter::weightedIndex(u32 random, const f32* weights, u32 count) {
    // Weights are percentages. With weights 50, 30 and 20, random 0xC0000000 gives x = 75; the
    // running sum goes 50, 80 and index 1 is returned.
    const f32 x = f32(f64(random) * (1.0 / 4294967296.0) * 100.0);
    f32 sum = 0.0f;
    for (u32 i = 0; i < count; ++i) {
        sum += weights[i];
        if (sum >= x) return i;
    }
    // Reached when the weights add up to slightly less than x, for instance through
    // single-precision rounding near 100.
    return count - 1;
}

// Takes one number from the generator, counts the draw and its index, then copies the chosen
// pocket row to the stored current row and to the caller. Either destination may be null, and
// tables without pockets copy nothing. results needs as many elements as the table has entries.
s32 sQelPayoutCenter::drawTable(Generator g, u32 kind, u32* draws, u32* results, s32* current, s32* out) {
    const Table t = table(kind);
    const u32 n = weightedIndex(mRandom[g].next(), t.mpWeights, t.mCount);
    ++*draws;
    ++results[n];
    if (t.mpPockets) {
        if (current) memcpy(current, t.mpPockets[n], sizeof(s32) * kPockets);
        if (out) memcpy(out, t.mpPockets[n], sizeof(s32) * kPockets);
    }
    return s32(n);
}

s32 sQelPayoutCenter::drawNormalRoulette(s32 out[kPockets]) {
    mNormalNumber = drawTable(GEN_NORMAL, Rpd::NORMAL, &mNormalDraws, mNormalResults, mNormalCurrent, out);
    return mNormalNumber;
}

s32 sQelPayoutCenter::drawLuckyRoulette(s32 out[kPockets]) {
    mLuckyNumber = drawTable(GEN_LUCKY_ROULETTE, Rpd::LUCKY2, &mLuckyDraws, mLuckyResults, mLuckyCurrent, out);
    return mLuckyNumber;
}

s32 sQelPayoutCenter::drawLuckyKind() {
    // 0xCCCCCCCC is four fifths of the 32-bit range, so kind 1 comes up about 80% of the time and
    // kind 2 about 20%. The kinds start at 1, hence the kind - 1 in the tally.
    const s32 kind = mRandom[GEN_LUCKY_KIND].next() > 0xCCCCCCCCu ? 2 : 1;
    ++mLuckyKindDraws;
    ++mLuckyKindResults[kind - 1];
    return kind;
}

s32 sQelPayoutCenter::drawStagingEffect() {
    mStagingNumber = drawTable(GEN_STAGING, Rpd::STAGING, &mStagingDraws, mStagingResults, nullptr, nullptr);
    return mStagingNumber;
}

s32 sQelPayoutCenter::drawBossEffect() {
    mBossEffectNumber =
        drawTable(GEN_BOSS_EFFECT, Rpd::BOSS_EFFECT, &mBossEffectDraws, mBossEffectResults, nullptr, nullptr);
    return mBossEffectNumber;
}

s32 sQelPayoutCenter::drawBossRoulette(s32 out[kPockets]) {
    struct Kind {
        Generator mGen;
        u32* mDraws;
        u32* mResults;
    };
    const Kind kinds[4] = {{GEN_BOSS4, &mBoss4Draws, mBoss4Results},
                           {GEN_BOSS5, &mBoss5Draws, mBoss5Results},
                           {GEN_BOSS6, &mBoss6Draws, mBoss6Results},
                           {GEN_BOSS7, &mBoss7Draws, mBoss7Results}};
    // Effects 4 to 7 each have their own roulette: effect 5 gives k = 1, so GEN_BOSS5 and the
    // table BOSS4 + 1. The boss tables must therefore stay consecutive in Rpd and in the same
    // order as kinds. drawBossEffect has to run first, since its stored number makes the choice.
    if (mBossEffectNumber >= 4 && mBossEffectNumber <= 7) {
        const u32 k = u32(mBossEffectNumber - 4);
        mBossRouletteNumber =
            drawTable(kinds[k].mGen, Rpd::BOSS4 + k, kinds[k].mDraws, kinds[k].mResults, mBossCurrent, out);
    } else if (out) {
        // For the other effects the wheel keeps the current normal pockets. No number is drawn and
        // mBossCurrent stays, so the value returned is still that of the last boss draw.
        memcpy(out, mNormalCurrent, sizeof mNormalCurrent);
    }
    return mBossRouletteNumber;
}

s32 sQelPayoutCenter::drawInGameEffectCount() {
    mInGameCount = drawTable(GEN_IN_GAME, Rpd::IN_GAME, &mInGameDraws, mInGameResults, nullptr, nullptr);
    return mInGameCount;
}

// Walks the cumulative widths until they reach random. 0x40000000 lies above the first sum
// 0x39CA5BD9 but below the second, 0x5002E232, so it gives prize 1.
u32 sQelPayoutCenter::premiumPrizeOf(u32 random) {
    u64 sum = 0;
    for (u32 i = 0; i < kPremiumPrizes; ++i) {
        // Cumulative thresholds up to 0xFFFFFFFF: every value has its prize.
        sum += kPremiumThresholds[i];
        if (random <= sum) return i;
    }
    return kPremiumPrizes - 1;
}

s32 sQelPayoutCenter::drawPremiumPrize(u32 satellite) {
    const s32 prize = s32(premiumPrizeOf(mRandom[GEN_PREMIUM].next()));
    // A satellite out of range still uses up a draw and is counted; only the per-satellite record
    // is skipped.
    if (satellite < kSatellites) mPremium[satellite] = prize;
    ++mPremiumDraws;
    ++mPremiumResults[prize];
    return prize;
}

void sQelPayoutCenter::drawInitialAttack(s32 out[4]) {
    for (s32& a : mInitialAttack) a = 1;
    VxRandom& r = mRandom[GEN_INITIAL_ATTACK];
    // Half of the time all four values stay 1; otherwise a second number picks the one raised to
    // 2, so each has a chance of 1 in 8. The second number is taken only in that case.
    if (r.next() & 1u) mInitialAttack[r.next() & 3u] = 2;
    if (out) memcpy(out, mInitialAttack, sizeof mInitialAttack);
}

bool sQelPayoutCenter::drawHit(Generator g, u32 set, u32 level, u32* draws, u32* results) {
    // Levels 6 and 12 still belong to the lower tier, 7 and 13 start the next. Set 0 hits 50% of
    // the time in every tier; set 1 hits 25%, 35% and 50%.
    const u32 tier = level <= 6 ? 0 : level <= 12 ? 1 : 2;
    const bool hit = mRandom[g].next() <= kHitThresholds[set][tier];
    ++*draws;
    ++results[hit ? 1 : 0];
    return hit;
}

bool sQelPayoutCenter::drawFinalAttack(u32 level) {
    return drawHit(GEN_FINAL_ATTACK, 0, level, &mFinalDraws, mFinalResults);
}

bool sQelPayoutCenter::drawEmergencyHit(u32 level) {
    return drawHit(GEN_EMERGENCY, 1, level, &mEmergencyDraws, mEmergencyResults);
}

// Works on mAfter by swapping, so the number of pockets of each kind never changes. mBefore keeps
// the input for the property page. With fewer than two pockets of kind 4 the layout comes out
// unchanged.
void sQelPayoutCenter::changePockets(const s32 kinds[kPockets], s32 out[kPockets]) {
    u32 list[kPockets];
    u32 n = 0;
    for (u32 j = 0; j < kPockets; ++j) {
        mBefore[j] = mAfter[j] = kinds[j];
        if (kinds[j] == 4) list[n++] = j;
    }
    if (n >= 2) {
        // With kind 4 at pockets 2, 9 and 15 and a start at 2, pocket 3 swaps with 9 and pocket 4
        // with 15, giving the run 2, 3, 4. Both s and a wrap round, so a start at 15 gives 15, 16,
        // 17. Taking the list in wheel order keeps a later kind 4 from being displaced before its
        // turn.
        u32 a = gRandom.next() % n;
        u32 s = list[a];
        for (u32 i = 1; i < n; ++i) {
            s = (s + 1) % kPockets;
            a = (a + 1) % n;
            const s32 t = mAfter[s];
            mAfter[s] = mAfter[list[a]];
            mAfter[list[a]] = t;
        }
    }
    if (out) memcpy(out, mAfter, sizeof mAfter);
}

s32 sQelPayoutCenter::nextBackground() {
    // The background is redrawn on every tenth call and repeated in between; the first nine calls
    // return the initial 0. The new draw may pick the same one again.
    if (++mBackgroundCounter >= 10) {
        mBackgroundCounter = 0;
        mBackground = s32(gRandom.next() % 3u);
    }
    return mBackground;
}

bool sQelPayoutCenter::takeEventPermission(const bool flags[6]) {
    u32 set = 0;
    for (u32 i = 0; i < 6; ++i) set += flags[i] ? 1u : 0u;
    // With fewer than three flags set the permission is left waiting, so a later call can still
    // take it.
    if (set < 3) return false;
    const bool permitted = mEventPermission != 0;
    mEventPermission = 0;
    // The clock restarts only when a permission is really taken, so the next 2700 seconds count
    // from that moment. Both copies are cleared, as update derives mEventTimer from mEventClock.
    if (permitted) mEventTimer = 0.0f, mEventClock = 0.0;
    return permitted;
}

s32 sQelPayoutCenter::computePayout(s32 index, s32 amount, s32 multiplier) const {
    s64 value;
    if (mCommonRate != 0.0f) {
        // The fraction is dropped before multiplying: amount 7 at rate 0.5 with multiplier 3 pays
        // 3 * 3 = 9, not 10. index plays no part while the rate is non-zero.
        value = s64(multiplier) * s64(f64(amount) * f64(mCommonRate));
    } else {
        // The five unit values and the rate: anything else pays nothing.
        if (index < 0 || index > 5) return 0;
        const s32 unit = index < 5 ? mCommon[index] : s32(mCommonRate);
        value = s64(multiplier) * unit;
    }
    // The product is held in 64 bits so that it can be clamped to the s32 range instead of
    // wrapping.
    if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    if (value < -0x7FFFFFFF - 1) return -0x7FFFFFFF - 1;
    return s32(value);
}

void sQelPayoutCenter::update() {
    if (!mSetUp) return;
    const sMain* main = sMain::getInstance();
    const f32 fps = main && main->mFps > 0.0f ? main->mFps : 60.0f;
    // The delta is counted in frames and divided by the frame rate to give seconds. Without sMain
    // each call counts as one frame at 60 per second.
    const f32 delta = main ? main->mDeltaTime : 1.0f;
    // Summed in double precision: 2,700 seconds of sixtieths in single
    // precision would drift by several seconds.
    mEventClock += f64(delta) / f64(fps);
    // The permission is a flag, not a count: if the time runs out again while one is still
    // waiting, nothing is added.
    if (mEventClock >= f64(kEventSeconds)) {
        mEventPermission = 1;
        mEventClock = 0.0;
    }
    mEventTimer = f32(mEventClock);
    if (const cQelCenterFlowServices* flow = cQelCenterFlowServices::getInstance())
        if (cQelDataCenter* data = flow->getDataCenter()) takeEventRequest(*data);
}

void sQelPayoutCenter::takeEventRequest(cQelDataCenter& data) {
    // The order of the tests matters: takeEmergencyRequest is called only when no permission
    // waits, so a request is not consumed for nothing.
    if (mEventPermission != 0 || !data.takeEmergencyRequest()) return;
    mEventPermission = 1;
    printf("sQelPayoutCenter: emergency permitted at a station's request\n");
    fflush(stdout);
}

// ---- Property page ----

namespace {

// Labels made once for the life of the program (the records point at them).
const char* label(std::vector<std::string>& store, std::string text) {
    // The returned pointer stays good only while the vector does not reallocate, since a short
    // string keeps its text inside the moved object. The 137 row labels fit in the 256 reserved by
    // registerProperties; more labels need a larger reserve.
    store.push_back(std::move(text));
    return store.back().c_str();
}

// Gives the last two decimal digits in full-width characters, with a leading zero: 7 becomes ０７.
std::string twoDigits(u32 n) {
    static const char* const kDigits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    return std::string(kDigits[n / 10 % 10]) + kDigits[n % 10];
}

}  // namespace

void sQelPayoutCenter::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    static std::vector<std::string>* sLabels = [] {
        auto* v = new std::vector<std::string>();
        v->reserve(256);
        return v;
    }();
    constexpr u32 RO = VxProperty::ATTR_READONLY;
    list->addMember<VX_TYPE_U8>(this, "セットアップ", &mSetUp);
    list->addMember<VX_TYPE_S32>(this, "通常ルーレットパターン番号", &mNormalNumber);
    list->addMemberArray<VX_TYPE_S32>(this, "通常ルーレットポケット", mNormalCurrent);
    list->addMember<VX_TYPE_S32>(this, "ラッキー２ルーレットパターン番号", &mLuckyNumber);
    list->addMemberArray<VX_TYPE_S32>(this, "ラッキー２ルーレットポケット", mLuckyCurrent);
    list->addMember<VX_TYPE_S32>(this, "にぎやかし演出パターン番号", &mStagingNumber);
    list->addMember<VX_TYPE_S32>(this, "ボス演出パターン番号", &mBossEffectNumber);
    list->addMemberArray<VX_TYPE_S32>(this, "ボス演出ルーレットポケット", mBossCurrent);
    list->addMember<VX_TYPE_S32>(this, "ゲーム中演出投入数", &mInGameCount);
    list->addMemberArray<VX_TYPE_S32>(this, "変更前ポケット", mBefore, RO);
    list->addMemberArray<VX_TYPE_S32>(this, "変更後ポケット", mAfter, RO);
    list->addMember<VX_TYPE_S32>(this, "発生ターン数", &mTurns);
    static const char* const kPremium[kSatellites] = {"プレミアムItemサテ１", "プレミアムItemサテ２",
                                                      "プレミアムItemサテ３", "プレミアムItemサテ４",
                                                      "プレミアムItemサテ５", "プレミアムItemサテ６"};
    for (u32 i = 0; i < kSatellites; ++i) list->addMember<VX_TYPE_S32>(this, kPremium[i], &mPremium[i]);
    static const char* const kAttack[4] = {"初期攻撃力トビン", "初期攻撃力ガルボ", "初期攻撃力セルカ",
                                           "初期攻撃力ルンボ"};
    for (u32 i = 0; i < 4; ++i) list->addMember<VX_TYPE_S32>(this, kAttack[i], &mInitialAttack[i]);
    list->addMember<VX_TYPE_U8>(this, "発生許可", &mEventPermission);
    list->addMember<VX_TYPE_F32>(this, "発生タイマー", &mEventTimer);
    list->addMember<VX_TYPE_S32>(this, "ＢＧ変更カウント", &mBackgroundCounter);
    list->addMember<VX_TYPE_S32>(this, "ＢＧ変更種別", &mBackground);

    struct History {
        const char* mDraws;
        const char* mResults;
        u32* mpDraws;
        u32* mpResults;
        u32 mCount;
    };
    // Each count must equal the length of its result array, because the list gets a bare pointer
    // and cannot check it.
    const History histories[] = {
        {"通常ルーレット抽選回数履歴", "通常ルーレット抽選結果履歴", &mNormalDraws, mNormalResults, kNormal},
        {"ラッキー抽選回数履歴", "ラッキー抽選結果履歴", &mLuckyKindDraws, mLuckyKindResults, 2},
        {"ラッキー２ルーレット抽選回数履歴", "ラッキー２ルーレット抽選結果履歴", &mLuckyDraws, mLuckyResults, kLucky},
        {"にぎやかし演出抽選回数履歴", "にぎやかし演出抽選結果履歴", &mStagingDraws, mStagingResults, kStaging},
        {"ボス演出演出抽選回数履歴", "ボス演出演出抽選結果履歴", &mBossEffectDraws, mBossEffectResults, kBossEffect},
        {"GrummＪｒルーレット抽選回数履歴", "GrummＪｒルーレット抽選結果履歴", &mBoss4Draws, mBoss4Results, kBoss4},
        {"Jibboルーレット抽選回数履歴", "Jibboルーレット抽選結果履歴", &mBoss5Draws, mBoss5Results, kBoss5},
        {"fuseroyルーレット抽選回数履歴", "fuseroyルーレット抽選結果履歴", &mBoss6Draws, mBoss6Results, kBoss6},
        {"拡大演出抽選回数履歴", "拡大演出演出抽選結果履歴", &mBoss7Draws, mBoss7Results, kBoss7},
        {"ゲーム中演出抽選回数履歴", "ゲーム中演出抽選結果履歴", &mInGameDraws, mInGameResults, kInGame},
        {"プレミアムチャンス取得回数", "プレミアムチャンス取得結果", &mPremiumDraws, mPremiumResults, kPremiumPrizes},
        {"ファイナルアタック回数", "ファイナルアタック結果", &mFinalDraws, mFinalResults, 2},
        {"ファイナルアタック攻撃回数", "ファイナルアタック攻撃結果", &mEmergencyDraws, mEmergencyResults, 2},
    };
    for (const History& h : histories) {
        list->addMember<VX_TYPE_U32>(this, h.mDraws, h.mpDraws);
        list->addMemberArrayCount<VX_TYPE_U32>(this, h.mResults, h.mpResults, h.mCount);
    }
    for (u32 kind = 0; kind < Rpd::TABLE_COUNT; ++kind) {
        const Table t = table(kind);
        list->addMemberArrayCount<VX_TYPE_F32>(this, "ルーレット発生確率", t.mpWeights, t.mCount, RO);
    }
    // The names are indexed by table kind, so their order has to follow NORMAL, LUCKY2 and BOSS4
    // to BOSS7, the kinds that have pockets.
    static const char* const kSeries[6] = {"通常ルーレット",  "ラッキー２ルーレット", "GrummＪｒルーレット",
                                           "Jibboルーレット", "fuseroyルーレット",    "拡大ルーレット"};
    static bool sMade = false;
    static const char* sRowLabels[Rpd::BOSS7 + 1][kNormal];
    // The labels depend only on the table sizes, so they are built once and shared by later calls
    // and other objects; rebuilding them would make the store grow on every call. kNormal is the
    // largest count and so wide enough for every row.
    if (!sMade) {
        sMade = true;
        for (u32 kind = 0; kind <= Rpd::BOSS7; ++kind)
            for (u32 e = 0; e < table(kind).mCount; ++e)
                sRowLabels[kind][e] = label(*sLabels, kSeries[kind] + twoDigits(e + 1) + "情報");
    }
    for (u32 kind = 0; kind <= Rpd::BOSS7; ++kind) {
        const Table t = table(kind);
        for (u32 e = 0; e < t.mCount; ++e)
            list->addMemberArrayCount<VX_TYPE_S32>(this, sRowLabels[kind][e], t.mpPockets[e], kPockets, RO);
    }
}
