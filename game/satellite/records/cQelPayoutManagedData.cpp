/*
 * Steers each game kind of a seat towards its target rate by comparing measured results with the
 * target and deriving a factor. Amounts enter through addPending and wait in the entries until
 * step, which routes them into the overall entry 0 or spreads them over the minigames, decays
 * them, commits them to the link and recomputes rates and factors. commit does not add to mBet and
 * mWin; those totals are refreshed from the link when a reload was requested. The order inside
 * step matters, because each stage works on the pending amounts the previous one left.
 */
#include "game/satellite/records/cQelPayoutManagedData.h"

VX_DTI_DEFINE(cQelPayoutManagedData, VxObject, 0);

namespace {
bool isMinigame(u32 kind) { return kind >= 6 && kind <= 11; }
}  // namespace

// Clears every entry's totals and pending amounts and gives out new targets. A rate of 90 gives 90
// to kinds 0, 13, 15 and 16, 85 to the minigames and 0 to the others.
bool cQelPayoutManagedData::setRate(u32 percent) {
    if (percent == mRate) return false;
    mRate = percent;
    for (u32 k = 0; k < kKinds; ++k) {
        Entry& e = mEntry[k];
        e.mWin = e.mBet = e.mPendingBet = e.mPendingWin = 0;
        e.mClean = 1;
        if (k == 0 || k == 13 || k == 15 || k == 16)
            e.mTarget = percent;
        else if (isMinigame(k))
            e.mTarget = percent > 5 ? percent - 5 : 0;  // no target below zero
        else
            e.mTarget = 0;
        updateRate(k);
    }
    return true;
}

// The period acts as a stake already played at exactly the target, which damps the measured rate
// while history is short. With target 90, period 5000, bet 5000 and win 4000 the rate is (4500 +
// 4000) / 10000 = 0.85.
void cQelPayoutManagedData::updateRate(u32 kind) {
    if (kind >= kKinds) return;
    Entry& e = mEntry[kind];
    const u32 denominator = e.mBet + mPeriod;
    // With neither period nor history the rate is the target itself.
    e.mActual = denominator == 0
        ? static_cast<f32>(e.mTarget) * 0.01f
        : static_cast<f32>(e.mTarget * mPeriod / 100u + e.mWin) / static_cast<f32>(denominator);
    if (kind == 0) e.mFactor = e.mActual == 0.0f ? 0.0f : static_cast<f32>(e.mTarget) * 0.01f / e.mActual;
}

void cQelPayoutManagedData::updateFactor(u32 kind) {
    if (kind >= kKinds) return;
    Entry& e = mEntry[kind];
    const f32 a = static_cast<f32>(e.mTarget) * 0.01f;
    const f32 r = e.mActual;
    if (kind == 0) {
        e.mFactor = r == 0.0f ? 0.0f : a / r;
    } else if (isMinigame(kind)) {
        // A target or rate of 0 leaves its term uncorrected.
        const f32 b = static_cast<f32>(mRate) * 0.01f;
        const f32 overall = b == 0.0f ? 1.0f : 1.0f + 0.5f * (b - mEntry[0].mActual) / b;
        // The overall deviation counts half, the minigame's own in full, and the two are averaged.
        // With rate 90 and overall actual 0.81 the first term is 1.05; with target 85 and actual
        // 0.68 the second is 1.2, so the factor is 1.125.
        const f32 own = a == 0.0f ? 1.0f : 1.0f + (a - r) / a;
        f32 f = (overall + own) * 0.5f;
        // The factor is held between 0.5 and 1.5. The negated comparison also turns a NaN into
        // 1.5.
        if (!(f <= 1.5f)) f = 1.5f;
        if (f < 0.5f) f = 0.5f;
        e.mFactor = f;
    } else {
        e.mFactor = 1.0f;
    }
}

f32 cQelPayoutManagedData::getFactor(u32 kind) const {
    if (kind >= 1 && kind <= 5) return mEntry[0].mFactor;
    return kind < kKinds ? mEntry[kind].mFactor : 0.0f;
}

f32 cQelPayoutManagedData::getRateFraction(u32 kind) const {
    return kind == 14 ? 1.0f : static_cast<f32>(mRate) * 0.01f;
}

// Takes over the station's current rate first, since a changed rate wipes the history and moves
// the target the factor is built from.
void cQelPayoutManagedData::bindGame(u32 kind) {
    if (mpLink) setRate(mpLink->getRatePercent(mSeat));
    updateFactor(kind);
}

void cQelPayoutManagedData::addPending(u32 kind, u32 win, u32 bet) {
    if (kind >= kKinds) return;
    mEntry[kind].mPendingWin += win;
    mEntry[kind].mPendingBet += bet;
}

