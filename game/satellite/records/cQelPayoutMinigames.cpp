/*
 * Turns payout tables into the chances, wins and counts that three minigames play with. In each
 * class, readTable() sets the tunables, then judge() works in two phases split by mStarted: before
 * the start it works out the wins and dice for the current bet, and afterwards it prepares play.
 * The random draws here all advance the one generator in cQelPayoutBase, directly or through
 * drawUniform(), so adding, dropping or reordering a draw changes every later result. The counters
 * raised along the way end up in the log, where header and column writers must keep the same
 * order.
 */
#include "game/satellite/records/cQelPayoutMinigames.h"

#include <math.h>

#include "engine/core/VxStream.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/records/cQelPayoutSatellite.h"

VX_DTI_DEFINE(cQelPayoutMinigame1, cQelPayoutMinigame, 0);
VX_DTI_DEFINE(cQelPayoutMinigame2, cQelPayoutMinigame, 0);

const VxDTI* cQelPayoutMinigame2::getTableClass() const { return &rQelPayoutMinigame2::DTI; }
VX_DTI_DEFINE(cQelPayoutMinigame5, cQelPayoutMinigame, 0);

const VxDTI* cQelPayoutMinigame5::getTableClass() const { return &rQelPayoutMinigame5::DTI; }

// ---- Minigame 1 ----

const VxDTI* cQelPayoutMinigame1::getTableClass() const { return &rQelPayoutMinigame1::DTI; }

void cQelPayoutMinigame1::readTable(const rQelPayoutMinigame& table) {
    mMystroChance = table.getF32(1604) * mFactor;
    mBlockChance = table.getF32(1608) * mFactor;
    mBombChance = table.getF32(1612) * mFactor;
    VxRandom& random = cQelPayoutBase::sRandom;
    // Draws the four targets once per table read, so they stay fixed until the next one. The
    // scaling touches only the centre of a local range; its bounds stay as the table gives them.
    for (u32 i = 0; i < 4; ++i) {
        cQelPayoutRange r = table.getRange(1616 + 16 * i);
        r.mCentre *= mFactor;
        mMarkTarget[i] = r.drawInt(random);
    }
    // Slot 0 stays unused so that the index equals the result number in drawResults(). Scaling the
    // weights also moves the share of the plain ball: with weights adding up to 1 and a factor of
    // 0.8, about a fifth of the draws match no weight and give one ball.
    for (u32 j = 1; j <= 9; ++j) mPrizeWeight[j] = table.getF32(1700 + 4 * (j - 1)) * mFactor;
    mPrizeCount = 0;
}

void cQelPayoutMinigame1::clearBallCounts() {
    for (u32& c : mBallCount) c = 0;
}

// Files the chains added since the last call under their number, with the last bin taking 10 and
// more: 12 new chains raise bin 10, and none raise bin 0. mChainAtRecord is kept apart from
// judge()'s mChainAtPrepare, so neither method uses up the other's chains.
void cQelPayoutMinigame1::step() {
    if (!mStarted) return;
    const u32 chains = mChainTotal - mChainAtRecord;
    ++mChainBins[chains < kChainBins - 1 ? chains : kChainBins - 1];
    mChainAtRecord = mChainTotal;
}

