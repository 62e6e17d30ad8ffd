/*
 * Works out the bingo's payout values: readTable() prepares the line ranges, judge() the point
 * values, start() the shuffle price, and shuffle() draws the lines. The counters record what was
 * drawn and paid.
 */
#include "game/satellite/cQelPayoutMinigames.h"

#include <math.h>

#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/cQelPayoutSatellite.h"

VX_DTI_DEFINE(cQelPayoutMinigame2, cQelPayoutMinigame, 0);

void cQelPayoutMinigame2::readTable(const rQelPayoutMinigame& table) {
    // The base is never scaled here: the common set-up scales it only for a
    // class with a special scale, which this one has not.
    const f32 d = 4.0f * (1.0f - mFactor);
    // A factor of 0.75 gives d = 1 and turns a range of 2 to 6 into 3 to 6; 1.25 gives -1 and
    // turns it into 2 to 5.
    for (u32 i = 0; i < 4; ++i) {
        cQelPayoutRange r = table.getRange(1604 + 16 * i);
        if (d >= 0.0f)
            r.mLower += d;
        else
            r.mUpper += d;
        if (r.mLower < 0.0f) r.mLower = 0.0f;
        // Raising only the lower end can carry it past the upper one: 5 to 5.5 with d = 1 becomes
        // 5.5 to 6.
        if (r.mLower > r.mUpper) {
            const f32 t = r.mLower;
            r.mLower = r.mUpper;
            r.mUpper = t;
        }
        r.mCentre = (r.mLower + r.mUpper) * 0.5f;
        mLines[i] = r;
    }
    mOutcome0 = table.getF32(1668);
    mAchievementTable = table.getF32(1672) * mFactor;
    mAchievementRatio = table.getF32(1676);
}

void cQelPayoutMinigame2::start() {
    cQelPayoutMinigame::start();
    mAchievementValue = mAchievementTable;
    // Rounded up: a bet of 10 at a ratio of 0.25 gives 3.
    mAchievementWin = static_cast<s32>(ceilf(static_cast<f32>(mBet) * mAchievementRatio));
    mCounterB = mAchievementWin;
}

bool cQelPayoutMinigame2::judge() {
    if (mStarted) {
        mAchievementValue = mAchievementTable;
        return true;
    }
    mAchievementWin = 0;
    for (u32 i = 0; i < kPoints; ++i) mPoint[i] = pointValue(mBet, static_cast<f32>(i));
    // Needs the bet of the round before, so mPreviousBet is overwritten only afterwards.
    placeDice(static_cast<s32>(mBet), static_cast<s32>(mPreviousBet), false);
    mPreviousBet = mBet;
    return true;
}

s32 cQelPayoutMinigame2::shuffle(u32 card, bool flagged) {
    // A card of 4 or more is not counted, but still draws its lines from the last range.
    if (card < 4) ++mCardCount[flagged ? 1 : 0][card];
    mCard = card;
    mOutcome = cQelPayoutSatellite::drawUniform() < mOutcome0 ? 0 : card == 3 ? 2 : 1;
    cQelPayoutSatellite* payout = cQelPayoutSatellite::getInstance();
    VxRandom fallback;
    VxRandom& random = payout ? payout->getRandom() : fallback;
    const s32 lines = mLines[card < 4 ? card : 3].drawInt(random);
    mRandomBits = random.next() & 3u;
    return lines;
}

void cQelPayoutMinigame2::extraBet(u32 amount) {
    if (mCard < 4) ++mShuffleCount[mCard];
    mCounterA += static_cast<s32>(amount);
    // mAchievementWin is left alone, so the shuffle price does not grow with the bet.
    mBet += amount;
}

void cQelPayoutMinigame2::lineResult(u32 lines, bool flagged) {
    mTotalLines += lines;
    // Results above 8 lines go into the total only.
    if (lines <= 8) ++mLineCount[flagged ? 1 : 0][lines];
}
