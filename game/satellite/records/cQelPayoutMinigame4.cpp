/*
 * Keeps the board of 16 tiles and drops medals on it. Raised bets, pits and refills each turn the
 * bet into an amount, which distribute() places in batches on open tiles. They share mPool, so
 * what one drop leaves over goes into the next. Before the start judge() follows the bet; its
 * first call afterwards deals the dice and later ones change nothing.
 */
#include "game/satellite/records/cQelPayoutMinigame4.h"

#include <math.h>

#include "engine/core/VxRandom.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/records/cQelPayoutManagedData.h"
#include "game/satellite/records/cQelPayoutSatellite.h"

VX_DTI_DEFINE(cQelPayoutMinigame4, cQelPayoutMinigame, 0);

const VxDTI* cQelPayoutMinigame4::getTableClass() const { return &rQelPayoutMinigame4::DTI; }

namespace {
VxRandom& payoutMinigame4PayoutRandom() { return cQelPayoutBase::sRandom; }
}  // namespace

s32 cQelPayoutMinigame4::randomTile() const { return static_cast<s32>(payoutMinigame4PayoutRandom().next() & 15u); }

s32 cQelPayoutMinigame4::drawSpread() const {
    const s32 spread = mSpread.drawInt(payoutMinigame4PayoutRandom());
    // distribute() uses the spread as a modulus, so it must be at least 1.
    return spread > 0 ? spread : 1;
}

void cQelPayoutMinigame4::readTable(const rQelPayoutMinigame& table) {
    // The factor damped seven times towards 1: 1 + (c - 1) / 128.
    f32 f = mFactor;
    for (int i = 0; i < 7; ++i) f = (f + 1.0f) * 0.5f;
    mDropScale = f;
    mSpreadRatio = table.getF32(1604);
    mRangeA = table.getRange(1608);
    mChunk = table.getF32(1624);
    mStrict = table.getU8(1628);
    mPitRate = table.getRange(1632);
    mPitRate.mCentre *= f;
    mPitRate.normalise();
    mPitChunk = table.getF32(1648);
    mPitStrict = table.getU8(1652);
    mPitChance = table.getRange(1656);
    mPitChance.mCentre *= f;
    mPitChance.normalise();
    mSpread = table.getRange(1672);
    mRefillRate = table.getF32(1688);
    mDraskJrChanceHigh = table.getF32(1692);
    mDraskJrChanceLow = table.getF32(1696);

    for (s32 t = 0; t < kTiles; ++t) {
        mMedal[t] = 0;
        mAdded[t] = 0;
        mDiceKind[t] = -1;
        mMedalOpen[t] = 1;
        mDiceOpen[t] = 1;
    }
    // One random tile starts closed to medals and dice. refill() reopens it for medals but leaves
    // mDiceOpen alone.
    const s32 closed = randomTile();
    mMedalOpen[closed] = 0;
    mDiceOpen[closed] = 0;
}

void cQelPayoutMinigame4::clearAdded() {
    for (u32& a : mAdded) a = 0;
}

u32 cQelPayoutMinigame4::distribute(f32 amount, f32 chunk, bool strict, s32 spread) {
    if (!(amount > 0.0f)) return 0;
    mPool += amount;
    // Strict holds back a remainder smaller than a chunk, but a pool that starts below one chunk
    // is placed anyway. With a chunk of 10, a pool of 25 gives 10, 10 and, unless strict, 5.
    if (mPool < chunk) strict = false;
    s32 open[kTiles];
    s32 count = 0;
    for (s32 t = 0; t < kTiles; ++t)
        if (mMedalOpen[t]) open[count++] = t;
    if (count == 0) return 0;
    VxRandom& random = payoutMinigame4PayoutRandom();
    for (s32 i = 0; i < count; ++i) {
        const s32 j = static_cast<s32>(random.next() % static_cast<u32>(count));
        const s32 swap = open[i];
        open[i] = open[j];
        open[j] = swap;
    }
    if (spread <= 0) spread = 1;
    u32 placed = 0;
    while (mPool >= 1.0f) {
        s32 stillOpen = 0;
        for (s32 i = 0; i < count; ++i) stillOpen += mMedalOpen[open[i]];
        if (stillOpen == 0) break;
        f32 batch = chunk;
        if (mPool < chunk) {
            if (strict) break;
            batch = mPool;
        }
        u32 n = static_cast<u32>(batch + 0.5f);
        if (n == 0) n = 1;  // a chunk below half a medal still places one
        // A small spread keeps the batches on the first tiles of the shuffled list: 1 fills a
        // single tile until it closes, while 16 reaches every open one. The search that follows
        // ends because stillOpen was not 0.
        s32 at = static_cast<s32>(random.next() % static_cast<u32>(spread)) % count;
        while (!mMedalOpen[open[at]]) at = (at + 1) % count;
        const s32 tile = open[at];
        const s32 held = mMedal[tile] < 0 ? 0 : mMedal[tile];
        // A tile that would pass the cap is topped up and closed: with 995 held, a batch of 10
        // places 4 and the other 6 stay in the pool. A tile at exactly 999 closes on its next
        // batch, which places 0.
        if (held + static_cast<s32>(n) > kTileCap) {
            n = static_cast<u32>(kTileCap > held ? kTileCap - held : 0);
            mMedalOpen[tile] = 0;
        }
        mMedal[tile] = held + static_cast<s32>(n);
        mAdded[tile] += n;
        mPool -= static_cast<f32>(n);
        placed += n;
    }
    return placed;
}

