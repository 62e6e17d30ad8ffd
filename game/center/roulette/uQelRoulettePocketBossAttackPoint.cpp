/*
 * Picks the digit sequences for a count and, when it grows, replays the notice with a temporarily
 * higher priority that move takes back.
 */
#include "game/center/roulette/uQelRoulettePocketBossAttackPoint.h"

VX_DTI_DEFINE(uQelRoulettePocketBossAttackPoint, uQelRoulettePocketNotice, 0);

bool uQelRoulettePocketBossAttackPoint::setup() {
    if (!bindLayout(kLayout)) return false;
    setScreenLayer(10);
    setParts("insmlt");
    showDigits();
    open();
    return true;
}

void uQelRoulettePocketBossAttackPoint::showDigits() {
    if (mCount < 10) {
        findItemInParts("setmlt_a", kSeqLook + mCount);
        setSubItemSequence("setmlt_b", kSeqLook);
    } else if (mCount <= 16) {
        // Counts of 10 to 16 use a single sequence of the second item: 10 gives 10021 and 16 gives
        // 10027.
        findItemInParts("setmlt_a", kSeqLook);
        setSubItemSequence("setmlt_b", mCount + 10011);
    }
}

void uQelRoulettePocketBossAttackPoint::setCount(u32 count) {
    const u8 c = static_cast<u8>(count);
    if (c == mCount) return;
    const bool higher = c > mCount;
    mCount = c;
    showDigits();
    if (!higher) return;
    replay();
    // The flag keeps the raise from adding up when the count grows again during a replay: 1003
    // becomes 1053 and stays there until move subtracts 50 once.
    if (!mRaise) setPriority(getPriority() + kRaise);
    mRaise = true;
}

void uQelRoulettePocketBossAttackPoint::move() {
    uQelRoulettePocketNotice::move();
    if (mRaise && getPhase() != PHASE_REPLAY) {
        setPriority(getPriority() - kRaise);
        mRaise = false;
    }
}
