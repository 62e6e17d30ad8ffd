/*
 * Plays batches of drop coins on the tiles: start fills a tile's record and drops its first coin,
 * and update releases the later coins by timer and lets each finished fall move the tile's
 * counter. A record stays busy until its last coin has ended its motion, so isIdle waits for the
 * falls and not just for the releases. The start frame and the sound credit are shared by all
 * tiles, and each started batch overwrites both.
 */
#include "game/satellite/minigames/cQelMinigame4CoinDrops.h"

void cQelMinigame4CoinDrops::start(s32 tile, u32 amount, s32 count, s32 interval, bool instant) {
    if (tile < 0 || tile >= kTiles || count <= 0) return;
    if (count > kCoinsPerTile) count = kCoinsPerTile;
    mStartFrame = instant ? 0.0f : kLandingFrame;
    Record& r = mRecords[tile];
    r.count = count;
    r.interval = interval;
    // update skips a timer of 0, so a batch of several coins needs a positive interval to release
    // its second one.
    r.timer = interval;
    r.index = 0;
    // The division drops the remainder: 20 medals in 8 coins give 2 each, so seven coins add 14
    // and, with a bet, the last one sets the counter outright.
    r.perCoin = amount / static_cast<u32>(count);
    const s32 first = tile * kCoinsPerTile;
    playCoin(first, mStartFrame);
    for (s32 k = 1; k < kCoinsPerTile; ++k) hideCoin(first + k);
    mSoundCredit = kSoundCredit;
}

u32 cQelMinigame4CoinDrops::startAdded(const u32 (&added)[kTiles], bool instant) {
    u32 started = 0;
    for (s32 t = 0; t < kTiles; ++t) {
        const u32 a = added[t];
        if (a == 0) continue;
        start(t, a, a < kCoinsPerTile ? static_cast<s32>(a) : kCoinsPerTile, 3, instant);
        started += a;
    }
    mSoundCredit = kSoundCredit;
    return started;
}

bool cQelMinigame4CoinDrops::isIdle() const {
    for (const Record& r : mRecords)
        if (r.index != -1) return false;
    return true;
}

void cQelMinigame4CoinDrops::update(bool hasBet) {
    for (s32 t = 0; t < kTiles; ++t) {
        Record& r = mRecords[t];
        if (r.index == -1 || r.timer == 0) continue;
        if (--r.timer != 0) continue;
        r.timer = r.interval;
        ++r.index;
        // The timer stops once the last coin is released, but the index stays off -1 until that
        // coin's motion ends below.
        if (r.index >= r.count)
            r.timer = 0;
        else
            playCoin(t * kCoinsPerTile + r.index, mStartFrame);
    }
    for (s32 j = 0; j < kCoins; ++j) {
        if (!isCoinVisible(j)) continue;
        const s32 t = j / kCoinsPerTile;
        Record& r = mRecords[t];
        if (isCoinMotionEnd(j)) {
            hideCoin(j);
            showTileCoin(t);
            if (j % kCoinsPerTile + 1 == r.count) {
                if (hasBet) setCounter(t);
                r = Record{};
            } else {
                addCounter(t, r.perCoin);
            }
            continue;
        }
        if (getCoinFrame(j) >= kLandingFrame && mSoundCredit != 0) {
            --mSoundCredit;
            playLanding();
        }
    }
}
