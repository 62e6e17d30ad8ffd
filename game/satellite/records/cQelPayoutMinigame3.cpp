/*
 * Draws the four spots of a cast and fills the point table from the bet. Reading the table ends
 * with the first draw, so the windows must be loaded by then. Before the start judge() follows the
 * bet; afterwards it redraws the spots from mPlays and mChosen, which the game sets. mSpot carries
 * over between draws, and start() arms the announcement that later draws act on.
 */
#include "game/satellite/records/cQelPayoutMinigame3.h"

#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/records/cQelPayoutSatellite.h"

VX_DTI_DEFINE(cQelPayoutMinigame3, cQelPayoutMinigame, 0);

namespace {

VxRandom& payoutMinigame3PayoutRandom() { return cQelPayoutBase::sRandom; }

constexpr u32 kTable = 1604;

}  // namespace

const VxDTI* cQelPayoutMinigame3::getTableClass() const { return &rQelPayoutMinigame3::DTI; }

void cQelPayoutMinigame3::readTable(const rQelPayoutMinigame& table) {
    auto range = [&](u32 offset, f32 scale) {
        cQelPayoutRange r = table.getRange(offset);
        r.mCentre *= scale;
        r.normalise();
        return r;
    };
    mRange[0] = range(kTable, mFactor);
    mRange[1] = range(kTable + 16, mFactor);
    mRange[2] = range(kTable + 32, mFactor);
    for (u32 i = 0; i < 4; ++i) mUpgrade[i] = table.getF32(kTable + 48 + 4 * i);
    mRange[3] = range(kTable + 64, mFactor);
    mRange[4] = range(kTable + 80, mFactor);
    mRange[5] = range(kTable + 96, mFactor);
    mRange[6] = range(kTable + 112, 1.0f);
    mRange[7] = range(kTable + 128, 1.0f);
    mRange[8] = range(kTable + 144, 1.0f);
    // The mirrored factor moves this window the other way: 1.2 scales the shadow windows by 1.2
    // and this one by 0.8, so the announcement tends to come earlier.
    mRange[9] = range(kTable + 160, 2.0f - mFactor);
    drawSpots();
}

void cQelPayoutMinigame3::start() {
    cQelPayoutMinigame::start();
    mNoticePlay = mRange[9].drawInt(payoutMinigame3PayoutRandom());
    mNoticeState = NOTICE_ARMED;
}

bool cQelPayoutMinigame3::judge() {
    if (mStarted) {
        drawSpots();
        return true;
    }
    for (u32 i = 0; i < kPoints; ++i) mPoint[i] = pointValue(mBet, static_cast<f32>(i));
    placeDice(static_cast<s32>(mBet), static_cast<s32>(mPreviousBet), mSpecial != 0);
    mPreviousBet = mBet;
    return true;
}

s32 cQelPayoutMinigame3::getFishValue(s32 kind) const {
    switch (kind) {
        case KIND_NONE: return 0;
        case KIND_BIG: return static_cast<s32>(mRange[6].mCentre);
        case KIND_GIANT: return static_cast<s32>(mRange[8].mCentre);
        default: return 1;
    }
}

