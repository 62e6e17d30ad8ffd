#pragma once
// The center record: every piece of the cabinet's persistent data in one
// plain block (settings, per-station counters, ten-day tables, histories,
// error logs, inspection counters, the event log), owned by the center's
// game flow and packed into the battery-backed memory by sQelBackup.
//
// This struct is the block's one definition: the center's data class, its
// record writer and sQelBackup reach every byte through its fields, and the
// tests name them the same way. The layout is C++'s own natural alignment
// in the machine's (little-endian) order; the stations and the records see
// the block's bytes, so each field's offset is fixed by a static_assert
// below. Histories and logs lie field by field: one array per field.
//
// A new counter is one field here (in a place the offsets allow, with its
// assert); the code that counts it and the record that shows it name it.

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

// One of the center pocket's units (the pocket cover is the fourth): its
// motor output (2 bits), its two sensors and their counts.
struct cQelCenterPocketUnit {
    u8 mMotor;
    u8 mUpperSensor;
    u8 mLowerSensor;
    u8 mPad;
    u32 mUpperCount;
    u32 mLowerCount;
};

// The record's last fields, never stored: what the frame takes from the
// stations' blocks and from the center mechanics, for the records.
struct cQelCenterWorkArea {
    // Each station's block byte 0x2F (its center test state); the right
    // holder's is read by the center.
    u8 mStationCenterTest[6];
    // "ct_mecha_status": the six stations' rights, the center's, and the
    // communication state of the center boards on COM1 and COM2.
    u8 mStationRight[6];
    u8 mCenterRight;
    u8 mCom1State;
    u8 mCom2State;
    u8 mPad0;
    cQelCenterPocketUnit mPocketUnit[4];
    // The 21 pockets' sensors.
    u8 mPocketSensor[21];
    // The ball lifter: motor output, rotation, standby and discharge sensors.
    u8 mLifterMotor;
    u8 mLifterRotation;
    u8 mLifterStandby;
    u8 mLifterDischarge;
    // The roulette: motor output, sensors A, B and C, the stirring motor
    // output and its sensor.
    u8 mRouletteMotor;
    u8 mRouletteSensor[3];
    u8 mStirMotor;
    u8 mStirSensor;
    u8 mPad1;
    u32 mPocketHits[21];
    u32 mLifterRotationCount;
    u32 mLifterStandbyCount;
    u32 mLifterDischargeCount;
    u32 mRouletteSensorCount[3];
    u32 mStirCount;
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
    static constexpr u32 kPockets = 18;
    static constexpr u32 kLotPockets = 21;
    static constexpr u32 kBalls = 18;
    // Ball counts 3-20 count in the ball tables.
    static constexpr u32 kFirstBall = 3;

    // The entries of mStamps: the date of the income totals, the time of the
    // last save, the last day stamp (the last change of day), the dates of
    // the stations' payout periods and of the ten days of mTenDayIncome.
    static constexpr u32 kIncomeDate = 0, kLastSave = 1, kDayStamp = 2, kPeriodDate = 3, kDayDate = 9;
    // mPatternTable holds the pockets' values: the previous ones, then the
    // current ones.
    static constexpr u32 kPrevPocketValues = 0, kPocketValues = kPockets;

    // Every element to its default; mPayoutControlByte is left alone.
    // `now` is the time of the reset (seconds since 1970).
    void reset(s64 now);
    // mSettingsCopy from the settings.
    void copySettings();
    // The settings copy equals the settings' tail.
    bool settingsCopyMatches() const;

    s64 mStamps[19];
    // The fresh-start flag: while set, a payout period starts with 200 in
    // the six minigame bet totals; the day change clears it from the second
    // day after the income date on.
    u8 mSystemFlag;
    s32 mPatternTable[36];
    // The emergency's life (24 at its start), which the center payout's
    // lucky device lottery reads too.
    u8 mSetupByte;
    // The pending-event queue: two entries of six station flags, and their
    // kinds (1 or 2).
    u8 mStationSwitches[12];
    s32 mStationModes[2];

    // mIncomeCounters, [counter][station]. The income totals: medals in,
    // medals out, bet, win (station block 0x0C-0x18); money inserted,
    // rental, extra (block 0x28-0x2C); [0] of mIncomeMixed the games (block
    // 0x1C). The payout period's: [1..4] of mIncomeMixed the four u32
    // totals, mIncomePayoutB the three u16 ones, mIncomePayoutC the games
    // and the signed total of block 0x20, mIncomePayoutD block 0x24 and 0x26.
    u32 mIncomeTotalA[4][6];
    u16 mIncomeTotalB[3][6];
    u32 mIncomeMixed[5][6];
    u16 mIncomePayoutB[3][6];
    u32 mIncomePayoutC[2][6];
    u16 mIncomePayoutD[2][6];
    // The station's active payout-rate setting (station word byte 5).
    u8 mIncomeRate[6];

