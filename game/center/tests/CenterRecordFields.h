/*
 * Builds one table that sets the documented place of each listed field beside the place the
 * compiler gave it, and looks up a byte in that table. The macros turn a member path into an
 * entry, so its name and its laid-out numbers come from a single spelling. fields() holds the
 * entries and fieldAt() searches them by the laid-out numbers. A field missing from the table is
 * not noticed here: its bytes are reported under the enclosing entry or as padding, so a field
 * added to the record needs an entry too.
 */
#pragma once
// The center data block's fields with the offsets and sizes the stations,
// the records and the backup store were built on, and the field that holds
// a byte of the block (for the reports of the layout and golden tests).

#include <cstddef>
#include <string>
#include <vector>

#include "game/center/records/cQelCenterRecord.h"

namespace center_record_fields {

// The first pair of numbers is typed in by hand and the second is worked out by the compiler, so a
// shift in the record shows as a difference between them. If a four-byte field were put between
// mStamps and mSystemFlag, offset would stay 0x098 for mSystemFlag while at became 0x09C.
struct Field {
    const char* name;
    // When these disagree with the layout, the record has moved away from what stored data was
    // built on; changing them to match would only hide that.
    u32 offset, size;  // as documented
    // These follow the struct by themselves. fieldAt() uses this pair, so its answer fits the
    // bytes in memory even where the documented pair differs.
    u32 at, bytes;  // as laid out
    // Top entries do not overlap one another, while the rest cover bytes a top entry already
    // covers, so sizes can be added up over the top entries alone.
    bool top;  // a field of the record itself (the others lie inside one)
};

// The path serves as text, in offsetof and in sizeof, so renaming or removing a listed field stops
// the build here. The null pointer is never followed, because sizeof does not evaluate its
// operand.
#define QEL_FIELD(path, offset, size, top)                                                                             \
    Field {                                                                                                            \
#path, offset, size, static_cast < u32>(offsetof(cQelCenterRecord, path)),                                     \
            static_cast < u32>(sizeof(static_cast <cQelCenterRecord*>(nullptr)->path)), top                            \
    }
// For a direct member, given whole: an array such as mIncomeTotalA is entered with its full 96
// bytes, not the size of one element.
#define QEL_TOP(path, offset, size) QEL_FIELD(path, offset, size, true)
// For an element or member inside a top entry, with its offset still counted from the start of the
// block. mIncomeTotalA starts at 0x144 in rows of 24 bytes, so row 3 is at 0x144 + 72 = 0x18C.
#define QEL_IN(path, offset, size) QEL_FIELD(path, offset, size, false)

// Built on the first call and kept until the program ends, so callers may hold the reference and
// pointers into it. Being inline, the function shares one table between the sources that include
// it.
inline const std::vector<Field>& fields() {
    // Entries run by rising offset, with those inside a field right after it. The lookup does not
    // need this order, but it makes gaps easy to check: mStationSwitches takes 12 bytes from 0x12D
    // and ends before 0x139, three bytes short of mStationModes at 0x13C.
    static const std::vector<Field> kFields = {
        QEL_TOP(mStamps, 0x000, 152),
        QEL_IN(mStamps[cQelCenterRecord::kDayStamp], 0x010, 8),
        QEL_IN(mStamps[cQelCenterRecord::kPeriodDate], 0x018, 8),
        QEL_IN(mStamps[cQelCenterRecord::kDayDate], 0x048, 8),
        QEL_TOP(mSystemFlag, 0x098, 1),
        QEL_TOP(mPatternTable, 0x09C, 144),
        QEL_IN(mPatternTable[cQelCenterRecord::kPocketValues], 0x0E4, 4),
        QEL_TOP(mSetupByte, 0x12C, 1),
        QEL_TOP(mStationSwitches, 0x12D, 12),
        QEL_TOP(mStationModes, 0x13C, 8),
        QEL_TOP(mIncomeTotalA, 0x144, 96),
        QEL_IN(mIncomeTotalA[3], 0x18C, 24),
        QEL_TOP(mIncomeTotalB, 0x1A4, 36),
        QEL_TOP(mIncomeMixed, 0x1C8, 120),
        QEL_IN(mIncomeMixed[1], 0x1E0, 24),
        QEL_TOP(mIncomePayoutB, 0x240, 36),
        QEL_TOP(mIncomePayoutC, 0x264, 48),
        QEL_IN(mIncomePayoutC[1], 0x27C, 24),
        QEL_TOP(mIncomePayoutD, 0x294, 24),
        QEL_IN(mIncomePayoutD[1], 0x2A0, 12),
        QEL_TOP(mIncomeRate, 0x2AC, 6),
        QEL_TOP(mTenDayIncome, 0x2B4, 960),
        QEL_IN(mTenDayIncome[1], 0x3A4, 240),
        QEL_IN(mTenDayIncome[3], 0x584, 240),
        QEL_TOP(mTenDayIncomeWord, 0x674, 360),
        QEL_IN(mTenDayIncomeWord[2], 0x764, 120),
        QEL_TOP(mTenDayGames, 0x7DC, 120),
        QEL_TOP(mAttendantA, 0x854, 48),
        QEL_IN(mAttendantA[6], 0x86C, 4),
        QEL_TOP(mAttendantX, 0x884, 36),
        QEL_TOP(mAttendantY, 0x8A8, 36),
        QEL_TOP(mAttendantZ, 0x8CC, 36),
        QEL_TOP(mAttendantW, 0x8F0, 36),
        QEL_TOP(mAttendantFirstBytes, 0x914, 6),
        QEL_TOP(mAttendantSecondBytes, 0x91A, 6),
        QEL_TOP(mAttendantB, 0x920, 192),
        QEL_IN(mAttendantB[24], 0x980, 4),
        QEL_TOP(mAttendantC, 0x9E0, 24),
        QEL_TOP(mAttendantAfterC, 0x9F8, 6),
        QEL_TOP(mAttendantFlagsFirst, 0x9FE, 6),
        QEL_TOP(mAttendantD, 0xA04, 48),
        QEL_TOP(mAttendantAfterD, 0xA34, 6),
        QEL_TOP(mAttendantFirstWords, 0xA3A, 12),
        QEL_TOP(mAttendantSecondWords, 0xA46, 12),
        QEL_TOP(mAttendantE, 0xA52, 48),
        QEL_TOP(mAttendantFlagsSecond, 0xA82, 6),
        QEL_TOP(mAttendantNibbleA, 0xA88, 6),
        QEL_TOP(mAttendantNibbleB, 0xA8E, 6),
        QEL_TOP(mAttendantLastBytes, 0xA94, 6),
        QEL_TOP(mCenterErrorCodes, 0xA9A, 80),
        QEL_TOP(mCenterErrorTimes, 0xAF0, 320),
        QEL_TOP(mStationErrorCodes, 0xC30, 480),
        QEL_TOP(mStationErrorTimes, 0xE10, 1920),
        QEL_TOP(mStationErrorSequence, 0x1590, 240),
        QEL_TOP(mCenterErrorSequence, 0x1680, 40),
        QEL_TOP(mJackpotTime, 0x16A8, 80),
        QEL_TOP(mJackpotStation, 0x16F8, 40),
        QEL_TOP(mJackpotRank, 0x1720, 40),
        QEL_TOP(mJackpotFlag, 0x1748, 10),
        QEL_TOP(mJackpotWinValue, 0x1754, 40),
        QEL_TOP(mJackpotByteA, 0x177C, 10),
        QEL_TOP(mJackpotByteB, 0x1786, 10),
        QEL_TOP(mJackpotValue, 0x1790, 40),
        QEL_TOP(mJackpotSequence, 0x17B8, 10),
        QEL_TOP(mRentalTime, 0x17C8, 480),
        QEL_TOP(mRentalA, 0x19A8, 240),
        QEL_TOP(mRentalB, 0x1A98, 240),
        QEL_TOP(mRentalC, 0x1B88, 240),
        QEL_TOP(mRentalSequence, 0x1C78, 60),
        QEL_TOP(mCreditTime, 0x1CB8, 480),
        QEL_TOP(mCreditOperation, 0x1E98, 240),
        QEL_TOP(mCreditBefore, 0x1F88, 240),
        QEL_TOP(mCreditAfter, 0x2078, 240),
        QEL_TOP(mCreditSequence, 0x2168, 60),
        QEL_TOP(mLastGameTime, 0x21A8, 480),
        QEL_TOP(mLastGameData, 0x2388, 1200),
        QEL_TOP(mLastGameSequence, 0x2838, 60),
        QEL_TOP(mSettings, 0x2874, 202),
        QEL_IN(mSettings.mCenterVolumes, 0x2874, 9),
        QEL_IN(mSettings.mStationVolumes, 0x287D, 48),
        QEL_IN(mSettings.mPayoutRate, 0x28AD, 6),
        QEL_IN(mSettings.mPayoutPeriod, 0x28B4, 12),
        QEL_IN(mSettings.mPayoutFlagA, 0x28C0, 6),
        QEL_IN(mSettings.mPayoutTendency, 0x28C6, 6),
        QEL_IN(mSettings.mPayoutBalance, 0x28CC, 6),
        QEL_IN(mSettings.mEcoMode, 0x28D2, 1),
        QEL_IN(mSettings.mMaxCredits, 0x28D4, 4),
        QEL_IN(mSettings.mGameFlagA, 0x28D8, 1),
        QEL_IN(mSettings.mMaxPayout, 0x28DC, 4),
        QEL_IN(mSettings.mPayoutInterrupt, 0x28E0, 1),
        QEL_IN(mSettings.mMaxBet, 0x28E2, 2),
        QEL_IN(mSettings.mPayoutAttendant, 0x28E4, 1),
        QEL_IN(mSettings.mGameFlagC, 0x28E5, 1),
        QEL_IN(mSettings.mTodayBetTime, 0x28E6, 1),
        QEL_IN(mSettings.mBonusCredits, 0x28F2, 2),
        QEL_IN(mSettings.mBonusEnabled, 0x28F4, 1),
        QEL_IN(mSettings.mClosingAnnounce, 0x28F5, 1),
        QEL_IN(mSettings.mClosingHour, 0x28F6, 1),
        QEL_IN(mSettings.mClosingMinute, 0x28F7, 1),
        QEL_IN(mSettings.mClosingLead, 0x28F8, 1),
        QEL_IN(mSettings.mGameFlags3, 0x28F9, 3),
        QEL_IN(mSettings.mStationFlagA, 0x28FC, 6),
        QEL_IN(mSettings.mStationValueA, 0x2902, 12),
        QEL_IN(mSettings.mStationFlagB, 0x290E, 6),
        QEL_IN(mSettings.mStationValueC, 0x2914, 24),
        QEL_IN(mSettings.mStationValueB, 0x292C, 12),
        QEL_IN(mSettings.mStationFlagC, 0x2938, 6),
        QEL_TOP(mSettingsCopy, 0x293E, 108),
        QEL_IN(mSettingsCopy.mEcoMode, 0x293E, 1),
        QEL_IN(mSettingsCopy.mMaxCredits, 0x2940, 4),
        QEL_IN(mSettingsCopy.mGameFlagA, 0x2944, 1),
        QEL_IN(mSettingsCopy.mMaxPayout, 0x2948, 4),
        QEL_IN(mSettingsCopy.mPayoutInterrupt, 0x294C, 1),
        QEL_IN(mSettingsCopy.mMaxBet, 0x294E, 2),
        QEL_IN(mSettingsCopy.mPayoutAttendant, 0x2950, 1),
        QEL_IN(mSettingsCopy.mGameFlagC, 0x2951, 1),
        QEL_IN(mSettingsCopy.mTodayBetTime, 0x2952, 1),
        QEL_IN(mSettingsCopy.mBetTimeSetting, 0x2953, 1),
        QEL_IN(mSettingsCopy.mWeekdayBetTimeOn, 0x2954, 1),
        QEL_IN(mSettingsCopy.mWeekdayBetTimes, 0x2955, 7),
        QEL_IN(mSettingsCopy.mExchangeCredits, 0x295C, 1),
        QEL_IN(mSettingsCopy.mBonusMedals, 0x295D, 1),
        QEL_IN(mSettingsCopy.mBonusCredits, 0x295E, 2),
        QEL_IN(mSettingsCopy.mBonusEnabled, 0x2960, 1),
        QEL_IN(mSettingsCopy.mClosingAnnounce, 0x2961, 1),
        QEL_IN(mSettingsCopy.mClosingHour, 0x2962, 1),
        QEL_IN(mSettingsCopy.mStationFlagA, 0x2968, 6),
        QEL_IN(mSettingsCopy.mStationValueA, 0x296E, 12),
        QEL_IN(mSettingsCopy.mStationFlagB, 0x297A, 6),
        QEL_IN(mSettingsCopy.mStationValueC, 0x2980, 24),
        QEL_IN(mSettingsCopy.mStationValueB, 0x2998, 12),
        QEL_IN(mSettingsCopy.mStationFlagC, 0x29A4, 6),
        QEL_TOP(mPayoutByte, 0x29AA, 1),
        QEL_TOP(mPayoutControlByte, 0x29AB, 1),
        QEL_TOP(mStationTotals, 0x29AC, 48),
        QEL_TOP(mStationTable, 0x29DC, 288),
        QEL_TOP(mLotPocketCounts, 0x2AFC, 84),
        QEL_TOP(mAllGamesBall, 0x2B50, 72),
        QEL_TOP(mBetGamesBall, 0x2B98, 180),
        QEL_TOP(mCenterPocketStamp, 0x2C50, 8),
        QEL_TOP(mCenterPocketCounts, 0x2C58, 8),
        QEL_TOP(mJackpotWin, 0x2C60, 8),
        QEL_TOP(mJackpotWinCount, 0x2C68, 2),
        QEL_TOP(mInspectionValue, 0x2C6C, 4),
        QEL_TOP(mEventTime, 0x2C70, 80),
        QEL_TOP(mEventCode, 0x2CC0, 40),
        QEL_TOP(mEventSequence, 0x2CE8, 10),
        QEL_TOP(mMechaRightHolder, 0x2CF4, 4),
        QEL_TOP(mWorkArea, 0x2CF8, 208),
        QEL_IN(mWorkArea.mStationCenterTest, 0x2CF8, 6),
        QEL_IN(mWorkArea.mStationRight, 0x2CFE, 6),
        QEL_IN(mWorkArea.mCenterRight, 0x2D04, 1),
        QEL_IN(mWorkArea.mCom1State, 0x2D05, 1),
        QEL_IN(mWorkArea.mCom2State, 0x2D06, 1),
        QEL_IN(mWorkArea.mPocketUnit, 0x2D08, 48),
        QEL_IN(mWorkArea.mPocketUnit[0].mUpperCount, 0x2D0C, 4),
        QEL_IN(mWorkArea.mPocketUnit[0].mLowerCount, 0x2D10, 4),
        QEL_IN(mWorkArea.mPocketUnit[3].mMotor, 0x2D2C, 1),
        QEL_IN(mWorkArea.mPocketUnit[3].mUpperSensor, 0x2D2D, 1),
        QEL_IN(mWorkArea.mPocketUnit[3].mLowerSensor, 0x2D2E, 1),
        QEL_IN(mWorkArea.mPocketUnit[3].mUpperCount, 0x2D30, 4),
        QEL_IN(mWorkArea.mPocketUnit[3].mLowerCount, 0x2D34, 4),
        QEL_IN(mWorkArea.mPocketSensor, 0x2D38, 21),
        QEL_IN(mWorkArea.mLifterMotor, 0x2D4D, 1),
        QEL_IN(mWorkArea.mLifterDischarge, 0x2D50, 1),
        QEL_IN(mWorkArea.mRouletteMotor, 0x2D51, 1),
        QEL_IN(mWorkArea.mRouletteSensor, 0x2D52, 3),
        QEL_IN(mWorkArea.mStirMotor, 0x2D55, 1),
        QEL_IN(mWorkArea.mStirSensor, 0x2D56, 1),
        QEL_IN(mWorkArea.mPocketHits, 0x2D58, 84),
        QEL_IN(mWorkArea.mLifterRotationCount, 0x2DAC, 4),
        QEL_IN(mWorkArea.mLifterDischargeCount, 0x2DB4, 4),
        QEL_IN(mWorkArea.mRouletteSensorCount, 0x2DB8, 12),
        QEL_IN(mWorkArea.mStirCount, 0x2DC4, 4),
        QEL_TOP(mMedalBatch, 0x2DC8, 24),
        QEL_TOP(mCoinBatch, 0x2DE0, 24),
    };
    return kFields;
}

// The innermost field of the table holding byte at of the block, with the
// byte's place in it ("mStamps+3"); "padding" between fields.
inline std::string fieldAt(u32 at) {
    const Field* best = nullptr;
    // The end is exclusive, and of the entries that hold the byte the one with the fewest bytes
    // wins. Byte 0x2D0D lies in mWorkArea (208 bytes), in its mPocketUnit (48) and in
    // mPocketUnit[0].mUpperCount (4 from 0x2D0C), so the last is kept. On equal sizes the earlier
    // entry stays.
    for (const Field& f : fields())
        if (at >= f.at && at < f.at + f.bytes && (!best || f.bytes < best->bytes)) best = &f;
    // Also the answer for a byte past the last entry, not just for a gap such as 0x099 to 0x09B
    // after mSystemFlag.
    if (!best) return "padding";
    // The place is decimal and counts from the start of the chosen entry, not of the block. Byte
    // 0x020 comes just after the kPeriodDate stamp, which ends at 0x01F, so it is given as
    // mStamps+32.
    return std::string(best->name) + "+" + std::to_string(at - best->at);
}

}  // namespace center_record_fields
