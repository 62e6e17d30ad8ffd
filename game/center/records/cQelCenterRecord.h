#pragma once
// The center record: every piece of the cabinet's persistent data in one
// plain block (settings, per-station counters, ten-day tables, histories,
// error logs, inspection counters, the event log), owned by the center's
// game flow and packed into the battery-backed memory by sQelBackup.
//
// The layout is C++'s own natural alignment; the link data addresses the
// block by byte offset, so the offsets are fixed by static_asserts below.
// Histories and logs lie field by field: one array per field.

#include <stddef.h>

#include "engine/base/VxTypes.h"

// The settings block from mEcoMode to mStationFlagC. The record holds it
// twice: as the end of mSettings and as mSettingsCopy, right after it. The
// second instance starts two bytes past a four-byte boundary, so the block
// is laid out by hand (two-byte aligned, the padding of natural alignment
// spelled out); every s32 still lands on a four-byte address in the record.
#define QEL_CENTER_SETTINGS_TAIL                                                                                       \
    u8 mEcoMode;                                                                                                       \
    u8 mPad0;                                                                                                          \
    s32 mMaxCredits;                                                                                                   \
    u8 mGameFlagA;                                                                                                     \
    u8 mPad1[3];                                                                                                       \
    s32 mMaxPayout;                                                                                                    \
    u8 mPayoutInterrupt;                                                                                               \
    u8 mPad2;                                                                                                          \
    u16 mMaxBet;                                                                                                       \
    u8 mPayoutAttendant;                                                                                               \
    u8 mGameFlagC;                                                                                                     \
    /* today's bet time: set by the game flow, never stored */                                                         \
    u8 mTodayBetTime;                                                                                                  \
    u8 mBetTimeSetting;                                                                                                \
    u8 mWeekdayBetTimeOn;                                                                                              \
    u8 mWeekdayBetTimes[7];                                                                                            \
    u8 mExchangeCredits;                                                                                               \
    u8 mBonusMedals;                                                                                                   \
    u16 mBonusCredits;                                                                                                 \
    u8 mBonusEnabled;                                                                                                  \
    u8 mClosingAnnounce;                                                                                               \
    u8 mClosingHour;                                                                                                   \
    u8 mClosingMinute;                                                                                                 \
    u8 mClosingLead;                                                                                                   \
    u8 mGameFlags3[3];                                                                                                 \
    u8 mStationFlagA[6];                                                                                               \
    u16 mStationValueA[6];                                                                                             \
    u8 mStationFlagB[6];                                                                                               \
    s32 mStationValueC[6];                                                                                             \
    u16 mStationValueB[6];                                                                                             \
    u8 mStationFlagC[6];

struct __attribute__((packed, aligned(2))) cQelCenterSettingsTail {
    QEL_CENTER_SETTINGS_TAIL
};

// The settings block; the game flow copies the configuration records into it.
struct __attribute__((packed, aligned(2))) cQelCenterSettings {
    u8 mCenterVolumes[9];
    u8 mStationVolumes[8][6];
    u8 mPayoutRate[6];
    u8 mPadHead;
    u16 mPayoutPeriod[6];
    u8 mPayoutFlagA[6];
    u8 mPayoutTendency[6];
    u8 mPayoutBalance[6];
    QEL_CENTER_SETTINGS_TAIL
};

class cQelCenterRecord {
public:
    static constexpr u32 kStations = 6;
    static constexpr u32 kDays = 10;
    static constexpr u32 kErrorEntries = 40;
    static constexpr u32 kHistoryEntries = 10;

    // Every element to its default; mPayoutControlByte is left alone.
    // `now` is the time of the reset (seconds since 1970).
    void reset(s64 now);
    // mSettingsCopy from the settings.
    void copySettings();
    // The settings copy equals the settings' tail.
    bool settingsCopyMatches() const;

    s64 mStamps[19];
    u8 mSystemFlag;
    s32 mPatternTable[36];
    u8 mSetupByte;
    u8 mStationSwitches[12];
    s32 mStationModes[2];

    // mIncomeCounters
    u32 mIncomeTotalA[4][6];
    u16 mIncomeTotalB[3][6];
    u32 mIncomeMixed[5][6];  // [0] income total, [1..4] payout period
    u16 mIncomePayoutB[3][6];
    u32 mIncomePayoutC[2][6];
    u16 mIncomePayoutD[2][6];
    u8 mIncomeRate[6];

    // mTenDayIncome: [station][day]
    u32 mTenDayIncome[4][6][10];
    u16 mTenDayIncomeWord[3][6][10];
    u16 mTenDayGames[6][10];

    // mAttendantCounters
    u32 mAttendantA[12];
    u16 mAttendantX[18];
    u16 mAttendantY[18];
    u16 mAttendantZ[18];
    u16 mAttendantW[18];
    u8 mAttendantFirstBytes[6];
    u8 mAttendantSecondBytes[6];
    u32 mAttendantB[48];
    u32 mAttendantC[6];
    u8 mAttendantAfterC[6];
    u8 mAttendantFlagsFirst[6];
    u32 mAttendantD[12];
    u8 mAttendantAfterD[6];
    u16 mAttendantFirstWords[6];
    u16 mAttendantSecondWords[6];
    u16 mAttendantE[24];
    u8 mAttendantFlagsSecond[6];
    u8 mAttendantNibbleA[6];
    u8 mAttendantNibbleB[6];
    u8 mAttendantLastBytes[6];