// Shares an amount among the six minigames and adds it whole to the overall entry. A win of 100
// gives 16 to each, and the remaining 4 go to the minigame whose turn it is. Returns false,
// changing nothing, for an empty amount or one larger than the kind's own total plus pending.
bool cQelPayoutManagedData::spreadToMinigames(u32 kind, u32 win, u32 bet) {
    if (kind >= kKinds || (win == 0 && bet == 0)) return false;
    const Entry& e = mEntry[kind];
    if (e.mPendingWin + e.mWin < win || e.mPendingBet + e.mBet < bet) return false;
    for (u32 k = kFirstMinigame; k <= kLastMinigame; ++k) {
        mEntry[k].mPendingWin += win / 6;
        mEntry[k].mPendingBet += bet / 6;
        if (k == mRotation) {
            mEntry[k].mPendingWin += win % 6;
            mEntry[k].mPendingBet += bet % 6;
        }
    }
    // The turn for the remainder moves on through kinds 6 to 11 and wraps, so no single minigame
    // collects them all.
    mRotation = mRotation >= kLastMinigame ? kFirstMinigame : mRotation + 1;
    mEntry[0].mPendingWin += win;
    mEntry[0].mPendingBet += bet;
    mEntry[0].mClean = 0;
    return true;
}

void cQelPayoutManagedData::route(u32 kind) {
    Entry& e = mEntry[kind];
    Entry& all = mEntry[0];
    switch (static_cast<eKind>(kind)) {
        case eKind::BossBattle:
        case eKind::LuckyChallenge:
        case eKind::JpChallenge:
        case eKind::Premium:
        case eKind::Dicegame:
            all.mPendingWin += e.mPendingWin;
            all.mPendingBet += e.mPendingBet;
            break;
        case eKind::Chance7:
        case eKind::Premiergame:
        case eKind::BossBet: spreadToMinigames(kind, e.mPendingWin, e.mPendingBet); break;
        default:
            if (!isMinigame(kind)) break;
            all.mPendingWin += e.mPendingWin;
            all.mPendingBet += e.mPendingBet;
            all.mClean = 0;
            // The emergency event's amounts travel with a minigame's.
            Entry& emergency = mEntry[2];
            all.mPendingWin += emergency.mPendingWin;
            all.mPendingBet += emergency.mPendingBet;
            // Zeroed once moved, so a second minigame routed in the same step does not add the
            // emergency amounts again.
            emergency.mPendingWin = emergency.mPendingBet = 0;
            break;
    }
}

void cQelPayoutManagedData::decay(Entry& e) {
    if (e.mClean || e.mTarget == 0) return;
    // Units of 100 medals bet at exactly the target rate, as many as both
    // sums allow (counted at once rather than one unit at a time).
    const u32 wins = (e.mWin + e.mPendingWin) / e.mTarget;
    const u32 bets = (e.mBet + e.mPendingBet) / 100u;
    const u32 units = wins < bets ? wins : bets;
    e.mPendingWin -= units * e.mTarget;
    e.mPendingBet -= units * 100u;
}

void cQelPayoutManagedData::commit(u32 kind) {
    Entry& e = mEntry[kind];
    if (e.mPendingBet == 0 && e.mPendingWin == 0) return;
    if (mpLink) {
        if (kind == 0)
            mpLink->addDifference(mSeat, static_cast<s32>(e.mPendingBet), static_cast<s32>(e.mPendingWin));
        else if (isMinigame(kind))
            mpLink->addMinigameDifference(mSeat, kind, static_cast<s32>(e.mPendingBet),
                                          static_cast<s32>(e.mPendingWin));
    }
    // Kind 2 keeps its pending amounts across frames until a minigame is routed and carries them
    // along.
    if (kind != 2) e.mPendingBet = e.mPendingWin = 0;
    e.mClean = 1;
}

void cQelPayoutManagedData::step() {
    if (mReload) {
        mReload = 0;
        // Zeroed in advance, so without a link a reload clears the totals.
        u32 bet = 0, win = 0, minigameBet[6] = {}, minigameWin[6] = {};
        if (mpLink) mpLink->getTotals(mSeat, &bet, &win, minigameBet, minigameWin);
        mEntry[0].mBet = bet;
        mEntry[0].mWin = win;
        for (u32 i = 0; i < 6; ++i) {
            mEntry[kFirstMinigame + i].mBet = minigameBet[i];
            mEntry[kFirstMinigame + i].mWin = minigameWin[i];
        }
        mEntry[14].mBet = mEntry[14].mWin = mEntry[15].mBet = mEntry[15].mWin = 0;
    }
    for (u32 k = 1; k < kKinds; ++k)
        if (mEntry[k].mPendingBet != 0 || mEntry[k].mPendingWin != 0) mEntry[k].mClean = 0;
    // Ascending order matters: minigames are routed before kinds 12, 14 and 16 spread into them,
    // so those shares, already added to the overall entry, are not routed there a second time.
    for (u32 k = 1; k < kKinds; ++k)
        if (!mEntry[k].mClean) route(k);
    for (Entry& e : mEntry) decay(e);
    for (Entry& e : mEntry) e.mClean = 1;
    for (u32 k = 0; k < kKinds; ++k) commit(k);
    if (mpLink) mPeriod = mpLink->getPeriod(mSeat);
    // Kind 0 goes first because the minigame factors read its fresh actual rate.
    for (u32 k = 0; k < kKinds; ++k) {
        updateRate(k);
        updateFactor(k);
    }
}