bool cQelPayoutMinigame4::judge() {
    if (!mStarted) {
        clearAdded();
        if (mBet > mPreviousBet) {
            const cQelPayoutSatellite* payout = cQelPayoutSatellite::getInstance();
            const f32 rate = payout && mStation >= 0
                ? payout->getManagedData(static_cast<u32>(mStation))->getRateFraction(static_cast<u32>(mKind))
                : 0.0f;
            const f32 u = cQelPayoutSatellite::drawUniform();
            // A random part within plus or minus mSpreadRatio is added to the expected part. With
            // ratio 0.2, u 0.75 and an expected 0.5, each bet medal is worth 0.6, so 10 added
            // medals drop 6. A negative result drops nothing.
            const f32 perMedal = mBase == 0.0f
                ? 0.0f
                : (2.0f * u - 1.0f) * mSpreadRatio + (rate - mDeduction) * (16.0f / mBase) * mNormaliser * mDropScale;
            distribute(perMedal * static_cast<f32>(mBet - mPreviousBet), mChunk, mStrict != 0, drawSpread());
        }
        placeDice(static_cast<s32>(mBet), static_cast<s32>(mPreviousBet), false);
        mPreviousBet = mBet;
        return true;
    }
    if (mDiceDealt) return true;
    mDiceDealt = 1;
    for (const Slot& slot : mSlot) {
        if (slot.mState == cQelPayoutMinigame::SLOT_EMPTY) continue;
        bool free = false;
        // The random search below would never end without a free tile, so one is looked for first;
        // when none is left, the remaining dice are not dealt.
        for (s32 t = 0; t < kTiles; ++t) free = free || (mDiceOpen[t] && mDiceKind[t] == -1);
        if (!free) break;
        s32 t = randomTile();
        while (!(mDiceOpen[t] && mDiceKind[t] == -1)) t = randomTile();
        mDiceKind[t] = 0;
    }
    return true;
}

u32 cQelPayoutMinigame4::pitLottery() {
    // Closing comes first because distribute() would read a -1 as 0 medals and fill the tile
    // again.
    for (s32 t = 0; t < kTiles; ++t)
        if (mMedal[t] < 0) mMedalOpen[t] = 0;
    if (!(cQelPayoutSatellite::drawUniform() < mPitChance.mCentre)) return 0;
    const f32 amount = floorf(static_cast<f32>(mBet) * mPitRate.mCentre);
    return distribute(amount, mPitChunk, mPitStrict != 0, drawSpread());
}

u32 cQelPayoutMinigame4::refill() {
    ++mRefills;
    clearAdded();
    for (s32 t = 0; t < kTiles; ++t) {
        mMedal[t] = 0;
        mMedalOpen[t] = 1;
    }
    mDraskJrDrawn = 0;
    cQelPayoutSatellite* payout = cQelPayoutSatellite::getInstance();
    const bool ready = payout && mStation >= 0 && payout->isMinigamePlayed(static_cast<u32>(mStation));
    if (mBet != 0 && ready) {
        // The chance runs in a straight line over the bet: with 0.1 as low and 0.3 as high, a bet
        // of 500 gives 0.2.
        const f32 p = (mDraskJrChanceHigh - mDraskJrChanceLow) * static_cast<f32>(mBet) * 0.001f + mDraskJrChanceLow;
        if (!(p > 0.0f) || cQelPayoutSatellite::drawUniform() < p) {
            const s32 tile = randomTile();
            mMedalOpen[tile] = 0;
            mDraskJrTile = tile;
            mDraskJrDrawn = 1;
            ++mDraskJrAppeared;
            // He comes only while the station's minigame counts as played, so clearing that mark
            // holds him off until it is set again.
            payout->setMinigamePlayed(static_cast<u32>(mStation), false);
            return 0;
        }
    }
    return distribute(static_cast<f32>(mBet) * mRefillRate, mChunk, false, 16);
}

void cQelPayoutMinigame4::writeOwnLogHeader(VxStream* stream) { logText(stream, ",Jr.出現,落下床数"); }

void cQelPayoutMinigame4::writeOwnLogColumns(VxStream* stream) { logValues(stream, {mDraskJrAppeared, mDropped}); }