    // mErrorLogs
    u16 mCenterErrorCodes[40];
    s64 mCenterErrorTimes[40];
    u16 mStationErrorCodes[6][40];
    s64 mStationErrorTimes[6][40];
    u8 mStationErrorSequence[6][40];
    u8 mCenterErrorSequence[40];

    // mJackpotHistory
    s64 mJackpotTime[10];
    s32 mJackpotStation[10];
    s32 mJackpotRank[10];
    u8 mJackpotFlag[10];
    s32 mJackpotWinValue[10];
    u8 mJackpotByteA[10];
    u8 mJackpotByteB[10];
    s32 mJackpotValue[10];
    u8 mJackpotSequence[10];

    // mRentalHistory: [station][entry]
    s64 mRentalTime[6][10];
    s32 mRentalA[6][10];
    s32 mRentalB[6][10];
    s32 mRentalC[6][10];
    u8 mRentalSequence[6][10];

    // mCreditHistory
    s64 mCreditTime[6][10];
    s32 mCreditOperation[6][10];
    s32 mCreditBefore[6][10];
    s32 mCreditAfter[6][10];
    u8 mCreditSequence[6][10];

    // mLastGameHistory
    s64 mLastGameTime[6][10];
    u8 mLastGameData[6][10][20];
    u8 mLastGameSequence[6][10];

    cQelCenterSettings mSettings;
    cQelCenterSettingsTail mSettingsCopy;

    u8 mPayoutByte;
    u8 mPayoutControlByte;
    u32 mStationTotals[6][2];
    u32 mStationTable[6][12];
    u32 mLotPocketCounts[21];
    u32 mAllGamesBall[18];
    u8 mBetGamesBall[10][18];
    s64 mCenterPocketStamp;
    u32 mCenterPocketCounts[2];
    u32 mJackpotWin[2];
    u16 mJackpotWinCount;
    u32 mInspectionValue;
    s64 mEventTime[10];
    s32 mEventCode[10];
    u8 mEventSequence[10];
    s32 mEventIndex;
    u8 mWorkArea[208];
    // Per station, the number of the last medal batch of its board that its
    // credit includes, or kBatchUnknown. The backup store keeps its code
    // (numbers 0-30 exactly; sQelBackup.h).
    u32 mMedalBatch[6];

    static constexpr u32 kBatchUnknown = 0xFFFFFFFFu;
};

static_assert(sizeof(cQelCenterSettingsTail) == 108);
static_assert(sizeof(cQelCenterSettings) == 202);
static_assert(offsetof(cQelCenterSettings, mEcoMode) == 94);
static_assert(offsetof(cQelCenterSettings, mMaxCredits) == 96);
static_assert(offsetof(cQelCenterSettings, mStationValueC) == 160);
static_assert(offsetof(cQelCenterRecord, mSystemFlag) == 0x098);
static_assert(offsetof(cQelCenterRecord, mSetupByte) == 0x12C);
static_assert(offsetof(cQelCenterRecord, mStationModes) == 0x13C);
static_assert(offsetof(cQelCenterRecord, mIncomeTotalA) == 0x144);
static_assert(offsetof(cQelCenterRecord, mIncomeTotalB) == 0x1A4);
static_assert(offsetof(cQelCenterRecord, mIncomePayoutD) == 0x294);
static_assert(offsetof(cQelCenterRecord, mTenDayIncome) == 0x2B4);
static_assert(offsetof(cQelCenterRecord, mTenDayIncomeWord) == 0x674);
static_assert(offsetof(cQelCenterRecord, mCenterErrorTimes) == 0xAF0);
static_assert(offsetof(cQelCenterRecord, mJackpotTime) == 0x16A8);
static_assert(offsetof(cQelCenterRecord, mSettings) == 0x2874);
static_assert(offsetof(cQelCenterRecord, mSettings) + offsetof(cQelCenterSettings, mPayoutRate) == 0x28AD);
static_assert(offsetof(cQelCenterRecord, mSettingsCopy) == 0x293E);
static_assert(offsetof(cQelCenterRecord, mSettingsCopy) + offsetof(cQelCenterSettingsTail, mMaxCredits) == 0x2940);
static_assert(offsetof(cQelCenterRecord, mSettingsCopy) + offsetof(cQelCenterSettingsTail, mTodayBetTime) == 0x2952);
static_assert(offsetof(cQelCenterRecord, mSettingsCopy) + offsetof(cQelCenterSettingsTail, mBetTimeSetting) == 0x2953);
static_assert(offsetof(cQelCenterRecord, mPayoutByte) == 0x29AA);
static_assert(offsetof(cQelCenterRecord, mStationTotals) == 0x29AC);
static_assert(offsetof(cQelCenterRecord, mStationTable) == 0x29DC);
static_assert(offsetof(cQelCenterRecord, mInspectionValue) == 0x2C6C);
static_assert(offsetof(cQelCenterRecord, mEventIndex) == 0x2CF4);
static_assert(offsetof(cQelCenterRecord, mWorkArea) == 0x2CF8);
static_assert(offsetof(cQelCenterRecord, mMedalBatch) == 0x2DC8);
static_assert(sizeof(cQelCenterRecord) == 11744);