    // mTenDayIncome: [counter][station][day], day 0 today; the four u32
    // totals, the three u16 ones and the games.
    u32 mTenDayIncome[4][6][10];
    u16 mTenDayIncomeWord[3][6][10];
    u16 mTenDayGames[6][10];

    // mAttendantCounters: the station block's fields as they last came
    // (station s at [s], or from [n * s] for n to a station).
    // Block 0x30 (the credit) at [s], block 0x34 (the payout still pending)
    // at [6 + s].
    u32 mAttendantA[12];
    // Block words 0x48-0x4C, 0x4E-0x52, 0x54-0x58, 0x5A-0x5E at [3s + i].
    u16 mAttendantX[18];
    u16 mAttendantY[18];
    u16 mAttendantZ[18];
    u16 mAttendantW[18];
    // Block bytes 0x84 and 0x85 (the station's dice-map number).
    u8 mAttendantFirstBytes[6];
    u8 mAttendantSecondBytes[6];
    // Block words 0x64-0x70 at [4s + i], 0x74-0x80 at [24 + 4s + i].
    u32 mAttendantB[48];
    // Block word 0x38, byte 0x2E, bit 2 of byte 1.
    u32 mAttendantC[6];
    u8 mAttendantAfterC[6];
    u8 mAttendantFlagsFirst[6];
    // Block words 0x3C and 0x40 (the reserved entries) at [2s], [2s + 1].
    u32 mAttendantD[12];
    // Block byte 0x86, words 0x62 and 0x60, words 0x88-0x8E at [4s + i].
    u8 mAttendantAfterD[6];
    u16 mAttendantFirstWords[6];
    u16 mAttendantSecondWords[6];
    u16 mAttendantE[24];
    // Block bit 4 of byte 1, the low and high nibbles of byte 0x87, byte 0x92.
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

    // The money-inserted count waiting for the center mechanics' meter.
    u8 mPayoutByte;
    u8 mPayoutControlByte;
    // The payout-control totals: bet and win, then the bet and win of the
    // six minigames in turn.
    u32 mStationTotals[6][2];
    u32 mStationTable[6][12];
    // The win count of each pocket.
    u32 mLotPocketCounts[21];
    // By ball count (3-20): all games, and the bet games of the ten days.
    u32 mAllGamesBall[18];
    u8 mBetGamesBall[10][18];
    // The center pocket: the time of its last clear, insertions while it is
    // open and wins.
    s64 mCenterPocketStamp;
    u32 mCenterPocketCounts[2];
    // The jackpot totals: total win and challenges, and the jackpots won.
    u32 mJackpotWin[2];
    u16 mJackpotWinCount;
    // The center's frame overrun count.
    u32 mInspectionValue;
    s64 mEventTime[10];
    s32 mEventCode[10];
    u8 mEventSequence[10];
    // The station holding the lottery machine's right (-1 for none).
    s32 mMechaRightHolder;
    cQelCenterWorkArea mWorkArea;
    // Per station, the number of the last medal batch of its board that its
    // credit includes, or kBatchUnknown. The backup store keeps its code
    // (numbers 0-30 exactly; sQelBackup.h).
    u32 mMedalBatch[6];
    // The same for coins: the number of the last coin batch that its coins
    // in and coins pending include (the store keeps its code as well).
    u32 mCoinBatch[6];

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
static_assert(offsetof(cQelCenterRecord, mMechaRightHolder) == 0x2CF4);
static_assert(offsetof(cQelCenterRecord, mWorkArea) == 0x2CF8);
static_assert(offsetof(cQelCenterRecord, mMedalBatch) == 0x2DC8);
static_assert(offsetof(cQelCenterRecord, mCoinBatch) == 0x2DE0);
static_assert(sizeof(cQelCenterWorkArea) == 208);
static_assert(offsetof(cQelCenterRecord, mWorkArea) + offsetof(cQelCenterWorkArea, mCom1State) == 0x2D05);
static_assert(offsetof(cQelCenterRecord, mWorkArea) + offsetof(cQelCenterWorkArea, mPocketUnit) == 0x2D08);
static_assert(offsetof(cQelCenterRecord, mWorkArea) + offsetof(cQelCenterWorkArea, mPocketSensor) == 0x2D38);
static_assert(offsetof(cQelCenterRecord, mWorkArea) + offsetof(cQelCenterWorkArea, mLifterMotor) == 0x2D4D);
static_assert(offsetof(cQelCenterRecord, mWorkArea) + offsetof(cQelCenterWorkArea, mRouletteMotor) == 0x2D51);
static_assert(offsetof(cQelCenterRecord, mWorkArea) + offsetof(cQelCenterWorkArea, mPocketHits) == 0x2D58);
static_assert(offsetof(cQelCenterRecord, mWorkArea) + offsetof(cQelCenterWorkArea, mStirCount) == 0x2DC4);
static_assert(sizeof(cQelCenterRecord) == 11768);
static_assert(alignof(cQelCenterRecord) == 8);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the block's fields are little-endian");