bool cQelPayoutMinigame1::judge() {
    if (!mStarted) {
        for (u32 i = 0; i < kLines; ++i) mLineWin[i] = pointValue(mBet, static_cast<f32>(i));
        placeDice(static_cast<s32>(mBet), static_cast<s32>(mPreviousBet), mSpecial != 0);
        // Must follow placeDice(), which needs the old and the new bet to tell what was added.
        mPreviousBet = mBet;
        return true;
    }
    for (s32& q : mMarkQuota) q = 0;
    for (s32& b : mBombCount) b = 0;
    mBlockCount = 0;
    mMystroCount = 0;
    // One round per chain since the last preparation, with two independent draws, so a single
    // chain can bring both a Mystro block and a block. Moving mChainAtPrepare up afterwards keeps
    // a chain from being drawn for twice.
    for (u32 c = mChainAtPrepare; c < mChainTotal; ++c) {
        if (cQelPayoutSatellite::drawUniform() < mMystroChance) ++mMystroCount;
        if (cQelPayoutSatellite::drawUniform() < mBlockChance) {
            ++mBlockCount;
            ++mAddedBlocks;
        }
    }
    mChainAtPrepare = mChainTotal;
    u32 balls = 0;
    for (u32 c : mBallCount) balls += c;
    // One bomb draw per cell left of 64: 60 balls give 4 draws, 63 give 1, and 64 none. The bound
    // also keeps the unsigned subtraction from wrapping round to a huge count. Without a counted
    // roll there are no bombs. Unlike the chain draws, these are repeated on every call.
    if (mRolls != 0 && balls + 1 <= 64) {
        for (u32 i = 0; i < 65 - (balls + 1); ++i) {
            if (!(cQelPayoutSatellite::drawUniform() < mBombChance)) continue;
            // The colour is drawn only after a hit, so the amount of random numbers used varies
            // with the result. The four colours are equally likely.
            const f32 u = cQelPayoutSatellite::drawUniform();
            const u32 colour = u < 0.25f ? 0u : u < 0.5f ? 1u : u < 0.75f ? 2u : 3u;
            ++mBombCount[colour];
            ++mAddedBombs;
        }
    }
    // Colour 0 aims at the third target, 1 the first, 2 the fourth, 3 the
    // second.
    static constexpr u32 kTargetOf[4] = {2, 0, 3, 1};
    for (u32 k = 0; k < 4; ++k) {
        const s32 marked = static_cast<s32>(mBallCount[BALL_MARKED0 + k]);
        const s32 target = mMarkTarget[kTargetOf[k]];
        // Only the shortfall is asked for: a target of 5 with 3 marked balls gives 2, and with 6
        // marked balls 0 instead of a negative quota.
        mMarkQuota[k] = marked < target ? target - marked : 0;
    }
    return true;
}

// Picks each result by adding up the weights until the sum reaches the draw. Results 1 to 3, or no
// match at all, leave the default of one P ball; 4 to 7 pay a share of the bet, 8 is a bomb and 9
// a challenge.
void cQelPayoutMinigame1::drawResults(u32 n) {
    for (u32 i = 0; i < n; ++i) {
        ++mPrizeDraws;
        const f32 u = cQelPayoutSatellite::drawUniform();
        f32 sum = 0.0f;
        u32 j = 0;
        for (u32 k = 1; k <= 9; ++k) {
            sum += mPrizeWeight[k];
            if (sum >= u) {
                j = k;
                break;
            }
        }
        Entry e{PRIZE_PBALL, 1};
        if (j >= 4 && j <= 7) {
            static constexpr f32 kShare[4] = {0.2f, 0.5f, 1.0f, 2.0f};
            // The cast drops the fraction: a bet of 10 at share 0.2 pays 2 medals, while a bet of
            // 4 gives 0.8, hence 0, and becomes a P ball so that no empty prize is queued.
            const s32 medals = static_cast<s32>(static_cast<f32>(mBet) * kShare[j - 4]);
            e = medals == 0 ? Entry{PRIZE_PBALL, 1} : Entry{0, medals};
        } else if (j == 8) {
            e = Entry{PRIZE_BOMB, 1};
        } else if (j == 9) {
            // A challenge is only ever put at the head, so the queue holds at most one. With
            // prizes already waiting it overwrites the head, whose prize is lost, and the draw
            // itself still adds a P ball: medals, ball becomes challenge, ball, ball. If a
            // challenge already leads, only the P ball is added.
            if (mPrizeCount == 0) {
                e = Entry{PRIZE_CHALLENGE, 1};
            } else if (mPrize[0].mKind != PRIZE_CHALLENGE) {
                mPrize[0] = Entry{PRIZE_CHALLENGE, 1};
            }
        }
        // At 64 waiting prizes the new one is dropped, though mPrizeDraws has counted it.
        if (mPrizeCount < kPrizes) mPrize[mPrizeCount++] = e;
    }
}

bool cQelPayoutMinigame1::popResult(s32& kind, s32& amount) {
    if (mPrizeCount == 0) {
        kind = PRIZE_NONE;
        amount = 0;
        return false;
    }
    // Takes from the end and only lowers the count; the entry stays in the array until a later
    // draw overwrites it.
    const Entry& e = mPrize[--mPrizeCount];
    kind = e.mKind;
    amount = e.mAmount;
    return true;
}