void cQelPayoutMinigame3::drawSpots() {
    VxRandom& random = payoutMinigame3PayoutRandom();
    Spot work[kSpots];
    for (u32 i = 0; i < kSpots; ++i) {
        work[i] = mSpot[i];
        work[i].mFlag = 0;
    }
    bool applies = false;
    // An announcement takes two draws: with mNoticePlay 3, the draw at mPlays 3 makes it due and
    // the following one applies it. A drawn play of zero or less never comes due.
    if (mNoticeState == NOTICE_ARMED) {
        if (mNoticePlay > 0 && mPlays >= mNoticePlay) {
            mNoticeFlag = 1;
            mNoticePlayCount = mPlays;
            mNoticeState = NOTICE_DUE;
        }
    } else if (mNoticeState == NOTICE_DUE) {
        applies = true;
        mNoticeState = NOTICE_SPENT;
    }

    if (mPlays == 0) {
        for (Spot& s : work)
            if (s.mKind != 6) s.mKind = 2;
        s32 count[3];
        for (u32 i = 0; i < 3; ++i) {
            count[i] = mRange[i].drawInt(random);
            if (count[i] < 0) count[i] = 0;
        }
        // Trims the counts to four spots, starting from the last kind: 3, 2, 1 becomes 3, 2, 0 and
        // then 3, 1, 0, which gives kinds 3, 3, 3, 4.
        for (u32 turn = 0; count[0] + count[1] + count[2] > 4; ++turn) {
            s32& c = count[2 - turn % 3];
            if (c > 0) --c;
        }
        for (u32 k = 0; k < 3; ++k)
            for (s32 n = 0; n < count[k]; ++n)
                for (Spot& s : work)
                    if (s.mKind == 2) {
                        s.mKind = 3 + static_cast<s32>(k);
                        break;
                    }
        applies = false;
    } else {
        for (u32 i = 0; i < kSpots; ++i)
            if (mChosen == ALL_SPOTS || mChosen == static_cast<s32>(i)) work[i].mFlag = 1;
    }

    for (Spot& s : work) {
        if (!s.mFlag) continue;
        // Counted before the upgrade, so the log shows the kind the spot had when it was chosen.
        if (s.mKind >= 0 && s.mKind < 8) ++mKindCount[s.mKind];
        // Kinds 2 to 4 use rates 0 to 2 and climb one kind; 5 and 6 share rate 3 and jump to 7.
        // Other kinds have no rate and stay.
        const s32 slot = s.mKind >= 2 && s.mKind <= 4 ? s.mKind - 2 : (s.mKind == 5 || s.mKind == 6) ? 3 : -1;
        if (slot < 0 || !(cQelPayoutSatellite::drawUniform() < mUpgrade[slot])) continue;
        s.mKind = s.mKind <= 4 ? s.mKind + 1 : 7;
    }
    // A spot of kind 5 to 7 calls off a pending announcement. One applied in this call still
    // lands, because applies was set before this check.
    for (const Spot& s : work)
        if (s.mKind >= 5 && s.mKind <= 7) {
            mNoticeFlag = 0;
            mNoticePlayCount = 0;
            mNoticeState = NOTICE_OFF;
        }
    if (applies)
        for (Spot& s : work)
            if (s.mFlag) s.mKind = 7;
    for (Spot& s : work) {
        if (s.mKind >= 3 && s.mKind <= 5)
            s.mSize = mRange[3 + (s.mKind - 3)].drawInt(random);
        else if (s.mKind == 2 || s.mKind == 6 || s.mKind == 7)
            s.mSize = 1;
    }
    for (u32 i = 0; i < kSpots; ++i) {
        mSpot[i] = work[i];
        // Kind 1 gets no size above, so the size it already had decides: up to 2 gives kind 3, 3
        // or 4 gives kind 4, more gives kind 5.
        if (mSpot[i].mKind == 1) mSpot[i].mKind = mSpot[i].mSize <= 2 ? 3 : mSpot[i].mSize <= 4 ? 4 : 5;
    }
}

void cQelPayoutMinigame3::writeOwnLogHeader(VxStream* stream) {
    logText(stream, ",総数,魚影０,魚影１,魚影２,魚影３,魚影４,予告");
}

// The shadows of the casts counted by kind (no Fint to the big one), their
// total, and the cast the giant's announcement came on.
void cQelPayoutMinigame3::writeOwnLogColumns(VxStream* stream) {
    s32 total = 0;
    // Kinds 0, 1 and 7 have no column of their own, so the total can exceed the sum of the five
    // shown.
    for (s32 n : mKindCount) total += n;
    logValues(stream,
              {total, mKindCount[KIND_FINTS_0], mKindCount[KIND_FINTS_1], mKindCount[KIND_FINTS_2],
               mKindCount[KIND_FINTS_3], mKindCount[KIND_BIG], mNoticePlayCount});
}
