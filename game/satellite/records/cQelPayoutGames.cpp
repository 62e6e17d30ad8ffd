/*
 * Turns the bets, ranks and hits of each game into win figures and passes the wins to the seat.
 * Set-up binds the station and lets readCommon pick constants out of one shared table at fixed
 * byte offsets; the game then fills in the public fields, and judge or a draw works from them.
 * Several end methods settle with the seat before calling the base class, and these test mEnded
 * themselves, because the base's own test would come too late to stop a second settlement.
 */
#include "game/satellite/records/cQelPayoutGames.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxStream.h"
#include "engine/core/sResource.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/satellite/records/cQelPayoutManagedData.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelPayoutCommonGame, cQelPayoutBase, 1);
VX_DTI_DEFINE(cQelPayoutBossBattle, cQelPayoutCommonGame, 0);
VX_DTI_DEFINE(cQelPayoutEmergency, cQelPayoutCommonGame, 0);
VX_DTI_DEFINE(cQelPayoutLuckyChallenge, cQelPayoutCommonGame, 0);
VX_DTI_DEFINE(cQelPayoutLuckyChallenge2, cQelPayoutCommonGame, 0);
VX_DTI_DEFINE(cQelPayoutJpChallenge, cQelPayoutCommonGame, 0);
VX_DTI_DEFINE(cQelPayoutPremium, cQelPayoutCommonGame, 0);
VX_DTI_DEFINE(cQelPayoutChance7, cQelPayoutCommonGame, 0);
VX_DTI_DEFINE(cQelPayoutDicegame, cQelPayoutCommonGame, 0);
VX_DTI_DEFINE(cQelPayoutPremiergame, cQelPayoutCommonGame, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(cQelPayoutPremiergame1, cQelPayoutPremiergame, 0);
VX_DTI_DEFINE(cQelPayoutPremiergame2, cQelPayoutPremiergame, 0);
VX_DTI_DEFINE(cQelPayoutGrummNiBet, cQelPayoutCommonGame, 0);

namespace {

constexpr const char* kCommonPath = "st\\payout\\MinigameCommon";

s32 s32At(const u8* block, u32 offset) { return static_cast<s32>(readLE32(block + offset)); }

f32 uniform() { return cQelPayoutSatellite::drawUniform(); }

}  // namespace

// ---- common set-up ----

void cQelPayoutCommonGame::setup(s32 station) {
    sResource* resources = sResource::getInstance();
    auto* common = resources ? static_cast<rQelPayoutMinigameCommon*>(resources->getResource(
                                   &rQelPayoutMinigameCommon::DTI, kCommonPath, sResource::REQ_LOAD_NOW))
                             : nullptr;
    if (!common) VxErrorHandler::fatal("リソースが読み込めませんでした [%s]\n", kCommonPath);
    setupFrom(station, common->getBlock());
    // The table is released as soon as set-up is done, so a readCommon must copy its values and
    // never keep the block pointer.
    common->release();
}

// The constructor must have set mKind by now, because binding hands it to the rate control. With a
// null block the station is still bound, but the constants keep their defaults.
void cQelPayoutCommonGame::setupFrom(s32 station, const u8* block) {
    bindStation(station);
    if (block) readCommon(block);
}

cQelDataSatellite* cQelPayoutCommonGame::seat() const { return getSeatData(); }

// ---- boss battle ----

cQelPayoutBossBattle::cQelPayoutBossBattle() { mKind = 1; }

// Six values fill bytes 116 to 139; the rank table of the jackpot challenge follows at 140.
void cQelPayoutBossBattle::readCommon(const u8* block) {
    for (u32 i = 0; i < 6; ++i) mRankTable[i] = s32At(block, 116 + 4 * i);
}

void cQelPayoutBossBattle::setRank(s32 rank, s32 jackpotCount) {
    mRank = rank;
    mJackpotCount = jackpotCount;
}

// Only fills in figures and leaves mBaseWin alone, so the win must be set separately before end. A
// rank outside 0 to 5 has a unit value of 0. With mJackpot set, the points and product are 0;
// otherwise a unit value of 4 and 12 attack points give a product of 48.
bool cQelPayoutBossBattle::judge() {
    mUnitValue = mRank >= 0 && mRank < 6 ? mRankTable[mRank] : 0;
    if (mJackpot) {
        mCountedPoints = mProduct = 0;
    } else {
        mCountedPoints = mAttackPoints;
        mProduct = mUnitValue * mAttackPoints;
    }
    return true;
}

void cQelPayoutBossBattle::end() {
    if (mEnded) return;
    // The seat gets the base win, while the base class commits the final win, so both must be
    // filled in before this call.
    if (cQelDataSatellite* s = seat()) s->settleBossBattle(mJackpot, mBaseWin);
    cQelPayoutBase::end();
}

// ---- emergency ----

void cQelPayoutEmergency::end() {
    // With no bet and no base win, mEnded stays clear, so a later call can still commit.
    if (mBet != 0 || mBaseWin != 0) cQelPayoutBase::end();
}

// ---- lucky challenge ----

cQelPayoutLuckyChallenge::cQelPayoutLuckyChallenge() {
    mKind = 3;
    mLogAlways = 1;
}

void cQelPayoutLuckyChallenge::readCommon(const u8* block) {
    mWinOdds = readLEF32(block + 80);
    mBonusOdds = readLEF32(block + 84);
    mBonusSplit = readLEF32(block + 88);
    for (u32 i = 0; i < 3; ++i) mCountMultiplier[i] = readLEF32(block + 92 + 4 * i);
}

// The product is cut to a whole number: 25 with a multiplier of 1.5 gives 37.5 and returns 37.
s32 cQelPayoutLuckyChallenge::countedBonus(f32 amount) const {
    // The first three chances have their multipliers; any other count counts once.
    const f32 m = mCount >= 1 && mCount <= 3 ? mCountMultiplier[mCount - 1] : 1.0f;
    return static_cast<s32>(amount * m);
}

s32 cQelPayoutLuckyChallenge::stepBonus(f32 raw) {
    const s32 v = static_cast<s32>(raw);
    // The steps must run from largest to smallest, since the first one reached is returned: 72.9
    // is cut to 72 and gives 50, while 4.9 gives 0.
    for (s32 step : {100, 50, 30, 10, 5})
        if (v >= step) return step;
    return 0;
}

// Each bet earns a win and a raw bonus, which mBonusSplit divides into two parts that are stepped
// down separately. A bet of 10 with bonus odds of 10 and a split of 0.25 has a raw bonus of 100:
// the first part, 75, steps down to 50 and the second, 25, to 10, so it adds 60 to the total.
bool cQelPayoutLuckyChallenge::judge() {
    mTotalBonus = 0;
    for (u32 i = 0; i < 4; ++i) {
        const f32 bet = static_cast<f32>(mBet4[i]);
        mWin4[i] = static_cast<s32>(bet * mWinOdds);
        const f32 raw = bet * mBonusOdds;
        mFirstBonus[i] = stepBonus((1.0f - mBonusSplit) * raw);
        mSecondBonus[i] = stepBonus(mBonusSplit * raw);
        mTotalBonus += mFirstBonus[i] + mSecondBonus[i];
        mBetCopy4[i] = mBet4[i];
    }
    mBetCopy = static_cast<s32>(mBet);
    return true;
}

void cQelPayoutLuckyChallenge::end() { endLucky(this); }

void cQelPayoutLuckyChallenge::endLucky(cQelPayoutCommonGame* game) {
    if (game->mEnded) return;
    cQelDataSatellite* s = game->seat();
    // Without a bet the seat is not settled, but mLogAlways, set by both lucky challenges, still
    // gets the game committed and logged.
    if (game->mBet != 0 && s) {
        s->settleLucky(game->mBaseWin);
        s->revealLuckyWin();
    }
    // The qualified name bypasses virtual dispatch; a plain end() call would lead straight back
    // into this function.
    game->cQelPayoutBase::end();
}

// ---- lucky challenge 2 ----

cQelPayoutLuckyChallenge2::cQelPayoutLuckyChallenge2() {
    mKind = 3;
    mLogAlways = 1;
}

// The weights are fixed and the block is not read, though set-up must still be given one for this
// to run. They are in hundredths: 600 pays 6 times the bet at 100 percent.
void cQelPayoutLuckyChallenge2::readCommon(const u8*) {
    const s32 weights[4] = {600, 200, 75, 120};
    for (u32 i = 0; i < 4; ++i) mWeight[i] = weights[i];
}

// A character above 3 changes nothing. Otherwise the slot and mBet grow together, so mBet stays
// the sum of the four slots as long as bets are placed only through here.
void cQelPayoutLuckyChallenge2::addBet(u32 character, s32 amount) {
    if (character >= 4) return;
    mBet4[character] += amount;
    mBet += static_cast<u32>(amount);
}

// Each win is multiplied out before it is divided, to lose as little as possible: a bet of 3 with
// weight 75 at 50 percent gives 11250 / 100 = 112, still in hundredths. A nonzero mCounter[6] sets
// all four wins to 0.
bool cQelPayoutLuckyChallenge2::judge() {
    u32 sum = 0;
    for (u32 i = 0; i < 4; ++i) {
        if (mCounter[6] != 0) {
            mWin4[i] = 0;
        } else if (mBet4[i] != 0) {
            // Percentages of the four characters in counters 3 to 6.
            mWin4[i] = static_cast<s32>(static_cast<u32>(mBet4[i]) * static_cast<u32>(mWeight[i]) *
                                        static_cast<u32>(mCounter[2 + i]) / 100u);
        }
        sum += static_cast<u32>(mWin4[i]);
    }
    // Dividing the sum rather than each win lets fractions add up: two wins of 150 hundredths give
    // 3, where dividing each first would give 2.
    mTotalWin = static_cast<s32>(sum / 100u);
    return true;
}

void cQelPayoutLuckyChallenge2::end() { cQelPayoutLuckyChallenge::endLucky(this); }

// ---- jackpot challenge ----

cQelPayoutJpChallenge::cQelPayoutJpChallenge() {
    mKind = 4;
    mLogAlways = 1;
}

void cQelPayoutJpChallenge::readCommon(const u8* block) {
    for (u32 i = 0; i < 5; ++i) mRankTable[i] = s32At(block, 140 + 4 * i);
    mRatio = readLEF32(block + 160);
}

// A ratio of exactly 0 selects the rank table, with 0 for a rank outside 0 to 4. Any other ratio
// scales the jackpot count and cuts the result: 333 at 0.5 gives 166.
s32 cQelPayoutJpChallenge::unitValue() const {
    if (mRatio == 0.0f) return mRank >= 0 && mRank < 5 ? mRankTable[mRank] : 0;
    return static_cast<s32>(static_cast<f32>(mJackpotCount) * mRatio);
}

void cQelPayoutJpChallenge::setRank(s32 rank, s32 jackpotCount) {
    mRank = rank;
    mJackpotCount = jackpotCount;
    mUnitValue = unitValue();
}

bool cQelPayoutJpChallenge::judge() {
    // Worked out again because the rank, count and ratio are public and may have changed since
    // setRank.
    mUnitValue = unitValue();
    mHitsCopy = mHits;
    mProduct = mHits * mUnitValue;
    return true;
}

void cQelPayoutJpChallenge::end() {
    if (mEnded) return;
    if (cQelDataSatellite* s = seat()) s->settleJpChallenge(mJackpot ? 1 : 0, mBaseWin);
    cQelPayoutBase::end();
}

// ---- premium ----

cQelPayoutPremium::cQelPayoutPremium() {
    mKind = 5;
    mLogAlways = 1;
}

// Two parallel tables: sixteen 16-bit values from byte 164, then sixteen floats from byte 196,
// where the values end. Entry i of one belongs to entry i of the other.
void cQelPayoutPremium::readCommon(const u8* block) {
    for (u32 i = 0; i < 16; ++i) {
        mValues[i] = readLE16(block + 164 + 2 * i);
        mChances[i] = readLEF32(block + 196 + 4 * i);
    }
}

// Replaces the base version, so mStarted stays 0; mHeld goes into the log.
void cQelPayoutPremium::start() { mHeld = 1; }

// Draws all chests in advance and books their content at once; judge then only reads them out.
// Each call adds to the win and the item counts, so a second call for the same game would book a
// second set.
void cQelPayoutPremium::drawChests(s32 count) {
    mChestCount = count;
    // At most 100 chests are drawn, while mChestCount keeps the number as given: a count of 120
    // draws 100.
    const u32 n = count <= 0 ? 0u : count > static_cast<s32>(kMaxChests) ? kMaxChests : static_cast<u32>(count);
    // Must be noted before the medals are added, because the log derives the chest win from the
    // difference.
    mJumpWin = static_cast<s32>(mBaseWin);
    for (u32 i = 0; i < n; ++i) {
        f32 u = uniform();
        // The result when no table entry is hit: one of the first item.
        mChestKind[i] = 2;
        mChestValue[i] = 1;
        for (u32 e = 0; e < 16; ++e) {
            if (mValues[e] == 0) continue;
            // With chances of 0.5 and 0.3, a draw of 0.6 falls to 0.1 and then below 0, which
            // picks the second entry. A draw of 0.9 ends at 0.1 and keeps the item. Entries with
            // value 0 are skipped without using up their chance, which leaves that share to the
            // item.
            u -= mChances[e];
            if (u < 0.0f) {
                mChestKind[i] = 0;
                mChestValue[i] = mValues[e];
                break;
            }
        }
    }
    for (u32 i = 0; i < n; ++i) {
        const s32 kind = mChestKind[i];
        if (kind == 0) {
            mBaseWin += static_cast<u32>(mChestValue[i]);
            // The two wins are kept equal because the seat is settled with the base win and the
            // commit uses the final win.
            mFinalWin = mBaseWin;
        } else if (kind == 1) {
            ++mBosses;
        } else if (kind >= 2 && kind <= 5) {
            ++mItems[kind - 2];
        }
    }
    mDrawn = 1;
    mChestIndex = 0;
}

// Moves on by one chest per call, so call it once for each chest, after drawChests. The slot wraps
// around after 100, and a negative index reads slot 0.
bool cQelPayoutPremium::judge() {
    const u32 i = mChestIndex >= 0 ? static_cast<u32>(mChestIndex) % kMaxChests : 0;
    mCurrentKind = mChestKind[i];
    mCurrentValue = mChestValue[i];
    ++mChestIndex;
    return true;
}

void cQelPayoutPremium::end() {
    if (mEnded) return;
    cQelDataSatellite* s = seat();
    if (!mPremiumGame) {
        if (mBet != 0 && s) s->settleJpWait(mJackpotWon ? 1 : 0);
    } else {
        // Cleared so that the premium game commits its win with a bet of 0; mLogAlways still lets
        // a game without a win through.
        mBet = 0;
        if (s) s->settlePremium(mBaseWin, static_cast<u32>(mItems[0]));
    }
    cQelPayoutBase::end();
}

// ---- dice game ----

cQelPayoutDicegame::cQelPayoutDicegame() {
    mKind = 13;
    // These limits hold until set-up replaces them from the table.
    mRange.mLower = 5.0f;
    mRange.mUpper = 34.0f;
}

void cQelPayoutDicegame::readCommon(const u8* block) {
    mRange = cQelPayoutRange::read(block);
    mStep = readLEF32(block + 16);
}

// With a step of 5, a draw of 34 gives 34 / 5 = 6.8, cut to 6, and returns 30.
s32 cQelPayoutDicegame::drawResult() {
    mRange.normalise();
    const s32 v = mRange.drawInt(cQelPayoutBase::sRandom);
    // A step of 0 (or less) leaves the draw as it is.
    mResult =
        mStep > 0.0f ? static_cast<s32>(static_cast<f32>(static_cast<s32>(static_cast<f32>(v) / mStep)) * mStep) : v;
    mResultKind = 6;
    mBaseWin = mFinalWin = static_cast<u32>(mResult);
    mEnded = 0;
    end();
    // By now end has cleared both wins, so the result is left only in mResult.
    return mResult;
}

// Marks the seat on every call, but commits only while a win is waiting. Clearing mEnded first
// lets one object commit many results; clearing the wins afterwards keeps a repeated call from
// committing the same result twice.
void cQelPayoutDicegame::end() {
    if (cQelDataSatellite* s = seat()) s->markSeatFlag();
    if (mBaseWin == 0) return;
    mEnded = 0;
    cQelPayoutBase::end();
    mBaseWin = mFinalWin = 0;
}

// ---- premiere game 1 ----

void cQelPayoutPremiergame1::readCommon(const u8* block) {
    for (u32 i = 0; i < 3; ++i) mRatio[i] = readLEF32(block + 104 + 4 * i);
}

// Also 0 when there is no seat data.
s32 cQelPayoutPremiergame1::getOddsValue(u32 n) const {
    const cQelDataSatellite* s = seat();
    return n <= 5 && s ? static_cast<s32>(5 * s->getExchangeValue(n)) : 0;
}

bool cQelPayoutPremiergame1::judge() {
    // Once start has run, the odds are frozen; judge must come before it to take in the current
    // bet.
    if (mStarted) return true;
    const f32 bet = static_cast<f32>(mBet);
    const cQelPayoutSatellite* payout = cQelPayoutSatellite::getInstance();
    const f32 fraction =
        payout && mStation >= 0 ? payout->getManagedData(static_cast<u32>(mStation))->getRateFraction(14) : 1.0f;
    mOdds[0] = static_cast<s32>(mRatio[0] * bet * fraction);
    // Only the first odds value is scaled by the rate and kept at 1 or more: a ratio of 0.5, a bet
    // of 2 and a fraction of 0.5 give 0.5, which is cut to 0 and raised to 1.
    if (mOdds[0] == 0) mOdds[0] = 1;
    mOdds[1] = static_cast<s32>(mRatio[1] * bet);
    mOdds[2] = static_cast<s32>(mRatio[2] * bet);
    mBetCopy = static_cast<s32>(mBet);
    mHeld = 1;
    return true;
}

void cQelPayoutPremiergame1::end() {
    if (mEnded) return;
    if (cQelDataSatellite* s = seat()) {
        s->settlePremiere(mBaseWin);
        // Must be read before the base end, which writes mRate to the log.
        mRate = static_cast<s32>(s->getExchangeValue(1));
    }
    cQelPayoutBase::end();
}

// ---- premiere game 2 ----

void cQelPayoutPremiergame2::start() {
    mStarted = 1;
    // Indexes 10, 20 and so on up to 1000 get 10, the rest 0.
    for (u32 i = 0; i <= 1000; ++i) mBonus[i] = i != 0 && i % 10 == 0 ? 10 : 0;
    static constexpr s32 kPrize[6] = {0, 10, 70, 30, 70, 10};
    // mScale has to be set before start, because the weights are worked out only here.
    mWeights[0] = 0.05f * mScale;
    mWeights[1] = 0.0f;
    const f32 classes[4] = {0.17f, 0.32f, 0.17f, 0.17f};
    for (u32 c = 0; c < 4; ++c) mWeights[2 + c] = classes[c] * mScale;
    // The first draw can end a jump with 0; otherwise a second draw picks a prize class. A second
    // draw of 0.40 at scale 1 loses 0.17 for class 2, leaving 0.23, and drops below 0 at class 3,
    // which pays 30.
    for (s32& result : mJumpResult) {
        if (uniform() < mWeights[0]) {
            result = 0;
            continue;
        }
        f32 u = uniform();
        // Class 1 takes what the other classes leave: at scale 1 they add up to 0.83, so the
        // remaining 0.17 lands here and pays 10.
        u32 chosen = 1;
        for (u32 c = 2; c <= 5; ++c) {
            u -= mWeights[c];
            if (u < 0.0f) {
                chosen = c;
                break;
            }
        }
        result = kPrize[chosen];
    }
}

void cQelPayoutPremiergame2::end() {
    // Reopens the object so that the base commits again; a call with neither a bet nor a final win
    // still adds nothing.
    mEnded = 0;
    cQelPayoutBase::end();
}

// ---- bet on the boss ----

cQelPayoutGrummNiBet::cQelPayoutGrummNiBet() {
    mKind = 16;
    mLogAlways = 1;
}

void cQelPayoutGrummNiBet::readCommon(const u8* block) {
    mValue[0] = s32At(block, 36);
    mValue[1] = s32At(block, 40);
}

void cQelPayoutGrummNiBet::end() {
    if (mEnded) return;
    cQelDataSatellite* s = seat();
    if (mBet != 0 && s) s->settleBossBet(mBaseWin);
    cQelPayoutBase::end();
}

// ---- Log columns ----

namespace qel_payout_columns {

// Leaves out the terminating zero and ignores a null stream, which covers putf as well.
void put(VxStream* stream, const char* text) {
    if (stream) stream->write(text, static_cast<u32>(std::strlen(text)));
}

// Lets the compiler check the arguments against the format string, which is parameter 2, with the
// values starting at parameter 3.
void putf(VxStream* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
void putf(VxStream* stream, const char* format, ...) {
    char buf[256];
    va_list args;
    va_start(args, format);
    // Longer text would be cut at 255 characters; the widest line here, seven integers with
    // commas, needs at most 7 x 12 = 84.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    put(stream, buf);
}

}  // namespace qel_payout_columns

// Each column brings its own leading comma. The names here and the values in writeLogColumns must
// keep the same number and order, or the log's columns shift.
void cQelPayoutBossBattle::writeLogHeader(VxStream* stream) {
    qel_payout_columns::put(stream, ",ランク,JP数,JPC,ヒップドロップ回数,攻撃ポイント");
}
void cQelPayoutBossBattle::writeLogColumns(VxStream* stream) {
    qel_payout_columns::putf(stream, ",%d,%d,%d,%d,%d", mRank, mJackpotCount, mJackpot ? 1 : 0, mHipDrops,
                             mAttackPoints);
}

void cQelPayoutJpChallenge::writeLogHeader(VxStream* stream) {
    qel_payout_columns::put(stream, ",ランク,JP数,JP獲得,あたり入賞数");
}
void cQelPayoutJpChallenge::writeLogColumns(VxStream* stream) {
    qel_payout_columns::putf(stream, ",%d,%d,%d,%d", mRank, mJackpotCount, mJackpot ? 1 : 0, mHits);
}

void cQelPayoutLuckyChallenge::writeLogHeader(VxStream* stream) {
    qel_payout_columns::put(stream, ",BET(Tobin),BET(Garvo),BET(Selka),BET(Rumbo),ゴール,ゲーム成否");
}
void cQelPayoutLuckyChallenge::writeLogColumns(VxStream* stream) {
    // The last column is the inverse of mFailed: 1 means the game succeeded.
    qel_payout_columns::putf(stream, ",%d,%d,%d,%d,%d,%d", mBet4[0], mBet4[1], mBet4[2], mBet4[3], mGoal ? 1 : 0,
                             mFailed ? 0 : 1);
}

void cQelPayoutLuckyChallenge2::writeLogHeader(VxStream* stream) {
    qel_payout_columns::put(stream, ",BET(Tobin),BET(Garvo),BET(Selka),BET(Rumbo),ゲーム成否");
}
void cQelPayoutLuckyChallenge2::writeLogColumns(VxStream* stream) {
    qel_payout_columns::putf(stream, ",%d,%d,%d,%d,%d", mBet4[0], mBet4[1], mBet4[2], mBet4[3], mFailed ? 0 : 1);
}

void cQelPayoutPremium::writeLogHeader(VxStream* stream) {
    qel_payout_columns::put(stream, ",開催,ジャンプ回数,ジャンプWIN,宝箱獲得個数,宝箱WIN,BOSS,サイコロ");
}
void cQelPayoutPremium::writeLogColumns(VxStream* stream) {
    // The chest win is not stored but derived: a base win of 150 with 100 noted before the chests
    // logs 50.
    qel_payout_columns::putf(stream, ",%d,%d,%d,%d,%d,%d,%d", mHeld, mJumpCount, mJumpWin, mChestCount,
                             static_cast<s32>(mBaseWin) - mJumpWin, mBosses, mDice);
}

void cQelPayoutPremiergame1::writeLogHeader(VxStream* stream) {
    qel_payout_columns::put(stream, ",Rate,Odds1,Odds2,Odds3");
}
void cQelPayoutPremiergame1::writeLogColumns(VxStream* stream) {
    qel_payout_columns::putf(stream, ",%d,%d,%d,%d", mRate, mOdds[0], mOdds[1], mOdds[2]);
}
