#pragma once
// The settings records: game, exchange and payout-rate settings, the
// station and center volumes and the system settings. Settings with a small
// set of allowed values travel as codes; a value outside the set travels as
// the code of the kind's default. The update flag is never packed.

#include "game/common/cQelRecordBase.h"

class cQelRecordConfigGame : public cQelRecordBase {
    QEL_RECORD_KIND(cQelRecordConfigGame, 18, 1)
    u8* getUpdateFlag() override { return &mUpdate; }

    // The codes of the per-station word and the bet times, both ways.
    static u32 betTimeCode(u32 time);
    static u8 betTimeOf(u32 code);
    static u32 jackpotCode(u32 value);
    static u32 jackpotOf(u32 code);
    static u32 minBetCode(u32 value);
    static u16 minBetOf(u32 code);
    static u32 winMinBetCode(u32 value);
    static u16 winMinBetOf(u32 code);

    u16 mMaxBet = 0;
    u16 mMinBet[6] = {};
    u32 mJackpotMax[6] = {};
    u8 mBeginner[6] = {};
    u8 mTouchSwap[3] = {};
    u8 mWeekdayBetTime = 0;
    u8 mBetTime = 0;
    u8 mBetTimeDay[7] = {};
    u8 mMaxPayoutLimit = 0;
    u8 mEmergencyDisabled = 0;
    u8 mSmallBet[6] = {};
    u16 mWinMinBet[6] = {};
    u8 mPlayMode[6] = {};
    u8 mUpdate = 0;
};

class cQelRecordConfigExchange : public cQelRecordBase {
    QEL_RECORD_KIND(cQelRecordConfigExchange, 5, 1)
    u8* getUpdateFlag() override { return &mUpdate; }

    u8 mCredits = 0;
    u8 mBonusCount = 0;
    u16 mBonusCredits = 0;
    u8 mBonusEnabled = 0;
    u8 mUpdate = 0;
};

// A station's payout-rate settings; sent whole, not as a difference.
class cQelRecordPayout : public cQelRecordBase {
    QEL_RECORD_KIND(cQelRecordPayout, 4, 0)
    u8* getUpdateFlag() override { return &mUpdate; }

    u8 mRate = 0;
    u8 mRateChanges = 0;
    u16 mPeriod = 0;
    u8 mTendency = 0;
    u8 mBalance = 0;
    u8 mUpdate = 0;
};

// Eight levels 0-15: SE, voice, jackpot SE and voice, advertise SE and
// voice, system SE, error SE.
class cQelRecordSatelliteVolume : public cQelRecordBase {
    QEL_RECORD_KIND(cQelRecordSatelliteVolume, 4, 1)
    static constexpr u32 kLevels = 8;
    u8* getUpdateFlag() override { return &mUpdate; }

    u8 mLevel[kLevels] = {};
    u8 mUpdate = 0;
};

// Nine levels: SE, BGM, voice of the normal, advertise and jackpot groups.
class cQelRecordCenterVolume : public cQelRecordBase {
    QEL_RECORD_KIND(cQelRecordCenterVolume, 6, 1)
    static constexpr u32 kLevels = 9;
    u8* getUpdateFlag() override { return &mUpdate; }

    u8 mLevel[kLevels] = {};
    u8 mUpdate = 0;
};

// The system settings; sent whole, not as a difference.
class cQelRecordConfigSystem : public cQelRecordBase {
    QEL_RECORD_KIND(cQelRecordConfigSystem, 3, 0)
    u8* getUpdateFlag() override { return &mUpdate; }

    u32 mMaxCredit = 0;
    u32 mMaxPayout = 0;
    u8 mPayoutByAttendant = 0;
    u8 mPayoutInterrupt = 0;
    u8 mEcoMode = 0;
    u8 mClosingAnnounce = 0;
    u8 mClosingHour = 0;
    u8 mClosingMinute = 0;
    u8 mClosingLead = 0;
    u8 mUpdate = 0;
};
