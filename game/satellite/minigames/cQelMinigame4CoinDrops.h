#pragma once
// The medal piles of the desert pitfall falling onto its tiles: each tile
// has 8 drop coins that fall one after another (up to 8 per batch, a set
// number of frames apart), each worth a share of the batch. When a coin
// lands the tile's pile shows and its counter grows; the last coin of a
// batch sets the counter to the tile's medals. At most a few landings per
// batch sound. The coins themselves are scene units the owner reaches
// through the hooks below. Frame thread only.

#include "engine/base/VxTypes.h"

class cQelMinigame4CoinDrops {
public:
    static constexpr s32 kTiles = 16;
    static constexpr s32 kCoinsPerTile = 8;
    static constexpr s32 kCoins = kTiles * kCoinsPerTile;
    static constexpr s32 kSoundCredit = 4;
    static constexpr f32 kLandingFrame = 15.0f;

    struct Record {
        s32 count = 0;
        s32 interval = 0;
        s32 timer = 0;
        s32 index = -1;  // the coin now falling, -1 idle
        u32 perCoin = 0;
    };

    cQelMinigame4CoinDrops() = default;
    virtual ~cQelMinigame4CoinDrops() = default;

    // Starts a batch of count coins (1 to 8) on the tile that together show
    // amount medals; instant batches play their motion from the start.
    void start(s32 tile, u32 amount, s32 count, s32 interval, bool instant);
    // The batches of the amounts just added to the tiles: up to 8 coins a
    // tile, 3 frames apart. Returns the medals started.
    u32 startAdded(const u32 (&added)[kTiles], bool instant);
    // One frame of every batch.
    void update(bool hasBet);

    const Record& record(s32 tile) const { return mRecords[tile & 15]; }
    bool isIdle() const;
    // Every batch back to idle.
    void reset() {
        for (Record& r : mRecords) r = Record{};
        mSoundCredit = 0;
    }
    s32 getSoundCredit() const { return mSoundCredit; }
    f32 getStartFrame() const { return mStartFrame; }

protected:
    // The drop coin j (tile j / 8): show it and start its fall from the frame.
    virtual void playCoin(s32 coin, f32 frame) = 0;
    virtual void hideCoin(s32 coin) = 0;
    virtual bool isCoinVisible(s32 coin) const = 0;
    virtual bool isCoinMotionEnd(s32 coin) const = 0;
    virtual f32 getCoinFrame(s32 coin) const = 0;
    // The tile's pile of medals.
    virtual void showTileCoin(s32 tile) = 0;
    // The tile's counter: set to the tile's medals, or grown by a coin.
    virtual void setCounter(s32 tile) = 0;
    virtual void addCounter(s32 tile, u32 medals) = 0;
    // A coin lands (its sound).
    virtual void playLanding() = 0;

private:
    Record mRecords[kTiles];
    s32 mSoundCredit = 0;
    f32 mStartFrame = kLandingFrame;
};
