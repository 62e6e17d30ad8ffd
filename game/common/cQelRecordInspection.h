#pragma once
// The inspection and income records: per-station play profiles, the turn
// table's pocket entries, the event ring, the jackpot totals, the
// center-pocket counts, the ball histograms of the normal games, the income
// totals and the attendant's saved medals.

#include "game/common/cQelRecordBase.h"

#define QEL_INSPECTION_RECORD(Name, Size) QEL_RECORD_KIND(Name, Size, 1)

// Counters in packed order: boss battles, JP lotteries, premium games, lucky
// bets, minigame bets 1-6, extras 1-5, boss bets, simultaneous bets S, D, T,
// dice.
class cQelRecordInspectionPlayProfile : public cQelRecordBase {
    QEL_INSPECTION_RECORD(cQelRecordInspectionPlayProfile, 80)
    u8* getUpdateFlag() override { return &mUpdate; }
    enum Counter : u32 {
        BOSS_BATTLE,
        JP_LOTTERY,
        PREMIUM,
        LUCKY_BET,
        MINIGAME_BET,  // + minigame 0-5
        EXTRA = MINIGAME_BET + 6,  // + coins - 1, 0-4
        BOSS_BET = EXTRA + 5,
        SIMULTANEOUS,  // + 0 one, 1 two, 2 three minigames
        DICE = SIMULTANEOUS + 3,
        COUNTERS
    };
    u32 mCount[COUNTERS] = {};
    u8 mUpdate = 0;
};

// The total is never packed: unpacking sums the 21 counts.
class cQelRecordInspectionLotPocketCount : public cQelRecordBase {
    QEL_INSPECTION_RECORD(cQelRecordInspectionLotPocketCount, 84)
    u32 mPocket[21] = {};
    u32 mTotal = 0;
};

class cQelRecordInspectionEventLog : public cQelRecordBase {
    QEL_INSPECTION_RECORD(cQelRecordInspectionEventLog, 6)
    u8* getUpdateFlag() override { return &mUpdate; }
    s64* getRingDate() override { return &mDate; }
    u8* getRingSequence() override { return &mSequence; }
    s64 mDate = 0;
    u8 mKind = 0;
    u8 mSequence = 0;
    u8 mUpdate = 0;
};

class cQelRecordInspectionJackpot : public cQelRecordBase {
    QEL_INSPECTION_RECORD(cQelRecordInspectionJackpot, 10)
    u32 mTotalWin = 0;
    u32 mTotalTries = 0;
    u16 mWins = 0;
};

class cQelRecordInspectionCenterPocket : public cQelRecordBase {
    QEL_INSPECTION_RECORD(cQelRecordInspectionCenterPocket, 12)
    s64 mDate = 0;
    u32 mTries = 0;
    u32 mEntries = 0;
};

// Games that ended with the 3rd to the 20th ball.
class cQelRecordInspectionGamesBall : public cQelRecordBase {
    QEL_INSPECTION_RECORD(cQelRecordInspectionGamesBall, 72)
    u32 mCount[18] = {};
};

// Income totals; the date says since when they run (a day record: its day).
class cQelRecordIncome : public cQelRecordBase {
    QEL_INSPECTION_RECORD(cQelRecordIncome, 38)
    u32 mMedalsIn = 0;
    u32 mMedalsOut = 0;
    u32 mBet = 0;
    u32 mWin = 0;
    u16 mMoneyIn = 0;
    u16 mMoneyRental = 0;
    u16 mMoneyExtra = 0;
    u32 mGames = 0;
    s32 mServiceJp = 0;
    u16 mServiceJpc = 0;
    u16 mServiceDice = 0;
    s64 mDate = 0;
};

// Every station's saved medals and its count of 100-yen coins.
class cQelRecordAttendant : public cQelRecordBase {
    QEL_INSPECTION_RECORD(cQelRecordAttendant, 30)
    u32 mSaved[6] = {};
    u8 mCoins[6] = {};
};

#undef QEL_INSPECTION_RECORD