void cQelPayoutMinigame1::writeOwnLogHeader(VxStream* stream) {
    logText(stream, ",連鎖合計,連鎖０,連鎖１,連鎖２,連鎖３,連鎖４,連鎖５,連鎖６,連鎖７,連鎖８,連鎖９,連鎖１０,全消し");
    logText(stream,
            ",追加・爆弾,追加・ブロック,追加・Mystro,獲得個数・ブロック,獲得個数・Mystro,獲得個数・爆弾,獲得個数・FREE,"
            "獲得個数・チャレンジ,獲得個数・メダル,獲得・Pボール");
}

void cQelPayoutMinigame1::writeOwnLogColumns(VxStream* stream) {
    logValues(stream, {mChainTotal});
    logValues(stream, mChainBins);
    // A Mystro block taken is one prize draw.
    logValues(stream,
              {mAllClears, mAddedBombs, mAddedBlocks, mAddedMystro, mBlocksTaken, mPrizeDraws, mBombBalls, mFreeBalls,
               mChallengePrizes, mMedalPrizes, mPBallPrizes});
}

// ---- Minigame 2 ----

void cQelPayoutMinigame2::readTable(const rQelPayoutMinigame& table) {
    // The base is never scaled here: the common set-up scales it only for a
    // class with a special scale, which this one has not.
    const f32 d = 4.0f * (1.0f - mFactor);
    // Shifts one end of each range by four lines per unit of factor. A factor of 0.75 gives d = 1
    // and turns 2 to 8 into 3 to 8; 1.25 gives d = -1 and turns it into 2 to 7.
    for (u32 i = 0; i < 4; ++i) {
        cQelPayoutRange r = table.getRange(1604 + 16 * i);
        if (d >= 0.0f)
            r.mLower += d;
        else
            r.mUpper += d;
        if (r.mLower < 0.0f) r.mLower = 0.0f;
        // A large factor can push the upper end below the lower: 2 to 4 at factor 2 has d = -4,
        // giving 2 to 0, which is swapped to 0 to 2.
        if (r.mLower > r.mUpper) {
            const f32 t = r.mLower;
            r.mLower = r.mUpper;
            r.mUpper = t;
        }
        // The table's centre no longer fits once an end has moved, so it is taken anew as the
        // midpoint.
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
    // Rounded up, so a bet of 15 at ratio 0.5 wins 8. It is fixed here: a later extraBet() raises
    // mBet but not this win.
    mAchievementWin = static_cast<s32>(ceilf(static_cast<f32>(mBet) * mAchievementRatio));
    mCounterB = mAchievementWin;
}

bool cQelPayoutMinigame2::judge() {
    if (mStarted) {
        mAchievementValue = mAchievementTable;
        return true;
    }
    // Keeps getAchievementWin() at 0 until start() sets the win.
    mAchievementWin = 0;
    for (u32 i = 0; i < kPoints; ++i) mPoint[i] = pointValue(mBet, static_cast<f32>(i));
    placeDice(static_cast<s32>(mBet), static_cast<s32>(mPreviousBet), false);
    mPreviousBet = mBet;
    return true;
}

// Returns the number of lines and leaves the outcome code in mOutcome and two random bits in
// mRandomBits. Cards above 3 share the last range but are not counted, and their outcome is 0 or
// 1, since only card 3 itself gives 2.
s32 cQelPayoutMinigame2::shuffle(u32 card, bool flagged) {
    if (card < 4) ++mCardCount[flagged ? 1 : 0][card];
    mCard = card;
    mOutcome = cQelPayoutSatellite::drawUniform() < mOutcome0 ? 0 : card == 3 ? 2 : 1;
    VxRandom& random = cQelPayoutBase::sRandom;
    const s32 lines = mLines[card < 4 ? card : 3].drawInt(random);
    mRandomBits = random.next() & 3u;
    return lines;
}

void cQelPayoutMinigame2::extraBet(u32 amount) {
    // Counted for the card of the last shuffle(), so that call has to come first.
    if (mCard < 4) ++mShuffleCount[mCard];
    mCounterA += static_cast<s32>(amount);
    mBet += amount;
}

void cQelPayoutMinigame2::lineResult(u32 lines, bool flagged) {
    mTotalLines += lines;
    // Results above 8 lines reach only the total, which can therefore exceed what the bins add up
    // to.
    if (lines <= 8) ++mLineCount[flagged ? 1 : 0][lines];
}

void cQelPayoutMinigame5::readTable(const rQelPayoutMinigame& table) {
    for (u32 i = 0; i < kPoints; ++i) mWeight[i] = table.getF32(1604 + 4 * i);
    // Trailing weights of 0 or less take the last positive one.
    u32 last = kPoints;
    while (last > 0 && !(mWeight[last - 1] > 0.0f)) --last;
    // Weights ending in 3, 0, 0 become 3, 3, 3. With no positive weight at all, last is 0 and the
    // check keeps the index last - 1 from wrapping.
    for (u32 i = last; i < kPoints && last > 0; ++i) mWeight[i] = mWeight[last - 1];
    mWinRatio = table.getF32(1768);
    for (u32 r = 0; r < kRooms; ++r) {
        const u32 at = kRoomOffset + kRoomSize * r;
        for (u32 d = 0; d < 4; ++d) mRoomKind[r][d] = table.getS32(at + 4 + 8 * d);
        mRoomChance[r][0] = table.getF32(at + 36);
        mRoomChance[r][1] = table.getF32(at + 40);
    }
    mRoomCounter = 0;
    // Prepares the first room at once, which needs the door kinds and chances read above, and
    // leaves mRoomCounter at 1.
    stepRoom();
}

void cQelPayoutMinigame5::stepRoom() {
    // Beyond the table the last room is repeated, and the counter stays at 21.
    const u32 room = mRoomCounter < kRooms ? mRoomCounter : kRooms - 1;
    for (u32 d = 0; d < 4; ++d) {
        switch (mRoomKind[room][d]) {
            case ROOM_MECHA: mDoor[d] = DOOR_MECHA; break;
            case ROOM_STOP: mDoor[d] = DOOR_STOP; break;
            case ROOM_GOAL: mDoor[d] = DOOR_GOAL; break;
            case ROOM_STOP_OR_PASS:
                mDoor[d] = cQelPayoutSatellite::drawUniform() < mRoomChance[room][0] ? DOOR_STOP : DOOR_PASS;
                break;
            case ROOM_GOAL_OR_PASS:
                mDoor[d] = cQelPayoutSatellite::drawUniform() < mRoomChance[room][1] ? DOOR_GOAL : DOOR_PASS;
                break;
            default: mDoor[d] = DOOR_PASS; break;
        }
    }
    mRoomCounter = room + 1;
    // Past the 19th room every trap leads on and every other door is shut.
    if (mBet != 0 && mCounter[0] >= 19)
        for (s32& door : mDoor) door = door >= 2 ? 3 : 0;
}

void cQelPayoutMinigame5::start() {
    cQelPayoutMinigame::start();
    mRoomWin = static_cast<s32>(ceilf(static_cast<f32>(mBet) * mWinRatio));
    mSelection = -1;
}

bool cQelPayoutMinigame5::judge() {
    if (mStarted) {
        // stepRoom() moves the counter past the reported room, so repeated calls leave the doors
        // alone until the game reports the next one.
        if (mReportedRoom == mRoomCounter) stepRoom();
        return true;
    }
    if (mBet == 0) return true;
    for (u32 i = 0; i < kPoints; ++i) mPoint[i] = pointValue(mBet, mWeight[i]);
    placeDice(static_cast<s32>(mBet), static_cast<s32>(mPreviousBet), false);
    mPreviousBet = mBet;
    return true;
}

void cQelPayoutMinigame2::writeOwnLogHeader(VxStream* stream) {
    logText(stream, ",ライン数（合計）,シャッフル０,シャッフル１,シャッフル２,シャッフル３");
    logText(stream,
            ",カード０,カード１,カード２,カード３,ライン０,ライン１,ライン２,ライン３,ライン４,ライン５,ライン６,"
            "ライン７,ライン８");
    logText(stream,
            ",Aカード０,Aカード１,Aカード２,Aカード３,Aライン０,Aライン１,Aライン２,Aライン３,Aライン４,"
            "Aライン５,Aライン６,Aライン７,Aライン８");
}

// Set 1 holds the flagged cards and results, which the header marks with an A.
void cQelPayoutMinigame2::writeOwnLogColumns(VxStream* stream) {
    logValues(stream, {mTotalLines});
    logValues(stream, mShuffleCount);
    for (u32 set = 0; set < 2; ++set) {
        logValues(stream, mCardCount[set]);
        logValues(stream, mLineCount[set]);
    }
}

void cQelPayoutMinigame5::writeOwnLogHeader(VxStream* stream) { logText(stream, ",移動部屋数"); }

// The rooms passed, which the game counts in the first counter.
void cQelPayoutMinigame5::writeOwnLogColumns(VxStream* stream) { logValues(stream, {mCounter[0]}); }
