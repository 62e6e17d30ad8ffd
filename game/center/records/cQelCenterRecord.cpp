/*
 * Sets the center record to its defaults and keeps the second copy of the settings' tail equal to
 * the first. reset clears the whole block, then fills in the fields whose default is not zero.
 * After a change to any field from mEcoMode on, the two differ until copySettings runs.
 */
#include "game/center/records/cQelCenterRecord.h"

#include <string.h>

void cQelCenterRecord::reset(s64 now) {
    // Held aside because the memset below clears the whole object.
    const u8 payoutControl = mPayoutControlByte;
    memset(static_cast<void*>(this), 0, sizeof(*this));
    mPayoutControlByte = payoutControl;

    // Entries 10 to 18 stay 0.
    for (u32 i = 0; i <= 9; ++i) mStamps[i] = now;
    mSystemFlag = 1;
    static constexpr s32 kPatternBlock[9] = {5, 0, 1, 2, 3, 0, 1, 2, 3};
    // Four rounds of nine values; each half of 18 gets two, so the previous and the current pocket
    // values start out equal.
    for (u32 i = 0; i < 36; ++i) mPatternTable[i] = kPatternBlock[i % 9];
    mSetupByte = 24;
    for (u32& batch : mMedalBatch) batch = kBatchUnknown;
    for (u32& batch : mCoinBatch) batch = kBatchUnknown;
    for (u8& rate : mIncomeRate) rate = 90;
    for (u32 i = 0; i < kHistoryEntries; ++i) {
        // 0 would name a station, so an empty entry holds -1.
        mJackpotStation[i] = -1;
        mJackpotRank[i] = -1;
    }

    cQelCenterSettings& s = mSettings;
    static constexpr u8 kCenterVolumes[9] = {5, 5, 5, 5, 5, 5, 6, 6, 6};
    memcpy(s.mCenterVolumes, kCenterVolumes, sizeof kCenterVolumes);
    memset(s.mStationVolumes, 6, sizeof s.mStationVolumes);
    for (u32 st = 0; st < kStations; ++st) {
        s.mPayoutRate[st] = 90;
        s.mPayoutPeriod[st] = 5000;
        s.mPayoutTendency[st] = 1;
        s.mStationValueA[st] = 10;
        s.mStationFlagB[st] = 1;
        s.mStationValueC[st] = 500000;
        s.mStationValueB[st] = 20;
    }
    s.mMaxCredits = 10000;
    s.mGameFlagA = 1;
    s.mMaxPayout = 1000;
    s.mPayoutInterrupt = 1;
    s.mMaxBet = 1000;
    s.mBetTimeSetting = 20;
    s.mWeekdayBetTimeOn = 1;
    memset(s.mWeekdayBetTimes, 20, sizeof s.mWeekdayBetTimes);
    s.mExchangeCredits = 20;
    s.mBonusMedals = 5;
    s.mBonusCredits = 100;
    s.mClosingLead = 30;
    // Must follow the last write to the settings, or the copy would miss it.
    copySettings();

    for (u32 st = 0; st < kStations; ++st)
        for (u32 i = 0; i < 12; i += 2) mStationTable[st][i] = 200;
    mCenterPocketStamp = now;
    mMechaRightHolder = -1;
}

void cQelCenterRecord::copySettings() {
    // Both sides are 108 bytes: 202 for the settings less the 94 before mEcoMode.
    static_assert(sizeof(mSettingsCopy) == sizeof(mSettings) - offsetof(cQelCenterSettings, mEcoMode));
    memcpy(static_cast<void*>(&mSettingsCopy), &mSettings.mEcoMode, sizeof(mSettingsCopy));
}

bool cQelCenterRecord::settingsCopyMatches() const {
    return memcmp(&mSettingsCopy, &mSettings.mEcoMode, sizeof(mSettingsCopy)) == 0;
}
