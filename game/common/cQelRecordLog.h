#pragma once
// The ring log records: error log, credit operations, rentals, jackpots and
// last games. Each carries a date (0: no entry) and an 8-bit sequence
// number that the ring rule orders by; the update flag is never packed.

#include "game/common/cQelRecordBase.h"

#define QEL_RING_RECORD(Name, Size)                                                                                    \
    QEL_RECORD_KIND(Name, Size, 1)                                                                                     \
    u8* getUpdateFlag() override { return &mUpdate; }                                                                  \
    s64* getRingDate() override { return &mDate; }                                                                     \
    u8* getRingSequence() override { return &mSequence; }

class cQelRecordError : public cQelRecordBase {
    QEL_RING_RECORD(cQelRecordError, 7)
    s64 mDate = 0;
    u16 mErrorNo = 0;
    u8 mSequence = 0;
    u8 mUpdate = 0;
};

// kind: 1 cleared by the test mode, 2 and 3 cleared by an attendant call
// (credit or payout limit), 4 service credit. Credits travel in 24 bits.
class cQelRecordCredit : public cQelRecordBase {
    QEL_RING_RECORD(cQelRecordCredit, 13)
    s64 mDate = 0;
    s32 mKind = 0;
    u32 mBefore = 0;
    u32 mAfter = 0;
    u8 mSequence = 0;
    u8 mUpdate = 0;
};

// reason: 1 medal rental, 2 extra chance. Credits travel in 10 bits, the
// money (100-yen coins) in 3.
class cQelRecordRental : public cQelRecordBase {
    QEL_RING_RECORD(cQelRecordRental, 7)
    s64 mDate = 0;
    s32 mReason = 0;
    u32 mCredits = 0;
    u32 mMoney = 0;
    u8 mSequence = 0;
    u8 mUpdate = 0;
};

// rank 0-4, -1 none (travels as 7); the win travels in 25 bits.
class cQelRecordJackpot : public cQelRecordBase {
    QEL_RING_RECORD(cQelRecordJackpot, 9)
    s64 mDate = 0;
    s32 mStation = 0;
    s32 mRank = -1;
    u8 mResult = 0;
    u32 mWin = 0;
    u8 mSequence = 0;
    u8 mUpdate = 0;
};

// A last game: the 20-byte packed result (little-endian words) and its
// decoded view. unpack decodes over the fields it holds, so fields that the
// new game kind does not cover keep their values; clearResult empties all.
class cQelRecordSatelliteLastGame : public cQelRecordBase {
    QEL_RING_RECORD(cQelRecordSatelliteLastGame, 25)

    void clearResult();
    void decodeResult();

    s64 mDate = 0;
    s32 mKind = 0;
    s32 mStatus = 0;
    u8 mBossBattleWin = 0;
    s32 mMinigameKind[3] = {};
    u16 mMinigameBet[3] = {};
    u32 mMinigameWin[3] = {};
    u8 mMinigameDice[3] = {};
    u16 mBossBetBet = 0;
    u32 mBossBetWin = 0;
    u16 mLuckyBet = 0;
    u32 mLuckyWin = 0;
    s32 mJpRank = -1;
    u8 mJpResult = 0;
    u32 mJpWin = 0;
    u32 mJpStake = 0;
    u8 mJpPockets = 0;
    u8 mJpCenterPockets = 0;
    u8 mJpWaitJoined = 0;
    u8 mJpWaitResult = 0;
    u32 mPremiumWin = 0;
    u8 mPremiumDice = 0;
    u8 mEmergencyBet = 0;
    u8 mEmergencyWin = 0;
    s32 mEmergencyState = 0;
    u8 mSequence = 0;
    u8 mUpdate = 0;
    u8 mResult[20] = {};
};

#undef QEL_RING_RECORD
